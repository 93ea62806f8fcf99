// The three-way merge of boards: record by record, whole records, mine's order first.

#include "QHCore/Canvas/QHCanvasDocument.h"

#include <QHash>
#include <QSet>

namespace {

// Changes a merge does not count: a note card's file and note (they follow renames by themselves)
// and the height of a plain text box or task list (it follows its text).
QHCanvasNode comparable(const QHCanvasNode &node)
{
    QHCanvasNode copy = node;
    if (node.isNoteCard()) {
        copy.file.reset();
        copy.qhNote.reset();
    }
    if (node.type == QLatin1String("text") && !node.qhShape)
        copy.height = 0;
    return copy;
}

bool same(const QHCanvasNode &a, const QHCanvasNode &b)
{
    return comparable(a) == comparable(b);
}

bool same(const QHCanvasEdge &a, const QHCanvasEdge &b)
{
    return a == b;
}

template <typename Record> QList<Record> mergeRecords(const QList<Record> &base, const QList<Record> &mine, const QList<Record> &theirs)
{
    QHash<QString, const Record *> baseByID;
    QHash<QString, const Record *> theirsByID;
    // Reversed, so that with a repeated identifier the first record wins.
    for (auto it = base.crbegin(); it != base.crend(); ++it)
        baseByID.insert(it->id, &*it);
    for (auto it = theirs.crbegin(); it != theirs.crend(); ++it)
        theirsByID.insert(it->id, &*it);
    QSet<QString> mineIDs;
    for (const Record &record : mine)
        mineIDs.insert(record.id);

    QList<Record> merged;
    merged.reserve(mine.size() + theirs.size());
    for (const Record &m : mine) {
        const Record *b = baseByID.value(m.id);
        const Record *t = theirsByID.value(m.id);
        if (t) {
            merged.append(b && same(m, *b) ? *t : m);
        } else if (!b || !same(m, *b)) {
            merged.append(m);
        }
    }
    for (const Record &t : theirs) {
        if (mineIDs.contains(t.id))
            continue;
        const Record *b = baseByID.value(t.id);
        if (!b || !same(t, *b))
            merged.append(t);
    }
    return merged;
}

} // namespace

QHCanvasDocument QHCanvasDocument::merge(const QHCanvasDocument &base, const QHCanvasDocument &mine, const QHCanvasDocument &theirs)
{
    QHCanvasDocument result;
    result.extras = theirs.extras;
    for (const auto &[key, value] : mine.extras) {
        const auto inBase = base.extras.find(key);
        if (inBase == base.extras.end() || !(inBase->second == value))
            result.extras.insert_or_assign(key, value);
    }
    result.nodes = mergeRecords(base.nodes, mine.nodes, theirs.nodes);
    result.edges = mergeRecords(base.edges, mine.edges, theirs.edges);
    // The elements that are no node or edge: mine's when mine changed them, else theirs'.
    result.otherNodeElements = mine.otherNodeElements == base.otherNodeElements ? theirs.otherNodeElements : mine.otherNodeElements;
    result.otherEdgeElements = mine.otherEdgeElements == base.otherEdgeElements ? theirs.otherEdgeElements : mine.otherEdgeElements;
    return result;
}
