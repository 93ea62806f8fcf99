/*
 * Checks the edits that a canvas document makes to itself, from adding and joining cards to
 * restacking and copying them. The tests fill the node and edge lists by hand, run an edit and
 * read the lists back, with no file or view involved. The order of the node list matters
 * throughout, because it runs from the back of the canvas to the front. Where an edit is refused,
 * the whole document is compared with a copy taken before, so that a half-made change would show.
 */
#include "QHCore/Canvas/QHCanvasDocument.h"
#include "QHCore/Canvas/QHCanvasGeometry.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// x and y are the top left corner, so a card of the default size at (0, 0) has its centre at (50,
// 25). Optional fields stay unset.
QHCanvasNode card(const QString &id, double x, double y, double width = 100, double height = 50, const QString &type = "text")
{
    QHCanvasNode node;
    node.id = id;
    node.type = type;
    node.x = x;
    node.y = y;
    node.width = width;
    node.height = height;
    return node;
}

QHCanvasEdge edge(const QString &id, const QString &from, const QString &to)
{
    QHCanvasEdge e;
    e.id = id;
    e.fromNode = from;
    e.toNode = to;
    return e;
}

// Keeps the list's order, so comparing ids also checks the stacking.
QStringList ids(const QHCanvasDocument &document)
{
    QStringList list;
    for (const QHCanvasNode &n : document.nodes)
        list.append(n.id);
    return list;
}

QHCanvasDocument fiveCards()
{
    QHCanvasDocument document;
    // All five cards lie at the same place, so the list order is all that sets their stacking.
    for (const char *id : { "A", "B", "C", "D", "E" })
        document.nodes.append(card(QString::fromLatin1(id), 0, 0));
    return document;
}

} // namespace

TEST(QHCanvasEdits, NewCardsStandWhereAndAsTheyShould)
{
    QHCanvasDocument document;
    document.nodes = { card("old", 0, 0) };
    const QUuid note = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));

    const QString text = document.addText("Hi", QPointF(500, 300));
    const QString shape = document.addShape(QHCanvasShape::star, QRectF(100, 100, -50, 40));
    const QString link = document.addLink("https://example.com", QPointF(300, 230));
    const QString board = document.addBoardCard("Plan.canvas", QPointF(125, 36));
    const QString noteCard = document.addNoteCard(note, "Idea.md", QPointF(150, 60), { "B", "A" });
    const QString frame = document.addFrame(QRectF(10, 10, 200, 100), "");

    // The frame was added last yet comes first, behind the cards, where it cannot cover them. The
    // other cards go on top in the order they were added.
    EXPECT_EQ(ids(document), QStringList({ frame, "old", text, shape, link, board, noteCard }));
    for (const QString &id : ids(document))
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}$").match(id).hasMatch() || id == "old") << id.toStdString();

    const QHCanvasNode &t = *document.node(text);
    // The given point is the card's centre: 500 - 110 = 390 and 300 - 30 = 270 for a card of 220
    // by 60.
    EXPECT_EQ(t.frame(), QRectF(390, 270, 220, 60));
    EXPECT_EQ(t.qhTextSize, 20.0);
    EXPECT_EQ(t.text, "Hi");

    const QHCanvasNode &s = *document.node(shape);
    EXPECT_EQ(s.type, "text");
    // A rectangle dragged to the left has a negative width. It is turned round to start at 100 -
    // 50 = 50 with a width of 50.
    EXPECT_EQ(s.frame(), QRectF(50, 100, 50, 40));
    EXPECT_EQ(s.text, QString(""));
    // QString compares null and empty as equal, so the line above cannot tell them apart and this
    // check is needed.
    EXPECT_FALSE(s.text->isNull());
    EXPECT_EQ(s.qhShape, "star");
    EXPECT_FALSE(s.qhTextSize);

    EXPECT_EQ(document.node(link)->frame(), QRectF(150, 115, 300, 230));
    EXPECT_EQ(document.node(link)->url, "https://example.com");
    EXPECT_EQ(document.node(board)->frame(), QRectF(0, 0, 250, 72));
    EXPECT_EQ(document.node(board)->file, "Plan.canvas");

    const QHCanvasNode &n = *document.node(noteCard);
    EXPECT_EQ(n.type, "file");
    EXPECT_EQ(n.frame(), QRectF(0, 0, 300, 120));
    // The note's id is written in capitals and without braces, whatever form it was given in.
    EXPECT_EQ(n.qhNote, "0F8FAD5B-D9CB-469F-A165-70867728950E");
    // The folded ids keep the order they were given in and are not sorted.
    EXPECT_EQ(n.qhFolded, QStringList({ "B", "A" }));

    const QHCanvasNode &f = *document.node(frame);
    EXPECT_EQ(f.type, "group");
    EXPECT_EQ(f.label, QString(""));
}

TEST(QHCanvasEdits, ConnectFacesTheSidesAndRefusesWhatCannotBeJoined)
{
    QHCanvasDocument document;
    document.nodes = { card("A", 0, 0), card("B", 400, 100), card("G", 0, 500, 300, 300, "group") };

    const std::optional<QString> id = document.connect("A", std::nullopt, "B", std::nullopt, false);
    ASSERT_TRUE(id);
    const QHCanvasEdge &made = document.edges.last();
    EXPECT_EQ(made.id, *id);
    // The centres are (50, 25) and (450, 125), so B lies 400 to the right but 100 down. The larger
    // distance decides, and the edge runs from right to left side.
    EXPECT_EQ(made.fromSide, "right");
    EXPECT_EQ(made.toSide, "left");
    // A line without an arrow states "none" at its target end, while the source end is left unset.
    EXPECT_EQ(made.toEnd, "none");
    EXPECT_FALSE(made.fromEnd);

    // A side given by the caller is kept, and the missing one is chosen. This edge may move the
    // list's storage, so the reference above must not be used from here on.
    ASSERT_TRUE(document.connect("A", QHCanvasSide::bottom, "B", std::nullopt, true));
    EXPECT_EQ(document.edges.last().fromSide, "bottom");
    EXPECT_EQ(document.edges.last().toEnd, "arrow");
    EXPECT_EQ(document.edges.size(), 2);

    // A node cannot be joined to itself, to a frame or to an id that does not exist.
    const QHCanvasDocument before = document;
    EXPECT_FALSE(document.connect("A", std::nullopt, "A", std::nullopt, true));
    EXPECT_FALSE(document.connect("A", std::nullopt, "G", std::nullopt, true));
    EXPECT_FALSE(document.connect("nobody", std::nullopt, "B", std::nullopt, true));
    EXPECT_EQ(document, before);
}

TEST(QHCanvasEdits, RemovingANodeTakesItsEdgesButNotWhatLiesInItsFrame)
{
    QHCanvasDocument document;
    document.nodes = { card("G", 0, 0, 500, 500, "group"), card("A", 10, 10), card("B", 200, 10), card("C", 10, 200) };
    document.edges = { edge("ab", "A", "B"), edge("bc", "B", "C"), edge("ca", "C", "A") };

    // The frame G encloses B and C, yet they stay. Both edges that touch A go, so no edge is left
    // pointing at a missing node, and the unknown id is ignored.
    document.remove({ "A", "G", "ghost" }, {});
    EXPECT_EQ(ids(document), QStringList({ "B", "C" }));
    ASSERT_EQ(document.edges.size(), 1);
    EXPECT_EQ(document.edges.first().id, "bc");

    document.remove({}, { "bc" });
    EXPECT_TRUE(document.edges.isEmpty());
}

TEST(QHCanvasEdits, AMoveCarriesWhatLiesWhollyInsideTheFramesMoved)
{
    QHCanvasDocument document;
    // The outer frame spans 0 to 1000. "touching" shares its borders and still counts as inside,
    // whereas "crossing" reaches 1050 and does not. At 1200, "onlyInInner" lies beyond both
    // frames.
    document.nodes = {
        card("outer", 0, 0, 1000, 1000, "group"),
        card("inner", 100, 100, 300, 300, "group"),
        card("inInner", 150, 150),
        card("touching", 0, 0, 1000, 50),
        card("crossing", 950, 10, 100, 50),
        card("elsewhere", 2000, 0),
        card("onlyInInner", 1200, 1200),
    };
    EXPECT_EQ(document.nodesMoved({ "inner" }), QSet<QString>({ "inner", "inInner" }));
    EXPECT_EQ(document.nodesMoved({ "outer" }), QSet<QString>({ "outer", "inner", "inInner", "touching" }));
    // An unknown id comes back in the set as well, so a caller must not expect a node for each id.
    EXPECT_EQ(document.nodesMoved({ "elsewhere", "ghost" }), QSet<QString>({ "elsewhere", "ghost" }));
}

TEST(QHCanvasEdits, WrappingAddsAFrameBehindAroundTheNodes)
{
    QHCanvasDocument document;
    document.nodes = { card("A", 0, 0, 100, 50), card("B", 200, 100, 100, 50) };
    const std::optional<QString> frame = document.wrapInFrame({ "A", "B" }, "Frame 1", 24);
    ASSERT_TRUE(frame);
    EXPECT_EQ(document.nodes.first().id, *frame);
    // The two cards together span (0, 0) to (300, 150). A margin of 24 on each side gives 300 + 48
    // = 348 by 150 + 48 = 198.
    EXPECT_EQ(document.nodes.first().frame(), QRectF(-24, -24, 348, 198));
    EXPECT_EQ(document.nodes.first().label, "Frame 1");

    const QHCanvasDocument before = document;
    EXPECT_FALSE(document.wrapInFrame({}, "X", 24));
    EXPECT_FALSE(document.wrapInFrame({ "ghost" }, "X", 24));
    EXPECT_EQ(document, before);
}

TEST(QHCanvasEdits, StackingKeepsTheOrderAmongTheMovedAndTheRest)
{
    QHCanvasDocument front = fiveCards();
    front.bringToFront({ "D", "B" });
    // The cards are asked for as D, B but arrive as B, D: their old order decides, not that of the
    // request.
    EXPECT_EQ(ids(front), QStringList({ "A", "C", "E", "B", "D" }));
    QHCanvasDocument back = fiveCards();
    back.sendToBack({ "D", "B", "ghost" });
    EXPECT_EQ(ids(back), QStringList({ "B", "D", "A", "C", "E" }));
}

TEST(QHCanvasEdits, DuplicatesCopyTheNodesAndOnlyEdgesBetweenCopies)
{
    QHCanvasDocument document;
    document.nodes = { card("A", 0, 0), card("B", 200, 0), card("C", 400, 0) };
    // An extra field stands for data beyond the node's own members, which a copy must carry along.
    document.nodes[0].extras.insert_or_assign("styleAttributes", QHCanvasJSON(QStringLiteral("kept")));
    document.edges = { edge("ab", "A", "B"), edge("ac", "A", "C") };
    document.edges[0].label = "label";

    const QSet<QString> copies = document.duplicate({ "A", "B", "ghost" }, QPointF(24, 24));
    ASSERT_EQ(copies.size(), 2);
    // The copies are appended in the order of their originals, so A's copy is at 3 and B's at 4.
    // The assertions come first because the indexing relies on them.
    ASSERT_EQ(document.nodes.size(), 5);
    const QHCanvasNode &a = document.nodes[3];
    const QHCanvasNode &b = document.nodes[4];
    EXPECT_TRUE(copies.contains(a.id) && copies.contains(b.id));
    EXPECT_EQ(a.frame(), QRectF(24, 24, 100, 50));
    EXPECT_EQ(b.frame(), QRectF(224, 24, 100, 50));
    EXPECT_EQ(a.extras, document.nodes[0].extras);

    // The edge from A to B is copied since both ends were, and it is joined to the copies. The one
    // from A to C is not, as C has no copy.
    ASSERT_EQ(document.edges.size(), 3);
    const QHCanvasEdge &copied = document.edges[2];
    EXPECT_EQ(copied.fromNode, a.id);
    EXPECT_EQ(copied.toNode, b.id);
    EXPECT_EQ(copied.label, "label");
    EXPECT_NE(copied.id, "ab");
}
