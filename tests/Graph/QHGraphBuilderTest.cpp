// The note graph read from a real store: which notes become nodes, which links edges, the cap,
// the tag filter and a note's neighbourhood, each compared with a golden snapshot by title.

#include "QHCore/Graph/QHGraphBuilder.h"
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "tests/Index/QHIndexTestStore.h"
#include "tests/support/QHTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

struct GraphStore {
    QHIndexTestStore store;
    std::unique_ptr<QHModelContext> context = store.context();
    QHash<QString, std::shared_ptr<QHTag>> tags;
    QHash<QString, std::shared_ptr<QHNote>> notes;

    std::shared_ptr<QHNote> note(const QString &title, const QStringList &tagTexts = {}, bool trashed = false)
    {
        auto note = QHNote::create(title);
        note->setIsTrashed(trashed);
        context->insert(note);
        for (const QString &text : tagTexts) {
            if (!tags.contains(text)) {
                tags.insert(text, QHTag::create(text));
                context->insert(tags.value(text));
            }
            note->addTag(tags.value(text));
        }
        notes.insert(title, note);
        return note;
    }
    void link(const QString &from, const std::optional<QString> &to)
    {
        auto row = QHBackLink::create(QStringLiteral("line"), 0,
            to ? std::optional<QUuid>(notes.value(*to)->id()) : std::nullopt, to.value_or(QStringLiteral("Nowhere")));
        row->setNote(notes.value(from));
        context->insert(row);
    }
    QUuid id(const QString &title) const { return notes.value(title)->id(); }
};

// A, B, C, D, E and F out of the trash, T in it. A links to B twice, to itself, to the trashed
// T, to D and to nothing; B→F, F→C and C→B make a triangle; T links to A and F. "Work" and "work"
// are two tags.
void fill(GraphStore &s)
{
    s.note(QStringLiteral("A"), { QStringLiteral("Work") });
    s.note(QStringLiteral("B"), { QStringLiteral("work") });
    s.note(QStringLiteral("C"));
    s.note(QStringLiteral("D"), { QStringLiteral("Work") });
    s.note(QStringLiteral("E"));
    s.note(QStringLiteral("F"), { QStringLiteral("work"), QStringLiteral("Work") });
    s.note(QStringLiteral("T"), { QStringLiteral("Only in the trash") }, true);
    for (const char *to : { "B", "B", "A", "T", "D" })
        s.link(QStringLiteral("A"), QString::fromLatin1(to));
    s.link(QStringLiteral("A"), std::nullopt);
    s.link(QStringLiteral("B"), QStringLiteral("F"));
    s.link(QStringLiteral("F"), QStringLiteral("C"));
    s.link(QStringLiteral("C"), QStringLiteral("B"));
    s.link(QStringLiteral("T"), QStringLiteral("A"));
    s.link(QStringLiteral("T"), QStringLiteral("F"));
    s.context->save();
}

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// The snapshot by title: nodes and edges sorted, clusters as groups of titles (their numbers
// follow set order, so only the grouping is compared, after checking they run from 0).
QJsonObject byTitle(const QHGraphSnapshot &snapshot)
{
    QHash<QUuid, QString> titles;
    QList<GraphNode> nodes = snapshot.nodes;
    std::sort(nodes.begin(), nodes.end(), [](const GraphNode &a, const GraphNode &b) { return a.title < b.title; });
    QJsonArray nodeArray;
    QMap<qint64, QStringList> clusters;
    for (const GraphNode &node : nodes) {
        titles.insert(node.id, node.title);
        clusters[node.clusterID].append(node.title);
        nodeArray.append(QJsonObject { { "title", node.title }, { "current", node.isCurrent },
            { "depth", node.depth }, { "degree", node.degree }, { "tags", QJsonArray::fromStringList(node.tags) } });
        EXPECT_EQ(node.position, (QHGraphPoint {}));
        EXPECT_FALSE(node.isPinned);
    }
    EXPECT_EQ(clusters.isEmpty() ? 0 : clusters.lastKey() + 1, clusters.size()) << "cluster numbers have gaps";
    QList<QStringList> groups = clusters.values();
    std::sort(groups.begin(), groups.end(), [](const QStringList &a, const QStringList &b) { return a.first() < b.first(); });
    QJsonArray groupArray;
    for (const QStringList &group : groups)
        groupArray.append(QJsonArray::fromStringList(group));
    QStringList edges;
    for (const GraphEdge &edge : snapshot.edges)
        edges.append(titles.value(edge.sourceID, QStringLiteral("?")) + "→" + titles.value(edge.targetID, QStringLiteral("?")));
    return QJsonObject { { "nodes", nodeArray }, { "edges", QJsonArray::fromStringList(sorted(edges)) },
        { "clusters", groupArray }, { "totalNotes", snapshot.totalNotes }, { "isCapped", snapshot.isCapped },
        { "tags", QJsonArray::fromStringList(snapshot.tags) } };
}

} // namespace

TEST(GraphBuilder, SnapshotsOfTheFixtureStoreMatchTheGoldenFile)
{
    GraphStore s;
    fill(s);
    const std::optional<QString> noTag;
    const QJsonObject actual {
        { "global", byTitle(QHGraphBuilder::global(*s.context, noTag, s.id("A"), QHGraphBuilder::defaultCap)) },
        { "global, no current note", byTitle(QHGraphBuilder::global(*s.context, noTag, std::nullopt, 6)) },
        { "cap 2", byTitle(QHGraphBuilder::global(*s.context, noTag, std::nullopt, 2)) },
        { "a negative cap keeps nothing", byTitle(QHGraphBuilder::global(*s.context, noTag, std::nullopt, -3)) },
        { "tag Work", byTitle(QHGraphBuilder::global(*s.context, QStringLiteral("Work"), std::nullopt, 2000)) },
        { "local F", byTitle(QHGraphBuilder::local(*s.context, s.id("F"))) },
        { "local E, without links", byTitle(QHGraphBuilder::local(*s.context, s.id("E"))) },
        { "local T, in the trash", byTitle(QHGraphBuilder::local(*s.context, s.id("T"))) },
        { "local of no note", byTitle(QHGraphBuilder::local(*s.context, QUuid::createUuid())) },
    };
    const QByteArray golden = QHTest::readFile(QHTest::fixturePath(QStringLiteral("Graph/snapshots.json")));
    EXPECT_EQ(QJsonDocument(actual), QJsonDocument::fromJson(golden))
        << QJsonDocument(actual).toJson(QJsonDocument::Indented).toStdString();
}

TEST(GraphBuilder, AnEmptyStoreGivesAnEmptyGraph)
{
    GraphStore s;
    const QHGraphSnapshot global = QHGraphBuilder::global(*s.context, std::nullopt, std::nullopt, 2000);
    EXPECT_TRUE(global.nodes.isEmpty());
    EXPECT_TRUE(global.edges.isEmpty());
    EXPECT_EQ(global.totalNotes, 0);
    EXPECT_FALSE(global.isCapped);
    EXPECT_TRUE(global.tags.isEmpty());
}

TEST(GraphBuilder, ListsOfIdsLongerThanAChunkLoseNoNote)
{
    // A hub that links to 450 notes, each with a tag of its own: the tag texts of the global graph
    // and the notes of the hub's local graph are both read 200 ids at a time.
    GraphStore s;
    s.note(QStringLiteral("Hub"));
    for (int i = 0; i < 450; ++i) {
        const QString title = QStringLiteral("N%1").arg(i);
        s.note(title, { QStringLiteral("t%1").arg(i) });
        s.link(QStringLiteral("Hub"), title);
    }
    s.context->save();

    const QHGraphSnapshot global = QHGraphBuilder::global(*s.context, std::nullopt, std::nullopt, 2000);
    ASSERT_EQ(global.nodes.size(), 451);
    EXPECT_EQ(global.edges.size(), 450);
    EXPECT_EQ(global.tags.size(), 450);
    for (const GraphNode &node : global.nodes) {
        if (node.title != QStringLiteral("Hub")) {
            EXPECT_EQ(node.tags, QStringList { "t" + node.title.mid(1) }) << node.title.toStdString();
        }
    }

    const QHGraphSnapshot local = QHGraphBuilder::local(*s.context, s.id("Hub"));
    EXPECT_EQ(local.nodes.size(), 451);
    EXPECT_EQ(local.edges.size(), 450);
    EXPECT_EQ(local.totalNotes, 451);
    qint64 atDepthOne = 0;
    for (const GraphNode &node : local.nodes)
        atDepthOne += node.depth == 1 && node.tags.size() == 1;
    EXPECT_EQ(atDepthOne, 450);
}
