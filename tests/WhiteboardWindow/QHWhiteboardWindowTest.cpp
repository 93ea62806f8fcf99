// Board windows offscreen: one window per board file, what the board says about its state, the
// zoom bar, Back and Forward, closing at a collection switch and writing at quit; the canvas's
// wheel, drag and shortcut handling with QtTest events; and the board file prompts.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardHistory.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Whiteboards/QHFrameNamePopoverController.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Whiteboards/QHWhiteboardOutlineViewController.h"
#include "Quillhive/Whiteboards/QHWhiteboardSelectionBar.h"
#include "Quillhive/Whiteboards/QHWhiteboardTextView.h"
#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHCollectionWindows.h"
#include "Quillhive/Widgets/QHTextPrompt.h"
#include "tests/support/QHFakeScheduler.h"
#include "tests/WhiteboardWindow/QHWhiteboardWindowTesting.h"
#include "tests/support/QHTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A copy of the fixture collection, the active documents folder while it lives.
struct Collection {
    // As a member it is destroyed after the destructor's body has run, so the folder is still
    // there while the windows close and write their boards.
    QTemporaryDir dir;
    Collection()
    {
        // Plain files are copied and subfolders are not, so sub/../Plan.canvas names a folder that
        // does not exist in the copy. Tests work on the copy and can edit, rename and delete its
        // boards without touching the fixture.
        const QDir source(QHTest::fixturePath(QStringLiteral("Whiteboards/collection")));
        for (const QString &name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), path(name));
        QHCollectionPath::setOverrideDocumentsDirectory(dir.path());
    }
    // The order matters: windows are closed while the documents folder still points at the copy,
    // settle lets their last writes finish, and then the override goes. Presenters are shared by
    // the whole program, so one left behind would answer the prompts of the next test through
    // captured locals that are gone.
    ~Collection()
    {
        for (QHWhiteboardWindowController *window : QHWhiteboardWindowController::openWindows())
            window->close();
        settle();
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
        QHAlert::setPresenter({});
        QHTextPrompt::setPresenter({});
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Opens a board by a path relative to the copy, which may hold ./ or ../, and settles, so that
    // callers find the board read and its state shown. A board already open gives back its window.
    QHWhiteboardWindowController *open(const QString &name)
    {
        QHWhiteboardWindowController *window = QHWhiteboardWindowController::open(QHWhiteboardFile::at(path(name)));
        settle();
        return window;
    }
};

// The file's content as it is on disk now. A file that cannot be opened gives an empty array, the
// same as an empty file, so a contains check on a missing board fails rather than crashes.
QByteArray bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString stateText(QHWhiteboardWindowController *window)
{
    return window->boardView()->findChild<QLabel *>(QStringLiteral("stateMessage"))->text();
}

// Changes the document in place and then commits, which makes the change a named step and lets the
// window follow it. The node keeps its default place and size. The id should be new to the board,
// since nodes are looked up by id.
void addCard(QHWhiteboardController &controller, const QString &id)
{
    QHCanvasNode node;
    node.id = id;
    node.text = QStringLiteral("Added");
    controller.document().nodes.append(node);
    controller.commit(QStringLiteral("Add Card"));
}

// A note card "note" for Goals.md at (1000, 1000), added as a step.
void addGoalsCard(QHWhiteboardController &controller, const QSizeF &size)
{
    QHCanvasNode card;
    card.id = QStringLiteral("note");
    card.type = QStringLiteral("file");
    card.file = QStringLiteral("Goals.md");
    card.x = 1000;
    card.y = 1000;
    card.width = size.width();
    card.height = size.height();
    controller.document().nodes.append(card);
    controller.commit(QStringLiteral("Add Card"));
}

} // namespace

TEST(WhiteboardHistory, MovesLikeABrowsersHistoryAndFollowsRenames)
{
    const auto board = [](const QString &name) { return QHWhiteboardFile::at(QStringLiteral("/c/") + name + QStringLiteral(".canvas")); };
    const QHWhiteboardFile a = board(QStringLiteral("A")), b = board(QStringLiteral("B")), c = board(QStringLiteral("C"));
    QHWhiteboardHistory history(a);
    EXPECT_FALSE(history.back());
    EXPECT_FALSE(history.forward());
    history.visit(a);
    EXPECT_FALSE(history.hasMoved());
    // Visiting from the middle drops what lay ahead: [a, b] at index 1, back to 0, then c replaces
    // b and gives [a, c] at 1, with no way forward.
    history.visit(b);
    history.goBack();
    history.visit(c);
    EXPECT_EQ(history.files(), (QList<QHWhiteboardFile> { a, c }));
    EXPECT_EQ(history.index(), 1);
    EXPECT_FALSE(history.forward());

    QHWhiteboardHistory again(a);
    again.visit(b);
    again.goBack();
    again.visit(b);
    EXPECT_EQ(again.files(), (QList<QHWhiteboardFile> { a, b }));
    EXPECT_EQ(again.index(), 1);
    // Files are compared by name as well as URL: the same URL under another name counts as a
    // different board and becomes a third entry.
    again.visit(QHWhiteboardFile { b.url, QStringLiteral("Other name") });
    EXPECT_EQ(again.files().size(), 3);

    // A board may stand in the list more than once when another lies between: this one is [a, b,
    // a] at index 2. Going past either end leaves the index alone, at 2 for the forward step and
    // at 0 for the third step back.
    QHWhiteboardHistory loop(a);
    loop.visit(b);
    loop.visit(a);
    loop.goForward();
    EXPECT_EQ(loop.index(), 2);
    loop.goBack();
    EXPECT_EQ(loop.current(), b);
    loop.goBack();
    loop.goBack();
    EXPECT_EQ(loop.index(), 0);
    const QHWhiteboardFile renamed = board(QStringLiteral("Z"));
    // A rename replaces both entries for A and leaves the index alone. The old URL is written with
    // x/.. in it, so it has to be compared by its cleaned path; a plain comparison would find no
    // match.
    loop.fileRenamed(QUrl::fromLocalFile(QStringLiteral("/c/x/../A.canvas")), renamed);
    EXPECT_EQ(loop.files(), (QList<QHWhiteboardFile> { renamed, b, renamed }));
    EXPECT_EQ(loop.index(), 0);
}

TEST(WhiteboardZoom, ClampsKeepsTheAnchorAndRefitsUntilMoved)
{
    QHWhiteboardController controller;
    QHCanvasNode node;
    node.id = QStringLiteral("n");
    // A node 2000 wide in a view 800 wide needs a scale of at most 800 / 2000 = 0.4 to fit, so the
    // first fit must be below 1. At a width of 1600 the bound rises to 0.8.
    node.width = 2000;
    node.height = 100;
    controller.document().nodes.append(node);
    controller.setViewSize(QSizeF(800, 600));
    const double fitted = controller.scale();
    EXPECT_LT(fitted, 1);
    controller.setViewSize(QSizeF(1600, 600));
    EXPECT_GT(controller.scale(), fitted) << "a new size fits the board again before the view was moved";

    controller.setView(1, QPointF(0, 0), false);
    const QPointF point(200, 150);
    // The board point under the anchor: (200 − 0) / 1 = 200 and 150. To keep it there a zoom has
    // to move the offset too; at scale 4 it becomes 200 − 200 × 4 = −600 and 150 − 150 × 4 = −450.
    const QPointF before = (point - controller.offset()) / controller.scale();
    // A factor of 100 would give 100, and the scale stops at 4; the factor of 0.001 below would
    // give 0.004 and stops at 0.1. The offset has to be worked out from the scale reached, not
    // from the factor asked for, or the anchor would slip at the limits.
    controller.zoom(100, point);
    EXPECT_DOUBLE_EQ(controller.scale(), 4);
    const QPointF after = (point - controller.offset()) / controller.scale();
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);
    controller.zoom(0.001, point);
    EXPECT_DOUBLE_EQ(controller.scale(), 0.1);
    EXPECT_TRUE(controller.viewWasMoved());
    const double moved = controller.scale();
    controller.setViewSize(QSizeF(900, 700));
    EXPECT_DOUBLE_EQ(controller.scale(), moved) << "a moved view is not fitted again";

    // The view is 900 by 700 by now, so its centre (450, 350) lies over the board point ((450 −
    // 10) / 2.5, (350 − 20) / 2.5) = (176, 132). Going to scale 1 must leave that point there,
    // with an x offset of 450 − 176 = 274.
    controller.setView(2.5, QPointF(10, 20), false);
    const QPointF centre(450, 350);
    const QPointF shown = (centre - controller.offset()) / controller.scale();
    controller.zoomToActualSize();
    EXPECT_DOUBLE_EQ(controller.scale(), 1);
    EXPECT_NEAR(((centre - controller.offset()) / controller.scale()).x(), shown.x(), 1e-9);
    QHWhiteboardController still;
    // setView takes the scale as given: 10 is kept although zooming stops at 4. With false as the
    // last argument the view still counts as not moved.
    still.setView(10, QPointF(1, 1), false);
    EXPECT_DOUBLE_EQ(still.scale(), 10);
    EXPECT_FALSE(still.viewWasMoved());
}

TEST(WhiteboardWindow, OneWindowPerBoardFileHoweverItIsNamed)
{
    Collection collection;
    // A symbolic link gives the board a second name that no comparison of paths as text can match;
    // the link has to be followed.
    ASSERT_TRUE(QFile::link(collection.path(QStringLiteral("Plan.canvas")), collection.path(QStringLiteral("Alias.canvas"))));
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plan"));
    EXPECT_EQ(collection.open(QStringLiteral("Plan.canvas")), window);
    // There is no folder sub in the copy, so asking the file system to resolve this path would
    // fail. It has to be cleaned as text first to reach Plan.canvas.
    EXPECT_EQ(collection.open(QStringLiteral("./sub/../Plan.canvas")), window);
    EXPECT_EQ(collection.open(QStringLiteral("Alias.canvas")), window);
    EXPECT_EQ(QHWhiteboardWindowController::openWindows().size(), 1);
    EXPECT_TRUE(QHWhiteboardWindowController::openFile(collection.path(QStringLiteral("./Plan.canvas"))));
    EXPECT_EQ(QHWhiteboardWindowController::openWindows().size(), 1);
    EXPECT_EQ(QHCollectionWindows::windows(QHCollectionWindows::Kind::whiteboard).size(), 1);

    // A board outside the active collection is left alone.
    QTemporaryDir elsewhere;
    QFile::copy(collection.path(QStringLiteral("Ideas.canvas")), elsewhere.filePath(QStringLiteral("Ideas.canvas")));
    EXPECT_FALSE(QHWhiteboardWindowController::openFile(elsewhere.filePath(QStringLiteral("Ideas.canvas"))));
    EXPECT_EQ(QHWhiteboardWindowController::openWindows().size(), 1);
    EXPECT_GE(window->width(), QHWhiteboardWindowController::minimumWidth);
}

TEST(WhiteboardWindow, TheStateMessageSaysWhatBecameOfTheBoard)
{
    Collection collection;
    QFile empty(collection.path(QStringLiteral("Empty.canvas")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("{\"nodes\":[],\"edges\":[]}");
    empty.close();
    // Taken before the window opens and compared once the windows have closed, since closing is a
    // point at which a board can be written.
    const QByteArray broken = bytes(collection.path(QStringLiteral("Broken.canvas")));
    const struct {
        const char *file;
        const char *message;
    } cases[] = {
        { "Broken.canvas", "This file can't be read as a whiteboard. Quillhive hasn't changed it." },
        { "Gone.canvas", "This whiteboard was deleted or moved on another device." },
        { "Empty.canvas", "Drag notes here from the list, or double-click for a text box." },
        { "Plan.canvas", "" },
    };
    for (const auto &entry : cases) {
        QHWhiteboardWindowController *window = collection.open(QString::fromUtf8(entry.file));
        EXPECT_EQ(stateText(window), QString::fromUtf8(entry.message)) << entry.file;
    }
    // The hint for an empty board goes with its first card. There is no settle between the commit
    // and the check, so the label has to follow the commit directly.
    addCard(QHWhiteboardWindowController::windowFor(QUrl::fromLocalFile(collection.path(QStringLiteral("Empty.canvas"))))
                ->session()
                .controller(),
        QStringLiteral("new"));
    EXPECT_EQ(stateText(QHWhiteboardWindowController::windowFor(QUrl::fromLocalFile(collection.path(QStringLiteral("Empty.canvas"))))),
        QString());
    for (QHWhiteboardWindowController *window : QHWhiteboardWindowController::openWindows())
        window->close();
    settle();
    EXPECT_EQ(bytes(collection.path(QStringLiteral("Broken.canvas"))), broken);
}

TEST(WhiteboardWindow, ReadOnlyBoardsOfferOnlyLookingAroundAndTheZoomBarFollowsTheScale)
{
    Collection collection;
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    QHWhiteboardViewController *board = window->boardView();
    QHWhiteboardController &controller = window->session().controller();
    using Tool = QHWhiteboardViewController::Tool;
    // Each of these tools can be chosen while the board can be edited. The frame stands last, so
    // the loop leaves the frame tool set for the two checks after it.
    const Tool tools[] = { Tool::select, Tool::hand, Tool::text, Tool::arrow, Tool::line, Tool::rectangle,
        Tool::ellipse, Tool::triangle, Tool::frame };
    for (const Tool tool : tools) {
        EXPECT_TRUE(board->toolIsEnabled(tool));
        board->setTool(tool);
        EXPECT_EQ(board->tool(), tool);
    }
    EXPECT_EQ(controller.tool(), QHWhiteboardTool::of(QHWhiteboardTool::Kind::frame));
    EXPECT_EQ(board->hint(), QStringLiteral("Drag out a frame. Anything inside it moves with it."));
    // The controller's flag is set directly, so refreshChrome is called to bring the buttons in
    // line. toolIsEnabled gives the rule, and the two named buttons show that it reaches the
    // widgets.
    controller.isReadOnly = true;
    board->setTool(Tool::select);
    board->refreshChrome();
    for (const Tool tool : tools)
        EXPECT_EQ(board->toolIsEnabled(tool), tool == Tool::select || tool == Tool::hand);
    EXPECT_FALSE(board->findChild<QAbstractButton *>(QStringLiteral("tool-text"))->isEnabled());
    EXPECT_TRUE(board->findChild<QAbstractButton *>(QStringLiteral("tool-hand"))->isEnabled());
    board->setTool(Tool::text);
    EXPECT_EQ(board->tool(), Tool::select);
    EXPECT_TRUE(board->findChild<QPushButton *>(QStringLiteral("framesButton"))->isEnabled()) << "frames are looked at on read-only boards too";
    board->setTool(Tool::hand);
    // The hand tool has a hint on boards that can be edited and none on read-only ones. The flag
    // is switched back below with no refreshChrome, so hint() has to work its answer out at the
    // call.
    EXPECT_EQ(board->hint(), QString());
    EXPECT_TRUE(board->canvas()->panTool);
    controller.isReadOnly = false;
    EXPECT_EQ(board->hint(), QStringLiteral("Drag to move around the board."));

    auto *zoom = board->findChild<QPushButton *>(QStringLiteral("zoomButton"));
    // The title is the scale in whole percent with a half rounded up: 0.125 is 12.5 percent and
    // reads 13%. 0.1 and 4 are the ends of the zoom range.
    const struct {
        double scale;
        const char *title;
    } cases[] = { { 0.125, "13%" }, { 0.1, "10%" }, { 4, "400%" }, { 1, "100%" } };
    for (const auto &entry : cases) {
        controller.setView(entry.scale, QPointF(), true);
        EXPECT_EQ(zoom->text(), QString::fromUtf8(entry.title));
    }
    // Twenty steps run into the lower end of the range, where the title has to stay at 10%. A
    // click on the percentage then goes back to actual size.
    for (int step = 0; step < 20; ++step)
        board->findChild<QAbstractButton *>(QStringLiteral("zoomOut"))->click();
    EXPECT_EQ(zoom->text(), QStringLiteral("10%"));
    zoom->click();
    EXPECT_EQ(zoom->text(), QStringLiteral("100%"));
}

TEST(WhiteboardWindow, BackAndForwardWalkTheBoardsTheWindowShowed)
{
    Collection collection;
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    const auto enabled = [window](const char *action) {
        return QHCommandRouter::isEnabled(QString::fromUtf8(action), window);
    };
    EXPECT_FALSE(enabled("navigateBack:"));
    EXPECT_FALSE(enabled("navigateForward:"));
    const QHWhiteboardFile ideas = QHWhiteboardFile::at(collection.path(QStringLiteral("Ideas.canvas")));
    const QRect frame = window->geometry();
    // show takes the board and the change to make to the window's history when it goes there. The
    // returned function holds its own copy of the file, because it outlives the call that made it.
    const auto visit = [](const QHWhiteboardFile &file) {
        return [file](QHWhiteboardHistory &history) { history.visit(file); };
    };
    window->show(ideas, visit(ideas));
    settle();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ideas"));
    EXPECT_EQ(window->geometry(), frame);
    EXPECT_EQ(window->session().controller().document().nodes.size(), 1);
    EXPECT_EQ(QHWhiteboardWindowController::windowFor(ideas.url), window);
    // A window is found under the board it shows now, so Plan has no window once this one has gone
    // to Ideas.
    EXPECT_EQ(QHWhiteboardWindowController::windowFor(QUrl::fromLocalFile(collection.path(QStringLiteral("Plan.canvas")))), nullptr);
    EXPECT_TRUE(enabled("navigateBack:"));
    EXPECT_FALSE(enabled("navigateForward:"));
    // Going back keeps Ideas in the list: the history is [Plan, Ideas] at index 0, which turns
    // Back off and Forward on.
    EXPECT_TRUE(QHCommandRouter::sendAction(QStringLiteral("navigateBack:"), window));
    settle();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plan"));
    EXPECT_FALSE(enabled("navigateBack:"));
    EXPECT_TRUE(enabled("navigateForward:"));

    // The board shown already does nothing; one open in another window brings that window up.
    window->show(window->session().file(), visit(window->session().file()));
    EXPECT_EQ(window->history().files().size(), 2);
    QHWhiteboardWindowController *other = collection.open(QStringLiteral("Ideas.canvas"));
    EXPECT_NE(other, window);
    // With Ideas open elsewhere the first window must stay put, and the history change must not
    // run: visiting Ideas from index 0 would have set the index to 1.
    window->show(ideas, visit(ideas));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plan"));
    EXPECT_EQ(window->history().index(), 0);
    EXPECT_EQ(window->history().files().size(), 2);
}

TEST(WhiteboardWindow, ACollectionSwitchSavesAndClosesAndQuitWritesAtOnce)
{
    Collection collection;
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Ideas.canvas"));
    addCard(window->session().controller(), QStringLiteral("switch"));
    QHCollectionWindows::closeAll(QHCollectionWindows::Kind::whiteboard);
    settle();
    EXPECT_TRUE(QHWhiteboardWindowController::openWindows().isEmpty());
    EXPECT_TRUE(bytes(collection.path(QStringLiteral("Ideas.canvas"))).contains("\"switch\""));

    // The quit flush, as SIGTERM reaches it: the edit made a moment before is on disk when it returns.
    QHWhiteboardWindowController *plan = collection.open(QStringLiteral("Plan.canvas"));
    addCard(plan->session().controller(), QStringLiteral("quit"));
    // There is no settle after this call: the write has to be finished when it returns, because no
    // turn of the event loop can be counted on at quit.
    QHWhiteboardWindowController::flushAllForQuit();
    EXPECT_TRUE(bytes(collection.path(QStringLiteral("Plan.canvas"))).contains("\"quit\""));
}

TEST(WhiteboardWindow, AClosedWindowsLastWriteIsDoneAfterTheWindowIsGone)
{
    Collection collection;
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Ideas.canvas"));
    // The board I/O thread is held busy, so the last write is still queued when the window goes.
    QHWhiteboardIO::shared().enqueue([] { QThread::msleep(300); });
    addCard(window->session().controller(), QStringLiteral("late"));
    // A QPointer turns null when its object is destroyed, so it tells whether the session lives
    // without keeping it alive.
    const QPointer<QHWhiteboardSession> session(&window->session());
    window->close();
    // Carries out pending deleteLater calls and delivers no other posted events, so the window can
    // go while the write still waits behind the 300 ms job.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(session) << "the session is kept while its last write waits";
    QHWhiteboardIO::shared().waitUntilDone();
    settle();
    EXPECT_FALSE(session) << "and goes once it is done";
    EXPECT_TRUE(bytes(collection.path(QStringLiteral("Ideas.canvas"))).contains("\"late\""));
}

TEST(WhiteboardWindow, CardsAreLaidOutAgainOnlyWhenMoreThanTheirPlaceChanged)
{
    Collection collection;
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    QHWhiteboardViewController *board = window->boardView();
    QHWhiteboardController &controller = window->session().controller();
    // Layouts may take several turns of the event loop to follow a change, so forty short rounds
    // pass before the counts are read. Reading lastLaidOut sooner could give the count of an
    // earlier pass.
    const auto settleLayouts = [] {
        for (int round = 0; round < 40; ++round)
            settle(1);
    };
    settleLayouts();
    EXPECT_EQ(board->layouts().size(), 3) << "the group is a frame, not a card";
    // Returns a reference into the document's own list, so a test can edit the node in place and
    // then commit. It is looked up anew for each use, because a change to the list can leave a
    // reference dangling. An unknown id throws, which GoogleTest reports as a failure.
    const auto node = [&](const char *id) -> QHCanvasNode & {
        for (QHCanvasNode &each : controller.document().nodes)
            if (each.id == QLatin1String(id))
                return each;
        throw std::runtime_error("no such node");
    };
    // The text card's height follows its text, not the 120 points the file gave it.
    EXPECT_NE(node("a").height, 120);
    // The height the layout worked out is written back to the document, so the two have to agree.
    EXPECT_EQ(node("a").height, board->layouts().value(QStringLiteral("a")).size.height());
    node("b").x += 50;
    controller.commit(QStringLiteral("Move"));
    settleLayouts();
    EXPECT_EQ(board->lastLaidOut(), 0) << "a moved card keeps its layout";
    node("b").text = QStringLiteral("Pan and zoom\nand more lines\nand more");
    controller.commit(QStringLiteral("Edit Text"));
    settleLayouts();
    EXPECT_EQ(board->lastLaidOut(), 1);
    EXPECT_EQ(node("b").height, board->layouts().value(QStringLiteral("b")).size.height());

    // While it is typed into, the card is laid out with the typed text for its height, and
    // drawn without text, which the editor shows over it; each keystroke lays it out again.
    const qreal threeLines = node("b").height;
    // Counts the text elements that have something to draw. Elements are a variant, so get_if
    // gives null for the other kinds, and the text pointer is checked before it is followed.
    const auto texts = [](const QHCanvasCardLayout &layout) {
        return std::count_if(layout.elements.cbegin(), layout.elements.cend(),
            [](const QHCanvasCardLayout::Element &element) {
                const auto *text = std::get_if<QHCanvasCardLayout::Text>(&element);
                return text && text->text && !text->text->text.isEmpty();
            });
    };
    ASSERT_GT(texts(board->layouts().value(QStringLiteral("b"))), 0);
    ASSERT_TRUE(controller.beginTextEditing(QStringLiteral("b")));
    // The live text stands beside the document: six lines make the card taller than its three
    // saved ones and two make it shorter, while node b keeps the saved text until the edit ends.
    controller.setEditingLiveText(QStringLiteral("1\n2\n3\n4\n5\n6"));
    settleLayouts();
    EXPECT_EQ(board->lastLaidOut(), 1);
    EXPECT_GT(board->layouts().value(QStringLiteral("b")).size.height(), threeLines);
    EXPECT_EQ(texts(board->layouts().value(QStringLiteral("b"))), 0);
    EXPECT_EQ(node("b").text, QStringLiteral("Pan and zoom\nand more lines\nand more"));
    controller.setEditingLiveText(QStringLiteral("1\n2"));
    settleLayouts();
    EXPECT_EQ(board->lastLaidOut(), 1);
    EXPECT_LT(board->layouts().value(QStringLiteral("b")).size.height(), threeLines);
    controller.endEditing(QStringLiteral("1\n2"));
    settleLayouts();
    EXPECT_GT(texts(board->layouts().value(QStringLiteral("b"))), 0);
}

TEST(WhiteboardWindow, ABoardCardShowsWhetherItsBoardIsInTheFolderAsTheFolderChanges)
{
    Collection collection;
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    QHWhiteboardController &controller = window->session().controller();
    QHCanvasNode card;
    card.id = QStringLiteral("later");
    card.type = QStringLiteral("file");
    card.file = QStringLiteral("Later.canvas");
    card.width = 260;
    card.height = 60;
    controller.document().nodes.append(card);
    controller.commit(QStringLiteral("Add Card"));
    // Lets the layout catch up, then looks for a text element that is exactly the sentence. Whole
    // strings are compared, so a longer text that merely contains the words does not count.
    const auto says = [window](const QString &sentence) {
        for (int round = 0; round < 40; ++round)
            settle(1);
        for (const QHCanvasCardLayout::Element &element : window->boardView()->layouts().value(QStringLiteral("later")).elements)
            if (const auto *text = std::get_if<QHCanvasCardLayout::Text>(&element); text && text->text->text == sentence)
                return true;
        return false;
    };
    const QString missing = QStringLiteral("This whiteboard isn't in the collection.");
    EXPECT_TRUE(says(missing));
    // The card names Later.canvas and the list has later.canvas: names are matched without regard
    // to case. No such file is made in the folder, so the card goes by the list of known boards
    // and not by the disk.
    controller.setKnownBoards({ QStringLiteral("Plan.canvas"), QStringLiteral("later.canvas") });
    EXPECT_TRUE(says(QStringLiteral("Whiteboard"))) << "the board came into the folder";
    controller.setKnownBoards({ QStringLiteral("Plan.canvas") });
    EXPECT_TRUE(says(missing)) << "and went again";
}

TEST(WhiteboardWindow, TheBoardIsDrawnInTheThemesColoursDarkWithADarkTheme)
{
    Collection collection;
    QHTheme &theme = QHTheme::shared();
    // The theme is shared by the whole program, so the test sets its own starting point instead of
    // taking what an earlier test left, and puts the light theme back at the end.
    theme.setTheme(QHMacThemeName::light);
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    QHWhiteboardViewController *board = window->boardView();
    const auto settleLayouts = [] {
        for (int round = 0; round < 40; ++round)
            settle(1);
    };
    settleLayouts();
    // The colour of the board where no card stands, as the window draws it.
    const auto groundShown = [board] {
        // Magenta marks unpainted pixels: its lightness is (255 + 0) / 2, about 127, which fails
        // both the check for more than 160 and the one for less than 100.
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        board->scene().render(painter, QRectF(0, 0, 40, 40));
        painter.end();
        return image.pixelColor(20, 20);
    };
    // At scale 1 with this offset the top left of the view shows board points near (0 − 2000) / 1
    // = −2000, far from the cards, so the sampled pixel is bare ground.
    window->session().controller().setView(1, QPointF(2000, 2000), true);
    EXPECT_FALSE(board->scene().palette().isDark);
    // QColor compares the colour model along with the values, so the theme's colour is turned to
    // RGB before the comparison.
    EXPECT_EQ(board->scene().palette().ground, theme.tableBackground().toRgb());
    EXPECT_GT(groundShown().lightness(), 160);

    theme.setTheme(QHMacThemeName::dark);
    settleLayouts();
    const QHCanvasPalette dark = board->scene().palette();
    EXPECT_TRUE(dark.isDark);
    EXPECT_EQ(dark.ground, theme.tableBackground().toRgb());
    EXPECT_EQ(dark.paper, theme.backgroundText().toRgb());
    EXPECT_LT(groundShown().lightness(), 100);
    EXPECT_EQ(board->lastLaidOut(), 3) << "every card is laid out in the new colours";
    EXPECT_EQ(board->layouts().value(QStringLiteral("b")).background, dark.paper) << "an untinted card on the theme's paper";
    EXPECT_EQ(collection.open(QStringLiteral("Ideas.canvas"))->boardView()->scene().palette(), dark)
        << "a window opened in a dark theme starts dark";
    theme.setTheme(QHMacThemeName::light);
}

TEST(WhiteboardCanvas, WheelsPanAndZoomAndStartGestures)
{
    Collection collection;
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    QHWhiteboardCanvasView *canvas = window->boardView()->canvas();
    QHWhiteboardController &controller = window->session().controller();
    const QPointF at(100, 100);
    // Builds the event by hand to choose pixel delta, angle delta, modifiers and scroll phase
    // separately. Touchpads typically send pixel deltas; a plain wheel sends angles, 120 for one
    // notch.
    const auto wheel = [&](QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers, Qt::ScrollPhase phase = Qt::NoScrollPhase) {
        QWheelEvent event(at, canvas->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers, phase, false);
        QApplication::sendEvent(canvas, &event);
    };
    controller.setView(1, QPointF(0, 0), false);
    wheel(QPoint(5, -7), QPoint(0, 0), Qt::NoModifier);
    EXPECT_EQ(controller.offset(), QPointF(5, -7)) << "pixel deltas pan one to one";
    // One notch pans 10 points for each line the desktop scrolls: with 3 lines the y offset goes
    // from −7 to −7 + 30 = 23.
    wheel(QPoint(), QPoint(0, 120), Qt::NoModifier);
    EXPECT_DOUBLE_EQ(controller.offset().y(), -7 + 10.0 * QApplication::wheelScrollLines());
    EXPECT_DOUBLE_EQ(controller.scale(), 1);
    // The scale changes by exp(pixels / 100), so 20 pixels give exp(0.2), about 1.221. Equal steps
    // up and down cancel out, as the step of −20 with the other modifier shows.
    wheel(QPoint(0, 20), QPoint(), Qt::ControlModifier);
    EXPECT_NEAR(controller.scale(), std::exp(0.2), 1e-9) << "a wheel turned forward zooms in";
    wheel(QPoint(0, -20), QPoint(), Qt::MetaModifier);
    EXPECT_NEAR(controller.scale(), 1, 1e-9);

    // Without scroll phases nothing in an event says where a gesture begins, so it is told by
    // time. The two steps right after the zooming belong to the gesture already under way.
    const int started = canvas->gesturesStarted();
    wheel(QPoint(0, 1), QPoint(), Qt::NoModifier);
    wheel(QPoint(0, 1), QPoint(), Qt::NoModifier);
    EXPECT_EQ(canvas->gesturesStarted(), started) << "steps close together are one gesture";
    QThread::msleep(350);
    wheel(QPoint(0, 1), QPoint(), Qt::NoModifier);
    EXPECT_EQ(canvas->gesturesStarted(), started + 1) << "a pause of more than 0.3 s starts one";
    // A begin phase counts as a new gesture without a pause before it, and the update after it
    // belongs to the same one: the pair raises the count by one.
    wheel(QPoint(0, 1), QPoint(), Qt::NoModifier, Qt::ScrollBegin);
    wheel(QPoint(0, 1), QPoint(), Qt::NoModifier, Qt::ScrollUpdate);
    EXPECT_EQ(canvas->gesturesStarted(), started + 2) << "with scroll phases the desktop says where one begins";
}

TEST(WhiteboardCanvas, MiddleButtonSpaceAndHandDragsPan)
{
    Collection collection;
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    QHWhiteboardCanvasView *canvas = window->boardView()->canvas();
    QHWhiteboardController &controller = window->session().controller();
    // Each drag starts from scale 1 and offset (0, 0), so the offset returned is what this drag
    // alone did. A pan from (50, 50) to (80, 70) gives (30, 20).
    const auto drag = [&](Qt::MouseButton button) {
        controller.setView(1, QPointF(0, 0), false);
        QTest::mousePress(canvas, button, Qt::NoModifier, QPoint(50, 50));
        QMouseEvent move(QEvent::MouseMove, QPointF(80, 70), canvas->mapToGlobal(QPointF(80, 70)), Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, button, Qt::NoModifier, QPoint(80, 70));
        return controller.offset();
    };
    EXPECT_EQ(drag(Qt::MiddleButton), QPointF(30, 20));
    EXPECT_EQ(drag(Qt::LeftButton), QPointF(0, 0)) << "the select tool does not pan";
    QTest::keyPress(canvas, Qt::Key_Space);
    EXPECT_TRUE(canvas->isSpaceDown());
    EXPECT_EQ(drag(Qt::LeftButton), QPointF(30, 20));
    // Space is let go before the hand tool is tried, so the last pan has to come from the tool.
    QTest::keyRelease(canvas, Qt::Key_Space);
    EXPECT_FALSE(canvas->isSpaceDown());
    window->boardView()->setTool(QHWhiteboardViewController::Tool::hand);
    EXPECT_EQ(drag(Qt::LeftButton), QPointF(30, 20));
}

TEST(WhiteboardCanvas, TheCanvasTakesItsShortcutsOverTheMenusOnlyItself)
{
    Collection collection;
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    QHWhiteboardCanvasView *canvas = window->boardView()->canvas();
    auto *zoom = window->boardView()->findChild<QPushButton *>(QStringLiteral("zoomButton"));
    // Qt sends ShortcutOverride before it tries menu shortcuts; a widget that accepts it gets the
    // key as a normal press instead. Key events start out accepted, so ignore() comes first, or an
    // untouched event would look like one the widget wanted.
    const auto overridden = [](QWidget *widget, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::ShortcutOverride, key, modifiers);
        event.ignore();
        QApplication::sendEvent(widget, &event);
        return event.isAccepted();
    };
    for (const int key : { Qt::Key_A, Qt::Key_D, Qt::Key_G, Qt::Key_0, Qt::Key_Equal, Qt::Key_Plus, Qt::Key_Minus }) {
        EXPECT_TRUE(overridden(canvas, key, Qt::ControlModifier)) << key;
        EXPECT_FALSE(overridden(zoom, key, Qt::ControlModifier)) << key;
    }
    EXPECT_FALSE(overridden(canvas, Qt::Key_S, Qt::ControlModifier));
    QHWhiteboardController &controller = window->session().controller();
    controller.setView(2, QPointF(0, 0), false);
    // Ctrl+0 goes from 2 to actual size, and the zoom keys work by a factor of 1.25: 1 × 1.25 =
    // 1.25, then 1.25 / 1.25 = 1.
    QTest::keyClick(canvas, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(controller.scale(), 1);
    QTest::keyClick(canvas, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(controller.scale(), 1.25);
    QTest::keyClick(canvas, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(controller.scale(), 1);
}

TEST(WhiteboardFileCommands, NewRenameAndDeleteKeepWindowsInStep)
{
    Collection collection;
    QStringList alerts;
    QString answer;
    // Records the prompt's title, fills in the answer and returns 0, which confirms. answer is
    // captured by reference, so the test changes it before each prompt to choose the next name.
    QHTextPrompt::setPresenter([&](QHTextPrompt &prompt) {
        alerts << prompt.alert.messageText;
        prompt.text = answer;
        return 0;
    });
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts << alert.messageText + QLatin1Char('|') + alert.informativeText;
        return 0;
    });
    // An answer of spaces counts as no name, and the default name is used. Plan is taken in the
    // fixture, so the next board becomes Plan 2 instead of writing over it, and opens in a window.
    answer = QStringLiteral("   ");
    QHWhiteboardWindowController::promptForNewWhiteboard(nullptr);
    settle();
    EXPECT_TRUE(QFile::exists(collection.path(QStringLiteral("Untitled Whiteboard.canvas"))));
    answer = QStringLiteral("Plan");
    QHWhiteboardWindowController::promptForNewWhiteboard(nullptr);
    settle();
    EXPECT_TRUE(QFile::exists(collection.path(QStringLiteral("Plan 2.canvas"))));
    ASSERT_NE(QHWhiteboardWindowController::windowFor(QUrl::fromLocalFile(collection.path(QStringLiteral("Plan 2.canvas")))), nullptr);

    // Renaming the open board renames its window, its key and every history that has it.
    QHWhiteboardWindowController *plan = collection.open(QStringLiteral("Plan.canvas"));
    QHWhiteboardWindowController *other = collection.open(QStringLiteral("Ideas.canvas"));
    // Puts Plan in the history of the Ideas window without showing it: the list becomes [Ideas,
    // Plan] at index 1 while the window stays on Ideas. The rename then has to reach a history
    // whose window shows another board.
    other->history().visit(QHWhiteboardFile::at(collection.path(QStringLiteral("Plan.canvas"))));
    answer = QStringLiteral("Roadmap");
    QHWhiteboardWindowController::renameWhiteboard(QHWhiteboardFile::at(collection.path(QStringLiteral("Plan.canvas"))), nullptr);
    settle();
    const QHWhiteboardFile roadmap = QHWhiteboardFile::at(collection.path(QStringLiteral("Roadmap.canvas")));
    EXPECT_EQ(plan->windowTitle(), QStringLiteral("Roadmap"));
    EXPECT_EQ(QHWhiteboardWindowController::windowFor(roadmap.url), plan);
    EXPECT_EQ(QHWhiteboardWindowController::windowFor(QUrl::fromLocalFile(collection.path(QStringLiteral("Plan.canvas")))), nullptr);
    EXPECT_EQ(other->history().current(), roadmap);
    EXPECT_EQ(plan->history().current(), roadmap);

    // Deleting: the longer text for an open board, its window closes unwritten, the file is in the Trash.
    addCard(other->session().controller(), QStringLiteral("unsaved"));
    // Read after the commit with no settle between, so it is the file without the new card. The
    // file in the Trash has to match it byte for byte.
    const QByteArray ideas = bytes(collection.path(QStringLiteral("Ideas.canvas")));
    alerts.clear();
    QHWhiteboardWindowController::deleteWhiteboard(QHWhiteboardFile::at(collection.path(QStringLiteral("Ideas.canvas"))), nullptr);
    settle();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0],
        QStringLiteral("Delete \u201CIdeas\u201D?|This whiteboard is open, and its window will close. It goes to the desktop's "
                       "Trash, not Quillhive' Trash, so you can get it back from there. Your notes aren't touched."));
    EXPECT_FALSE(QFile::exists(collection.path(QStringLiteral("Ideas.canvas"))));
    // The desktop Trash keeps files under Trash/files in the user's data folder. XDG_DATA_HOME has
    // to be set for the test run, since an unset variable would give the path /Trash/files.
    const QString trashed = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/Ideas.canvas");
    EXPECT_EQ(bytes(trashed), ideas) << "the deleted board went to the Trash without the unsaved card";
    EXPECT_EQ(QHWhiteboardWindowController::windowFor(QUrl::fromLocalFile(collection.path(QStringLiteral("Ideas.canvas")))), nullptr);
    alerts.clear();
    // Notes.md has no window, so the sentence about an open board must be missing. The bar at the
    // start of the expected ending marks where the further text begins, which makes the check
    // cover all of it.
    QHWhiteboardWindowController::deleteWhiteboard(QHWhiteboardFile::at(collection.path(QStringLiteral("Notes.md"))), nullptr);
    settle();
    EXPECT_TRUE(alerts.value(0).endsWith(QStringLiteral("|It goes to the desktop's Trash, not Quillhive' Trash, so you can "
                                                        "get it back from there. Your notes aren't touched.")));
    // The Trash is not part of the collection's temporary folder, so the note would stay there
    // after the test.
    QFile::remove(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/Notes.md"));
}

TEST(WhiteboardFileCommands, FailuresAreShownAndNotPassedOverInSilence)
{
    Collection collection;
    QStringList alerts;
    QHTextPrompt::setPresenter([](QHTextPrompt &prompt) {
        prompt.text = QStringLiteral("Other");
        return 0;
    });
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts << alert.messageText;
        return 0;
    });
    // Gone.canvas does not exist, so the rename and the deletion below both fail at the file
    // itself. contains is used because the list gathers the alerts of the whole test.
    QHWhiteboardWindowController::renameWhiteboard(QHWhiteboardFile::at(collection.path(QStringLiteral("Gone.canvas"))), nullptr);
    settle();
    EXPECT_TRUE(alerts.contains(QStringLiteral("Couldn't Rename the Whiteboard")));
    QHWhiteboardWindowController::deleteWhiteboard(QHWhiteboardFile::at(collection.path(QStringLiteral("Gone.canvas"))), nullptr);
    settle();
    EXPECT_TRUE(alerts.contains(QStringLiteral("Couldn't Move the Whiteboard to the Trash")));
    // A folder that cannot be made: a file stands where it would go.
    QHCollectionPath::setOverrideDocumentsDirectory(collection.path(QStringLiteral("Notes.md")) + QStringLiteral("/inside"));
    QHWhiteboardWindowController::promptForNewWhiteboard(nullptr);
    settle();
    EXPECT_TRUE(alerts.contains(QStringLiteral("Couldn't Create the Whiteboard")));
}

// Receives the addresses the desktop would open.
class AddressCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Qt calls this by its name, open, which setUrlHandler is given as text. It has to stay a slot
    // taking one QUrl, or the calls would not find it.
    void open(const QUrl &url) { opened.append(url); }
};

TEST(WhiteboardLinks, OnlyWebAndMailAddressesGoToTheDesktop)
{
    AddressCatcher catcher;
    // The schemes that must not open get a handler too: an address let through by mistake lands in
    // the catcher and fails the check, instead of starting something on the desktop.
    const QStringList schemes { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
        QStringLiteral("file"), QStringLiteral("smb"), QStringLiteral("myapp") };
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    const struct {
        const char *address;
        bool opens;
    } cases[] = {
        { "https://example.com/page", true },
        { "HTTP://example.com", true },
        { "mailto:someone@example.com", true },
        { "file:///usr/bin/xterm", false },
        { "smb://server/share", false },
        { "myapp://run?command=rm", false },
    };
    for (const auto &entry : cases) {
        catcher.opened.clear();
        const QUrl url(QString::fromUtf8(entry.address));
        // The result says whether the address was handed on, and the list confirms it: one URL for
        // an allowed scheme, none otherwise. The HTTP case can match because QUrl turns the scheme
        // to lower case.
        EXPECT_EQ(QHWhiteboardViewController::openWebLink(url), entry.opens) << entry.address;
        EXPECT_EQ(catcher.opened, entry.opens ? QList<QUrl> { url } : QList<QUrl> {}) << entry.address;
    }
    // Qt keeps a pointer to the handler object, and the catcher is a local, so the handlers are
    // removed before it is destroyed.
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

#include "QHWhiteboardWindowTest.moc"

// A note card shows what the note source answered for it, and a double click opens its note in a
// window of its own; a double click on a text card opens nothing.
TEST(WhiteboardCanvas, ADoubleClickedNoteCardShowsAndOpensItsNote)
{
    Collection collection;
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    QHWhiteboardViewController *board = window->boardView();
    QHWhiteboardController &controller = window->session().controller();
    // The opener is reached through a static function and fills this local list by reference, so
    // it is set back to empty at the end of the test.
    QList<QUuid> opened;
    QHWhiteboardWindowController::noteOpener() = [&opened](const QUuid &note) { opened.append(note); };
    // The answer of the refresh at opening comes first: the board had no note cards then.
    for (int round = 0; round < 20; ++round)
        settle(1);

    addGoalsCard(controller, QSizeF(240, 200));
    const QUuid id = QUuid::createUuid();
    QHWhiteboardNoteInfo info { QHCanvasNoteContent::parse(id, QStringLiteral("Goals"), QStringLiteral("What the plan is for."),
                                    {}, std::nullopt, 0, 0, 0),
        QStringLiteral("Goals.md") };
    // The answer is handed over under the id of the card, not that of the note.
    controller.setNoteInfo({ { QStringLiteral("note"), info } });
    for (int round = 0; round < 40; ++round)
        settle(1);
    const QHCanvasCardLayout layout = board->layouts().value(QStringLiteral("note"));
    ASSERT_TRUE(layout.bodyFrame);
    bool showsText = false;
    for (const QHCanvasCardLayout::Element &element : layout.body)
        if (const auto *text = std::get_if<QHCanvasCardLayout::Text>(&element))
            showsText = showsText || text->text->text.contains(QStringLiteral("What the plan is for."));
    EXPECT_TRUE(showsText);
    // The answer also puts the note's id into the card, without braces and in upper case, which is
    // why the id is converted before the comparison.
    EXPECT_EQ(controller.document().node(QStringLiteral("note"))->qhNote, id.toString(QUuid::WithoutBraces).toUpper());

    QHWhiteboardCanvasView *canvas = board->canvas();
    // The card's corner at (1000, 1000) comes to (1000 − 900, 1000 − 900) = (100, 100) in the
    // view, so the click lands 20 points inside the card on both axes.
    controller.setView(1, QPointF(-900, -900), true);
    QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100 + 20, 100 + 20));
    EXPECT_EQ(opened, QList<QUuid>({ id }));
    controller.setView(1, QPointF(0, 0), true);
    QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_EQ(opened.size(), 1) << "a text card has no note to open";
    QHWhiteboardWindowController::noteOpener() = {};
}

// A note card's control button shows its outline beside the card; a hovered row lays the card out
// from that section until the outline closes, a clicked row keeps it there, a second request
// replaces the popover, and "Open Note" closes it and opens the note.
TEST(WhiteboardCanvas, ANoteCardsControlShowsItsOutlineWhoseRowsMoveTheCard)
{
    Collection collection;
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    window->resize(1200, 800);
    // The window controller has a show of its own that takes a board, and in C++ it hides
    // QWidget's, so the base class is named.
    window->QWidget::show();
    settle();
    QHWhiteboardViewController *board = window->boardView();
    QHWhiteboardController &controller = window->session().controller();
    QList<QUuid> opened;
    QHWhiteboardWindowController::noteOpener() = [&opened](const QUuid &note) { opened.append(note); };
    for (int round = 0; round < 20; ++round)
        settle(1);
    addGoalsCard(controller, QSizeF(300, 300));
    // The board's note source knows the note, whenever the window asks it again.
    struct Source : QHWhiteboardNoteSource {
        Answer answer;
        // Answers in a later turn of the event loop, so the caller gets no reply before resolve
        // returns. The timer is tied to context and does not fire once that object is gone. The
        // answer is copied into the lambda, so it does not depend on the source living on.
        void resolve(const QList<QHWhiteboardNoteRef> &, QObject *context, std::function<void(Answer)> done) override
        {
            QTimer::singleShot(0, context, [answer = answer, done] { done(answer); });
        }
        void allNotes(QObject *, std::function<void(QList<QHWhiteboardNoteRow>)>) override { }
    };
    auto source = std::make_shared<Source>();
    const QUuid id = QUuid::createUuid();
    // The note has two headings, and the outline is expected to have three rows, with Steps at
    // index 2.
    source->answer.insert(QStringLiteral("note"),
        { QHCanvasNoteContent::parse(id, QStringLiteral("Goals"), QStringLiteral("Why\n# Aims\nx\n# Steps\n- [ ] y\n"),
              {}, std::nullopt, 0, 0, 0),
            QStringLiteral("Goals.md") });
    controller.noteSource = source;
    // The window asked for its notes when it opened, before this source was set, so a refresh is
    // needed to get the answer for the card.
    window->session().refreshNotes();
    controller.setView(1, QPointF(-900, -900), true);
    const auto laidOut = [&] {
        for (int round = 0; round < 40; ++round)
            settle(1);
        return board->layouts().value(QStringLiteral("note"));
    };
    ASSERT_FALSE(laidOut().startsAtSection);
    const std::optional<QRectF> control = controller.cardControlRect(QStringLiteral("note"));
    ASSERT_TRUE(control);

    QHWhiteboardCanvasView *canvas = board->canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, control->center().toPoint());
    // A QPointer, because the second request may delete this popover: the check after it accepts
    // one that is gone as well as one that is hidden.
    QPointer<QHPopover> first = board->outlinePopover();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // A click on the board makes its window the active one first, as a desktop does.
    window->activateWindow();
    settle(2);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, control->center().toPoint());
    settle(2);
    EXPECT_TRUE(!first || !first->isVisible()) << "one outline per board";
    QHPopover *popover = board->outlinePopover();
    ASSERT_TRUE(popover && popover != first);
    auto *outline = qobject_cast<QHWhiteboardOutlineViewController *>(popover->contentWidget());
    ASSERT_TRUE(outline);
    ASSERT_EQ(outline->rows().size(), 3);

    // A hovered row: the board lays the card out from that section for as long as it lasts.
    QHTest::FakeScheduler clock;
    // The outline's delay runs on a clock the test moves by hand. Advancing it by 500 ms gets past
    // the wait before a hovered row takes effect, without real waiting.
    outline->scheduler = clock.scheduler();
    QHWhiteboardOutlineRowView *steps = outline->rowViews().at(2);
    const QPointF title = steps->titleRect().center();
    QMouseEvent move(QEvent::MouseMove, title, steps->mapToGlobal(title), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(steps, &move);
    clock.advance(500);
    EXPECT_TRUE(laidOut().startsAtSection);
    // Called directly to end the preview while the popover stays on screen, so the click below can
    // still use its rows.
    outline->popoverWillClose();
    EXPECT_FALSE(laidOut().startsAtSection);

    // A click writes the section into the card as the subpath #Steps, so the card now starts there
    // by its document and not by a preview.
    QTest::mouseClick(outline->rowViews().at(2), Qt::LeftButton, {}, title.toPoint());
    EXPECT_EQ(controller.document().node(QStringLiteral("note"))->subpath, QStringLiteral("#Steps"));
    EXPECT_TRUE(laidOut().startsAtSection);
    EXPECT_TRUE(popover->isVisible()) << "a row's click leaves the outline open";

    outline->openNoteButton()->click();
    settle(2);
    EXPECT_EQ(opened, QList<QUuid>({ id }));
    EXPECT_TRUE(!board->outlinePopover() || !board->outlinePopover()->isVisible());
    QHWhiteboardWindowController::noteOpener() = {};
}

TEST(WhiteboardWindow, ADraggedCardIsSavedAndEditUndoNamesAndTakesBackTheMove)
{
    Collection collection;
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    window->resize(1200, 800);
    window->QWidget::show();
    settle();
    QHWhiteboardController &controller = window->session().controller();
    QHWhiteboardCanvasView *canvas = window->boardView()->canvas();
    // A copy, not a pointer into the document, so it still has the old place after the drag.
    const QHCanvasNode before = *controller.document().node(QStringLiteral("b"));
    const QPoint start = controller.toView(before.frame().center()).toPoint();
    const QPoint end = start + QPoint(60, 30);
    QTest::mousePress(canvas, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 3; ++step)
        QTest::mouseMove(canvas, start + (end - start) * step / 3);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, end);
    // A reference into the document, to be used while the node is there; nothing reads it after
    // the Delete below.
    const QHCanvasNode &moved = *controller.document().node(QStringLiteral("b"));
    // 60 pixels in the view are 60 / scale on the board, for instance 120 at a scale of 0.5. The
    // margin is one view pixel, since the start was rounded to whole pixels.
    EXPECT_NEAR(moved.x - before.x, 60 / controller.scale(), 1 / controller.scale());
    EXPECT_EQ(controller.selectedNodes(), QSet<QString>({ QStringLiteral("b") }));

    // Found by its command name, since the item's text changes with the step it would take back.
    // Validating brings the text up to date, so it comes before each look at the text.
    QAction *undo = nullptr;
    for (QAction *item : window->findChildren<QAction *>())
        if (QHCommandRouter::action(item) == QStringLiteral("undo:"))
            undo = item;
    ASSERT_TRUE(undo);
    EXPECT_TRUE(QHCommandRouter::validate(undo, window));
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Move"));

    // The session writes the move after its quiet time.
    const QString file = collection.path(QStringLiteral("Plan.canvas"));
    // Reads and decodes the file anew at each call, so the loop sees the write once it has landed.
    // The limit of 5 seconds turns a missing write into a failed comparison instead of a hang.
    const auto savedX = [&] {
        return QHCanvasDocument::decode(bytes(file)).node(QStringLiteral("b"))->x;
    };
    QElapsedTimer waited;
    waited.start();
    while (savedX() == before.x && waited.elapsed() < 5000)
        settle(1);
    EXPECT_EQ(savedX(), moved.x);

    // Delete with the canvas focused removes the card; the Edit menu's Undo brings it back.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_FALSE(controller.document().node(QStringLiteral("b")));
    EXPECT_TRUE(QHCommandRouter::validate(undo, window));
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Delete"));
    // There are two steps to take back, in reverse order: the first undo restores the card where
    // the drag left it, the second restores its old place, and then Undo has nothing left.
    EXPECT_TRUE(QHCommandRouter::sendAction(undo, window));
    ASSERT_TRUE(controller.document().node(QStringLiteral("b")));
    EXPECT_TRUE(QHCommandRouter::sendAction(undo, window));
    EXPECT_EQ(controller.document().node(QStringLiteral("b"))->x, before.x);
    EXPECT_FALSE(QHCommandRouter::validate(undo, window));
}

TEST(WhiteboardCanvas, KeysReachTheBoardByTheNamesItKnows)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *text;
        const char *name;
    };
    // With Ctrl held the text can be a control character, so Ctrl+A has to be named by its key: a
    // and g, in lower case even with Shift. Without Ctrl the case is kept, so Shift+L is L. Enter
    // on the keypad goes by the name return.
    const Case cases[] = {
        { Qt::Key_Delete, {}, "\x7f", "delete" },
        { Qt::Key_Backspace, {}, "\b", "backspace" },
        { Qt::Key_Escape, {}, "\x1b", "escape" },
        { Qt::Key_Enter, Qt::KeypadModifier, "\r", "return" },
        { Qt::Key_Left, Qt::ShiftModifier, "", "left" },
        { Qt::Key_A, Qt::ControlModifier, "\x01", "a" },
        { Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, "\x07", "g" },
        { Qt::Key_Equal, Qt::ControlModifier, "=", "=" },
        { Qt::Key_Exclam, Qt::ShiftModifier, "!", "!" },
        { Qt::Key_L, Qt::ShiftModifier, "L", "L" },
    };
    for (const Case &c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromLatin1(c.text));
        EXPECT_EQ(QHWhiteboardCanvasView::boardKey(&event), QString::fromLatin1(c.name)) << c.name;
    }
    using Mod = QHWhiteboardModifier;
    EXPECT_EQ(QHWhiteboardCanvasView::boardModifiers(Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier),
        QHWhiteboardModifiers(Mod::shift) | Mod::option | Mod::command | Mod::control);
}

TEST(WhiteboardCanvas, ADoubleClickOnEmptyBoardOpensANewTextBoxAndKeysMoveTheSelection)
{
    Collection collection;
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    QHWhiteboardCanvasView *canvas = window->boardView()->canvas();
    QHWhiteboardController &controller = window->session().controller();
    // A board point away from the cards; the assertion makes sure that nothing is there, or the
    // double click would act on that instead.
    const QPoint empty = controller.toView(QPointF(-200, 600)).toPoint();
    ASSERT_EQ(controller.hitTest(empty).kind, QHWhiteboardController::Hit::Kind::none);
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, empty);
    ASSERT_TRUE(controller.editing());
    const QString made = controller.editing()->node;
    ASSERT_TRUE(controller.document().node(made));
    // The new box is centred on the click and does not hang from it by a corner. The comparison is
    // in whole view pixels.
    EXPECT_EQ(controller.toView(controller.document().node(made)->frame().center()).toPoint(), empty);
    controller.endEditing(QStringLiteral("Hello"));
    EXPECT_EQ(controller.selectedNodes(), QSet<QString>({ made }));

    canvas->setFocus();
    const double x = controller.document().node(made)->x;
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(controller.document().node(made)->x, x + 10);
    QTest::keyClick(canvas, Qt::Key_R);
    EXPECT_EQ(controller.tool(), QHWhiteboardTool::shapeTool(QHCanvasShape::rectangle));
    EXPECT_EQ(window->boardView()->tool(), QHWhiteboardViewController::Tool::rectangle);
    QTest::keyClick(canvas, Qt::Key_Escape);
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_TRUE(controller.selectedNodes().isEmpty());
    EXPECT_EQ(controller.tool(), QHWhiteboardTool());
}

TEST(WhiteboardWindow, ADoubleClickOnABoardCardShowsThatBoardInTheWindow)
{
    Collection collection;
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    QHWhiteboardController &plan = window->session().controller();
    QHCanvasDocument &document = plan.document();
    const QString ideas = document.addBoardCard(QStringLiteral("Ideas.canvas"), QPointF(-400, 0));
    const QString gone = document.addBoardCard(QStringLiteral("Gone.canvas"), QPointF(-400, 300));
    plan.commit(QStringLiteral("Add Board"));
    settle();
    QHWhiteboardCanvasView *canvas = window->boardView()->canvas();
    // A double click on a card whose board is missing leaves the window where it is. This is tried
    // first, since the next double click takes the window away from Plan.
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, plan.toView(plan.document().node(gone)->frame().center()).toPoint());
    settle();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plan"));
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, plan.toView(plan.document().node(ideas)->frame().center()).toPoint());
    settle();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ideas"));
    EXPECT_TRUE(QHCommandRouter::isEnabled(QStringLiteral("navigateBack:"), window));
}

namespace {

// Plan.canvas shown in a window of 1200 × 800, with the cards added to it.
QHWhiteboardWindowController *shownPlan(Collection &collection, const QList<QHCanvasNode> &added = {})
{
    QHWhiteboardWindowController *window = collection.open(QStringLiteral("Plan.canvas"));
    window->resize(1200, 800);
    window->QWidget::show();
    settle();
    if (!added.isEmpty()) {
        // A copy is changed and handed back whole, so the controller takes the added cards in one
        // go. They stand before the fixture's nodes in the list, and the settle lets the window
        // follow.
        QHCanvasDocument document = window->session().controller().document();
        document.nodes = added + document.nodes;
        window->session().controller().replaceDocument(document, true);
        settle(2);
    }
    return window;
}

} // namespace

TEST(WhiteboardWindow, ADoubleClickedCardIsTypedIntoUntilEscapeAndTheBarWaits)
{
    Collection collection;
    QHWhiteboardWindowController *window = shownPlan(collection);
    QHWhiteboardController &controller = window->session().controller();
    QHWhiteboardCanvasView *canvas = window->boardView()->canvas();
    QHWhiteboardSelectionBar *bar = window->boardView()->selectionBar();
    const QPoint centre = controller.toView(controller.document().node(QStringLiteral("b"))->frame().center()).toPoint();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, centre);
    settle(2);
    EXPECT_TRUE(bar->isVisible()) << "a selected card shows the bar";
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, centre);
    settle(2);
    QHWhiteboardTextView *editor = canvas->editor();
    ASSERT_TRUE(editor) << "a double click opens the card's text";
    // The edit frame may have fractions; toAlignedRect takes the smallest whole-pixel rectangle
    // that holds it.
    EXPECT_EQ(editor->geometry(), controller.currentEditFrame()->toAlignedRect());
    EXPECT_FALSE(bar->isVisible()) << "the bar hides while the text is typed";
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Pan and zoom"));
    // The caret starts at the end of the text, so the typed word is added there. Return makes a
    // new line and does not end the edit.
    QTest::keyClicks(editor, QStringLiteral(" fast"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("now"));
    EXPECT_EQ(controller.editingLiveText(), QStringLiteral("Pan and zoom fast\nnow")) << "the card follows the typing";
    QTest::keyClick(editor, Qt::Key_Escape);
    settle(2);
    EXPECT_FALSE(canvas->editor());
    EXPECT_EQ(controller.document().node(QStringLiteral("b"))->text, QStringLiteral("Pan and zoom fast\nnow"))
        << "Escape keeps what was typed";
    EXPECT_EQ(window->undoManager()->undoActionName(), QStringLiteral("Edit Text"));
    EXPECT_TRUE(bar->isVisible()) << "the bar is back once the edit ends";

    // A click elsewhere on the board ends an edit too.
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, centre);
    settle(2);
    ASSERT_TRUE(canvas->editor());
    QTest::keyClicks(canvas->editor(), QStringLiteral("!"));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(5, 5));
    settle(2);
    EXPECT_FALSE(canvas->editor());
    EXPECT_EQ(controller.document().node(QStringLiteral("b"))->text, QStringLiteral("Pan and zoom fast\nnow!"));
}

TEST(WhiteboardWindow, EditUndoDuringAnInlineEditEndsItAsItsOwnStepAndTakesThatBack)
{
    Collection collection;
    QHWhiteboardWindowController *window = shownPlan(collection);
    QHWhiteboardController &controller = window->session().controller();
    QHWhiteboardCanvasView *canvas = window->boardView()->canvas();
    // Looks the card up at each call, since undo and redo may change the document's nodes and
    // leave an older pointer stale.
    const auto text = [&controller] { return controller.document().node(QStringLiteral("b"))->text; };
    const QPoint centre = controller.toView(controller.document().node(QStringLiteral("b"))->frame().center()).toPoint();
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, centre);
    settle(2);
    ASSERT_TRUE(canvas->editor());
    // The undo stack is still empty, yet the command is enabled: an open edit counts as something
    // to take back.
    EXPECT_FALSE(window->undoManager()->canUndo());
    EXPECT_TRUE(QHCommandRouter::isEnabled(QStringLiteral("undo:"), window)) << "the open edit can be taken back";
    QTest::keyClicks(canvas->editor(), QStringLiteral(" fast"));

    // The open edit is first ended as a step of its own and that step is undone at once, so the
    // typing is not lost: it waits as the redo step Edit Text.
    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("undo:"), window));
    settle(2);
    EXPECT_FALSE(canvas->editor());
    EXPECT_EQ(text(), QStringLiteral("Pan and zoom"));
    EXPECT_FALSE(window->undoManager()->canUndo());
    EXPECT_EQ(window->undoManager()->redoActionName(), QStringLiteral("Edit Text"));
    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("redo:"), window));
    EXPECT_EQ(text(), QStringLiteral("Pan and zoom fast"));

    // An edit that changed nothing adds no step: the undo takes back the step before it.
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, centre);
    settle(2);
    ASSERT_TRUE(canvas->editor());
    // Nothing was typed, so ending the edit leaves the stack as it was. What is undone is the
    // redone Edit Text, and the text goes from Pan and zoom fast back to Pan and zoom.
    ASSERT_TRUE(QHCommandRouter::sendAction(QStringLiteral("undo:"), window));
    EXPECT_FALSE(canvas->editor());
    EXPECT_EQ(text(), QStringLiteral("Pan and zoom"));
}

TEST(WhiteboardWindow, TheBarsMenusChangeShapesAndSizesAndMoreShapesPicksATool)
{
    QHCanvasNode shape;
    shape.id = QStringLiteral("s");
    shape.text = QString();
    shape.qhShape = QStringLiteral("rectangle");
    shape.qhTextSize = 18;
    Collection collection;
    QHWhiteboardWindowController *window = shownPlan(collection, { shape });
    QHWhiteboardViewController *view = window->boardView();
    QHWhiteboardController &controller = window->session().controller();
    controller.select({ QStringLiteral("s") });
    settle(2);

    // The menu under a button: its items by title, the ticked one in brackets; the chosen one runs.
    QStringList shown;
    QString choose;
    // Receives the menu so that the test can choose for the user. Titles are noted before the
    // choice is triggered, so the tick shows the state before the change: 18 pt is in brackets
    // though the card ends at 24. A title that is not in the menu triggers nothing.
    view->menuPresenter = [&](QMenu &menu, QWidget *) {
        shown.clear();
        QAction *chosen = nullptr;
        for (QAction *item : menu.actions()) {
            shown << (item->isChecked() ? "[" + item->text() + "]" : item->text());
            if (item->text() == choose)
                chosen = item;
        }
        if (chosen)
            chosen->trigger();
    };
    choose = QStringLiteral("24 pt");
    view->selectionBar()->findChild<QToolButton *>(QStringLiteral("sizeButton"))->click();
    EXPECT_EQ(shown, QStringList({ "12 pt", "14 pt", "16 pt", "[18 pt]", "20 pt", "24 pt", "32 pt", "48 pt" }));
    EXPECT_EQ(controller.document().node(QStringLiteral("s"))->qhTextSize, 24);
    EXPECT_EQ(window->undoManager()->undoActionName(), QStringLiteral("Change Text Size"));

    // The menu's title and the stored name differ: Block Arrow is saved as arrow. This menu ticks
    // no item, not even the shape the card has.
    choose = QStringLiteral("Block Arrow");
    view->selectionBar()->findChild<QToolButton *>(QStringLiteral("shapeButton"))->click();
    EXPECT_EQ(shown, QStringList({ "Rectangle", "Ellipse", "Triangle", "Diamond", "Parallelogram", "Star", "Bubble", "Block Arrow", "Heart" }));
    EXPECT_EQ(controller.document().node(QStringLiteral("s"))->qhShape, QStringLiteral("arrow"));

    choose = QStringLiteral("Star");
    view->findChild<QToolButton *>(QStringLiteral("moreShapes"))->click();
    EXPECT_EQ(controller.tool(), QHWhiteboardTool::shapeTool(QHCanvasShape::star));
    // Collects the checked tool buttons by the prefix of their object names. A star has no button,
    // so the list is empty for it; the ellipse has one, and choosing it in the menu must check
    // that button too.
    const auto checkedTools = [view] {
        QStringList checked;
        for (QToolButton *button : view->findChildren<QToolButton *>())
            if (button->objectName().startsWith(QLatin1String("tool-")) && button->isChecked())
                checked << button->objectName();
        return checked;
    };
    EXPECT_EQ(checkedTools(), QStringList()) << "no button stands for a star";
    choose = QStringLiteral("Ellipse");
    view->findChild<QToolButton *>(QStringLiteral("moreShapes"))->click();
    EXPECT_EQ(checkedTools(), QStringList({ "tool-ellipse" }));
    EXPECT_TRUE(view->canvas()->hasFocus()) << "keys reach the board after a tool is chosen";
    // The canvas has the focus already, so it is moved away first; otherwise the check after the
    // click would show nothing.
    view->findChild<QPushButton *>(QStringLiteral("zoomButton"))->setFocus();
    view->findChild<QToolButton *>(QStringLiteral("tool-hand"))->click();
    EXPECT_TRUE(view->canvas()->hasFocus()) << "a tool button leaves the keys to the board";

    // The board menu offers "Paste", disabled until the board has a clipboard.
    QStringList board;
    view->canvas()->boardMenuShown = [&](QMenu &menu) {
        // Validating sets which items are enabled, so it comes before isEnabled is read.
        QHCommandRouter::validateMenu(&menu, window);
        for (QAction *item : menu.actions())
            board << item->text() + (item->isEnabled() ? "" : " (disabled)");
    };
    // The hand tool is still set from the click above, so the select tool is chosen before the
    // right clicks.
    controller.setTool(QHWhiteboardTool::of(QHWhiteboardTool::Kind::select));
    const QPoint cardPoint = controller.toView(QPointF(130, 260)).toPoint();
    QContextMenuEvent onCard(QContextMenuEvent::Mouse, cardPoint, view->canvas()->mapToGlobal(cardPoint));
    QApplication::sendEvent(view->canvas(), &onCard);
    EXPECT_TRUE(board.isEmpty()) << "a card has no board menu";
    QContextMenuEvent empty(QContextMenuEvent::Mouse, QPoint(8, 8), view->canvas()->mapToGlobal(QPoint(8, 8)));
    QApplication::sendEvent(view->canvas(), &empty);
    EXPECT_EQ(board, QStringList({ "Paste (disabled)" }));
}

TEST(WhiteboardWindow, TheFramePopoverChecksTheNameAsItIsTyped)
{
    // This frame has no label, and it still counts as one called Frame when names are compared.
    // With the fixture's frame f it makes two on the board.
    QHCanvasNode unlabelled;
    unlabelled.id = QStringLiteral("g");
    unlabelled.type = QStringLiteral("group");
    unlabelled.x = 900;
    unlabelled.width = 200;
    unlabelled.height = 100;
    Collection collection;
    QHWhiteboardWindowController *window = shownPlan(collection, { unlabelled });
    QHWhiteboardViewController *view = window->boardView();
    QHWhiteboardController &controller = window->session().controller();

    controller.requestFrameName(QStringLiteral("f"), false);
    settle(1);
    QHPopover *popover = view->frameNamePopover();
    ASSERT_TRUE(popover && popover->isVisible());
    auto *content = qobject_cast<QHFrameNamePopoverController *>(popover->contentWidget());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->title()->text(), QStringLiteral("Rename Frame"));
    EXPECT_EQ(content->button()->text(), QStringLiteral("Rename"));
    EXPECT_EQ(content->field()->text(), QStringLiteral("Week one"));
    // The lower-case name clashes with the unlabelled frame, so case does not count. A clash shows
    // in three ways at once: the button is off, the problem is told and the text turns orange.
    content->field()->setText(QStringLiteral("frame"));
    EXPECT_FALSE(content->button()->isEnabled());
    EXPECT_FALSE(content->problem()->isHidden());
    EXPECT_EQ(content->problem()->text(), QStringLiteral("Another frame on this board is called \u201CFrame\u201D."));
    EXPECT_EQ(content->field()->palette().color(QPalette::Text), QHEditorColors::systemOrange());
    content->field()->setText(QStringLiteral("frames"));
    EXPECT_TRUE(content->button()->isEnabled());
    EXPECT_TRUE(content->problem()->isHidden());
    EXPECT_NE(content->field()->palette().color(QPalette::Text), QHEditorColors::systemOrange());
    QTest::keyClick(content->field(), Qt::Key_Return);
    settle(1);
    EXPECT_EQ(controller.document().node(QStringLiteral("f"))->label, QStringLiteral("frames"));
    EXPECT_FALSE(view->frameNamePopover() && view->frameNamePopover()->isVisible()) << "a confirmed name closes it";

    // Wrapping cards in a frame asks for the new frame's name, offering the one it was given.
    controller.select({ QStringLiteral("b") });
    // The board has two frames, f and the unlabelled one, so the new one is offered as Frame 3.
    // The offer stands in the placeholder, and the field itself is empty.
    controller.perform(QHWhiteboardAction::of(QHWhiteboardAction::Kind::wrapInFrame));
    settle(1);
    ASSERT_TRUE(view->frameNamePopover());
    content = qobject_cast<QHFrameNamePopoverController *>(view->frameNamePopover()->contentWidget());
    EXPECT_EQ(content->title()->text(), QStringLiteral("Name Frame"));
    EXPECT_EQ(content->button()->text(), QStringLiteral("Name"));
    EXPECT_EQ(content->field()->text(), QString());
    EXPECT_EQ(content->field()->placeholderText(), QStringLiteral("Frame 3"));
    // Wrapping leaves the new frame selected, which is how its id is found. The id is copied here,
    // since the undo below takes the frame away.
    const QString frame = *controller.selectedNodes().cbegin();
    // Undo takes the frame away while its popover is open: confirming only closes it.
    window->undoManager()->undo();
    QTest::keyClick(content->field(), Qt::Key_Return);
    settle(1);
    EXPECT_FALSE(controller.document().node(frame));
    EXPECT_FALSE(view->frameNamePopover() && view->frameNamePopover()->isVisible());
}
