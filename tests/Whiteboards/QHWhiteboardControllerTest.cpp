/*
 * Drives a whiteboard controller directly with pointer, key and scroll calls in view points and
 * checks the document, selection, view, undo steps and delegate calls that result. A small fixture
 * wires the controller to its own undo manager and to a delegate that logs what it is told, so a
 * test can compare whole sequences of calls. Input goes in through press, move and release
 * helpers, or a test edits the live document itself and then commits it under a name. The
 * committed copy is the reference throughout: whatever differs from it has not become an undo step
 * yet. One long test replays seeded random input over a board loaded from a file; the others build
 * their few cards by hand, so the expected numbers can be worked out from the coordinates.
 */
#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include "QHPlatform/QHUndoManager.h"

#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using Hit = QHWhiteboardController::Hit;
using Kind = QHWhiteboardController::Hit::Kind;
using Mod = QHWhiteboardModifier;

// Text cards carry their id as text, so ending an edit of card a with "a" changes nothing, while
// "typed" does. Other types get no text, and a test that needs a file, label or shape key sets it
// afterwards.
QHCanvasNode card(const QString &id, double x, double y, double width = 100, double height = 100, const QString &type = "text")
{
    QHCanvasNode node;
    node.id = id;
    node.type = type;
    node.x = x;
    node.y = y;
    node.width = width;
    node.height = height;
    if (type == QLatin1String("text"))
        node.text = id;
    return node;
}

// With the right side joined to the left, two cards of equal height at the same y get a straight
// connector, which keeps the hit distances in the tests easy to calculate.
QHCanvasEdge edge(const QString &id, const QString &from, const QString &to)
{
    QHCanvasEdge e;
    e.id = id;
    e.fromNode = from;
    e.toNode = to;
    e.fromSide = "right";
    e.toSide = "left";
    return e;
}

// Logs the controller's requests in the order they arrive. State changes are left out of the log
// on purpose: they would sit between the entries that tests compare as exact lists.
struct Delegate : QHWhiteboardControllerDelegate {
    QStringList calls;
    QHWhiteboardController *ending = nullptr;
    // When set, a request to end the edit is answered at once with this text, from inside the
    // controller's own call. When empty, the request is only logged and the edit stays open until
    // the test ends it itself.
    std::optional<QString> endWith;
    void whiteboardDocumentDidChange(QHWhiteboardController &) override { calls.append("save"); }
    void whiteboardStateDidChange(QHWhiteboardController &) override { }
    void whiteboardBeginTextEdit(QHWhiteboardController &, const QHWhiteboardTextEdit &edit) override
    {
        calls.append("edit " + edit.node);
    }
    void whiteboardEndTextEdit(QHWhiteboardController &controller) override
    {
        calls.append("end edit");
        if (endWith)
            controller.endEditing(*endWith);
    }
    void whiteboardOpenNote(QHWhiteboardController &, const QUuid &note) override
    {
        calls.append("note " + note.toString(QUuid::WithoutBraces));
    }
    void whiteboardOpenBoard(QHWhiteboardController &, const QString &file) override { calls.append("board " + file); }
    void whiteboardNameFrame(QHWhiteboardController &, const QHWhiteboardFrameNaming &naming) override
    {
        // The last word tells a frame that was just drawn from one that already existed, so a new
        // frame gives "name Frame 1 new" and a double-clicked title "name Week old".
        calls.append(QStringLiteral("name %1 %2").arg(naming.currentName).arg(naming.isNew ? "new" : "old"));
    }
};

// A controller on a 1000 × 800 view at scale 1 with the board origin at the view's origin.
struct Board {
    // The controller holds plain pointers to the undo manager and the delegate. Members are
    // destroyed in reverse order, so declaring these two first keeps them alive for as long as the
    // controller.
    QHUndoManager undo;
    Delegate delegate;
    QHWhiteboardController controller;

    explicit Board(const QList<QHCanvasNode> &nodes = {}, const QList<QHCanvasEdge> &edges = {}, double scale = 1)
    {
        // Grouping by event would gather everything a test does into one step, since no event loop
        // turns in between. With it off, consecutive commits can be undone one at a time.
        undo.setGroupsByEvent(false);
        controller.undoManager = &undo;
        controller.delegate = &delegate;
        QHCanvasDocument document;
        document.nodes = nodes;
        document.edges = edges;
        // The starting cards are loaded rather than committed, so a new board has nothing to undo
        // and its committed copy equals its document.
        controller.replaceDocument(document, false);
        controller.setView(scale, QPointF(0, 0), true);
        controller.setViewSize(QSizeF(1000, 800));
    }
    // Hands out the live document for direct changes. Such a change is not recorded until the test
    // calls commit, which is how tests build steps without any gesture.
    QHCanvasDocument &document() { return controller.document(); }
    // The lookup's result is dereferenced unchecked, so the id has to exist. Tests that expect a
    // card to be gone ask the document itself.
    const QHCanvasNode &node(const QString &id) { return *controller.document().node(id); }
    // A press, moves along the way and a release, in view points.
    void drag(const QPointF &from, const QPointF &to, QHWhiteboardModifiers modifiers = {}, int steps = 3)
    {
        // The moves split the way evenly and the last one lands on the end point: from x 30 to 33
        // in three steps they go to 31, 32 and 33. The controller therefore sees the full distance
        // before the release.
        controller.pointerDown(from, modifiers, 1);
        for (int i = 1; i <= steps; ++i)
            controller.pointerMoved(from + (to - from) * i / steps);
        controller.pointerUp(to);
    }
    void click(const QPointF &at, int count = 1, QHWhiteboardModifiers modifiers = {})
    {
        // A double click is one press with a count of 2, not two presses. No move is sent, so a
        // click can never pass a drag threshold.
        controller.pointerDown(at, modifiers, count);
        controller.pointerUp(at);
    }
};

// Ids in document order, which is also the stacking order: later cards lie on top.
QStringList ids(const QHCanvasDocument &document)
{
    QStringList list;
    for (const QHCanvasNode &n : document.nodes)
        list.append(n.id);
    return list;
}

} // namespace

// Commit compares the document with the last committed copy. Without a difference it records no
// step and asks for no save, whatever name it is given.
TEST(QHWhiteboardController, CommitsRecordChangesOnlyUnderTheirNames)
{
    Board board({ card("a", 0, 0) });
    board.delegate.calls.clear();
    board.controller.commit("Nothing");
    EXPECT_FALSE(board.undo.canUndo());
    EXPECT_TRUE(board.delegate.calls.isEmpty());

    // A copy rather than a reference, since the live document is changed on the next line and this
    // state is compared again after the undos.
    const QHCanvasDocument loaded = board.document();
    board.document().nodes[0].x = 50;
    board.controller.commit("Move");
    // Nothing changed since "Move", so this name must not appear: the log holds two saves for
    // three commits, and one undo from "Resize" leads straight to "Move".
    board.controller.commit("Move Again");
    const QHCanvasDocument moved = board.document();
    board.document().nodes[0].width = 300;
    board.controller.commit("Resize");
    EXPECT_EQ(board.delegate.calls, QStringList({ "save", "save" }));
    EXPECT_EQ(board.undo.undoActionName(), "Resize");

    board.undo.undo();
    EXPECT_EQ(board.document(), moved);
    EXPECT_EQ(board.undo.undoActionName(), "Move");
    EXPECT_EQ(board.undo.redoActionName(), "Resize");
    board.undo.undo();
    EXPECT_EQ(board.document(), loaded);
    EXPECT_FALSE(board.undo.canUndo());
    board.undo.redo();
    board.undo.redo();
    EXPECT_EQ(board.document().nodes[0].width, 300);
    // Undo and redo move the committed copy along with the document. If it lagged behind, the next
    // commit would see a difference nobody made.
    EXPECT_EQ(board.controller.committed(), board.document());
}

// A selection may only name what the document still has, so both undo and redo have to prune it.
// An edit that is still open has to be closed before the step is taken back, or its text would be
// lost or land on an older document.
TEST(QHWhiteboardController, UndoClosesTheEditAndDropsWhatNoLongerExistsFromTheSelection)
{
    Board board({ card("a", 0, 0), card("b", 300, 0) }, { edge("ab", "a", "b") });
    board.document().nodes.append(card("c", 600, 0));
    board.controller.commit("Add Card");
    board.controller.select({ "c" });
    board.controller.undoManager->undo();
    // Taking back "Add Card" removes c, the only selected card, so nothing stays selected.
    EXPECT_TRUE(board.controller.selectedNodes().isEmpty());

    board.controller.selectEdge("ab");
    board.controller.deleteSelection();
    EXPECT_TRUE(board.document().edges.isEmpty());
    board.undo.undo();
    // The undo brought the connector back, so it can be selected again; the redo then deletes it
    // while it is selected.
    board.controller.selectEdge("ab");
    board.undo.redo();
    EXPECT_FALSE(board.controller.selectedEdge());

    ASSERT_TRUE(board.controller.beginTextEditing("a"));
    // Lets the delegate answer during the undo. The undo asks for the end of the edit, "typed" is
    // committed as a step of its own, and only then is the newest step, that same edit, taken
    // back.
    board.delegate.endWith = "typed";
    board.delegate.calls.clear();
    board.undo.undo();
    EXPECT_EQ(board.delegate.calls.first(), "end edit");
    EXPECT_FALSE(board.controller.editing());
    // The edit was committed first and is what the undo took back.
    EXPECT_EQ(board.node("a").text, "a");
}

// The undo manager can be shared with other parts of the program. Loading another document makes
// this controller's steps meaningless, but steps registered for other targets have to survive.
TEST(QHWhiteboardController, AReplacedDocumentDropsOnlyThisBoardsStepsAndAsksForNoSave)
{
    Board board({ card("a", 0, 0) });
    int other = 0;
    // Stands for another user of the same undo manager. Its step is registered before the board's,
    // so it becomes the newest one only if the board's "Move" is really removed.
    board.undo.registerUndo(&other, [&other] { ++other; });
    board.document().nodes[0].x = 10;
    board.controller.commit("Move");
    board.delegate.calls.clear();
    QHCanvasDocument theirs;
    theirs.nodes = { card("z", 0, 0) };
    board.controller.replaceDocument(theirs, false);
    // The new content was handed to the controller, not made by it, so asking for a save would
    // only write it back.
    EXPECT_TRUE(board.delegate.calls.isEmpty());
    EXPECT_EQ(board.controller.committed(), theirs);
    ASSERT_TRUE(board.undo.canUndo());
    board.undo.undo();
    EXPECT_EQ(other, 1);
    // The undo ran the other target's step and left the newly loaded document alone.
    EXPECT_EQ(board.document(), theirs);
}

TEST(QHWhiteboardController, HandlesAndCardsAreHitInTheirOrderAtEveryZoom)
{
    // Card a at (100, 100), 200 × 100; b overlaps its top left corner and lies later.
    Board board({ card("a", 100, 100, 200, 100), card("b", 0, 50, 150, 100) }, {}, 0.5);
    // Cases are written in board points and converted here, since hitTest takes view points.
    const auto view = [&board](double x, double y) { return board.controller.toView(QPointF(x, y)); };
    // The point (120, 120) lies in both cards, as b covers (0, 50) to (150, 150) and a starts at
    // (100, 100). The later card wins.
    EXPECT_EQ(board.controller.hitTest(view(120, 120)), Hit::of(Kind::node, "b"));
    EXPECT_EQ(board.controller.hitTest(view(250, 175)), Hit::of(Kind::node, "a"));
    EXPECT_EQ(board.controller.hitTest(view(50, 20)), Hit::of(Kind::none));

    board.controller.select({ "a" });
    // At zoom 0.5 the handle's radius of 9 view points is 18 board points, 44 in touch mode.
    struct Case {
        QPointF board;
        bool touch;
        Kind kind;
    };
    // The selected card's corner is at (300, 200). Going straight right from it puts each point
    // outside both cards, so a miss gives no hit at all instead of the card. 18 and 44 are the
    // last distances that still count.
    const Case cases[] = {
        { { 300 + 18, 200 }, false, Kind::resize },
        { { 300 + 19, 200 }, false, Kind::none },
        { { 300 + 44, 200 }, true, Kind::resize },
        { { 300 + 45, 200 }, true, Kind::none },
    };
    for (const Case &c : cases) {
        board.controller.touchMode = c.touch;
        EXPECT_EQ(board.controller.hitTest(board.controller.toView(c.board)).kind, c.kind) << c.board.x();
    }
    board.controller.touchMode = false;

    // The top handle at the middle of the top edge: 5 view points in and 3 out hit it, 7 in is the card.
    board.controller.setView(1, QPointF(0, 0), true);
    // The factory takes only kind and id, so the side has to be set by hand for the comparison to
    // include it.
    Hit top = Hit::of(Kind::side, "a");
    top.side = QHCanvasSide::top;
    EXPECT_EQ(board.controller.hitTest(QPointF(200, 105)), top);
    EXPECT_EQ(board.controller.hitTest(QPointF(200, 97)), top);
    // Handles reach only a little way into the card, so that most of its surface still selects and
    // drags it.
    EXPECT_EQ(board.controller.hitTest(QPointF(200, 107)), Hit::of(Kind::node, "a"));
    // The selected card's corner wins over the card lying on it.
    board.document().nodes.append(card("c", 290, 190, 100, 100));
    // Card c covers (290, 190) to (390, 290) and is last in the list, so it would win an ordinary
    // card hit here. Handles of the selection are tried first, otherwise an overlapped card could
    // not be resized.
    EXPECT_EQ(board.controller.hitTest(QPointF(300, 200)), Hit::of(Kind::resize, "a"));

    // Read-only boards have no handles.
    board.controller.isReadOnly = true;
    // The same point 3 above the top edge was a side handle a moment ago. Without handles it lies
    // outside every card.
    EXPECT_EQ(board.controller.hitTest(QPointF(200, 97)).kind, Kind::none);
}

// Three layers share one spot here: a connector gives way only to its distance limit, cards win
// over the frame around them, and the frame takes what is left.
TEST(QHWhiteboardController, ConnectorsAreHitNearTheirCurveAndFramesUnderCards)
{
    // A straight connector from a's right side at (100, 50) to b's left at (400, 50).
    Board board({ card("f", -50, -50, 1000, 400, "group"), card("a", 0, 0), card("b", 400, 0) }, { edge("ab", "a", "b") });
    // The connector runs along y = 50, so this point is 5 away and the next one 13. With a mouse
    // 13 is too far and the hit falls through to the frame; touch mode accepts the same 13.
    EXPECT_EQ(board.controller.hitTest(QPointF(250, 55)), Hit::of(Kind::edge, "ab"));
    EXPECT_EQ(board.controller.hitTest(QPointF(250, 63)), Hit::of(Kind::node, "f"));
    board.controller.touchMode = true;
    EXPECT_EQ(board.controller.hitTest(QPointF(250, 63)), Hit::of(Kind::edge, "ab"));
    board.controller.touchMode = false;
    // The frame holds this point too, but a card inside a frame has to stay reachable.
    EXPECT_EQ(board.controller.hitTest(QPointF(50, 50)), Hit::of(Kind::node, "a"));
    EXPECT_EQ(board.controller.hitTest(QPointF(800, 300)), Hit::of(Kind::node, "f"));
}

// Hovering picks the card that offers side handles, and the cursor is derived from the same hit
// test plus the tool, the space bar and a press in progress.
TEST(QHWhiteboardController, TheHoveredCardShowsHandlesAndTheCursorFollowsWhatIsUnderIt)
{
    Board board({ card("f", 500, 500, 300, 300, "group"), card("a", 0, 0) });
    board.controller.hover(QPointF(50, 50));
    EXPECT_EQ(board.controller.hoveredNode(), "a");
    // One handle for each side. They show on mere hover, without the card being selected.
    EXPECT_EQ(board.controller.overlay().handles.size(), 4);
    // Two points below the middle of the top edge is within reach of the side handle, where a
    // connector can be started, hence the crosshair.
    EXPECT_EQ(board.controller.cursor(QPointF(50, 2)), QHWhiteboardCursor::crosshair);
    EXPECT_EQ(board.controller.cursor(QPointF(50, 50)), QHWhiteboardCursor::arrow);
    board.controller.hover(QPointF(600, 600));
    // The pointer is over the frame here, but frames take no connectors, so a frame does not count
    // as hovered.
    EXPECT_FALSE(board.controller.hoveredNode());
    EXPECT_TRUE(board.controller.overlay().handles.isEmpty());

    // A selected frame has a resize handle, no side handles.
    board.controller.select({ "f" });
    EXPECT_TRUE(board.controller.overlay().handles.isEmpty());
    // The frame's bottom right corner: 500 + 300 in both directions.
    EXPECT_EQ(board.controller.overlay().resizeHandle, QPointF(800, 800));
    EXPECT_EQ(board.controller.cursor(QPointF(800, 800)), QHWhiteboardCursor::resize);

    // The space bar turns any press into a pan, so the hand replaces the arrow even over a card,
    // and it closes while the button is down.
    board.controller.setSpaceDown(true);
    EXPECT_EQ(board.controller.cursor(QPointF(50, 50)), QHWhiteboardCursor::openHand);
    board.controller.pointerDown(QPointF(50, 50), {}, 1);
    EXPECT_EQ(board.controller.cursor(QPointF(50, 50)), QHWhiteboardCursor::closedHand);
    // The press is ended before the space bar is let go, so the next check starts without a
    // gesture under way.
    board.controller.pointerUp(QPointF(50, 50));
    board.controller.setSpaceDown(false);
    board.controller.setTool(QHWhiteboardTool::of(QHWhiteboardTool::Kind::frame));
    EXPECT_EQ(board.controller.cursor(QPointF(50, 50)), QHWhiteboardCursor::crosshair);

    board.controller.isReadOnly = true;
    board.controller.pointerExited();
    board.controller.hover(QPointF(50, 50));
    EXPECT_FALSE(board.controller.hoveredNode());
}

// The threshold is measured in view points, so a shaky click stays a click at every zoom, while
// the move itself is measured in board points.
TEST(QHWhiteboardController, DragsMoveCardsOnlyPastTwoViewPointsAndCarryWhatAFrameHolds)
{
    Board board({ card("f", 0, 0, 400, 400, "group"), card("in", 50, 50), card("out", 350, 50, 100, 100) }, {}, 2);
    // 2 view points at scale 2 is one board point: nothing moves and nothing is recorded.
    board.drag(QPointF(30, 30), QPointF(32, 30));
    EXPECT_EQ(board.node("f").x, 0);
    EXPECT_FALSE(board.undo.canUndo());
    // f's interior is a frame hit where no card lies; 3 view points move it with the card inside.
    board.drag(QPointF(30, 30), QPointF(33, 30));
    // 3 view points at scale 2 are 1.5 board points. Once past the threshold the whole way counts,
    // not just the part beyond it.
    EXPECT_EQ(board.node("f").x, 1.5);
    EXPECT_EQ(board.node("in").x, 51.5);
    // This card spans x 350 to 450 and sticks out past the frame's right edge at 400. Only cards
    // lying wholly inside are carried.
    EXPECT_EQ(board.node("out").x, 350);
    EXPECT_EQ(board.undo.undoActionName(), "Move");
}

// A press on a card that is already selected cannot narrow the selection at once, because it may
// be the start of dragging all of them. The narrowing waits for a release without a drag.
TEST(QHWhiteboardController, PressesSelectShiftTogglesAndAReleaseNarrowsASelection)
{
    Board board({ card("a", 0, 0), card("b", 200, 0), card("c", 400, 0) });
    board.controller.select({ "a", "b", "c" });
    board.click(QPointF(250, 50));
    // Three cards were selected and the click did not move, so only the card under the pointer
    // stays.
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString>({ "b" }));
    board.click(QPointF(450, 50), 1, Mod::shift);
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString>({ "b", "c" }));
    board.click(QPointF(250, 50), 1, Mod::shift);
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString>({ "c" }));
    board.click(QPointF(50, 50));
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString>({ "a" }));

    // A marquee selects what it touches, frames aside; shift adds to the selection.
    board.drag(QPointF(150, -10), QPointF(210, 20), Mod::shift);
    // The marquee covers x 150 to 210 and y -10 to 20, so it overlaps just 10 points of b, which
    // starts at x = 200. Touching is enough, and shift keeps a.
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString>({ "a", "b" }));
    EXPECT_FALSE(board.controller.overlay().marquee);
    // Drawn from below upwards, between y 120 and 150, it passes under the cards, which end at y =
    // 100. Without shift an empty marquee replaces the selection with nothing.
    board.drag(QPointF(390, 150), QPointF(600, 120));
    EXPECT_TRUE(board.controller.selectedNodes().isEmpty());
}

// Copies belong to the drag, not to the press, so a plain click with the key held must leave
// document, selection and undo history as they were.
TEST(QHWhiteboardController, AnAltDragMovesCopiesAndAnAltPressWithoutAMoveLeavesNothing)
{
    Board board({ card("a", 0, 0), card("b", 200, 0) }, { edge("ab", "a", "b") });
    board.controller.select({ "a", "b" });
    board.click(QPointF(50, 50), 1, Mod::option);
    EXPECT_EQ(ids(board.document()), QStringList({ "a", "b" }));
    // Both cards stay selected: an option click does not narrow a selection as a plain click does.
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString>({ "a", "b" }));
    EXPECT_FALSE(board.undo.canUndo());

    board.drag(QPointF(50, 50), QPointF(50, 250), Mod::option);
    ASSERT_EQ(board.document().nodes.size(), 4);
    // The originals stay at y = 0 and the copies, appended after them, take the whole move of 200.
    EXPECT_EQ(board.node("a").y, 0);
    EXPECT_EQ(board.document().nodes[2].y, 200);
    EXPECT_EQ(board.document().nodes[3].y, 200);
    // Both ends of the connector were copied, so it is copied as well.
    EXPECT_EQ(board.document().edges.size(), 2);
    // The selection passes to the copies, so a further drag moves them and not the originals.
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString>({ board.document().nodes[2].id, board.document().nodes[3].id }));
    // Both cards were added in a single step, so one undo removes them together.
    board.undo.undo();
    EXPECT_EQ(ids(board.document()), QStringList({ "a", "b" }));
}

// A click places a shape of a set size centred on the pointer, while a drag sets the frame itself.
// After a successful shape the tool falls back to the default.
TEST(QHWhiteboardController, ShapesAndFramesAreDrawnOutOrPlacedByAClick)
{
    Board board;
    board.controller.setTool(QHWhiteboardTool::shapeTool(QHCanvasShape::ellipse));
    board.click(QPointF(500, 400));
    ASSERT_EQ(board.document().nodes.size(), 1);
    // 170 × 110 centred on (500, 400): the left edge is 500 - 85 = 415 and the top 400 - 55 = 345.
    EXPECT_EQ(board.document().nodes[0].frame(), QRectF(415, 345, 170, 110));
    EXPECT_EQ(board.document().nodes[0].qhShape, "ellipse");
    EXPECT_EQ(board.controller.tool(), QHWhiteboardTool());
    EXPECT_EQ(board.undo.undoActionName(), "Add Shape");

    board.controller.setTool(QHWhiteboardTool::shapeTool(QHCanvasShape::star));
    board.drag(QPointF(100, 100), QPointF(40, 160));
    // Dragged to the left and down, so the rectangle is put in order: x runs from 40 to 100 and y
    // from 100 to 160.
    EXPECT_EQ(board.document().nodes.last().frame(), QRectF(40, 100, 60, 60));

    const QHWhiteboardTool frameTool = QHWhiteboardTool::of(QHWhiteboardTool::Kind::frame);
    board.controller.setTool(frameTool);
    // 29 points wide is too narrow for a frame, however tall it is. Nothing is added, and the tool
    // stays chosen for another try.
    board.drag(QPointF(600, 0), QPointF(629, 300));
    EXPECT_EQ(board.document().nodes.size(), 2);
    EXPECT_EQ(board.controller.tool(), frameTool);
    board.delegate.calls.clear();
    board.drag(QPointF(600, 0), QPointF(700, 300));
    // A new frame goes to the front of the list and so underneath the shapes that were there
    // before it.
    EXPECT_EQ(board.document().nodes.first().type, "group");
    EXPECT_EQ(board.document().nodes.first().label, "Frame 1");
    EXPECT_EQ(board.undo.undoActionName(), "Add Frame");
    // The frame already has a free name and its step when the delegate is asked, so the board is
    // complete even if nobody types another.
    EXPECT_TRUE(board.delegate.calls.contains("name Frame 1 new"));
}

// The smallest size depends on what a card shows, which is worked out from its type, its shape or
// list key and the extension of its file. The same test checks that a gesture can be called off
// before it is committed.
TEST(QHWhiteboardController, ResizesStopAtTheSmallestSizeOfEachKindAndEscapePutsTheSizeBack)
{
    // A shape is a text card with a shape key, so this and the plain text card below differ only
    // in that key, yet they have different limits.
    QHCanvasNode shape = card("shape", 0, 0, 200, 200);
    shape.qhShape = "star";
    QHCanvasNode note = card("note", 0, 0, 200, 200, "file");
    note.file = "Idea.md";
    QHCanvasNode boardCard = card("board", 0, 0, 200, 200, "file");
    boardCard.file = "Plan.canvas";
    QHCanvasNode picture = card("picture", 0, 0, 200, 100, "file");
    picture.file = "photo.png";
    QHCanvasNode list = card("list", 0, 0, 300, 300);
    // The list key alone makes this text card a task list. It lives among the extra JSON values
    // rather than in a field of its own.
    list.extras.insert_or_assign("qh-list", QHCanvasDocument::parseJSON(R"({"tab":"today"})"));
    // A task list stays one with a shape key.
    QHCanvasNode shapedList = list;
    // Has both keys at once. Its limit of 220 × 160 instead of 90 × 40 shows that the list key is
    // looked at first.
    shapedList.id = "shaped list";
    shapedList.qhShape = "star";
    struct Case {
        QHCanvasNode node;
        QSizeF smallest;
    };
    const Case cases[] = {
        { card("frame", 0, 0, 200, 200, "group"), { 120, 80 } },
        { shape, { 90, 40 } },
        { note, { 90, 90 } },
        { list, { 220, 160 } },
        { shapedList, { 220, 160 } },
        { boardCard, { 90, 44 } },
        // Proportions kept: 90 wide is 45 high.
        { picture, { 90, 45 } },
        { card("text", 0, 0, 200, 200), { 90, 200 } },
    };
    // A new board for each case, since every card lies at (0, 0) and would cover the others.
    for (const Case &c : cases) {
        Board board({ c.node });
        board.controller.select({ c.node.id });
        // Starts exactly on the resize handle and ends far beyond the opposite corner, so only the
        // limit decides the result. For the plain text card the drag changes the width alone and
        // its height of 200 stays.
        board.drag(c.node.frame().bottomRight(), QPointF(-500, -500));
        EXPECT_EQ(board.node(c.node.id).frame().size(), c.smallest) << c.node.id.toStdString();
        EXPECT_EQ(board.undo.undoActionName(), "Resize");
    }

    Board board({ card("a", 0, 0, 200, 200) });
    board.controller.select({ "a" });
    board.controller.pointerDown(QPointF(200, 200), {}, 1);
    board.controller.pointerMoved(QPointF(300, 300));
    // The document follows the pointer during the drag, 200 + 100, although nothing is committed
    // before the release.
    EXPECT_EQ(board.node("a").width, 300);
    EXPECT_TRUE(board.controller.handleKey("escape", {}));
    EXPECT_EQ(board.node("a").frame(), QRectF(0, 0, 200, 200));
    // Escape restores the committed state instead of committing a reversed change, so no step is
    // left behind. The selection is not part of that state and stays.
    EXPECT_EQ(board.document(), board.controller.committed());
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString>({ "a" }));

    board.controller.pointerDown(QPointF(50, 50), {}, 1);
    board.controller.pointerMoved(QPointF(150, 150));
    EXPECT_EQ(board.node("a").x, 100);
    // The escape character counts as the key named "escape". No release was sent after the first
    // Escape, and the new press still starts a gesture of its own.
    EXPECT_TRUE(board.controller.handleKey("\x1b", {}));
    EXPECT_EQ(board.node("a").x, 0);
    EXPECT_FALSE(board.undo.canUndo());
    // The second Escape clears the selection and goes back to the select tool.
    board.controller.setTool(QHWhiteboardTool::of(QHWhiteboardTool::Kind::line));
    EXPECT_TRUE(board.controller.handleKey("escape", {}));
    EXPECT_TRUE(board.controller.selectedNodes().isEmpty());
    EXPECT_EQ(board.controller.tool(), QHWhiteboardTool());
}

// A connector can start at a side handle or, with the line tool, anywhere on a card. Where it is
// let go decides the rest: another card joins, the source card or a frame cancels, and empty board
// makes a text box.
TEST(QHWhiteboardController, ConnectorsJoinCardsOrEndInANewTextBoxOpenForTyping)
{
    Board board({ card("a", 0, 0), card("b", 400, 0), card("f", 0, 400, 300, 300, "group") });
    // Side handles exist only on a hovered or selected card. Without this the press at (100, 50)
    // would not start a connector.
    board.controller.hover(QPointF(50, 50));
    // From a's right handle to b.
    board.drag(QPointF(100, 50), QPointF(450, 30));
    ASSERT_EQ(board.document().edges.size(), 1);
    EXPECT_EQ(board.document().edges[0].fromSide, "right");
    // The drop at (450, 30) is 30 from b's top and 50 from its left side, so the side is not
    // simply the one nearest to the pointer: it is the one facing a.
    EXPECT_EQ(board.document().edges[0].toSide, "left");
    EXPECT_EQ(board.document().edges[0].toEnd, "arrow");
    EXPECT_EQ(board.undo.undoActionName(), "Connect");

    // The line tool from a, let go on the source card and on the frame: nothing.
    board.controller.setTool(QHWhiteboardTool::of(QHWhiteboardTool::Kind::line));
    board.drag(QPointF(50, 50), QPointF(60, 60));
    board.drag(QPointF(50, 50), QPointF(150, 500));
    EXPECT_EQ(board.document().edges.size(), 1);
    // On the frame or on empty board the line tool starts nothing.
    board.drag(QPointF(150, 500), QPointF(450, 50));
    board.drag(QPointF(700, 300), QPointF(450, 50));
    EXPECT_EQ(board.document().edges.size(), 1);

    board.delegate.calls.clear();
    board.drag(QPointF(50, 50), QPointF(700, 300));
    ASSERT_EQ(board.document().nodes.size(), 4);
    // A reference into the node list, read only until the edit ends and the document changes
    // again.
    const QHCanvasNode &made = board.document().nodes.last();
    // 220 × 60 centred on the release point: 700 - 110 = 590 and 300 - 30 = 270.
    EXPECT_EQ(made.frame(), QRectF(590, 270, 220, 60));
    // The line tool leaves the end plain, whereas the drag from a handle gave an arrow.
    EXPECT_EQ(board.document().edges.last().toEnd, "none");
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString>({ made.id }));
    // The exact list also shows that no save has been asked for while the new box is still open
    // for typing.
    EXPECT_EQ(board.delegate.calls, QStringList({ "edit " + made.id }));
    EXPECT_EQ(board.undo.undoActionName(), "Connect");
    board.controller.endEditing("Hello");
    EXPECT_EQ(board.undo.undoActionName(), "Edit Text");
    // Typing renamed the step instead of adding one, so a single undo takes back text, box and
    // connector and leaves the three cards and the first connector.
    board.undo.undo();
    EXPECT_EQ(board.document().nodes.size(), 3);
    EXPECT_EQ(board.document().edges.size(), 1);
}

// On a read-only board a press on a card is either a tap that opens it or the start of a pan, and
// the distance moved tells them apart.
TEST(QHWhiteboardController, ReadOnlyBoardsTapPanAndRefuseTheDrawingTools)
{
    QHCanvasNode note = card("note", 0, 0, 200, 200, "file");
    note.qhNote = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    Board board({ note });
    board.controller.isReadOnly = true;
    board.controller.setTool(QHWhiteboardTool::of(QHWhiteboardTool::Kind::text));
    EXPECT_EQ(board.controller.tool(), QHWhiteboardTool());
    board.click(QPointF(50, 50));
    // The id is stored in capitals and comes back in lower case because it passes through a QUuid
    // on its way to the delegate.
    EXPECT_EQ(board.delegate.calls.last(), "note 0f8fad5b-d9cb-469f-a165-70867728950e");
    board.delegate.calls.clear();
    board.controller.pointerDown(QPointF(50, 50), {}, 1);
    // 6 points are still a tap and 7 begin the pan. As with dragging cards, the whole way then
    // counts: 67 - 50 = 17.
    board.controller.pointerMoved(QPointF(56, 50));
    EXPECT_EQ(board.controller.offset(), QPointF(0, 0));
    board.controller.pointerMoved(QPointF(57, 50));
    board.controller.pointerMoved(QPointF(67, 50));
    EXPECT_EQ(board.controller.offset(), QPointF(17, 0));
    board.controller.pointerUp(QPointF(67, 50));
    // Once the board has been panned, the release must not open the note under the pointer.
    EXPECT_TRUE(board.delegate.calls.isEmpty());
    // Editing keys are reported as handled though they change nothing, while the key of a drawing
    // tool is reported as not handled.
    EXPECT_TRUE(board.controller.handleKey("delete", {}));
    EXPECT_TRUE(board.controller.handleKey("d", Mod::command));
    EXPECT_FALSE(board.controller.handleKey("r", {}));
    EXPECT_EQ(board.document().nodes.size(), 1);
}

// One gesture with three results, depending on what lies under it: a text card opens for typing,
// another card is opened through the delegate, and empty board gets a new box.
TEST(QHWhiteboardController, DoubleClicksTypeIntoTextCardsOpenOthersAndMakeTextBoxes)
{
    QHCanvasNode boardCard = card("board", 300, 0, 200, 100, "file");
    boardCard.file = "Plan.canvas";
    Board board({ card("a", 0, 0), boardCard, card("f", 0, 400, 300, 300, "group") });
    board.click(QPointF(50, 50), 2);
    EXPECT_EQ(board.controller.editing()->node, "a");
    // Ends with the text the card already had, so nothing changes and the next click does not meet
    // an open edit.
    board.controller.endEditing("a");
    board.click(QPointF(350, 50), 2);
    EXPECT_EQ(board.delegate.calls.last(), "board Plan.canvas");
    board.click(QPointF(800, 200), 2);
    ASSERT_EQ(board.document().nodes.size(), 4);
    EXPECT_EQ(board.document().nodes.last().frame().center(), QPointF(800, 200));
    EXPECT_EQ(board.controller.editing()->node, board.document().nodes.last().id);
    // Left empty, the new box goes again and nothing is recorded.
    board.controller.endEditing("");
    // The box was in the document while it was being edited. An empty result removes it and leaves
    // the document equal to the committed copy, as if the double click had not happened.
    EXPECT_EQ(board.document().nodes.size(), 3);
    EXPECT_EQ(board.document(), board.controller.committed());
}

// The result of handleKey tells the caller whether the key was used, so a false matters as much as
// a true: it leaves the key to the text field or to the rest of the program.
TEST(QHWhiteboardController, KeysFollowTheBoardsTables)
{
    Board board({ card("f", 0, 0, 400, 400, "group"), card("in", 50, 50), card("edge", 350, 50, 100, 100), card("far", 600, 0) });
    // Editing takes every key.
    ASSERT_TRUE(board.controller.beginTextEditing("far"));
    // With an edit open even Escape and select all are refused, because they belong to the text
    // being typed.
    EXPECT_FALSE(board.controller.handleKey("a", Mod::command));
    EXPECT_FALSE(board.controller.handleKey("escape", {}));
    board.controller.endEditing("far");

    EXPECT_TRUE(board.controller.handleKey("A", Mod::command | Mod::shift));
    // The letter's case and the extra shift make no difference. Frames are left out, so the cards
    // can be moved without them.
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString>({ "in", "edge", "far" }));
    EXPECT_FALSE(board.controller.handleKey("z", Mod::command));

    board.controller.select({ "f" });
    EXPECT_TRUE(board.controller.handleKey("right", {}));
    EXPECT_TRUE(board.controller.handleKey("down", Mod::shift));
    // An arrow moves by 1 and with shift by 10, giving (1, 10). The card inside goes along; the
    // one that crosses the frame's edge stays, as in a drag.
    EXPECT_EQ(board.node("f").frame().topLeft(), QPointF(1, 10));
    EXPECT_EQ(board.node("in").frame().topLeft(), QPointF(51, 60));
    EXPECT_EQ(board.node("edge").frame().topLeft(), QPointF(350, 50));
    EXPECT_EQ(board.undo.undoActionName(), "Move");
    board.undo.undo();
    // Each key press is a step of its own, so only the 10 down are taken back and the 1 to the
    // right stays.
    EXPECT_EQ(board.node("f").frame().topLeft(), QPointF(1, 0));
    board.controller.clearSelection();
    // Without a selection the arrow has nothing to move and is passed on. The wrap command below
    // is reported as handled in the same state, yet adds no frame.
    EXPECT_FALSE(board.controller.handleKey("left", {}));

    EXPECT_TRUE(board.controller.handleKey("g", Mod::command));
    EXPECT_EQ(board.document().nodes.size(), 4);
    board.controller.select({ "far" });
    EXPECT_TRUE(board.controller.handleKey("d", Mod::command));
    // The copy is set off by 24 in both directions from (600, 0) and comes last, on top.
    EXPECT_EQ(board.document().nodes.last().frame().topLeft(), QPointF(624, 24));
    EXPECT_EQ(board.undo.undoActionName(), "Duplicate");
    EXPECT_TRUE(board.controller.handleKey("g", Mod::command));
    // The new frame goes to the bottom of the stack. It is number 2 because the unnamed frame
    // already on the board is counted.
    EXPECT_EQ(board.document().nodes.first().label, "Frame 2");
    EXPECT_EQ(board.undo.undoActionName(), "Wrap in Frame");
    board.controller.select({ "in" });
    EXPECT_TRUE(board.controller.handleKey("[", {}));
    // Sending to the back puts the card at the very start of the list, below even the frames.
    EXPECT_EQ(board.document().nodes.first().id, "in");
    EXPECT_TRUE(board.controller.handleKey("]", {}));
    EXPECT_EQ(board.document().nodes.last().id, "in");
    EXPECT_EQ(board.undo.undoActionName(), "Bring to Front");
    EXPECT_TRUE(board.controller.handleKey("\r", {}));
    EXPECT_EQ(board.controller.editing()->node, "in");
    board.controller.endEditing("in");
    // The card stays selected after its edit has ended, so the delete character acts on it without
    // another click.
    EXPECT_TRUE(board.controller.handleKey("\x7f", {}));
    EXPECT_FALSE(board.document().node("in"));
    EXPECT_EQ(board.undo.undoActionName(), "Delete");

    // Starting close to the ends, one zoom step lands on exactly 4 and, further down, on exactly
    // 0.1.
    board.controller.setView(3.5, QPointF(0, 0), true);
    EXPECT_TRUE(board.controller.handleKey("=", Mod::command));
    EXPECT_EQ(board.controller.scale(), 4);
    board.controller.setView(0.12, QPointF(0, 0), true);
    EXPECT_TRUE(board.controller.handleKey("-", Mod::command));
    EXPECT_EQ(board.controller.scale(), 0.1);
    EXPECT_TRUE(board.controller.handleKey("0", Mod::command));
    EXPECT_EQ(board.controller.scale(), 1);
    EXPECT_FALSE(board.controller.handleKey("1", {}));
    EXPECT_TRUE(board.controller.handleKey("!", Mod::shift));
    // Fitting the whole board does not enlarge it beyond 1; the small margin allows for rounding.
    EXPECT_LT(board.controller.scale(), 1.0001);
    EXPECT_TRUE(board.controller.viewWasMoved());

    struct Tool {
        const char *key;
        bool shift;
        std::optional<QHWhiteboardTool> tool;
    };
    // The shift flag decides, not the letter's case: a capital P without shift is still the
    // triangle. Shift turns the line into an arrow but makes v mean nothing, and a string of two
    // characters is no key.
    const Tool tools[] = {
        { "v", false, QHWhiteboardTool::of(QHWhiteboardTool::Kind::select) },
        { "L", true, QHWhiteboardTool::of(QHWhiteboardTool::Kind::arrow) },
        { "l", false, QHWhiteboardTool::of(QHWhiteboardTool::Kind::line) },
        { "P", false, QHWhiteboardTool::shapeTool(QHCanvasShape::triangle) },
        { "o", false, QHWhiteboardTool::shapeTool(QHCanvasShape::ellipse) },
        { "f", false, QHWhiteboardTool::of(QHWhiteboardTool::Kind::frame) },
        { "v", true, std::nullopt },
        { "x", false, std::nullopt },
        { "vh", false, std::nullopt },
    };
    // Each key goes through the table and through the controller, which have to agree: handled
    // exactly if there is a tool for it.
    for (const Tool &t : tools) {
        EXPECT_EQ(QHWhiteboardTool::forKey(t.key, t.shift), t.tool) << t.key;
        EXPECT_EQ(board.controller.handleKey(t.key, t.shift ? QHWhiteboardModifiers(Mod::shift) : QHWhiteboardModifiers()),
            t.tool.has_value())
            << t.key;
        if (t.tool) {
            EXPECT_EQ(board.controller.tool(), *t.tool);
        }
    }
}

// Names have to tell frames apart, so the rules ignore case and outer spaces, and a frame without
// a label goes by the name "Frame".
TEST(QHWhiteboardController, FrameNamesFollowTheirRulesAndFramesListInReadingOrder)
{
    QHCanvasNode unnamed = card("unnamed", 0, 0, 300, 300, "group");
    QHCanvasNode ideas = card("ideas", 500, 0, 300, 300, "group");
    ideas.label = "Ideas";
    QHCanvasNode plans = card("plans", 0, 35, 300, 300, "group");
    plans.label = "Plans";
    Board board({ unnamed, ideas, plans, card("note", 2000, 2000) });
    struct Case {
        QString name;
        QString frame;
        std::optional<QString> problem;
    };
    // A line break is looked for before the spaces are trimmed, so "\n" is called a second line
    // and not an empty name. A frame is never compared with itself, so it may keep its own name;
    // no value means the name is fine.
    const Case cases[] = {
        { "   ", "ideas", "Give the frame a name." },
        { "\n", "ideas", "A frame's name is one line." },
        { "Plan\r\nB", "ideas", "A frame's name is one line." },
        { "Plans #1", "ideas", "A frame's name can't have [ ] # or | in it." },
        { "frame", "ideas", "Another frame on this board is called \u201cFrame\u201d." },
        { "PLANS", "ideas", "Another frame on this board is called \u201cPlans\u201d." },
        { "Frame", "unnamed", std::nullopt },
        { "\u00a0 Ideas\t ", "ideas", std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(board.controller.frameNameProblem(c.name, c.frame), c.problem) << c.name.toStdString();

    // Trimmed, this is the name the frame already has: it succeeds, but there is no change to
    // record.
    EXPECT_TRUE(board.controller.renameFrame("ideas", "  Ideas  "));
    EXPECT_FALSE(board.undo.canUndo());
    EXPECT_TRUE(board.controller.renameFrame("ideas", "  Thoughts  "));
    EXPECT_EQ(board.node("ideas").label, "Thoughts");
    EXPECT_EQ(board.undo.undoActionName(), "Rename Frame");
    // The id belongs to a text card, and only frames can be renamed. The next call fails because
    // another frame has that name in different case.
    EXPECT_FALSE(board.controller.renameFrame("note", "Note"));
    EXPECT_FALSE(board.controller.renameFrame("ideas", "plans"));

    // Rows are measured from their first frame (by y), then read by x.
    const auto order = [](const QList<QHCanvasNode> &frames) {
        QStringList listed;
        for (const auto &[id, name] : Board(frames).controller.framesInReadingOrder())
            listed.append(id + ":" + name);
        return listed;
    };
    // A at y = 0 starts the row and B at 35 still belongs to it. C is only 35 below B but 70 below
    // A, so it starts a new row. Within the first row x decides, which puts B at 0 before A at
    // 300.
    EXPECT_EQ(order({ card("A", 300, 0, 10, 10, "group"), card("B", 0, 35, 10, 10, "group"), card("C", -50, 70, 10, 10, "group") }),
        QStringList({ "B:Frame", "A:Frame", "C:Frame" }));
    EXPECT_EQ(order({ card("late", 900, -30, 10, 10, "group"), card("early", 500, 0, 10, 10, "group") }),
        QStringList({ "early:Frame", "late:Frame" }));
    board.document().nodes.append({ card("third", -100, 70, 100, 100, "group"), card("fourth", 900, -30, 100, 100, "group") });
    // There are five frames now, and none of them has the name "Frame 6".
    EXPECT_EQ(board.controller.nextFreeFrameName(), "Frame 6");

    board.controller.showFrame("note");
    // Asking for a card that is no frame leaves the view as it was.
    EXPECT_EQ(board.controller.scale(), 1);
    board.controller.showFrame("third");
    // The frame's centre is brought to the middle of the 1000 × 800 view.
    EXPECT_EQ(board.controller.toView(board.node("third").frame().center()), QPointF(500, 400));
}

// Counting starts at the number of frames plus one and goes on while the name is taken. Two frames
// would give 3, but "Frame 3" and, ignoring case, "frame 4" exist, so the answer is 5.
TEST(QHWhiteboardController, FrameNamesCountOnFromTheFramesTheBoardHas)
{
    QHCanvasNode three = card("3", 0, 0, 10, 10, "group");
    three.label = "Frame 3";
    QHCanvasNode four = card("4", 0, 0, 10, 10, "group");
    four.label = "frame 4";
    EXPECT_EQ(Board().controller.nextFreeFrameName(), "Frame 1");
    EXPECT_EQ(Board({ card("u", 0, 0, 10, 10, "group") }).controller.nextFreeFrameName(), "Frame 2");
    EXPECT_EQ(Board({ three, four }).controller.nextFreeFrameName(), "Frame 5");
}

// Looks for any mix of gestures, keys and edits that changes the document without recording it. If
// one did, undoing everything would not lead back to the loaded board.
TEST(QHWhiteboardController, UndoingAScriptOfEditsGivesBackTheBoardAsLoadedAndRedoTheLast)
{
    QFile file(QHTest::fixturePath("Canvas/cards.canvas"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QHCanvasDocument loaded = QHCanvasDocument::decode(file.readAll());
    ASSERT_GT(loaded.nodes.size(), 3);
    Board board;
    board.controller.replaceDocument(loaded, false);
    board.controller.fit(true);
    // Any edit the script happens to open is ended with this text when the controller asks for it,
    // so no edit blocks the rest of the script.
    board.delegate.endWith = "typed";

    // The fixed seed gives the same numbers in each run, so a failure can be repeated.
    QRandomGenerator random(144);
    const auto somewhere = [&random] { return QPointF(random.bounded(1000), random.bounded(800)); };
    // Aims at the centre of a random card so that enough of the input hits something. An empty
    // board is handled first, since there would be no card to choose from.
    const auto anyCard = [&] {
        const QList<QHCanvasNode> &nodes = board.document().nodes;
        return nodes.isEmpty() ? QPointF() : board.controller.toView(nodes[random.bounded(int(nodes.size()))].frame().center());
    };
    const QStringList keys { "delete", "escape", "return", "left", "down", "]", "[", "r", "o", "f", "l", "v", "t" };
    for (int step = 0; step < 300; ++step) {
        const int what = random.bounded(8);
        // Shift has a chance of 1/4. The second number is drawn only if that fails, so option
        // comes to 3/4 × 1/6 = 1/8 and 5/8 of the input has no modifier.
        const QHWhiteboardModifiers modifiers = random.bounded(4) == 0 ? QHWhiteboardModifiers(Mod::shift)
            : random.bounded(6) == 0                                    ? QHWhiteboardModifiers(Mod::option)
                                                                        : QHWhiteboardModifiers();
        if (what <= 2) {
            // 0 drags from anywhere to anywhere, 1 from a card to anywhere and 2 from a card to a
            // card, so about three in eight steps are drags.
            board.drag(what == 0 ? somewhere() : anyCard(), what == 2 ? anyCard() : somewhere(), modifiers);
        } else if (what == 3) {
            board.click(random.bounded(2) ? anyCard() : somewhere(), 1 + random.bounded(2), modifiers);
        } else if (what == 4) {
            board.controller.handleKey(keys[random.bounded(int(keys.size()))], modifiers);
        } else if (what == 5) {
            const char *commands[] = { "a", "d", "g" };
            board.controller.handleKey(commands[random.bounded(3)], Mod::command);
        } else if (what == 6) {
            board.controller.setTool(QHWhiteboardTool::shapeTool(QHCanvasShapes::allCases()[random.bounded(9)]));
        } else {
            board.controller.finishTextEditing();
        }
    }
    // The script can stop with an edit or a gesture open. Both are closed first, so that the
    // document compared below holds nothing uncommitted.
    board.controller.finishTextEditing();
    board.controller.cancelGesture();
    const QHCanvasDocument last = board.document();
    ASSERT_EQ(last, board.controller.committed());
    // Guards against a script that did nothing, for which the checks below would pass without
    // testing anything.
    ASSERT_NE(last, loaded);
    int steps = 0;
    while (board.undo.canUndo()) {
        board.undo.undo();
        ++steps;
    }
    EXPECT_GT(steps, 30);
    // Loading the file was no step, so the last possible undo ends exactly at the loaded board.
    EXPECT_EQ(board.document(), loaded);
    while (board.undo.canRedo())
        board.undo.redo();
    EXPECT_EQ(board.document(), last);
    // The file keeps places and sizes as whole numbers.
    QHCanvasDocument whole = last;
    // Zooming and dragging leave fractions in the live document, so the expected copy is rounded
    // in the same way before it is compared with what comes back from the encoded text.
    for (QHCanvasNode &node : whole.nodes)
        node.setFrame(QRectF(std::round(node.x), std::round(node.y), std::round(node.width), std::round(node.height)));
    EXPECT_EQ(QHCanvasDocument::decode(last.encoded()), whole);
}

// A scroll goes either to the board or to the body of the selected card. The choice is made when
// the gesture begins, which the last argument marks, and holds until the next beginning.
TEST(QHWhiteboardController, AScrollOverTheSelectedCardScrollsItsBodyFromZoom04)
{
    Board board({ card("a", 0, 0, 300, 300), card("b", 400, 0, 300, 300) }, {}, 0.4);
    QHCanvasCardLayout tall;
    tall.size = QSizeF(300, 300);
    tall.bodyFrame = QRectF(0, 40, 300, 260);
    // The body is 1000 high in a frame of 260, so it can be scrolled by at most 740.
    tall.bodyHeight = 1000;
    board.controller.setLayouts({ { "a", tall }, { "b", tall } });
    const QPointF overA = board.controller.toView(QPointF(150, 150));
    const QPointF overB = board.controller.toView(QPointF(550, 150));

    // Nothing selected, or another card: the board moves.
    board.controller.scroll(QSizeF(0, -40), overA, true);
    EXPECT_EQ(board.controller.offset(), QPointF(0, -40));
    board.controller.setView(0.4, QPointF(0, 0), true);
    board.controller.select({ "a" });
    board.controller.scroll(QSizeF(0, -40), overB, true);
    EXPECT_EQ(board.controller.offset(), QPointF(0, -40));
    board.controller.setView(0.4, QPointF(0, 0), true);

    // 40 view points are 100 board points at 0.4; the sideways part does nothing.
    board.controller.scroll(QSizeF(30, -40), overA, true);
    // Dividing by the scale keeps the text moving as fast as the fingers: 40 / 0.4 = 100.
    EXPECT_EQ(board.controller.scrollOffset("a"), 100);
    EXPECT_EQ(board.controller.cardOffsets().value("a"), 100);
    EXPECT_EQ(board.controller.offset(), QPointF(0, 0));
    // The gesture stays with the card where the pointer goes; it stops at the end of the body.
    board.controller.scroll(QSizeF(0, -4000), overB, false);
    // 4000 view points would be 10000 board points, so the offset is cut off at 1000 - 260 = 740.
    // The pointer is over b, but this call continues the gesture that began on a.
    EXPECT_EQ(board.controller.scrollOffset("a"), 740);
    board.controller.scroll(QSizeF(0, 4000), overA, true);
    EXPECT_EQ(board.controller.scrollOffset("a"), 0);
    // A card back at the top is dropped from the table instead of being kept with a zero.
    EXPECT_FALSE(board.controller.cardOffsets().contains("a"));

    // At 0.39, with the space bar held, the hand tool or on a read-only board, the board moves.
    const auto boardMoves = [&board, overA] {
        // Expects the card's offset to be 0 before the call, as the scroll back to the top has
        // just left it. Each use begins a new gesture, so the target is chosen afresh.
        const QPointF before = board.controller.offset();
        board.controller.scroll(QSizeF(0, -10), overA, true);
        return board.controller.offset() != before && board.controller.scrollOffset("a") == 0;
    };
    board.controller.setView(0.39, QPointF(0, 0), true);
    EXPECT_TRUE(boardMoves());
    // Back to the smallest scale at which the card scrolls, so that each check below has just one
    // reason for moving the board.
    board.controller.setView(0.4, QPointF(0, 0), true);
    board.controller.setSpaceDown(true);
    EXPECT_TRUE(boardMoves());
    board.controller.setSpaceDown(false);
    board.controller.setTool(QHWhiteboardTool::of(QHWhiteboardTool::Kind::hand));
    EXPECT_TRUE(boardMoves());
    board.controller.setTool({});
    board.controller.isReadOnly = true;
    EXPECT_TRUE(boardMoves());
    board.controller.isReadOnly = false;

    // A body that fits its frame is never scrolled.
    QHCanvasCardLayout fits = tall;
    // 200 is less than the frame's 260, so there is nothing hidden to scroll to.
    fits.bodyHeight = 200;
    board.controller.setLayouts({ { "a", fits } });
    EXPECT_TRUE(boardMoves());

    // A body laid out only in part is laid out further once less than 600 points are left
    // below what shows, from its offset on; a new layout keeps the place reached.
    QHCanvasCardLayout partial = tall;
    partial.isComplete = false;
    board.controller.setLayouts({ { "a", partial } });
    QList<double> reaches;
    // Answers immediately with a longer layout, so setLayouts is called while the scroll is still
    // being handled.
    board.controller.extendCardLayout = [&](const QString &id, double reach) {
        reaches.append(reach);
        QHCanvasCardLayout longer = partial;
        longer.bodyHeight = 3000;
        board.controller.setLayouts({ { id, longer } });
    };
    // 100 down leaves 1000 - 100 - 260 = 640 points below what shows, still enough. The next
    // scroll adds 50 and leaves 590, which is under 600 and asks for more.
    board.controller.scroll(QSizeF(0, -40), overA, true);
    EXPECT_TRUE(reaches.isEmpty());
    board.controller.scroll(QSizeF(0, -20), overA, false);
    EXPECT_EQ(reaches, QList<double>({ 2600 }));
    EXPECT_EQ(board.controller.scrollOffset("a"), 150);
    board.controller.setLayouts({ { "a", tall } });
    // The shorter layout still allows offsets up to 740, so the 150 reached is kept.
    EXPECT_EQ(board.controller.scrollOffset("a"), 150);
}

TEST(QHWhiteboardController, TheOverlayIsDrawnWhereTheViewHasMovedTo)
{
    QHWhiteboardScene scene;
    // One pixel to a view point, so the image below can be read at view coordinates.
    scene.setScreenScale(1);
    scene.setViewSize(QSizeF(400, 300));
    Board board({ card("a", 0, 0, 100, 100) });
    board.controller.scene = &scene;
    board.controller.select({ "a" });
    // The view moves after the selection was made, so a handle still drawn at its earlier place
    // would show up here.
    board.controller.setView(2, QPointF(50, 40), true);
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(painter, QRectF(0, 0, 400, 300));
    painter.end();
    // The resize handle stands at the card's corner as shown: (100, 100) × 2 + (50, 40).
    const auto accent = [&](int x, int y) {
        // Compared with some tolerance, as smoothed edges and the premultiplied format can shift a
        // colour slightly.
        const QColor pixel = image.pixelColor(x, y);
        const QColor wanted = scene.palette().accent.toRgb();
        return std::abs(pixel.red() - wanted.red()) < 8 && std::abs(pixel.green() - wanted.green()) < 8
            && std::abs(pixel.blue() - wanted.blue()) < 8;
    };
    EXPECT_TRUE(accent(250, 240)) << image.pixelColor(250, 240).name().toStdString() << " "
                                  << scene.palette().accent.name().toStdString();
    // This is where the corner stood on screen before the zoom. Now it shows board point (25, 30),
    // inside the card, and no handle may be left there.
    EXPECT_FALSE(accent(100, 100));
}

TEST(QHWhiteboardController, LabelsAreHitOverCardsAndFramesByTheirTitles)
{
    QHCanvasNode frame = card("f", -100, -100, 1000, 500, "group");
    frame.label = "Week";
    QHCanvasEdge labelled = edge("ab", "a", "b");
    labelled.label = "because";
    Board board({ frame, card("a", 0, 0), card("b", 600, 0), card("under", 300, 0, 200, 100) }, { labelled });
    QHWhiteboardScene scene;
    scene.setScreenScale(1);
    scene.setViewSize(QSizeF(1000, 800));
    // Label positions come from the scene, which knows them only after it has been given the
    // document.
    scene.apply(board.document(), QHash<QString, QHCanvasCardLayout>(), std::nullopt, 0);
    board.controller.scene = &scene;
    const std::optional<QRectF> edgeLabel = scene.edgeLabelRect("ab");
    const std::optional<QRectF> frameLabel = scene.frameLabelRect("f");
    ASSERT_TRUE(edgeLabel && frameLabel);
    // Makes sure the case is the intended one: the connector runs from x 100 to 600 and its label
    // really lies over the card between 300 and 500. Otherwise the hit below would prove nothing
    // about their order.
    ASSERT_TRUE(board.document().node("under")->frame().contains(edgeLabel->center()));
    EXPECT_EQ(board.controller.hitTest(board.controller.toView(edgeLabel->center())), Hit::of(Kind::edge, "ab"));
    EXPECT_EQ(board.controller.hitTest(board.controller.toView(frameLabel->center())), Hit::of(Kind::frameLabel, "f"));
    // A double click on the title asks for the frame's name.
    board.click(board.controller.toView(frameLabel->center()), 2);
    EXPECT_EQ(board.delegate.calls.last(), "name Week old");
}

// The drag has changed the live document without committing it. An undo in the middle has to
// discard that change and end the gesture, or the following moves would go on from positions that
// no longer apply.
TEST(QHWhiteboardController, AnUndoDuringADragEndsTheDrag)
{
    Board board({ card("a", 0, 0), card("b", 300, 0) });
    board.document().nodes[1].x = 400;
    board.controller.commit("Move");
    board.controller.pointerDown(QPointF(50, 50), {}, 1);
    board.controller.pointerMoved(QPointF(150, 50));
    board.undo.undo();
    // If the drag were still alive, this move would put a at x = 200.
    board.controller.pointerMoved(QPointF(250, 50));
    board.controller.pointerUp(QPointF(250, 50));
    EXPECT_EQ(board.node("a").x, 0);
    EXPECT_EQ(board.node("b").x, 300);
    EXPECT_EQ(board.document(), board.controller.committed());
    // The late release commits nothing. A new step there would have cleared the redo.
    EXPECT_EQ(board.undo.redoActionName(), "Move");
}
