#pragma once
// Builds the note graph from the index: notes out of the trash as nodes, their resolved links to
// one another as edges (one per ordered pair of notes), with degrees, clusters and depths. Reads
// ids, titles, link targets and tag texts only, never a note's text, and writes nothing.

#include "QHCore/Graph/QHGraphSnapshot.h"

#include <QHash>
#include <QSet>

#include <optional>

class QHModelContext;

class QHGraphBuilder {
public:
    // The graph view's node cap.
    static constexpr qint64 defaultCap = 2000;

    // The whole collection, or the notes that carry exactly that tag text. When more notes than
    // the cap (a negative cap counts as 0) are found, only the cap's most-linked ones are kept,
    // never a note without links. A store that cannot be read gives no nodes.
    static QHGraphSnapshot global(QHModelContext &context, const std::optional<QString> &tag,
        const std::optional<QUuid> &currentNoteID, qint64 cap);
    // The focus note, the notes it links to and those that link to it, with the links among all
    // of them. Empty when the note is missing or in the trash.
    static QHGraphSnapshot local(QHModelContext &context, const QUuid &focusID);

    // Edge ends at each note of the set; notes without any have no entry.
    static QHash<QUuid, qint64> computeDegrees(const QList<GraphEdge> &edges, const QSet<QUuid> &nodeIDs);
    // The connected component of every note of the set, links taken both ways, numbered from 0.
    static QHash<QUuid, qint64> connectedComponents(const QList<GraphEdge> &edges, const QSet<QUuid> &nodeIDs);
    // Links from the start (depth 0) to every note of the set that the start reaches.
    static QHash<QUuid, qint64> bfsDepths(const QUuid &from, const QList<GraphEdge> &edges, const QSet<QUuid> &nodeIDs);
};
