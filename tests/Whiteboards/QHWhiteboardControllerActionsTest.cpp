// The selection's commands on a board: what the bar offers for each selection and where it
// stands, the actions with their undo names, the menu targets of a secondary click, and the
// inline edits of card texts and connector labels.

#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include "QHPlatform/QHUndoManager.h"

#include <gtest/gtest.h>

namespace {

using Action = QHWhiteboardAction;
using A = QHWhiteboardAction::Kind;

// A text card's text is its own id, so it never starts out empty and a test knows what it holds.
// Cards of other types have no text at all.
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

// Works on its own copy of the card and returns it, so a card with extra fields can be written in
// place inside a list of cards.
QHCanvasNode with(QHCanvasNode node, const std::function<void(QHCanvasNode &)> &change)
{
    change(node);
    return node;
}

// Runs from the right side of one card to the left side of the other and leaves both end styles
// unset, so the tests see the default arrows. Between 100-wide cards at x 0 and 400 it spans 100
// to 400, with its middle at 250.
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

// Stands in for the host window. Each callback adds a short string to one shared list, so a test
// can read the latest request with calls.last().
struct Delegate : QHWhiteboardControllerDelegate {
    QStringList calls;
    // Keeps the whole request, because the strings in calls carry the id but not the font size or
    // the frame that the editor tests compare.
    QList<QHWhiteboardTextEdit> edits;
    void whiteboardDocumentDidChange(QHWhiteboardController &) override { calls.append("save"); }
    void whiteboardBeginTextEdit(QHWhiteboardController &, const QHWhiteboardTextEdit &edit) override
    {
        // A label edit is logged with its connector's id and any other edit with its card's id, so
        // "edit t" means the text of card t.
        edits.append(edit);
        calls.append("edit " + (edit.isLabel() ? edit.edge : edit.node));
    }
    void whiteboardNameFrame(QHWhiteboardController &, const QHWhiteboardFrameNaming &naming) override
    {
        calls.append(QStringLiteral("name %1 %2").arg(naming.currentName).arg(naming.isNew ? "new" : "old"));
    }
    void whiteboardShowBoardMenu(QHWhiteboardController &, const QPointF &point) override
    {
        calls.append(QStringLiteral("board menu %1,%2").arg(point.x()).arg(point.y()));
    }
    void whiteboardOpenNote(QHWhiteboardController &, const QUuid &) override { calls.append("open note"); }
};

// A controller on a 1000 × 800 view at the scale with the board origin at the view's origin.
struct Board {
    QHUndoManager undo;
    Delegate delegate;
    QHWhiteboardController controller;

    // Every test begins from a loaded document, a set view and an empty undo stack. The undo
    // manager and the delegate are members of this struct and are handed over as plain pointers,
    // so a Board has to stay where it was built.
    explicit Board(const QList<QHCanvasNode> &nodes, const QList<QHCanvasEdge> &edges = {}, double scale = 1)
    {
        // The tests perform several actions within one turn of the event loop and then undo them
        // one at a time, so the steps must not be grouped by event.
        undo.setGroupsByEvent(false);
        controller.undoManager = &undo;
        controller.delegate = &delegate;
        QHCanvasDocument document;
        document.nodes = nodes;
        document.edges = edges;
        controller.replaceDocument(document, false);
        // With the origin at zero a view point is the board point times the scale: at 0.5 the
        // board point (200, 150) is seen at (100, 75).
        controller.setView(scale, QPointF(0, 0), true);
        controller.setViewSize(QSizeF(1000, 800));
    }
    // Null when no card has the id, which the tests use to tell that a card was deleted.
    const QHCanvasNode *node(const QString &id) const { return controller.document().node(id); }
    void select(const QSet<QString> &ids) { controller.select(ids); }
};

// Builds the expected list for actions that carry no value. The lists are compared with ==, so the
// order given here is the order the bar must offer.
QList<Action> of(std::initializer_list<A> kinds)
{
    QList<Action> list;
    for (const A kind : kinds)
        list.append(Action::of(kind));
    return list;
}

const QString noteID = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");

// One card for each row of the selection table, plus three that differ in text size alone. The
// cards are selected by id and never by pointer, so it does not matter that two of them share the
// same place.
QList<QHCanvasNode> everyKind()
{
    return {
        card("frame", -50, -50, 900, 600, "group"),
        with(card("shape", 0, 0), [](QHCanvasNode &n) { n.qhShape = "ellipse"; }),
        with(card("list", 200, 0), [](QHCanvasNode &n) { n.extras["qh-list"] = QHCanvasJSON::Object { { "tab", QString("today") } }; }),
        card("text", 400, 0),
        with(card("gone", 0, 200, 100, 100, "file"), [](QHCanvasNode &n) { n.file = "Elsewhere.canvas"; }),
        with(card("board", 0, 200, 100, 100, "file"), [](QHCanvasNode &n) { n.file = "Plan.canvas"; }),
        with(card("note", 200, 200, 100, 100, "file"), [](QHCanvasNode &n) {
            n.file = "Goals.md";
            n.qhNote = noteID;
        }),
        with(card("link", 400, 200, 100, 100, "link"), [](QHCanvasNode &n) { n.url = "https://example.com"; }),
        card("bare link", 600, 200, 100, 100, "link"),
        with(card("other", 600, 0, 100, 100, "file"), [](QHCanvasNode &n) { n.file = "archive.xyz"; }),
        with(card("small", 0, 400), [](QHCanvasNode &n) { n.qhTextSize = 4; }),
        with(card("six", 200, 400), [](QHCanvasNode &n) { n.qhTextSize = 6; }),
        with(card("twenty", 400, 400), [](QHCanvasNode &n) { n.qhTextSize = 20; }),
    };
}

} // namespace

// Reading the offer changes nothing, so one board serves all rows. A mixed selection is not the
// overlap of its parts: shape and note together can be duplicated although the note alone cannot.
// The note has no text size, so the shape's 16 stands for both.
TEST(QHWhiteboardController, TheSelectionBarOffersWhatEachSelectionTakes)
{
    const struct {
        QSet<QString> selection;
        QList<Action> actions;
        bool colors, shapes, sizes;
        // None has two meanings here: no selected card takes a text size, or the cards that do
        // differ. A card without a size counts as 16, so "text" beside "twenty" (16 and 20) has no
        // common size although the sizes are still shown.
        std::optional<double> size;
    } cases[] = {
        { { "frame" }, of({ A::edit, A::deleteSelection }), true, false, false, std::nullopt },
        { { "shape" }, of({ A::edit, A::duplicate, A::bringToFront, A::sendToBack, A::deleteSelection }), true, true, true, 16 },
        { { "list" }, of({ A::duplicate, A::deleteSelection }), true, false, false, std::nullopt },
        { { "text" }, of({ A::edit, A::turnIntoNote, A::duplicate, A::deleteSelection }), true, false, true, 16 },
        { { "gone" }, of({ A::deleteSelection }), true, false, false, std::nullopt },
        { { "board" }, of({ A::openNote, A::deleteSelection }), true, false, false, std::nullopt },
        { { "note" }, of({ A::openNote, A::deleteSelection }), true, false, false, std::nullopt },
        { { "link" }, of({ A::openNote, A::duplicate, A::deleteSelection }), true, false, false, std::nullopt },
        { { "bare link" }, of({ A::deleteSelection }), false, false, false, std::nullopt },
        { { "other" }, of({ A::deleteSelection }), false, false, false, std::nullopt },
        { { "shape", "note" }, of({ A::wrapInFrame, A::duplicate, A::deleteSelection }), true, false, true, 16 },
        // Sizes are clamped to 6...200 before they are compared.
        { { "small", "six" }, of({ A::wrapInFrame, A::duplicate, A::deleteSelection }), true, false, true, 6 },
        { { "text", "twenty" }, of({ A::wrapInFrame, A::duplicate, A::deleteSelection }), true, false, true, std::nullopt },
    };
    Board board(everyKind());
    // Written in another case than the card's "Plan.canvas", so the board row passes only if names
    // are matched without regard to case. "Elsewhere.canvas" is not in the set, which leaves that
    // card nothing but deletion.
    board.controller.setKnownBoards({ "plan.CANVAS" });
    for (const auto &c : cases) {
        board.select(c.selection);
        const QHWhiteboardSelectionInfo info = board.controller.selectionInfo();
        // Used in failure messages only. A set has no fixed order, so the joined ids may come out
        // in any order.
        const QString name = QStringList(c.selection.values()).join(", ");
        EXPECT_EQ(info.actions, c.actions) << name.toStdString();
        EXPECT_EQ(info.showsColors, c.colors) << name.toStdString();
        EXPECT_EQ(info.showsShapes, c.shapes) << name.toStdString();
        EXPECT_EQ(info.showsTextSizes, c.sizes) << name.toStdString();
        EXPECT_EQ(info.currentTextSize, c.size) << name.toStdString();
        EXPECT_EQ(info.count, c.selection.size()) << name.toStdString();
        EXPECT_FALSE(info.isEdge);
    }

    // A connector with neither end style has an arrow at its end only.
    Board connected({ card("a", 0, 0), card("b", 400, 0) }, { edge("e", "a", "b") });
    connected.controller.selectEdge("e");
    QHWhiteboardSelectionInfo info = connected.controller.selectionInfo();
    // An arrow action carries the state it will set, not the present one: the start has no arrow,
    // so true is offered, and the end has one, so false is offered.
    EXPECT_EQ(info.actions, (QList<Action> { Action::of(A::editLabel), Action::arrowAtStart(true), Action::arrowAtEnd(false), Action::of(A::deleteSelection) }));
    EXPECT_TRUE(info.isEdge && info.hasArrowAtEnd && !info.hasArrowAtStart && info.showsColors && info.count == 1);

    connected.controller.isReadOnly = true;
    // The connector is still selected here, yet the answer must equal a default-constructed one in
    // every field, not just have an empty action list.
    EXPECT_EQ(connected.controller.selectionInfo(), QHWhiteboardSelectionInfo {}) << "a read-only board offers nothing";
}

// All steps run on one board and build on each other: a later selection finds the cards as the
// earlier actions left them, so the order of the blocks matters.
TEST(QHWhiteboardController, BarActionsChangeTheSelectionAsOneNamedStepEach)
{
    QHCanvasNode sized = card("sized", 300, 0);
    sized.qhTextSize = 24;
    // A second, unusable size under the raw key, next to the real one. Setting a size must clear
    // this entry too, or the card would still carry a size after going back to the standard one.
    sized.extras["qh-text-size"] = QHCanvasJSON(QString("large"));
    Board board({ with(card("shape", 0, 0), [](QHCanvasNode &n) { n.qhShape = "rectangle"; }),
                    with(card("note", 150, 0, 100, 100, "file"), [](QHCanvasNode &n) { n.file = "Goals.md"; }), sized },
        { edge("e", "shape", "note") });
    // Reads the name of the latest step, so a check has to come straight after the action it is
    // about.
    const auto undoName = [&board] { return board.undo.undoActionName(); };

    board.select({ "shape", "note" });
    board.controller.perform(Action::withShape(QHCanvasShape::arrow));
    EXPECT_EQ(board.node("shape")->qhShape, "arrow");
    EXPECT_FALSE(board.node("note")->qhShape) << "only cards that have a shape change it";
    EXPECT_EQ(undoName(), "Change Shape");

    board.controller.perform(Action::withColor("4"));
    EXPECT_EQ(board.node("shape")->color, "4");
    EXPECT_EQ(board.node("note")->color, "4");
    EXPECT_EQ(undoName(), "Change Colour");
    // No colour is a value of its own and takes the colour off again, here from both selected
    // cards.
    board.controller.perform(Action::withColor(std::nullopt));
    EXPECT_FALSE(board.node("note")->color);

    board.select({ "sized", "shape" });
    // 16 is what a card without a size counts as, so choosing it removes the stored 24 instead of
    // writing 16. The 32 chosen next is stored as it is.
    board.controller.perform(Action::withTextSize(16));
    EXPECT_FALSE(board.node("sized")->qhTextSize) << "the standard size is stored as none";
    EXPECT_FALSE(board.node("sized")->extras.contains("qh-text-size"));
    EXPECT_EQ(undoName(), "Change Text Size");
    board.controller.perform(Action::withTextSize(32));
    EXPECT_EQ(board.node("sized")->qhTextSize, 32);

    // Selecting the connector makes it the target of the same colour action that worked on cards
    // before.
    board.controller.selectEdge("e");
    board.controller.perform(Action::withColor("2"));
    EXPECT_EQ(board.controller.document().edges.first().color, "2");
    board.controller.perform(Action::arrowAtStart(true));
    board.controller.perform(Action::arrowAtEnd(false));
    EXPECT_EQ(board.controller.document().edges.first().fromEnd, "arrow");
    // Taking the arrow off the end has to store "none". Clearing the field would bring the arrow
    // back, because a connector with no end styles has one at its end.
    EXPECT_EQ(board.controller.document().edges.first().toEnd, "none");
    EXPECT_EQ(undoName(), "Change Arrow");

    board.select({ "sized" });
    board.controller.perform(Action::of(A::duplicate));
    EXPECT_EQ(undoName(), "Duplicate");
    // The copy becomes the selection in place of the original, so the next action works on the
    // copy.
    ASSERT_EQ(board.controller.selectedNodes().size(), 1);
    const QHCanvasNode *copy = board.node(*board.controller.selectedNodes().cbegin());
    // The original stands at (300, 0) and the copy is set 24 further along both axes.
    EXPECT_EQ(copy->frame().topLeft(), QPointF(324, 24));
    board.controller.perform(Action::of(A::sendToBack));
    EXPECT_EQ(board.controller.document().nodes.first().id, copy->id);
    EXPECT_EQ(undoName(), "Send to Back");

    // Undo walks the steps back one by one.
    board.undo.undo();
    EXPECT_NE(board.controller.document().nodes.first().id, board.controller.document().nodes.last().id);
    // A copy of the whole document, so the comparison below would notice a change to any card or
    // connector and not just to the selected ones.
    const QHCanvasDocument before = board.controller.document();
    board.controller.isReadOnly = true;
    board.controller.perform(Action::of(A::deleteSelection));
    EXPECT_EQ(board.controller.document(), before) << "a read-only board ignores every action";
}

// The same edit action takes two ways: a frame goes to the host's naming request, and a text card
// opens the text editor. The "old" in the expected string means the frame is not a new one.
TEST(QHWhiteboardController, EditingAFrameAsksForItsNameAndEditingATextOpensIt)
{
    Board board({ card("f", 0, 0, 400, 300, "group"), card("t", 50, 50) });
    board.select({ "f" });
    board.controller.perform(Action::of(A::edit));
    EXPECT_EQ(board.delegate.calls.last(), "name Frame old") << "an unlabelled frame is offered as Frame";
    board.select({ "t" });
    board.controller.perform(Action::of(A::edit));
    EXPECT_EQ(board.delegate.calls.last(), "edit t");
    // The edit stays open until endEditing is called; asking the host to show an editor does not
    // end it.
    EXPECT_TRUE(board.controller.isEditingText());
}

// The scale of 0.5 separates board lengths from view lengths: card positions are halved, while the
// gaps of 12, 34 and 20 above the selection stay as they are.
TEST(QHWhiteboardController, TheBarStandsAboveTheSelectionAndHidesDuringADrag)
{
    Board board({ card("a", 100, 100, 200, 100), card("b", 400, 300, 100, 100), card("f", 600, 500, 200, 100, "group") },
        { edge("e", "a", "b") }, 0.5);
    board.select({ "a", "b" });
    // The two cards cover x 100 to 500 and y 100 to 400 on the board. The middle, 300, is seen at
    // 150, and the top, 100, is seen at 50, less 12 gives 38.
    EXPECT_EQ(board.controller.selectionBarAnchor(), QPointF(150, 38)) << "the middle of the union, 12 above it";
    board.select({ "f" });
    // The frame's middle, 700, is seen at 350, and its top, 500, at 250, less 34 gives 216.
    EXPECT_EQ(board.controller.selectionBarAnchor(), QPointF(350, 216)) << "34 above a frame, clearing its label";
    board.controller.selectEdge("e");
    const std::optional<QPointF> anchor = board.controller.selectionBarAnchor();
    ASSERT_TRUE(anchor);
    EXPECT_NEAR(anchor->x(), 175, 1) << "the curve's middle";
    // The connector joins heights 150 and 350. Dividing their sum by 4 takes the mean and the
    // scale in one go: 125, less 20 gives 105.
    EXPECT_NEAR(anchor->y(), (150 + 350) / 4.0 - 20, 1) << "20 above it";

    board.select({ "a" });
    // The view point (100, 75) is the board point (200, 150), the middle of card a, so the press
    // takes hold of the card.
    board.controller.pointerDown(QPointF(100, 75), {}, 1);
    board.controller.pointerMoved(QPointF(110, 85));
    EXPECT_FALSE(board.controller.selectionBarAnchor()) << "no bar while the card is dragged";
    board.controller.pointerUp(QPointF(110, 85));
    EXPECT_TRUE(board.controller.selectionBarAnchor()) << "it comes back when the drag ends";
}

// At scale 1 view and board points are the same. The point (300, 500) lies in the frame below both
// cards, and (300, 150) is halfway along the connector between x 200 and 400.
TEST(QHWhiteboardController, OnlyTheBoardAndAFramesBodyHaveAContextMenu)
{
    Board board({ card("f", 0, 0, 800, 600, "group"), card("a", 100, 100), card("b", 400, 100) }, { edge("e", "a", "b") });
    using Target = QHWhiteboardController::ContextMenuTarget;
    EXPECT_EQ(board.controller.contextMenuTarget(QPointF(900, 700)), Target::board);
    EXPECT_EQ(board.controller.contextMenuTarget(QPointF(300, 500)), Target::board) << "a frame's body is board";
    EXPECT_FALSE(board.controller.contextMenuTarget(QPointF(150, 150))) << "a card has no board menu";
    EXPECT_FALSE(board.controller.contextMenuTarget(QPointF(300, 150))) << "nor has a connector";

    board.select({ "a" });
    // A refused menu returns false and leaves the selection alone; an accepted one clears it and
    // passes the point on to the host.
    EXPECT_FALSE(board.controller.showContextMenu(QPointF(150, 150)));
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString> { "a" });
    EXPECT_TRUE(board.controller.showContextMenu(QPointF(900, 700)));
    EXPECT_TRUE(board.controller.selectedNodes().isEmpty()) << "the board menu clears the selection";
    EXPECT_EQ(board.delegate.calls.last(), "board menu 900,700");

    board.controller.isReadOnly = true;
    EXPECT_FALSE(board.controller.contextMenuTarget(QPointF(900, 700)));
}

// Text becomes a web link when the whole trimmed text is an address and the card is not a shape.
// Blank text deletes a text card but is kept on a shape. Each row gets a fresh board, so its undo
// stack holds just what ending the edit adds.
TEST(QHWhiteboardController, EndingAnEditAppliesTheTextOnce)
{
    const QHCanvasNode shape = with(card("s", 0, 0, 200, 100), [](QHCanvasNode &n) {
        // Set but empty, so the two spaces typed later are a real change and make a step.
        n.text = "";
        n.qhShape = "diamond";
    });
    const struct {
        const char *name;
        QHCanvasNode node;
        QString typed;
        bool kept;
        QString undoName;
        // Left empty for the row whose card is deleted, since there is no card to look at.
        std::function<void(const QHCanvasNode &)> check;
    } cases[] = {
        { "spaces on a text card", card("t", 40, 60), " \n  ", false, "Delete", {} },
        { "spaces on a shape", shape, "  ", true, "Edit Text", [](const QHCanvasNode &n) { EXPECT_EQ(n.text, "  "); } },
        { "a bare host name", card("t", 40, 60), " www.example.com\n", true, "Add Web Link",
            [](const QHCanvasNode &n) {
                EXPECT_EQ(n.type, "link");
                // The space and line break around the typed name are gone, and the https scheme is
                // put in front.
                EXPECT_EQ(n.url, "https://www.example.com");
                EXPECT_FALSE(n.text);
                // The top left corner stays at (40, 60) while the size grows from 100 by 100 to
                // 300 by 230.
                EXPECT_EQ(n.frame(), QRectF(40, 60, 300, 230));
            } },
        { "a word before the address", card("t", 40, 60), "see www.example.com", true, "Edit Text",
            [](const QHCanvasNode &n) { EXPECT_EQ(n.type, "text"); } },
        { "an address on a shape", shape, "www.example.com", true, "Edit Text", [](const QHCanvasNode &n) { EXPECT_EQ(n.type, "text"); } },
    };
    for (const auto &c : cases) {
        Board board({ c.node, card("other", 500, 500) }, { edge("e", c.node.id, "other") });
        board.select({ c.node.id });
        ASSERT_TRUE(board.controller.beginTextEditing(c.node.id)) << c.name;
        board.controller.endEditing(c.typed);
        // The first call closed the edit, so this one must find nothing to end. Had it been
        // applied, a second step would remain after the single undo below.
        board.controller.endEditing(QStringLiteral("a second time"));
        EXPECT_FALSE(board.controller.isEditingText());
        EXPECT_EQ(board.undo.undoActionName(), c.undoName) << c.name;
        EXPECT_EQ(board.node(c.node.id) != nullptr, c.kept) << c.name;
        EXPECT_EQ(board.controller.document().edges.size(), c.kept ? 1 : 0) << c.name << ": the card's connectors go with it";
        EXPECT_EQ(board.controller.selectedNodes().contains(c.node.id), c.kept) << c.name;
        if (c.check && board.node(c.node.id))
            c.check(*board.node(c.node.id));
        board.undo.undo();
        // Compares every field, so for the web link the type, address, text and size must all come
        // back with one undo.
        EXPECT_EQ(*board.node(c.node.id), c.node) << c.name << ": one step, undone whole";
        EXPECT_FALSE(board.undo.canUndo()) << c.name << ": the second ending applied nothing";
    }

    Board unchanged({ card("t", 0, 0) });
    unchanged.controller.beginTextEditing("t");
    // The helper gave the card its id as text, so "t" is exactly what it already holds.
    unchanged.controller.endEditing("t");
    EXPECT_FALSE(unchanged.undo.canUndo()) << "the unchanged text adds no step";

    Board gone({ card("t", 0, 0) });
    gone.controller.beginTextEditing("t");
    // Empties the document directly, without a command, so no undo step is recorded and any step
    // found afterwards would come from ending the edit.
    gone.controller.document().nodes.clear();
    gone.controller.endEditing("typed");
    EXPECT_FALSE(gone.undo.canUndo());
    EXPECT_FALSE(gone.controller.isEditingText()) << "an edit whose card went closes and changes nothing";
}

// The request sent to the host and the values asked for during the edit are checked apart, because
// they differ: 160 wide against 140, and another font size.
TEST(QHWhiteboardController, LabelsAreEditedOnOneLineAndKeepWhatWasTyped)
{
    const struct {
        double scale;
        // The rows fit 16 times the scale but at least 11, and 24 times the scale but at least 24.
        // At 0.5 that would be 8 and 12, so both lower limits apply.
        double fontSize, height;
        // The rows fit 11.5 times the scale with the same lower limit of 11: 5.75 is raised to 11,
        // and 23 is reached at scale 2.
        double liveFontSize;
    } fields[] = {
        { 0.5, 11, 24, 11 },
        { 1, 16, 24, 11.5 },
        { 2, 32, 48, 23 },
    };
    for (const auto &f : fields) {
        Board board({ card("a", 0, 0), card("b", 400, 0) }, { edge("e", "a", "b") }, f.scale);
        board.controller.selectEdge("e");
        board.controller.perform(Action::of(A::editLabel));
        ASSERT_EQ(board.delegate.edits.size(), 1);
        const QHWhiteboardTextEdit edit = board.delegate.edits.first();
        EXPECT_TRUE(edit.isSingleLine && edit.isCentered && edit.isLabel());
        EXPECT_EQ(edit.fontSize, f.fontSize) << f.scale;
        EXPECT_EQ(edit.frame.size(), QSizeF(160, f.height)) << f.scale;
        EXPECT_EQ(board.controller.currentEditFontSize(), f.liveFontSize) << f.scale;
        EXPECT_EQ(board.controller.currentEditFrame()->size(), QSizeF(140, 24)) << f.scale;
        // The connector runs from x 100 to x 400 on the board, so its middle is 250, which the
        // scale turns into a view position.
        EXPECT_NEAR(board.controller.currentEditFrame()->center().x(), 250 * f.scale, 1) << f.scale;
        board.controller.editingTextChanged("typing");
        EXPECT_FALSE(board.controller.editingLiveText()) << "a label's typing is not kept as live text";
    }

    Board board({ card("a", 0, 0), card("b", 400, 0) }, { edge("e", "a", "b") });
    // Runs one whole edit and returns the label then stored. The calls build on each other: the
    // empty text removes the space left by the call before.
    const auto label = [&board](const QString &typed) {
        board.controller.beginLabelEditing("e");
        board.controller.endEditing(typed);
        return board.controller.document().edges.first().label;
    };
    // Unlike a text card, which goes away when only spaces are typed.
    EXPECT_EQ(label(" "), " ") << "a label of one space stays";
    EXPECT_EQ(board.undo.undoActionName(), "Edit Label");
    EXPECT_EQ(label(""), std::nullopt) << "an empty label is removed";
}

// The size is clamped to 6...200 first and then multiplied by the scale: 300 becomes 200, and 4
// becomes 6 and then 12. No size counts as 16, giving 8 at 0.5, so the labels' lower limit of 11
// does not hold here.
TEST(QHWhiteboardController, ACardsEditorFollowsItsTextSizeAndTheZoom)
{
    const struct {
        std::optional<double> textSize;
        double scale;
        double fontSize;
    } cases[] = {
        { 300, 1, 200 },
        { 4, 2, 12 },
        { std::nullopt, 0.5, 8 },
        { 20, 2, 40 },
    };
    for (const auto &c : cases) {
        QHCanvasNode node = card("t", 100, 50, 200, 100);
        node.qhTextSize = c.textSize;
        Board board({ node }, {}, c.scale);
        board.controller.beginTextEditing("t");
        EXPECT_EQ(board.controller.currentEditFontSize(), c.fontSize);
        EXPECT_EQ(board.delegate.edits.first().fontSize, c.fontSize);
        // The margins scale with the card. At scale 2 the card's 200 by 100 at (100, 50) gives an
        // editor at (226, 122) of 348 by 156.
        EXPECT_EQ(board.controller.currentEditFrame(), QRectF(113 * c.scale, 61 * c.scale, 174 * c.scale, 78 * c.scale))
            << "13 and 11 inside the card";
        EXPECT_FALSE(board.delegate.edits.first().isCentered);
    }
    // A shape name that is not known still makes the card a shape: its text is centred, and the
    // rectangle stands in for the outline.
    Board shape({ with(card("s", 0, 0, 200, 100), [](QHCanvasNode &n) { n.qhShape = "no such shape"; }) });
    shape.controller.beginTextEditing("s");
    EXPECT_TRUE(shape.delegate.edits.first().isCentered);
    EXPECT_EQ(shape.controller.currentEditFrame(), QHCanvasGeometry::textArea(QHCanvasShape::rectangle, QRectF(0, 0, 200, 100)))
        << "an unknown shape edits in a rectangle's text area";
}
