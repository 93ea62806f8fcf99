#include "QHGraphBuilder.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHPlatform/QHUnicode.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <functional>

const QHGraphSnapshot QHGraphSnapshot::empty;

namespace {

// Lists of ids go to the store this many at a time; a shorter last chunk binds NULL to the rest,
// which matches nothing, so every chunk runs the same statement.
constexpr int kChunk = 200;

// Every statement is fixed text; the tag text and the ids are bound values.
constexpr const char *kLiveNotes = "SELECT pk, \"id\", \"title\" FROM notes WHERE \"isTrashed\" = 0";
constexpr const char *kTagged = " AND EXISTS (SELECT 1 FROM note_tags p JOIN tags t ON t.pk = p.tag_pk"
                                " WHERE p.note_pk = notes.pk AND t.\"text\" = ?1)";
constexpr const char *kLinksOfLiveNotes
    = "SELECT b.note_pk, b.\"targetNoteID\" FROM backlinks b JOIN notes ON notes.pk = b.note_pk"
      " WHERE notes.\"isTrashed\" = 0 AND b.\"targetNoteID\" IS NOT NULL";
constexpr const char *kLinkOrder = " ORDER BY b.pk";
constexpr const char *kLinkingNotes
    = "SELECT DISTINCT n.\"id\" FROM backlinks b JOIN notes n ON n.pk = b.note_pk"
      " WHERE b.\"targetNoteID\" = ?1 AND n.\"isTrashed\" = 0";
constexpr const char *kTagsInUse = "SELECT DISTINCT t.\"text\" FROM tags t WHERE EXISTS (SELECT 1 FROM note_tags p"
                                   " JOIN notes n ON n.pk = p.note_pk WHERE p.tag_pk = t.pk AND n.\"isTrashed\" = 0)";

std::string inList()
{
    std::string list = "(";
    for (int i = 1; i <= kChunk; ++i)
        list += (i > 1 ? ",?" : "?") + std::to_string(i);
    return list + ")";
}

std::string notesWithIDs()
{
    return std::string("SELECT pk, \"id\", \"title\" FROM notes WHERE \"isTrashed\" = 0 AND \"id\" IN ") + inList();
}
std::string linksOfNotes()
{
    return "SELECT note_pk, \"targetNoteID\" FROM backlinks WHERE \"targetNoteID\" IS NOT NULL AND note_pk IN "
        + inList() + " ORDER BY pk";
}
std::string tagsOfNotes()
{
    return "SELECT p.note_pk, t.\"text\" FROM note_tags p JOIN tags t ON t.pk = p.tag_pk WHERE p.note_pk IN "
        + inList() + " ORDER BY t.pk";
}
std::string tagsOfIDs()
{
    return "SELECT n.pk, n.\"id\", t.\"text\" FROM notes n JOIN note_tags p ON p.note_pk = n.pk"
           " JOIN tags t ON t.pk = p.tag_pk WHERE n.\"id\" IN "
        + inList() + " ORDER BY n.pk, t.pk";
}

QString text(const SQLite::Column &column)
{
    return QString::fromUtf8(static_cast<const char *>(column.getBlob()), column.getBytes());
}

QUuid uuid(const SQLite::Column &column)
{
    return QUuid::fromString(QAnyStringView(QByteArrayView(static_cast<const char *>(column.getBlob()), column.getBytes())));
}

std::string storedID(const QUuid &id)
{
    return id.toByteArray(QUuid::WithoutBraces).toUpper().toStdString();
}

// A failed statement reads as no rows: the graph leaves those notes out.
void eachRow(SQLite::Statement &statement, const std::function<void(SQLite::Statement &)> &row)
{
    try {
        while (statement.executeStep())
            row(statement);
    } catch (const SQLite::Exception &) {
    }
}

// Runs the fixed chunk statement over the values, 200 at a time; a failed chunk gives nothing.
template <class T>
void eachRowInChunks(SQLite::Database &db, const std::string &sql, const QList<T> &values,
    const std::function<void(SQLite::Statement &)> &row)
{
    if (values.isEmpty())
        return;
    std::optional<SQLite::Statement> statement;
    try {
        statement.emplace(db, sql);
    } catch (const SQLite::Exception &) {
        return;
    }
    for (qsizetype start = 0; start < values.size(); start += kChunk) {
        try {
            statement->reset();
            for (int i = 0; i < kChunk; ++i) {
                const qsizetype at = start + i;
                if (at >= values.size())
                    statement->bind(i + 1);
                else if constexpr (std::is_same_v<T, QUuid>)
                    statement->bind(i + 1, storedID(values[at]));
                else
                    statement->bind(i + 1, static_cast<int64_t>(values[at]));
            }
        } catch (const SQLite::Exception &) {
            continue;
        }
        eachRow(*statement, row);
    }
}

// A note row as the graph needs it.
struct NoteRow {
    qint64 pk = 0;
    QUuid id;
    QString title;
    QList<QUuid> targets;
    QStringList tags;
};

// The notes out of the trash with those ids, with their link targets and tag texts.
QList<NoteRow> notesByIDs(SQLite::Database &db, const QList<QUuid> &ids)
{
    QList<NoteRow> notes;
    eachRowInChunks(db, notesWithIDs(), ids, [&](SQLite::Statement &row) {
        notes.append({ row.getColumn(0).getInt64(), uuid(row.getColumn(1)), text(row.getColumn(2)), {}, {} });
    });
    QHash<qint64, qsizetype> byPK;
    QList<qint64> pks;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        byPK.insert(notes[i].pk, i);
        pks.append(notes[i].pk);
    }
    eachRowInChunks(db, linksOfNotes(), pks, [&](SQLite::Statement &row) {
        notes[byPK.value(row.getColumn(0).getInt64())].targets.append(uuid(row.getColumn(1)));
    });
    eachRowInChunks(db, tagsOfNotes(), pks, [&](SQLite::Statement &row) {
        notes[byPK.value(row.getColumn(0).getInt64())].tags.append(text(row.getColumn(1)));
    });
    return notes;
}

// Plain string order: canonically equivalent texts are equal.
QStringList sortedUnique(const QStringList &texts)
{
    QList<std::pair<QString, QString>> keyed;
    for (const QString &t : texts)
        keyed.append({ QHUnicode::canonical(t), t });
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList result;
    const QString *last = nullptr;
    for (const auto &[key, original] : keyed) {
        if (last && *last == key)
            continue;
        result.append(original);
        last = &key;
    }
    return result;
}

QStringList tagsInUse(SQLite::Database &db)
{
    QStringList texts;
    try {
        SQLite::Statement statement(db, kTagsInUse);
        eachRow(statement, [&](SQLite::Statement &row) { texts.append(text(row.getColumn(0))); });
    } catch (const SQLite::Exception &) {
    }
    return sortedUnique(texts);
}

struct LinkKey {
    QUuid source;
    QUuid target;
    friend bool operator==(const LinkKey &, const LinkKey &) = default;
};

size_t qHash(const LinkKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.source, key.target);
}

// One edge per ordered pair, none to the note itself or to a note outside the set.
void addEdges(const QUuid &source, const QList<QUuid> &targets, const std::function<bool(const QUuid &)> &isNode,
    QSet<LinkKey> &made, QList<GraphEdge> &edges)
{
    for (const QUuid &target : targets) {
        if (target.isNull() || target == source || !isNode(target))
            continue;
        const LinkKey key { source, target };
        if (made.contains(key))
            continue;
        made.insert(key);
        edges.append({ source, target });
    }
}

QHash<QUuid, QList<QUuid>> undirected(const QList<GraphEdge> &edges)
{
    QHash<QUuid, QList<QUuid>> adjacency;
    for (const GraphEdge &edge : edges) {
        adjacency[edge.sourceID].append(edge.targetID);
        adjacency[edge.targetID].append(edge.sourceID);
    }
    return adjacency;
}

std::unique_ptr<SQLite::Database> connection(QHModelContext &context)
{
    try {
        return context.store()->connect();
    } catch (const SQLite::Exception &) {
        return nullptr;
    }
}

} // namespace

QHGraphSnapshot QHGraphBuilder::global(QHModelContext &context, const std::optional<QString> &tag,
    const std::optional<QUuid> &currentNoteID, qint64 cap)
{
    cap = std::max<qint64>(0, cap);
    const std::unique_ptr<SQLite::Database> db = connection(context);
    if (!db)
        return QHGraphSnapshot::empty;

    struct LiveNote {
        qint64 pk;
        QUuid id;
    };
    QList<LiveNote> notes;
    QHash<QUuid, QString> titles;
    QHash<qint64, QList<QUuid>> targets;
    try {
        SQLite::Statement statement(*db, std::string(kLiveNotes) + (tag ? kTagged : ""));
        if (tag)
            statement.bind(1, tag->toStdString());
        eachRow(statement, [&](SQLite::Statement &row) {
            const LiveNote note { row.getColumn(0).getInt64(), uuid(row.getColumn(1)) };
            notes.append(note);
            titles.insert(note.id, text(row.getColumn(2)));
        });
        SQLite::Statement links(*db,
            std::string(kLinksOfLiveNotes) + (tag ? kTagged : "") + kLinkOrder);
        if (tag)
            links.bind(1, tag->toStdString());
        eachRow(links, [&](SQLite::Statement &row) { targets[row.getColumn(0).getInt64()].append(uuid(row.getColumn(1))); });
    } catch (const SQLite::Exception &) {
        notes.clear();
        titles.clear();
        targets.clear();
    }

    QSet<LinkKey> made;
    QList<GraphEdge> edges;
    const auto isNode = [&titles](const QUuid &id) { return titles.contains(id); };
    for (const LiveNote &note : std::as_const(notes)) {
        const auto found = targets.constFind(note.pk);
        if (found != targets.constEnd())
            addEdges(note.id, *found, isNode, made, edges);
    }

    QSet<QUuid> nodeIDs;
    nodeIDs.reserve(titles.size());
    for (auto it = titles.cbegin(); it != titles.cend(); ++it)
        nodeIDs.insert(it.key());
    const qint64 totalNotes = nodeIDs.size();
    const QHash<QUuid, qint64> degrees = computeDegrees(edges, nodeIDs);

    if (cap < totalNotes) {
        struct Candidate {
            QUuid id;
            qint64 degree;
            QString titleKey;
        };
        QList<Candidate> candidates;
        for (auto it = degrees.cbegin(); it != degrees.cend(); ++it) {
            if (it.value() > 0)
                candidates.append({ it.key(), it.value(), QHUnicode::canonical(titles.value(it.key())) });
        }
        std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
            if (a.degree != b.degree)
                return a.degree > b.degree;
            return a.titleKey < b.titleKey;
        });
        nodeIDs.clear();
        for (qsizetype i = 0; i < candidates.size() && i < cap; ++i)
            nodeIDs.insert(candidates[i].id);
        QList<GraphEdge> kept;
        for (const GraphEdge &edge : std::as_const(edges)) {
            if (nodeIDs.contains(edge.sourceID) && nodeIDs.contains(edge.targetID))
                kept.append(edge);
        }
        edges = std::move(kept);
    }

    const QHash<QUuid, qint64> clusters = connectedComponents(edges, nodeIDs);

    QHash<qint64, std::pair<QUuid, QStringList>> tagsByPK;
    QList<qint64> pkOrder;
    eachRowInChunks(*db, tagsOfIDs(), QList<QUuid>(nodeIDs.cbegin(), nodeIDs.cend()), [&](SQLite::Statement &row) {
        const qint64 pk = row.getColumn(0).getInt64();
        auto found = tagsByPK.find(pk);
        if (found == tagsByPK.end()) {
            found = tagsByPK.insert(pk, { uuid(row.getColumn(1)), {} });
            pkOrder.append(pk);
        }
        found->second.append(text(row.getColumn(2)));
    });
    QHash<QUuid, QStringList> tagsByID;
    for (qint64 pk : std::as_const(pkOrder))
        tagsByID.insert(tagsByPK.value(pk).first, tagsByPK.value(pk).second);

    QHGraphSnapshot snapshot;
    snapshot.nodes.reserve(nodeIDs.size());
    for (const QUuid &id : std::as_const(nodeIDs)) {
        snapshot.nodes.append(GraphNode(id, titles.value(id), currentNoteID && *currentNoteID == id,
            clusters.value(id, 0), -1, degrees.value(id, 0), tagsByID.value(id)));
    }
    snapshot.edges = std::move(edges);
    snapshot.totalNotes = totalNotes;
    snapshot.isCapped = cap < totalNotes;
    snapshot.tags = tagsInUse(*db);
    return snapshot;
}

QHGraphSnapshot QHGraphBuilder::local(QHModelContext &context, const QUuid &focusID)
{
    const std::unique_ptr<SQLite::Database> db = connection(context);
    if (!db)
        return QHGraphSnapshot::empty;
    const QList<NoteRow> focus = notesByIDs(*db, { focusID });
    if (focus.isEmpty())
        return QHGraphSnapshot::empty;

    QList<QUuid> neighbours { focusID };
    QSet<QUuid> seen { focusID };
    const auto addNeighbour = [&](const QUuid &id) {
        if (!id.isNull() && !seen.contains(id)) {
            seen.insert(id);
            neighbours.append(id);
        }
    };
    for (const QUuid &target : focus.first().targets)
        addNeighbour(target);
    try {
        SQLite::Statement linking(*db, kLinkingNotes);
        linking.bind(1, storedID(focusID));
        eachRow(linking, [&](SQLite::Statement &row) { addNeighbour(uuid(row.getColumn(0))); });
    } catch (const SQLite::Exception &) {
    }

    QList<NoteRow> notes;
    QSet<QUuid> nodeIDs;
    for (NoteRow &note : notesByIDs(*db, neighbours)) {
        if (nodeIDs.contains(note.id))
            continue;
        nodeIDs.insert(note.id);
        notes.append(std::move(note));
    }
    if (!nodeIDs.contains(focusID))
        return QHGraphSnapshot::empty;

    QSet<LinkKey> made;
    QList<GraphEdge> edges;
    const auto isNode = [&nodeIDs](const QUuid &id) { return nodeIDs.contains(id); };
    for (const NoteRow &note : std::as_const(notes))
        addEdges(note.id, note.targets, isNode, made, edges);
    const QHash<QUuid, qint64> depths = bfsDepths(focusID, edges, nodeIDs);
    const QHash<QUuid, qint64> degrees = computeDegrees(edges, nodeIDs);

    QHGraphSnapshot snapshot;
    for (const NoteRow &note : std::as_const(notes)) {
        snapshot.nodes.append(GraphNode(
            note.id, note.title, note.id == focusID, 0, depths.value(note.id, -1), degrees.value(note.id, 0), note.tags));
    }
    snapshot.edges = std::move(edges);
    snapshot.totalNotes = snapshot.nodes.size();
    return snapshot;
}

QHash<QUuid, qint64> QHGraphBuilder::computeDegrees(const QList<GraphEdge> &edges, const QSet<QUuid> &nodeIDs)
{
    QHash<QUuid, qint64> degrees;
    for (const GraphEdge &edge : edges) {
        if (nodeIDs.contains(edge.sourceID))
            ++degrees[edge.sourceID];
        if (nodeIDs.contains(edge.targetID))
            ++degrees[edge.targetID];
    }
    return degrees;
}

QHash<QUuid, qint64> QHGraphBuilder::connectedComponents(const QList<GraphEdge> &edges, const QSet<QUuid> &nodeIDs)
{
    const QHash<QUuid, QList<QUuid>> adjacency = undirected(edges);
    QHash<QUuid, qint64> components;
    components.reserve(nodeIDs.size());
    qint64 component = 0;
    QList<QUuid> queue;
    for (const QUuid &start : nodeIDs) {
        if (components.contains(start))
            continue;
        components.insert(start, component);
        queue.clear();
        queue.append(start);
        for (qsizetype at = 0; at < queue.size(); ++at) {
            for (const QUuid &next : adjacency.value(queue[at])) {
                if (!components.contains(next) && nodeIDs.contains(next)) {
                    components.insert(next, component);
                    queue.append(next);
                }
            }
        }
        ++component;
    }
    return components;
}

QHash<QUuid, qint64> QHGraphBuilder::bfsDepths(const QUuid &from, const QList<GraphEdge> &edges, const QSet<QUuid> &nodeIDs)
{
    const QHash<QUuid, QList<QUuid>> adjacency = undirected(edges);
    QHash<QUuid, qint64> depths { { from, 0 } };
    QList<QUuid> queue { from };
    for (qsizetype at = 0; at < queue.size(); ++at) {
        const qint64 depth = depths.value(queue[at]);
        for (const QUuid &next : adjacency.value(queue[at])) {
            if (!depths.contains(next) && nodeIDs.contains(next)) {
                depths.insert(next, depth + 1);
                queue.append(next);
            }
        }
    }
    return depths;
}
