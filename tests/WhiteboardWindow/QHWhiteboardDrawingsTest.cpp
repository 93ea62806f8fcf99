// Drawings on a board window offscreen: Draw lays the drawing editor over the board, Done stores
// the drawing and adds its card as one undoable step, a double click on a drawing's card opens it
// again, and closing the window with the editor open stores the drawing first.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Drawings/QHDrawingFiles.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/DrawingEditor/QHDrawingCanvasView.h"
#include "Quillhive/DrawingEditor/QHPaperDrawingViewController.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHQuickLookPanel.h"
#include "tests/WhiteboardWindow/QHWhiteboardWindowTesting.h"
#include "tests/support/QHTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

// Runs the event loop until the condition holds, for up to five seconds. The condition is
// evaluated repeatedly, so it must have no side effects, and the ASSERT returns from the caller,
// so the macro fits only functions returning void.
#define WAIT_UNTIL(condition) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, 5000)) << #condition

namespace {

// A board of one text card in a folder of its own, and an empty attachments folder.
struct Board {
    QTemporaryDir dir;
    QHWhiteboardWindowController *window = nullptr;
    Board()
    {
        QHCollectionPath::setOverrideDocumentsDirectory(dir.path());
        // Emptied before each board, as files left by another test would upset the exact lists and
        // counts taken from files().
        QDir(attachments()).removeRecursively();
        QDir().mkpath(attachments());
        QHInkWarning::markShown(QHUserDefaults::standard());
        QHTest::writeFile(dir.filePath(QStringLiteral("Sketches.canvas")),
            R"({"nodes":[{"id":"a","type":"text","text":"Ideas","x":0,"y":0,"width":250,"height":60}],"edges":[]})");
        window
            = QHWhiteboardWindowController::open(QHWhiteboardFile::at(dir.filePath(QStringLiteral("Sketches.canvas"))));
        window->resize(1200, 800);
        settle();
    }
    ~Board()
    {
        for (QHWhiteboardWindowController *open : QHWhiteboardWindowController::openWindows())
            open->close();
        // Closing a window with the drawing editor open still has a drawing to store, so the
        // queued work gets to run before the override is lifted and the attachments are removed.
        settle();
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
        QHAlert::setPresenter({});
        QDir(attachments()).removeRecursively();
    }
    QString attachments() const { return QHAttachmentManager::shared().attachmentsDirectory(); }
    QHWhiteboardViewController *view() const { return window->boardView(); }
    QHWhiteboardController &controller() const { return view()->session().controller(); }
    // Sorted by name, so a drawing's two files have fixed places: "Tree.paperkit" comes before
    // "Tree.png" because "pa" sorts before "pn".
    QStringList files() const { return QDir(attachments()).entryList(QDir::Files, QDir::Name); }
};

// Takes points of the drawing, not of the widget, and converts each with toView(). The one move
// goes through the midpoint: from 100, 100 to 400, 300 it passes 250, 200.
void drawStroke(QHPaperDrawingViewController *editor, QPointF from, QPointF to)
{
    QHDrawingCanvasView *canvas = editor->canvas();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, canvas->toView(from).toPoint());
    QTest::mouseMove(canvas, canvas->toView((from + to) / 2).toPoint());
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, canvas->toView(to).toPoint());
}

} // namespace

TEST(WhiteboardDrawings, DrawStoresTheDrawingAndAddsItsCardAtTheViewsCentreAsOneStep)
{
    Board board;
    QToolButton *draw = board.view()->drawButton();
    ASSERT_TRUE(draw->isEnabled());
    draw->click();
    // The click only starts the opening; the editor appears later, so the test has to wait before
    // using it.
    WAIT_UNTIL(board.view()->drawingCanvas());
    QHPaperDrawingViewController *editor = board.view()->drawingCanvas();
    EXPECT_EQ(editor->geometry(), board.view()->rect());
    EXPECT_FALSE(editor->nameField());
    drawStroke(editor, { 100, 100 }, { 400, 300 });
    // While the editor covers the board, Edit ▸ Undo is the editor's.
    EXPECT_EQ(QHCommandRouter::targetForAction(QStringLiteral("undo:"), board.window), editor);
    // A bare action with the undo selector is enough for validation, which both enables it and
    // rewrites its text to name the editor's last step.
    QAction undo;
    QHCommandRouter::setAction(&undo, QStringLiteral("undo:"));
    EXPECT_TRUE(QHCommandRouter::validate(&undo, board.window));
    EXPECT_EQ(undo.text(), QStringLiteral("Undo Drawing"));
    // The centre the card takes is the one of the view when the editor opened.
    const QPointF centre = QRectF(board.view()->canvas()->rect()).center();
    board.window->resize(900, 600);
    settle();
    editor->doneClicked();
    WAIT_UNTIL(!board.view()->drawingCanvas());
    ASSERT_EQ(board.files().size(), 2);
    const QString picture = board.files().at(1);
    EXPECT_TRUE(picture.startsWith(QStringLiteral("drawing-")) && picture.endsWith(QStringLiteral(".png")))
        << picture.toStdString();
    EXPECT_EQ(board.files().at(0), QHDrawingAttachment::paperKitName(picture));
    // The list and the card are held by reference, so they are read only before undo(), which
    // changes the list. The last check fetches it again.
    const QList<QHCanvasNode> &nodes = board.controller().document().nodes;
    ASSERT_EQ(nodes.size(), 2);
    const QHCanvasNode &card = nodes.last();
    EXPECT_EQ(card.type, QStringLiteral("file"));
    EXPECT_EQ(card.file, QStringLiteral(".attachments/") + picture);
    EXPECT_EQ(card.width, 300);
    // Undoes the view's mapping, in which a view point is the board point times the scale plus the
    // offset.
    const QPointF boardCentre = (centre - board.controller().offset()) / board.controller().scale();
    EXPECT_NEAR(card.frame().center().x(), boardCentre.x(), 1);
    EXPECT_NEAR(card.frame().center().y(), boardCentre.y(), 1);
    EXPECT_EQ(board.controller().selectedNodes(), QSet<QString> { card.id });
    ASSERT_TRUE(board.controller().undoManager);
    EXPECT_EQ(board.controller().undoManager->undoActionName(), QStringLiteral("Add Picture"));
    // A single undo has to bring the board back to its one text card, which shows that adding the
    // drawing's card was one step.
    board.controller().undoManager->undo();
    EXPECT_EQ(board.controller().document().nodes.size(), 1);
}

TEST(WhiteboardDrawings, ADrawingsCardOpensWithADoubleClickAndIsRewrittenWithoutANewCard)
{
    Board board;
    QHInkDrawing drawing;
    drawing.page = QRectF(0, 0, 1200, 800);
    drawing.strokes.append({ QStringLiteral("pen"), 0xff000000, 4, { { 10, 10, 1 }, { 200, 120, 1 } } });
    // Encoding yields the picture and the editable strokes as a pair. They are stored under the
    // same base name, which is how the editor finds the strokes for the picture on the card.
    const auto [png, ink] = QHPaperDrawingViewController::encodeDrawing(drawing, QHDrawingPaper::plainWhite());
    QHTest::writeFile(QDir(board.attachments()).filePath(QStringLiteral("Tree.png")), png);
    QHTest::writeFile(QDir(board.attachments()).filePath(QStringLiteral("Tree.paperkit")), ink);
    QHCanvasNode card;
    card.id = QStringLiteral("d");
    card.type = QStringLiteral("file");
    card.file = QStringLiteral(".attachments/Tree.png");
    card.x = 400;
    card.width = 300;
    card.height = 200;
    board.controller().document().nodes.append(card);
    board.controller().commit(QStringLiteral("Add Picture"));
    settle();

    // The middle of the card: 400 + 300 / 2 = 550 across and half the height of 200 down, turned
    // from board into view coordinates.
    const QPointF onCard = QPointF(550, 100) * board.controller().scale() + board.controller().offset();
    QTest::mouseDClick(board.view()->canvas(), Qt::LeftButton, Qt::NoModifier, onCard.toPoint());
    WAIT_UNTIL(board.view()->drawingCanvas());
    QHPaperDrawingViewController *editor = board.view()->drawingCanvas();
    // The strokes match the stored ones, so the editor was filled from the drawing's own file and
    // not from its picture.
    EXPECT_EQ(editor->canvas()->markup().strokes, drawing.strokes);
    drawStroke(editor, { 500, 500 }, { 700, 600 });
    editor->doneClicked();
    WAIT_UNTIL(!board.view()->drawingCanvas());
    EXPECT_EQ(board.controller().document().nodes.size(), 2);
    const std::optional<QHInkDrawing> written
        = QHInkDrawing::read(QHTest::readFile(QDir(board.attachments()).filePath(QStringLiteral("Tree.paperkit"))));
    ASSERT_TRUE(written);
    // One stroke from the stored drawing and one just drawn. Together with the unchanged file
    // names below, this shows that the drawing was extended in place.
    EXPECT_EQ(written->strokes.size(), 2);
    EXPECT_EQ(board.files(), (QStringList { QStringLiteral("Tree.paperkit"), QStringLiteral("Tree.png") }));

    // A double click beside the cards opens nothing.
    QTest::mouseDClick(board.view()->canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    settle();
    EXPECT_FALSE(board.view()->drawingCanvas());
    // An editor appears only some time after the double click, so its absence alone proves little;
    // this also rules out an opening still under way.
    EXPECT_FALSE(board.view()->isOpeningDrawing());
}

TEST(WhiteboardDrawings, ADrawingAnotherProgramMadeOpensInTheQuickPreview)
{
    Board board;
    QStringList alerts;
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts << alert.messageText;
        return 0;
    });
    QHInkDrawing drawing;
    drawing.page = QRectF(0, 0, 1200, 800);
    drawing.strokes.append({ QStringLiteral("pen"), 0xff000000, 4, { { 10, 10, 1 }, { 200, 120, 1 } } });
    const QByteArray png = QHPaperDrawingViewController::encodeDrawing(drawing, QHDrawingPaper::plainWhite()).first;
    QHTest::writeFile(QDir(board.attachments()).filePath(QStringLiteral("Foreign.png")), png);
    // The picture is valid but the strokes are not in a form the editor can read, so opening has
    // to fall back to the preview, and without an alert.
    QHTest::writeFile(QDir(board.attachments()).filePath(QStringLiteral("Foreign.paperkit")),
        QByteArray("\x89PKD another program's markup"));
    board.view()->openAttachment(QStringLiteral(".attachments/Foreign.png"));
    // The panel can exist before its picture has loaded, so the wait covers both. existing() is
    // tested first because it is null until a panel has been made.
    WAIT_UNTIL(!board.view()->isOpeningDrawing() && QHQuickLookPanel::existing()
        && !QHQuickLookPanel::existing()->shownImage().isNull());
    QHQuickLookPanel *preview = QHQuickLookPanel::existing();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Foreign.png"));
    EXPECT_FALSE(preview->showsIcon());
    EXPECT_FALSE(board.view()->drawingCanvas());
    EXPECT_EQ(alerts, QStringList());
    // The view keeps the previewed file's address while the panel is open and must drop it as soon
    // as the panel closes.
    EXPECT_TRUE(board.view()->quickLookURL().has_value());
    preview->close();
    EXPECT_FALSE(board.view()->quickLookURL().has_value());
}

TEST(WhiteboardDrawings, ClosingTheWindowStoresTheDrawingFirstAndAReadOnlyBoardDrawsNothing)
{
    Board board;
    board.view()->drawClicked();
    WAIT_UNTIL(board.view()->drawingCanvas());
    drawStroke(board.view()->drawingCanvas(), { 100, 100 }, { 300, 200 });
    // The window may be deleted once it has closed. The guarded pointer then turns null, where the
    // fixture's plain pointer would dangle.
    const QPointer<QHWhiteboardWindowController> window(board.window);
    window->close();
    // The first close() only starts the storing: the window has to stay visible until the drawing
    // is written, and then closes by itself.
    EXPECT_TRUE(window && window->isVisible());
    WAIT_UNTIL(!window || !window->isVisible());
    EXPECT_EQ(board.files().size(), 2);
    settle();
    // Read from disk, since the window and its document may be gone by now. The card must have
    // reached the board's file before the close went through.
    const QByteArray saved = QHTest::readFile(board.dir.filePath(QStringLiteral("Sketches.canvas")));
    EXPECT_TRUE(saved.contains(".attachments/drawing-")) << saved.constData();

    // Building a second board empties the attachments folder and redirects the documents folder,
    // so all checks on the first one have to come before it.
    Board readOnly;
    readOnly.controller().isReadOnly = true;
    // The flag is set directly on the controller, so the button's state has to be refreshed by
    // hand.
    readOnly.view()->refreshChrome();
    EXPECT_FALSE(readOnly.view()->drawButton()->isEnabled());
    // Called directly because a disabled button ignores clicks; the method itself has to refuse on
    // a read-only board. Settling afterwards gives an editor opened by mistake time to appear.
    readOnly.view()->drawClicked();
    settle();
    EXPECT_FALSE(readOnly.view()->drawingCanvas());
}
