// The board clipboard in real windows offscreen: cards copied on one board and pasted onto another
// through the application's clipboard, where a paste lands, what it takes from the clipboard
// first, and when Edit ▸ Cut, Copy and Paste and the board menu's "Paste" are enabled.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Whiteboards/QHWhiteboardTextView.h"
#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/WhiteboardWindow/QHWhiteboardWindowTesting.h"
#include "tests/support/QHTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A copy of the fixture collection with its two boards open in windows of 1000 × 700.
struct Boards {
    // Members are destroyed after the destructor's body has run, so the folder is removed only
    // once the windows using it have been closed.
    QTemporaryDir dir;
    QHWhiteboardWindowController *plan = nullptr;
    QHWhiteboardWindowController *ideas = nullptr;

    Boards()
    {
        const QDir source(QHTest::fixturePath(QStringLiteral("Whiteboards/collection")));
        for (const QString &name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), dir.filePath(name));
        // This override and the alert presenter are global and would outlive the fixture, so the
        // destructor resets both. The presenter answers each alert with 0 at once, so no test
        // waits for a click.
        QHCollectionPath::setOverrideDocumentsDirectory(dir.path());
        QHAlert::setPresenter([](const QHAlert &) { return 0; });
        plan = open(QStringLiteral("Plan.canvas"));
        ideas = open(QStringLiteral("Ideas.canvas"));
        // The clipboard is shared by all tests in the process, and content left by an earlier one
        // would enable Paste.
        QGuiApplication::clipboard()->clear();
    }
    ~Boards()
    {
        for (QHWhiteboardWindowController *window : QHWhiteboardWindowController::openWindows())
            window->close();
        // Lets work queued by closing the windows run while the override still points at this
        // folder.
        settle();
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
        QHAlert::setPresenter({});
    }
    QHWhiteboardWindowController *open(const QString &name)
    {
        QHWhiteboardWindowController *window
            = QHWhiteboardWindowController::open(QHWhiteboardFile::at(dir.filePath(name)));
        window->resize(1000, 700);
        window->QWidget::show();
        // The board may still be loading when open() returns. The wait ends when the first card is
        // there, so a fixture board needs at least one card.
        waitFor([window] { return !window->session().controller().document().nodes.isEmpty(); });
        settle();
        return window;
    }
    // The window in front with its canvas focused, as after a click on the board.
    static QHWhiteboardCanvasView *focus(QHWhiteboardWindowController *window)
    {
        // Keyboard focus takes effect only in the active window, so the window is activated before
        // its canvas is given the focus.
        QApplication::setActiveWindow(window);
        QHWhiteboardCanvasView *canvas = window->boardView()->canvas();
        canvas->setFocus(Qt::MouseFocusReason);
        settle(2);
        return canvas;
    }
    static QHWhiteboardController &controller(QHWhiteboardWindowController *window)
    {
        return window->session().controller();
    }
    // The Edit menu's item of the action, validated as the menu does before it shows.
    static bool menuEnables(QHWhiteboardWindowController *window, const QString &action)
    {
        // The first item carrying the action decides. An action with no item at all records a
        // failure, so that a missing item can't pass for a disabled one.
        for (QAction *item : window->menuBar()->findChildren<QAction *>())
            if (QHCommandRouter::action(item) == action)
                return QHCommandRouter::validate(item, window);
        ADD_FAILURE() << "no menu item for " << action.toStdString();
        return false;
    }
    // Describes the cards whose ids are not in the earlier list, in document order: by text, else
    // by file, else by type. A picture card thus reads as ".attachments/red.png".
    static QStringList newTexts(QHWhiteboardWindowController *window, const QStringList &before)
    {
        QStringList texts;
        for (const QHCanvasNode &node : controller(window).document().nodes)
            if (!before.contains(node.id))
                texts.append(node.text ? *node.text : node.file ? *node.file : node.type);
        return texts;
    }
    static QStringList ids(QHWhiteboardWindowController *window)
    {
        QStringList list;
        for (const QHCanvasNode &node : controller(window).document().nodes)
            list.append(node.id);
        return list;
    }
};

QPointF viewCentre(const QHWhiteboardController &controller, const QStringList &ids)
{
    // Uniting with a null rectangle returns the other one, so the origin doesn't stretch the
    // bounds. The ids must belong to cards of the board, as the node is dereferenced unchecked.
    QRectF bounds;
    for (const QString &id : ids)
        bounds = bounds.united(controller.document().node(id)->frame());
    return controller.toView(bounds.center());
}

} // namespace

TEST(WhiteboardClipboard, CardsCopiedOnOneBoardArePastedOntoAnotherThroughTheClipboard)
{
    Boards boards;
    Boards::focus(boards.plan);
    // Only the two cards are selected, yet a connector arrives with each paste below: copying
    // takes along the one that joins them.
    Boards::controller(boards.plan).select({ "a", "b" });
    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("copy:"), boards.plan));
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    // Only the cards go on the clipboard: no text or picture form.
    EXPECT_EQ(copied->formats(), QStringList({ QHWhiteboardCanvasView::cardsMimeType }));
    EXPECT_FALSE(copied->hasText());

    // From the Edit menu with the pointer away from the canvas, the cards land at its centre.
    QHWhiteboardCanvasView *ideasCanvas = Boards::focus(boards.ideas);
    QHWhiteboardController &ideas = Boards::controller(boards.ideas);
    // This point lies 50 pixels left of and above the canvas, so the pointer can't decide where
    // the cards land.
    QCursor::setPos(ideasCanvas->mapToGlobal(QPoint(-50, -50)));
    ASSERT_TRUE(Boards::menuEnables(boards.ideas, QStringLiteral("paste:")));
    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("paste:"), boards.ideas));
    ASSERT_EQ(ideas.document().nodes.size(), 3);
    ASSERT_EQ(ideas.document().edges.size(), 1);
    // A paste leaves the new cards selected, which is how the test finds them. The set has no
    // fixed order, so the ids serve only for the count and the common bounds.
    const QStringList first = ideas.selectedNodes().values();
    ASSERT_EQ(first.size(), 2);
    // Converting to QRectF first keeps half pixels in the centre, which the integer rectangle
    // would round away beyond the 0.01 allowed.
    const QPointF centre = QRectF(ideasCanvas->rect()).center();
    const QPointF landed = viewCentre(ideas, first);
    EXPECT_NEAR(landed.x(), centre.x(), 0.01);
    EXPECT_NEAR(landed.y(), centre.y(), 0.01);
    EXPECT_EQ(
        Boards::newTexts(boards.ideas, { "i" }), QStringList({ "# Plan\nShip the board window.", "Pan and zoom" }));

    // With the pointer over the canvas, the next copy lands under it.
    const QPoint pointer(200, 150);
    QCursor::setPos(ideasCanvas->mapToGlobal(pointer));
    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("paste:"), boards.ideas));
    const QStringList second = ideas.selectedNodes().values();
    ASSERT_EQ(second.size(), 2);
    // Pasting the same clipboard twice has to create new ids and move the selection to the new
    // cards; reused ids would show up in the intersection.
    EXPECT_TRUE(QSet<QString>(first.cbegin(), first.cend()).intersect(ideas.selectedNodes()).isEmpty());
    const QPointF under = viewCentre(ideas, second);
    EXPECT_NEAR(under.x(), pointer.x(), 0.01);
    EXPECT_NEAR(under.y(), pointer.y(), 0.01);

    // The session writes both pastes into the second board's file; the first board is unchanged.
    const QString file = boards.dir.filePath(QStringLiteral("Ideas.canvas"));
    // Saving happens some time after the paste, so the file is read again until it holds the one
    // original card and two pastes of two, five in all. The connectors then number two, one for
    // each paste.
    EXPECT_TRUE(waitFor([&] { return QHCanvasDocument::decode(QHTest::readFile(file)).nodes.size() == 5; }));
    EXPECT_EQ(QHCanvasDocument::decode(QHTest::readFile(file)).edges.size(), 2);
    EXPECT_EQ(Boards::controller(boards.plan).document().nodes.size(), 4);

    // Cut copies, then deletes; Undo Paste is named after the step.
    Boards::focus(boards.plan);
    Boards::controller(boards.plan).select({ "c" });
    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("cut:"), boards.plan));
    EXPECT_FALSE(Boards::controller(boards.plan).document().node("c"));
    // value(0) gives a default card if the list is empty, so a cut that copied nothing fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(
        QHCanvasDocument::decode(QGuiApplication::clipboard()->mimeData()->data(QHWhiteboardCanvasView::cardsMimeType))
            .nodes.value(0)
            .text,
        QString("See [[Goals]]"));
}

TEST(WhiteboardClipboard, EditMenuAndBoardMenuItemsFollowTheSelectionTheClipboardAndReadOnlyBoards)
{
    Boards boards;
    QHWhiteboardCanvasView *canvas = Boards::focus(boards.plan);
    QHWhiteboardController &controller = Boards::controller(boards.plan);
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Joins the enabled actions in the fixed order cut, copy, paste, so one string comparison
    // checks all three items, including those that must be off.
    const auto enabled = [&] {
        QStringList on;
        for (const char *action : { "cut:", "copy:", "paste:" })
            if (Boards::menuEnables(boards.plan, QString::fromLatin1(action)))
                on.append(QString::fromLatin1(action));
        return on.join(' ');
    };

    // Nothing selected, an empty clipboard: all three off. Copy and Cut then leave both alone.
    controller.select({});
    clipboard->setText(QStringLiteral("kept"));
    EXPECT_EQ(enabled(), "paste:");
    const QStringList before = Boards::ids(boards.plan);
    // Calling the canvas directly passes by the menu validation, so this checks that the methods
    // themselves do nothing without a selection.
    canvas->copySelection();
    canvas->cutSelection();
    EXPECT_EQ(clipboard->text(), "kept");
    EXPECT_EQ(Boards::ids(boards.plan), before);
    clipboard->clear();
    EXPECT_EQ(enabled(), "");
    // A connector alone enables none of them.
    controller.selectEdge("e1");
    EXPECT_EQ(enabled(), "");

    controller.select({ "a" });
    EXPECT_EQ(enabled(), "cut: copy:");
    // setMimeData() hands the object over to the clipboard, so it is allocated here and not
    // deleted.
    auto *picture = new QMimeData;
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    clipboard->setMimeData(picture);
    EXPECT_EQ(enabled(), "cut: copy: paste:");

    // While a card's text is typed, the items work on the typed text.
    ASSERT_TRUE(controller.beginTextEditing("b"));
    settle(2);
    QHWhiteboardTextView *editor = canvas->editor();
    ASSERT_TRUE(editor);
    editor->setFocus();
    editor->selectAll();
    // The command is sent to the same window as before, but the focused editor takes it: the
    // clipboard gets the selected plain text and not the card.
    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("copy:"), boards.plan));
    EXPECT_EQ(clipboard->text(), "Pan and zoom");
    canvas->endEditing();

    // The board menu's Paste lands where the menu was opened, wherever the pointer is.
    QAction *menuPaste = nullptr;
    // showBoardMenu() passes the menu to this hook, which stands in for the user's choice. An
    // ASSERT inside it leaves only the lambda, so the test checks the pointer again after the
    // call; by then it is compared with null and no longer dereferenced.
    canvas->boardMenuShown = [&](QMenu &menu) {
        menuPaste = menu.actions().value(0);
        ASSERT_TRUE(menuPaste);
        EXPECT_EQ(menuPaste->text(), "Paste");
        EXPECT_TRUE(QHCommandRouter::validate(menuPaste, boards.plan));
        // Moves the pointer far from 700, 500, so a paste that went by the pointer would miss the
        // expected place.
        QCursor::setPos(canvas->mapToGlobal(QPoint(20, 20)));
        menuPaste->trigger();
    };
    clipboard->setText(QStringLiteral("From the board menu"));
    const QStringList beforeMenu = Boards::ids(boards.plan);
    canvas->showBoardMenu(QPointF(700, 500));
    ASSERT_TRUE(menuPaste);
    const QStringList added = Boards::newTexts(boards.plan, beforeMenu);
    ASSERT_EQ(added, QStringList({ "From the board menu" }));
    const QPointF landed = viewCentre(controller, controller.selectedNodes().values());
    EXPECT_NEAR(landed.x(), 700, 0.01);
    EXPECT_NEAR(landed.y(), 500, 0.01);

    // A read-only board copies but neither cuts nor pastes, from either menu.
    controller.isReadOnly = true;
    controller.select({ "a" });
    // The clipboard still holds the text pasted above and a card is selected, so only the
    // read-only state can have turned Cut and Paste off.
    EXPECT_EQ(enabled(), "copy:");
    // The earlier hook has to be replaced, since it expects Paste to be enabled and triggers it.
    canvas->boardMenuShown
        = [&](QMenu &menu) { EXPECT_FALSE(QHCommandRouter::validate(menu.actions().value(0), boards.plan)); };
    canvas->showBoardMenu(QPointF(700, 500));
    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("copy:"), boards.plan));
    EXPECT_TRUE(clipboard->mimeData()->hasFormat(QHWhiteboardCanvasView::cardsMimeType));

    // A sample board has nothing to copy of a note card alone, so Copy is off; Cut still removes it.
    controller.isReadOnly = false;
    controller.isScratch = true;
    QHCanvasNode note;
    note.id = "note";
    note.type = "file";
    note.file = "Goals.md";
    // The card is added straight to the document, and commit() then records the change as a step.
    controller.document().nodes.append(note);
    controller.commit(QStringLiteral("Add Note"));
    controller.select({ "note" });
    // Paste is on because the clipboard still holds the card copied in the read-only part. Adding
    // "a" to the selection gives Copy something to take, which turns it on too.
    EXPECT_EQ(enabled(), "cut: paste:");
    controller.select({ "note", "a" });
    EXPECT_EQ(enabled(), "cut: copy: paste:");
    controller.isScratch = false;
}

TEST(WhiteboardClipboard, APasteTakesCardsThenShowableFilesThenTextThenAPicture)
{
    Boards boards;
    QHWhiteboardCanvasView *canvas = Boards::focus(boards.ideas);
    QHWhiteboardController &controller = Boards::controller(boards.ideas);
    // The files lie outside the collection, so a card pointing into .attachments shows that the
    // paste stored a copy there.
    QTemporaryDir outside;
    const QString png = outside.filePath(QStringLiteral("red.png"));
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(png));
    const QString other = outside.filePath(QStringLiteral("notes.xyz"));
    // Creates an empty file; the temporary QFile closes it at the end of the statement.
    QFile(other).open(QIODevice::WriteOnly);
    // A clipboard document with nothing but a note card, which a sample board refuses. The row
    // using it shows that a refusal doesn't end the paste but moves on to the text.
    QHCanvasDocument noteOnly;
    QHCanvasNode note;
    note.id = "n";
    note.type = "file";
    note.file = "Goals.md";
    note.qhNote = "1B4E28BA-2FA1-11D2-883F-0016D3CCA427";
    noteOnly.nodes = { note };

    const struct {
        const char *name;
        bool sample;
        std::function<void(QMimeData &)> fill;
        // What the paste adds: a card's text, or the file's name for a file card.
        QString added;
    } cases[] = {
        { "text beats a picture", false,
            [&](QMimeData &data) {
                data.setText("Text first");
                data.setImageData(red);
            },
            "Text first" },
        { "a refused note falls through to the text", true,
            [&](QMimeData &data) {
                data.setData(QHWhiteboardCanvasView::cardsMimeType, noteOnly.encoded());
                data.setText("Behind the note");
            },
            "Behind the note" },
        { "files a card cannot show fall through to the text", false,
            [&](QMimeData &data) {
                data.setUrls({ QUrl::fromLocalFile(other) });
                data.setText(other);
            },
            other },
        { "a showable file is stored as an attachment", false,
            [&](QMimeData &data) {
                // The first file can't be shown and the second can. The paste has to pick the
                // picture out of the list and must not add the path that is also there as text.
                data.setUrls({ QUrl::fromLocalFile(other), QUrl::fromLocalFile(png) });
                data.setText(png);
            },
            ".attachments/red.png" },
        { "a picture alone is stored as a pasted picture", false, [&](QMimeData &data) { data.setImageData(red); },
            ".attachments/Ideas_1.png" },
    };
    for (const auto &c : cases) {
        // Set for each row, so the sample state of the note row doesn't carry over to the next
        // ones.
        controller.isScratch = c.sample;
        auto *data = new QMimeData;
        c.fill(*data);
        QGuiApplication::clipboard()->setMimeData(data);
        // Cards from earlier rows stay on the board, so the new one is found by comparing ids and
        // not by counting all cards.
        const QStringList before = Boards::ids(boards.ideas);
        canvas->paste(QPointF(300, 200));
        // Waits because the card need not be there as soon as paste() returns. Exactly one must
        // appear, so a paste that also took the lower-ranked form would fail.
        EXPECT_TRUE(waitFor([&] { return Boards::newTexts(boards.ideas, before).size() == 1; })) << c.name;
        const QStringList added = Boards::newTexts(boards.ideas, before);
        EXPECT_EQ(added.value(0), c.added) << c.name;
    }
    controller.isScratch = false;
}
