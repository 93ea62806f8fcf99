/*
 * Reads notes, links and tags from the SQLite store and turns them into graph snapshots. global()
 * numbers the live notes, or those with one tag, counts links over that whole set, cuts it to the
 * most linked when the cap demands it, and then collects edges, clusters and tags for the notes
 * kept. local() loads one note with the notes it links to and those linking to it, and adds edges,
 * depths and degrees. SQLite exceptions are caught here, so a failed read shows as missing notes,
 * links or tags, or as an empty snapshot.
 */
#include "QHGraphBuilder.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHPlatform/QHUnicode.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <functional>
#include <numeric>

const QHGraphSnapshot QHGraphSnapshot::empty;

namespace {

// Lists of ids go to the store this many at a time; a shorter last chunk binds NULL to the rest,
// which matches nothing, so every chunk runs the same statement.
constexpr int kChunk = 200;

// Every statement is fixed text; the tag text and the ids are bound values.
constexpr const char *kLiveNotes = "SELECT pk, \"id\", \"title\" FROM notes WHERE \"isTrashed\" = 0";
// Appended to kLiveNotes or kLinksOfLiveNotes, which both end inside a WHERE over notes, so a tag
// narrows both reads alike. The tag text is parameter 1 in each.
constexpr const char *kTagged = " AND EXISTS (SELECT 1 FROM note_tags p JOIN tags t ON t.pk = p.tag_pk"
                                " WHERE p.note_pk = notes.pk AND t.\"text\" = ?1)";
constexpr const char *kLinksOfLiveNotes
    = "SELECT b.note_pk, b.\"targetNoteID\" FROM notes JOIN backlinks b ON b.note_pk = notes.pk"
      " WHERE notes.\"isTrashed\" = 0 AND b.\"targetNoteID\" IS NOT NULL";
// DISTINCT, since a note may link to the same target several times.
constexpr const char *kLinkingNotes
    = "SELECT DISTINCT n.\"id\" FROM backlinks b JOIN notes n ON n.pk = b.note_pk"
      " WHERE b.\"targetNoteID\" = ?1 AND n.\"isTrashed\" = 0";
constexpr const char *kTagsInUse = "SELECT DISTINCT t.\"text\" FROM tags t WHERE EXISTS (SELECT 1 FROM note_tags p"
                                   " JOIN notes n ON n.pk = p.note_pk WHERE p.tag_pk = t.pk AND n.\"isTrashed\" = 0)";

// Gives "(?1,?2,…,?200)"; the numbers match the indices that eachRowInChunks() binds.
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

// Reads the bytes with their count, so a zero byte inside does not end the text. A NULL column
// gives an empty string.
QString text(const SQLite::Column &column)
{
    return QString::fromUtf8(static_cast<const char *>(column.getBlob()), column.getBytes());
}

// Text that is no UUID gives the null id, which addEdges() and local() skip as a link target.
QUuid uuid(const SQLite::Column &column)
{
    return QUuid::fromString(QAnyStringView(QByteArrayView(static_cast<const char *>(column.getBlob()), column.getBytes())));
}

// Ids are bound as upper-case text without braces. SQLite compares text case-sensitively by
// default, so another spelling would miss rows stored in this form.
std::string storedID(const QUuid &id)
{
    return id.toByteArray(QUuid::WithoutBraces).toUpper().toStdString();
}

// A failed statement reads as no rows: the graph leaves those notes out.
void eachRow(SQLite::Statement &statement, const std::function<void(SQLite::Statement &)> &row)
{
    // Rows handed over before the failure stay with the caller. An SQLite exception thrown by the
    // row callback ends the loop in the same way.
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
            // A statement that has been stepped must be reset before it takes new values. All 200
            // parameters are bound again, so nothing is left from the chunk before: 450 values
            // make three chunks, the last with 50 values and 150 NULLs.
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
    // As stored: these may include duplicates, the note itself and notes in the trash.
    QList<QUuid> targets;
    QStringList tags;
};

// The notes out of the trash with those ids, with their link targets and tag texts.
QList<NoteRow> notesByIDs(SQLite::Database &db, const QList<QUuid> &ids)
{
    // Three reads: the notes, then their links and their tags by row key. There is one entry per
    // row found, in no promised order, so callers must not expect the order of ids.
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
        // value() would give index 0 for an unknown key, but the statement returns only keys from
        // pks, and those are all in byPK.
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
    // Stable, so of several spellings with the same canonical form the one read first stays, in
    // its own spelling.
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

// A directed link: A → B and B → A are different keys, so mutual links make two edges.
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

// Each edge is entered at both ends. Mutual links list a neighbour twice, which the searches
// absorb by checking what they have already visited.
QHash<QUuid, QList<QUuid>> undirected(const QList<GraphEdge> &edges)
{
    QHash<QUuid, QList<QUuid>> adjacency;
    for (const GraphEdge &edge : edges) {
        adjacency[edge.sourceID].append(edge.targetID);
        adjacency[edge.targetID].append(edge.sourceID);
    }
    return adjacency;
}

// A null pointer stands for a failed connection; both callers answer it with the empty snapshot.
std::unique_ptr<SQLite::Database> connection(QHModelContext &context)
{
    try {
        return context.store()->connect();
    } catch (const SQLite::Exception &) {
        return nullptr;
    }
}

// Titles below the combining marks are in composed form already: most sort without normalising.
QString sortKey(const QString &title)
{
    const bool composed = std::all_of(title.cbegin(), title.cend(), [](QChar c) { return c.unicode() < 0x300; });
    return composed ? title : QHUnicode::canonical(title);
}

} // namespace

QHGraphSnapshot QHGraphBuilder::global(QHModelContext &context, const std::optional<QString> &tag,
    const std::optional<QUuid> &currentNoteID, qint64 cap)
{
    // A negative cap acts as 0: no note is kept, though totalNotes and tags are still filled.
    cap = std::max<qint64>(0, cap);
    const std::unique_ptr<SQLite::Database> db = connection(context);
    if (!db)
        return QHGraphSnapshot::empty;

    // Notes are numbered by their first row; a later row of the same id takes the title. Links
    // arrive grouped by note in the notes' order and in row order within a note.
    QList<QUuid> ids;
    QList<QString> titles;
    QHash<QUuid, int> numberOf;
    QList<std::pair<qint64, int>> rows;
    QList<std::pair<qint64, QUuid>> links;
    try {
        SQLite::Statement statement(*db, std::string(kLiveNotes) + (tag ? kTagged : ""));
        if (tag)
            statement.bind(1, tag->toStdString());
        eachRow(statement, [&](SQLite::Statement &row) {
            const QUuid id = uuid(row.getColumn(1));
            auto found = numberOf.find(id);
            if (found == numberOf.end()) {
                found = numberOf.insert(id, int(ids.size()));
                ids.append(id);
                titles.append(QString());
            }
            titles[*found] = text(row.getColumn(2));
            rows.append({ row.getColumn(0).getInt64(), *found });
        });
        SQLite::Statement linkRows(*db, std::string(kLinksOfLiveNotes) + (tag ? kTagged : ""));
        if (tag)
            linkRows.bind(1, tag->toStdString());
        eachRow(linkRows, [&](SQLite::Statement &row) { links.append({ row.getColumn(0).getInt64(), uuid(row.getColumn(1)) }); });
    } catch (const SQLite::Exception &) {
        // Reached when a statement cannot be prepared or bound, as eachRow() catches its own
        // failures. Without the clearing, a failed link statement would leave notes that all look
        // unlinked.
        ids.clear();
        titles.clear();
        numberOf.clear();
        rows.clear();
        links.clear();
    }

    // Each note row's links: the store hands them over note by note, in row order within a note;
    // should a plan ever interleave the notes, they are grouped here.
    QHash<qint64, std::pair<qsizetype, qsizetype>> linksOfRow;
    // Records each run of equal row keys as a half-open range: keys 3, 3, 7 give 3 → [0, 2) and 7
    // → [2, 3). Answers false when a key turns up in a second run, since its one entry cannot hold
    // two ranges.
    const auto group = [&] {
        linksOfRow.clear();
        linksOfRow.reserve(rows.size());
        for (qsizetype at = 0; at < links.size();) {
            qsizetype end = at;
            while (end < links.size() && links[end].first == links[at].first)
                ++end;
            if (linksOfRow.contains(links[at].first))
                return false;
            linksOfRow.insert(links[at].first, { at, end });
            at = end;
        }
        return true;
    };
    if (!group()) {
        // Stable, so the links of one note keep their order. Afterwards each key has a single run
        // and the second call succeeds.
        std::stable_sort(links.begin(), links.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        group();
    }
    QSet<quint64> made;
    made.reserve(links.size());
    QList<std::pair<int, int>> pairs;
    pairs.reserve(links.size());
    // Counted over the whole set before the cut, so a kept note's degree can exceed the number of
    // its edges in the snapshot.
    QList<qint64> degrees(ids.size(), 0);
    for (const auto &[pk, source] : std::as_const(rows)) {
        const auto range = linksOfRow.constFind(pk);
        if (range == linksOfRow.constEnd())
            continue;
        for (qsizetype at = range->first; at < range->second; ++at) {
            // Targets in the trash, or without the chosen tag, have no number and drop out here.
            const auto target = numberOf.constFind(links[at].second);
            if (target == numberOf.constEnd() || *target == source)
                continue;
            // Both note numbers are packed into one key: 2 → 5 gives 0x0000000200000005. The
            // reverse link 5 → 2 has another key, so mutual links add 2 to the degree of each end.
            if (made.contains((quint64(quint32(source)) << 32) | quint32(*target)))
                continue;
            made.insert((quint64(quint32(source)) << 32) | quint32(*target));
            pairs.append({ source, *target });
            ++degrees[source];
            ++degrees[*target];
        }
    }
    const qint64 totalNotes = ids.size();

    QList<int> kept;
    if (cap < totalNotes) {
        // The cap's most-linked notes: every note above the cut's degree, then those at it by title.
        QList<int> candidates;
        for (int i = 0; i < int(ids.size()); ++i) {
            // Notes without links do not survive a cut: with a cap of 100 and 500 notes of which
            // 40 are linked, 40 are kept.
            if (degrees[i] > 0)
                candidates.append(i);
        }
        std::sort(candidates.begin(), candidates.end(), [&](int a, int b) { return degrees[a] > degrees[b]; });
        if (cap == 0) {
            candidates.clear();
        } else if (candidates.size() > cap) {
            // With a cap of 3 and degrees 9, 5, 5, 5, 2 the cut is 5, above ends at 1 and atCut at
            // 4. The 9 stays, and the three tied notes compete by title for the two places left.
            const qint64 cut = degrees[candidates[cap - 1]];
            qsizetype above = 0;
            while (degrees[candidates[above]] > cut)
                ++above;
            qsizetype atCut = above;
            while (atCut < candidates.size() && degrees[candidates[atCut]] == cut)
                ++atCut;
            QList<std::pair<QString, int>> tied;
            for (qsizetype i = above; i < atCut; ++i)
                tied.append({ sortKey(titles[candidates[i]]), candidates[i] });
            std::sort(tied.begin(), tied.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            candidates.resize(above);
            // tied includes the candidate that stood at index cap - 1, so it holds enough notes to
            // reach the cap.
            for (qsizetype i = 0; candidates.size() < cap; ++i)
                candidates.append(tied[i].second);
        }
        kept = candidates;
    } else {
        kept.resize(ids.size());
        std::iota(kept.begin(), kept.end(), 0);
    }

    QSet<QUuid> nodeIDs;
    nodeIDs.reserve(kept.size());
    QList<bool> isKept(ids.size(), false);
    for (int i : std::as_const(kept)) {
        nodeIDs.insert(ids[i]);
        isKept[i] = true;
    }
    QList<GraphEdge> edges;
    for (const auto &[source, target] : std::as_const(pairs)) {
        if (isKept[source] && isKept[target])
            edges.append({ ids[source], ids[target] });
    }
    // Clusters follow the edges that are left, so a cut can split a group that was linked through
    // a dropped note.
    const QHash<QUuid, qint64> clusters = connectedComponents(edges, nodeIDs);

    // Tags are gathered by note row first, as two rows may share an id. The row inserted last then
    // gives the note its tags, instead of a mixture of both.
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
    snapshot.nodes.reserve(kept.size());
    for (int i : std::as_const(kept)) {
        // The depth is -1, since nothing is measured from a focus here.
        snapshot.nodes.append(GraphNode(ids[i], titles[i], currentNoteID && *currentNoteID == ids[i],
            clusters.value(ids[i], 0), -1, degrees[i], tagsByID.value(ids[i])));
    }
    snapshot.edges = std::move(edges);
    snapshot.totalNotes = totalNotes;
    snapshot.isCapped = cap < totalNotes;
    // Covers the tags of all live notes, whatever the tag filter or the cap.
    snapshot.tags = tagsInUse(*db);
    return snapshot;
}

QHGraphSnapshot QHGraphBuilder::local(QHModelContext &context, const QUuid &focusID)
{
    const std::unique_ptr<SQLite::Database> db = connection(context);
    if (!db)
        return QHGraphSnapshot::empty;
    const QList<NoteRow> focus = notesByIDs(*db, { focusID });
    // Also the answer for a note in the trash, as notesByIDs() reads only live ones.
    if (focus.isEmpty())
        return QHGraphSnapshot::empty;

    // The focus is in both from the start, so a link to itself adds nothing and the second read
    // returns it along with its neighbours.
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
    // Incoming links; if this read fails, the graph still has the outgoing ones.
    try {
        SQLite::Statement linking(*db, kLinkingNotes);
        linking.bind(1, storedID(focusID));
        eachRow(linking, [&](SQLite::Statement &row) { addNeighbour(uuid(row.getColumn(0))); });
    } catch (const SQLite::Exception &) {
    }

    QList<NoteRow> notes;
    QSet<QUuid> nodeIDs;
    // Neighbours in the trash and ids without a note drop out here, since the read asks for live
    // rows. Of two rows with one id, the first read stays.
    for (NoteRow &note : notesByIDs(*db, neighbours)) {
        if (nodeIDs.contains(note.id))
            continue;
        nodeIDs.insert(note.id);
        notes.append(std::move(note));
    }
    // The focus was found once already, but the second read can fail or see a changed store.
    if (!nodeIDs.contains(focusID))
        return QHGraphSnapshot::empty;

    QSet<LinkKey> made;
    QList<GraphEdge> edges;
    const auto isNode = [&nodeIDs](const QUuid &id) { return nodeIDs.contains(id); };
    // This also gives the edges between two neighbours, not just those at the focus.
    for (const NoteRow &note : std::as_const(notes))
        addEdges(note.id, note.targets, isNode, made, edges);
    const QHash<QUuid, qint64> depths = bfsDepths(focusID, edges, nodeIDs);
    const QHash<QUuid, qint64> degrees = computeDegrees(edges, nodeIDs);

    QHGraphSnapshot snapshot;
    for (const NoteRow &note : std::as_const(notes)) {
        // All nodes share cluster 0, and a node that the search does not reach has depth -1.
        snapshot.nodes.append(GraphNode(
            note.id, note.title, note.id == focusID, 0, depths.value(note.id, -1), degrees.value(note.id, 0), note.tags));
    }
    snapshot.edges = std::move(edges);
    snapshot.totalNotes = snapshot.nodes.size();
    return snapshot;
}

// A node without edges gets no entry, so the result has to be read with 0 as the default.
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

// Numbers the groups of linked nodes by breadth-first search, ignoring direction. With A → B, C →
// B and a lone D, the first three share one number and D has another. The numbers follow the set's
// iteration order, which Qt leaves open, so they are mere labels and can change between runs.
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
        // The queue is read by index and not shortened. A node gets its number when it is found,
        // not when it is read, so it is queued once.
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

// Depth counts links from the start in either direction: with A → B and C → B, B is at 1 and C at
// 2 from A. Nodes not reached are absent from the result, and the start gets 0 even when it is not
// in nodeIDs.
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
