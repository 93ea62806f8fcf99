// Cards copied from a board as board file text and pasted back: new ids, the group centred on the
// paste point, connectors only between copied cards, frames to the front, what a sample board
// leaves out, and pasted text as a text card or, for one web address, a link card.

#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include "QHPlatform/QHUndoManager.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Text cards carry their id as text, so a copy can still be recognised after a paste has given it
// a new id. Other types have no text. The size of 100 × 80 goes into the centring sums below.
QHCanvasNode card(const QString &id, double x, double y, const QString &type = "text")
{
    QHCanvasNode node;
    node.id = id;
    node.type = type;
    node.x = x;
    node.y = y;
    node.width = 100;
    node.height = 80;
    if (type == QLatin1String("text"))
        node.text = id;
    return node;
}

QHCanvasNode fileCard(const QString &id, double x, double y, const QString &file)
{
    QHCanvasNode node = card(id, x, y, "file");
    node.file = file;
    return node;
}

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

const QString noteID = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");

// A file card that also has a note id, the kind a sample board neither copies nor takes.
QHCanvasNode noteCard(const QString &id, double x, double y)
{
    QHCanvasNode node = fileCard(id, x, y, "Goals.md");
    node.qhNote = noteID;
    return node;
}

// A board on a 1000 × 800 view at scale 2 with the board's origin at view (100, 40).
struct Board {
    // Declared before the controller, which is given a plain pointer to it, so that it is
    // destroyed later.
    QHUndoManager undo;
    QHWhiteboardController controller;

    explicit Board(const QList<QHCanvasNode> &nodes, const QList<QHCanvasEdge> &edges = {})
    {
        // The tests count undo steps, two pastes being two undos, and do so without returning to
        // an event loop in between, so steps must not be grouped by event.
        undo.setGroupsByEvent(false);
        controller.undoManager = &undo;
        QHCanvasDocument document;
        document.nodes = nodes;
        document.edges = edges;
        // Loading leaves no undo step, which the tests rely on when they expect canUndo() to be
        // false after a refused paste.
        controller.replaceDocument(document, false);
        // A view point v is the board point (v - origin) / 2, so (500, 400) in the view is (200,
        // 180) on the board.
        controller.setView(2, QPointF(100, 40), true);
        controller.setViewSize(QSizeF(1000, 800));
    }
    const QHCanvasDocument &document() const { return controller.document(); }
    QStringList ids() const
    {
        QStringList list;
        for (const QHCanvasNode &node : document().nodes)
            list.append(node.id);
        return list;
    }
};

// The ids of the cards and connectors that board file text holds.
QStringList idsIn(const std::optional<QByteArray> &data)
{
    // "none" keeps no data at all apart from a board without cards, which would give an empty
    // list.
    if (!data)
        return { "none" };
    const QHCanvasDocument document = QHCanvasDocument::decode(*data);
    QStringList ids;
    for (const QHCanvasNode &node : document.nodes)
        ids.append(node.id);
    for (const QHCanvasEdge &e : document.edges)
        ids.append("edge " + e.id);
    return ids;
}

QHCanvasDocument boardOf(const QList<QHCanvasNode> &nodes, const QList<QHCanvasEdge> &edges = {})
{
    QHCanvasDocument document;
    document.nodes = nodes;
    document.edges = edges;
    return document;
}

// The fixtures' own ids, such as "a" or "ab", do not match, so a pasted card that kept its id
// fails this.
bool isNewID(const QString &id)
{
    static const QRegularExpression sixteenHex(QStringLiteral("^[0-9a-f]{16}$"));
    return sixteenHex.match(id).hasMatch();
}

} // namespace

TEST(QHWhiteboardClipboard, TwoCardsAndTheirConnectorPastedTwiceGiveTwoIndependentCopiesCentredOnThePoint)
{
    QHCanvasNode a = card("a", 0, 0);
    a.color = "4";
    a.extras["other-app"] = QHCanvasJSON("kept");
    QHCanvasEdge ab = edge("ab", "a", "b");
    ab.label = "leads to";
    ab.extras["weight"] = QHCanvasJSON(3.0);
    // Card c stays out of the selection, so the connector bc has one end inside it and must not be
    // copied.
    Board board({ a, card("b", 300, 100), card("c", 0, 400) }, { ab, edge("bc", "b", "c") });
    board.controller.select({ "a", "b" });
    const std::optional<QByteArray> data = board.controller.copiedSelection();
    ASSERT_EQ(idsIn(data), QStringList({ "a", "b", "edge ab" }));

    // A connector selected before the paste is not selected after it.
    board.controller.selectEdge("bc");
    // View (700, 440) is board (300, 200); the copied cards span (0, 0)-(400, 180).
    ASSERT_TRUE(board.controller.paste(*data, QPointF(700, 440)));
    EXPECT_FALSE(board.controller.selectedEdge());
    EXPECT_EQ(board.undo.undoActionName(), "Paste");
    ASSERT_EQ(board.document().nodes.size(), 5);
    ASSERT_EQ(board.document().edges.size(), 3);
    // References into the document's lists. The second paste can move their storage, so they are
    // not used after it.
    const QHCanvasNode &pastedA = board.document().nodes[3];
    const QHCanvasNode &pastedB = board.document().nodes[4];
    const QHCanvasEdge &pastedAB = board.document().edges[2];
    EXPECT_EQ(board.controller.selectedNodes(), QSet<QString>({ pastedA.id, pastedB.id }));
    EXPECT_TRUE(isNewID(pastedA.id) && isNewID(pastedB.id) && isNewID(pastedAB.id));
    // The copied box has its centre at (200, 90). Moving that to (300, 200) shifts everything by
    // (100, 110), so b goes from (300, 100) to (400, 210) and the cards keep their places relative
    // to each other.
    EXPECT_EQ(QPointF(pastedA.x, pastedA.y), QPointF(100, 110));
    EXPECT_EQ(QPointF(pastedB.x, pastedB.y), QPointF(400, 210));
    EXPECT_EQ(pastedA.color, a.color);
    EXPECT_EQ(pastedA.extras, a.extras);
    EXPECT_EQ(pastedA.text, QString("a"));
    // The ends are rewritten to the new ids; left as they were, the copy would join the old cards
    // a second time.
    EXPECT_EQ(pastedAB.fromNode, pastedA.id);
    EXPECT_EQ(pastedAB.toNode, pastedB.id);
    EXPECT_EQ(pastedAB.label, ab.label);
    EXPECT_EQ(pastedAB.extras, ab.extras);
    EXPECT_EQ(pastedAB.fromSide, ab.fromSide);

    // A second paste makes cards of its own, joined to each other and to nothing of the first.
    ASSERT_TRUE(board.controller.paste(*data, QPointF(700, 440)));
    ASSERT_EQ(board.document().nodes.size(), 7);
    ASSERT_EQ(board.document().edges.size(), 4);
    const QHCanvasEdge &second = board.document().edges[3];
    EXPECT_EQ(second.fromNode, board.document().nodes[5].id);
    EXPECT_EQ(second.toNode, board.document().nodes[6].id);
    QSet<QString> everyID;
    for (const QHCanvasNode &node : board.document().nodes)
        everyID.insert(node.id);
    for (const QHCanvasEdge &e : board.document().edges)
        everyID.insert(e.id);
    // 7 cards and 4 connectors with no id used twice, not even between a card and a connector.
    EXPECT_EQ(everyID.size(), 11);

    // One undo takes back a paste's cards and its connector together.
    board.undo.undo();
    board.undo.undo();
    EXPECT_EQ(board.ids(), QStringList({ "a", "b", "c" }));
    EXPECT_EQ(board.document().edges.size(), 2);
}

TEST(QHWhiteboardClipboard, CopyTakesTheSelectedCardsInBoardOrderWithTheConnectorsBetweenThem)
{
    // The order here is the order expected in the copies, whatever the order of selection. The
    // frame overlaps card a, yet selecting the frame does not bring a along.
    const QList<QHCanvasNode> nodes = { card("frame", -20, -20, "group"), card("a", 0, 0), card("b", 300, 0),
        noteCard("note", 0, 200), fileCard("dropped", 300, 200, "/tmp/sample-drops/picture.png"),
        fileCard("plan", 600, 200, "Plan.canvas") };
    const QList<QHCanvasEdge> edges = { edge("ab", "a", "b"), edge("an", "a", "note"), edge("nd", "note", "dropped") };
    const struct {
        QSet<QString> selection;
        bool sample;
        bool readOnly;
        QStringList copied;
    } cases[] = {
        { {}, false, false, { "none" } },
        { { "b", "a" }, false, false, { "a", "b", "edge ab" } },
        { { "a" }, false, false, { "a" } },
        { { "b", "frame" }, false, false, { "frame", "b" } },
        { { "a", "note", "dropped", "plan" }, false, false, { "a", "note", "dropped", "plan", "edge an", "edge nd" } },
        // A sample board keeps its notes and the files dropped on it; its board cards go.
        { { "a", "note", "dropped", "plan" }, true, false, { "a", "plan" } },
        { { "note", "dropped" }, true, false, { "none" } },
        { { "a", "b" }, false, true, { "a", "b", "edge ab" } },
    };
    for (const auto &c : cases) {
        Board board(nodes, edges);
        board.controller.isScratch = c.sample;
        // Copying changes nothing on the board, so a read-only one allows it too.
        board.controller.isReadOnly = c.readOnly;
        board.controller.select(c.selection);
        EXPECT_EQ(idsIn(board.controller.copiedSelection()), c.copied) << c.copied.join(' ').toStdString();
    }

    Board board(nodes, edges);
    board.controller.selectEdge("ab");
    EXPECT_FALSE(board.controller.copiedSelection()) << "a connector alone";
}

TEST(QHWhiteboardClipboard, PastesThatCannotLandChangeNothingAndSampleBoardsFilterNotesAndBoards)
{
    // "Plan.CANVAS" is in capitals to show that a board file is known by its ending in either
    // case. The connector np joins the two cards a sample board refuses, and tp the two it takes.
    const QByteArray mixed = boardOf({ noteCard("note", 0, 0), fileCard("plan", 200, 0, "Plan.CANVAS"),
                                         card("text", 400, 0), fileCard("picture", 600, 0, ".attachments/a.png") },
        { edge("np", "note", "plan"), edge("tp", "text", "picture") })
                                 .encoded();
    const QByteArray onlyNote = boardOf({ noteCard("note", 0, 0) }).encoded();
    // Valid board text, but with no card to paste; the connector's ends name cards that are not
    // there.
    const QByteArray onlyEdges = QByteArray(R"({"nodes":[],"edges":[{"id":"e","fromNode":"a","toNode":"b"}]})");
    const struct {
        const char *name;
        QByteArray data;
        bool sample;
        bool readOnly;
        bool pasted;
        // The types of the cards added, in order.
        QStringList added;
    } cases[] = {
        { "plain text", "Shopping list", false, false, false, {} },
        { "a JSON list", "[1, 2]", false, false, false, {} },
        { "connectors alone", onlyEdges, false, false, false, {} },
        { "a read-only board", mixed, false, true, false, {} },
        { "every card", mixed, false, false, true, { "Goals.md", "Plan.CANVAS", "text", ".attachments/a.png" } },
        { "a sample board", mixed, true, false, true, { "text", ".attachments/a.png" } },
        { "a note alone on a sample board", onlyNote, true, false, false, {} },
    };
    for (const auto &c : cases) {
        // The old card stays at index 0, because nothing pasted here is a frame, and so the loop
        // below starts at 1.
        Board board({ card("old", 0, 0) });
        board.controller.isScratch = c.sample;
        board.controller.isReadOnly = c.readOnly;
        const QHCanvasDocument before = board.document();
        EXPECT_EQ(board.controller.paste(c.data, QPointF(500, 400)), c.pasted) << c.name;
        QStringList added;
        for (qsizetype index = 1; index < board.document().nodes.size(); ++index) {
            const QHCanvasNode &node = board.document().nodes[index];
            added.append(node.file.value_or(node.type));
        }
        EXPECT_EQ(added, c.added) << c.name;
        // A refused paste must leave no undo step either, or Undo would seem to do nothing.
        if (!c.pasted) {
            EXPECT_EQ(board.document(), before) << c.name;
            EXPECT_FALSE(board.undo.canUndo()) << c.name;
        }
    }

    // The connector between two cards a sample board refused goes with them; the other stays.
    Board sample({});
    sample.controller.isScratch = true;
    ASSERT_TRUE(sample.controller.paste(mixed, QPointF(0, 0)));
    ASSERT_EQ(sample.document().edges.size(), 1);
    // The board began empty and the two refused cards were skipped, so the text card is node 0.
    EXPECT_EQ(sample.document().edges[0].fromNode, sample.document().nodes[0].id);
}

TEST(QHWhiteboardClipboard, PastedFramesGoToTheFrontInReverseAndOtherCardsToTheEnd)
{
    // The frames are mixed in with the other cards, so a paste that just appended would give a
    // different order.
    const QByteArray data
        = boardOf({ card("A", 0, 0, "group"), card("x", 10, 10), card("B", 200, 0, "group"), card("y", 210, 10) })
              .encoded();
    Board board({ card("old", 0, 0) });
    ASSERT_TRUE(board.controller.paste(data, QPointF(500, 400)));
    QStringList kinds;
    // Frames have no text, so both show as "group", and the check of x below is what tells them
    // apart.
    for (const QHCanvasNode &node : board.document().nodes)
        kinds.append(node.id == "old" ? "old" : node.text.value_or(node.type));
    // Each frame is put first as it comes, so B, the later one, stands before A.
    EXPECT_EQ(kinds, QStringList({ "group", "group", "old", "x", "y" }));
    // B was 200 to the right of A, and a paste shifts all its cards by the same amount.
    EXPECT_EQ(board.document().nodes[0].x, board.document().nodes[1].x + 200) << "B before A";
}

TEST(QHWhiteboardClipboard, PastedTextBecomesATextCardOrForOneWebAddressALinkCard)
{
    const struct {
        QString text;
        // "none", or the card's type, its url or text, and its size.
        QString type;
        QString content;
        QSizeF size;
    } cases[] = {
        { " \n\t  \r\n", "none", {}, {} },
        { "https://example.com/page?a=1", "link", "https://example.com/page?a=1", QSizeF(300, 230) },
        { "  www.example.org\n", "link", "https://www.example.org", QSizeF(300, 230) },
        { "https://a.example https://b.example", "text", "https://a.example https://b.example", QSizeF(220, 60) },
        { "  Buy milk\n", "text", "  Buy milk\n", QSizeF(220, 60) },
    };
    for (const auto &c : cases) {
        Board board({ card("old", 0, 0) }, {});
        board.controller.pasteText(c.text, QPointF(700, 440));
        if (c.type == "none") {
            EXPECT_EQ(board.ids(), QStringList({ "old" })) << c.text.toStdString();
            EXPECT_FALSE(board.undo.canUndo());
            continue;
        }
        ASSERT_EQ(board.document().nodes.size(), 2) << c.text.toStdString();
        const QHCanvasNode &added = board.document().nodes[1];
        EXPECT_EQ(added.type, c.type);
        EXPECT_EQ(c.type == "link" ? added.url : added.text, c.content);
        EXPECT_EQ(added.frame().size(), c.size);
        // View (700, 440) is (600 / 2, 400 / 2) on the board, and the card's centre goes there,
        // not its corner.
        EXPECT_EQ(added.frame().center(), QPointF(300, 200));
        if (c.type == "text") {
            EXPECT_EQ(added.qhTextSize, 20.0);
        }
        EXPECT_EQ(board.controller.selectedNodes(), QSet<QString>({ added.id }));
        EXPECT_EQ(board.undo.undoActionName(), "Paste");
    }

    // Both kinds of text are tried, since a link card and a text card each have to be refused.
    Board readOnly({});
    readOnly.controller.isReadOnly = true;
    readOnly.controller.pasteText("Buy milk", QPointF(0, 0));
    readOnly.controller.pasteText("https://example.com", QPointF(0, 0));
    EXPECT_TRUE(readOnly.document().nodes.isEmpty());
}

// Pasting closes the open edit first, so the typed words are kept and get an undo step below the
// paste. Were both one step, undoing the paste would also take back the typing.
TEST(QHWhiteboardClipboard, AnOpenEditIsAppliedAsItsOwnStepBeforeThePaste)
{
    Board board({ card("typed", 0, 0) });
    ASSERT_TRUE(board.controller.beginTextEditing("typed"));
    board.controller.editingTextChanged("typed more");
    board.controller.pasteText("Pasted", QPointF(700, 440));
    EXPECT_FALSE(board.controller.isEditingText());
    EXPECT_EQ(board.document().node("typed")->text, QString("typed more"));
    EXPECT_EQ(board.undo.undoActionName(), "Paste");
    board.undo.undo();
    // The first undo removed the pasted card alone; the edit is still there to be undone next.
    EXPECT_EQ(board.undo.undoActionName(), "Edit Text");
    EXPECT_EQ(board.document().nodes.size(), 1);
}
