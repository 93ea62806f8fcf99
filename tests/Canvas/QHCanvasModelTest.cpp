/*
 * Covers what a whiteboard's nodes and edges say about themselves, and how two edited copies of a
 * board are merged over their common base. The first tests build single nodes and check the kind,
 * shape, text size and arrows derived from their raw fields. The merge tests copy a base document
 * twice, change each copy, and compare the result by ids, fields and extras. In those calls the
 * order of arguments matters: base, then mine, then theirs, and mine wins when both changed the
 * same node.
 */
#include "QHCore/Canvas/QHCanvasDocument.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QHCanvasNode node(const QString &id, const QString &type = "text")
{
    QHCanvasNode n;
    n.id = id;
    n.type = type;
    return n;
}

QHCanvasEdge edge(const QString &id, const QString &from, const QString &to)
{
    QHCanvasEdge e;
    e.id = id;
    e.fromNode = from;
    e.toNode = to;
    return e;
}

// Ids come out in list order, so comparing them checks the order of nodes as well as which ones
// are there.
QStringList ids(const QHCanvasDocument &document)
{
    QStringList list;
    for (const QHCanvasNode &n : document.nodes)
        list.append(n.id);
    return list;
}

} // namespace

TEST(QHCanvasModel, CardKinds)
{
    struct Case {
        QString type;
        std::optional<QString> file;
        std::optional<QString> note;
        bool noteCard, boardCard, attachmentCard;
    };
    const QString uuid = "0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0";
    // A valid UUID in qhNote makes a file card a note whatever its file, so photo.png with one is
    // no attachment. "nope" is no UUID, but the Markdown extension decides there. Extensions match
    // in any case, while the type must be exactly "file": "File" gives none of the three kinds.
    const Case cases[] = {
        { "file", std::nullopt, uuid, true, false, false },
        { "file", QString("Plan.MD"), QString("nope"), true, false, false },
        { "file", QString("a.markdown"), std::nullopt, true, false, false },
        { "file", QString("photo.png"), uuid, true, false, false },
        { "file", QString("photo.PNG"), std::nullopt, false, false, true },
        { "file", QString("doc.pdf"), std::nullopt, false, false, true },
        { "file", QString("Q3.Canvas"), std::nullopt, false, true, false },
        { "File", QString("Plan.md"), uuid, false, false, false },
        { "text", QString("Plan.md"), uuid, false, false, false },
    };
    for (const Case &c : cases) {
        QHCanvasNode n = node("n", c.type);
        n.file = c.file;
        n.qhNote = c.note;
        EXPECT_EQ(n.isNoteCard(), c.noteCard) << c.file.value_or("-").toStdString();
        EXPECT_EQ(n.isBoardCard(), c.boardCard) << c.file.value_or("-").toStdString();
        EXPECT_EQ(n.isAttachmentCard(), c.attachmentCard) << c.file.value_or("-").toStdString();
    }
    // A type that is not known has no kind at all rather than a default one.
    EXPECT_FALSE(node("n", "File").kind());
    EXPECT_EQ(node("n", "group").kind(), QHCanvasNode::Kind::group);
}

TEST(QHCanvasModel, ShapesSizesAndArrows)
{
    QHCanvasNode text = node("t");
    text.qhShape = "Heart";
    EXPECT_EQ(text.shape(), QHCanvasShape::rectangle);
    QHCanvasNode file = node("f", "file");
    file.qhShape = "star";
    // shape() just reads the name; drawnShape() also asks whether this kind of card is drawn as a
    // shape, which a file card is not.
    EXPECT_EQ(file.shape(), QHCanvasShape::star);
    EXPECT_FALSE(file.drawnShape());
    QHCanvasNode list = node("l");
    list.qhShape = "star";
    list.extras["qh-list"] = QHCanvasJSON::Object { { "tab", "today" } };
    // The tab "today" turns a text node into a task list, which then ignores its shape and takes
    // no text size. The tab name is case-sensitive, so "Today" below leaves a plain text node.
    EXPECT_TRUE(list.taskList());
    EXPECT_FALSE(list.drawnShape());
    EXPECT_FALSE(list.takesTextSize());
    list.extras["qh-list"] = QHCanvasJSON::Object { { "tab", "Today" } };
    EXPECT_FALSE(list.taskList());

    // With no size stored 16 is used; a stored size is held between 6 and 200 when read.
    EXPECT_EQ(text.textSize(), 16);
    text.qhTextSize = 4;
    EXPECT_EQ(text.textSize(), 6);
    text.qhTextSize = 500;
    EXPECT_EQ(text.textSize(), 200);
    // A size outside the standard list is slotted in by value, here 18 between 16 and 20, so the
    // menu can show the current choice. A standard size, or none, leaves the list as it is.
    EXPECT_EQ(QHCanvasTextSize::menu(18), QList<double>({ 12, 14, 16, 18, 20, 24, 32, 48 }));
    EXPECT_EQ(QHCanvasTextSize::menu(16), QHCanvasTextSize::menuSizes());
    EXPECT_EQ(QHCanvasTextSize::menu(std::nullopt), QHCanvasTextSize::menuSizes());
    EXPECT_EQ(QHCanvasTextSize::label(20), "20 pt");
    EXPECT_EQ(QHCanvasTextSize::label(13.5), "13.5 pt");
    EXPECT_EQ(QHCanvasShapes::displayName(QHCanvasShape::arrow), "Block Arrow");

    QHCanvasEdge e = edge("e", "a", "b");
    // With neither end set, an edge has an arrow at its end and none at its start; "none" takes
    // the end arrow away.
    EXPECT_TRUE(e.hasArrowAtEnd());
    EXPECT_FALSE(e.hasArrowAtStart());
    e.toEnd = "none";
    EXPECT_FALSE(e.hasArrowAtEnd());

    QHCanvasNode framed = node("r");
    // A frame dragged up and left has negative sizes. It is turned round to the same area: left 10
    // - 4 = 6, top 10 - 6 = 4, size 4 by 6.
    framed.setFrame(QRectF(10, 10, -4, -6));
    EXPECT_EQ(framed.frame(), QRectF(6, 4, 4, 6));
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}$").match(QHCanvasDocument::makeID()).hasMatch());
    EXPECT_FALSE(QHCanvasJSON(1.0) == QHCanvasJSON("1"));
}

TEST(QHCanvasMerge, WorkedExample)
{
    QHCanvasDocument base;
    base.nodes = { node("A"), node("B"), node("C") };
    base.edges = { edge("e1", "A", "B") };
    // The document is a value, so mine and theirs are separate copies and later edits leave base
    // as it was.
    QHCanvasDocument mine = base;
    mine.nodes[0].x = 100;
    mine.nodes.removeAt(2);
    mine.nodes.append(node("D"));
    mine.edges.append(edge("e2", "A", "D"));
    QHCanvasDocument theirs = base;
    theirs.nodes[1].text = "new";
    theirs.nodes[2].color = "3";
    theirs.nodes.append(node("E"));
    theirs.edges.clear();

    const QHCanvasDocument merged = QHCanvasDocument::merge(base, mine, theirs);
    // Mine's order comes first, then what theirs adds. C is back because theirs recoloured it
    // after mine had deleted it.
    EXPECT_EQ(ids(merged), QStringList({ "A", "B", "D", "C", "E" }));
    EXPECT_EQ(merged.nodes[0].x, 100);
    EXPECT_EQ(merged.nodes[1].text, "new");
    EXPECT_EQ(merged.nodes[3].color, "3");
    ASSERT_EQ(merged.edges.size(), 1);
    // Edge e1 was deleted by theirs and untouched by mine, so the deletion holds; e2 is new in
    // mine and stays.
    EXPECT_EQ(merged.edges[0].id, "e2");

    // Both changed B: mine's whole record wins.
    mine.nodes[1].color = "1";
    const QHCanvasDocument both = QHCanvasDocument::merge(base, mine, theirs);
    EXPECT_EQ(both.nodes[1].color, "1");
    // Fields of two changed records are not mixed, so theirs' new text for B is not in the result.
    EXPECT_FALSE(both.nodes[1].text);

    EXPECT_EQ(QHCanvasDocument::merge(base, base, base), base);
}

TEST(QHCanvasMerge, DeletionsHeightsAndExtras)
{
    QHCanvasDocument base;
    base.nodes = { node("A"), node("B") };
    base.extras = { { "kept", 1.0 }, { "changed", 1.0 } };

    // Mine deleted A and B; theirs recoloured B: B comes back with theirs' colour.
    QHCanvasDocument mine = base;
    mine.nodes.clear();
    mine.extras.erase("kept");
    mine.extras["changed"] = 2.0;
    QHCanvasDocument theirs = base;
    theirs.nodes[1].color = "5";
    theirs.extras["changed"] = 3.0;
    theirs.edges = { edge("new", "A", "B") };
    QHCanvasDocument merged = QHCanvasDocument::merge(base, mine, theirs);
    // Theirs left A unchanged, so mine's deletion of it stands.
    EXPECT_EQ(ids(merged), QStringList({ "B" }));
    EXPECT_EQ(merged.extras.at("changed"), QHCanvasJSON(2.0));
    // Document extras follow another rule than nodes: a key that mine erased comes back from
    // theirs. For a key both changed, mine's value is taken.
    EXPECT_TRUE(merged.extras.count("kept"));
    // The edge that theirs added is kept even though A, one of its ends, is gone from the result.
    EXPECT_EQ(merged.edges.size(), 1);

    // Theirs deleted A; mine moved it: it stays. A height-only change of a text box is no change.
    mine = base;
    mine.nodes[0].x = 7;
    mine.nodes[1].height = 500;
    theirs = base;
    theirs.nodes.removeAt(0);
    theirs.nodes[0].width = 90;
    merged = QHCanvasDocument::merge(base, mine, theirs);
    EXPECT_EQ(ids(merged), QStringList({ "A", "B" }));
    EXPECT_EQ(merged.nodes[0].x, 7);
    EXPECT_EQ(merged.nodes[1].width, 90);
    // As the height was mine's sole change to B, theirs' record is taken whole: 90 wide and still
    // 60 high, not 500.
    EXPECT_EQ(merged.nodes[1].height, 60);

    // A shaped box's height counts.
    base.nodes[1].qhShape = "ellipse";
    mine = base;
    mine.nodes[1].height = 500;
    // Theirs equals the base here, so the new height can come from mine alone.
    merged = QHCanvasDocument::merge(base, mine, base);
    EXPECT_EQ(merged.nodes[1].height, 500);
}
