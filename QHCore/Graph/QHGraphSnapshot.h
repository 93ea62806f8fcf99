#pragma once
// The note graph as the graph view draws it: notes as nodes, the links between them as edges,
// with the degrees, clusters and depths the builder works out and the positions the layout sets.

#include "QHCore/Graph/QHGraphPoint.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

struct GraphNode {
    GraphNode() = default;
    GraphNode(const QUuid &id, const QString &title, bool isCurrent, qint64 clusterID, qint64 depth, qint64 degree,
        const QStringList &tags)
        : id(id)
        , title(title)
        , isCurrent(isCurrent)
        , clusterID(clusterID)
        , depth(depth)
        , degree(degree)
        , tags(tags)
    {
    }

    // Fixed at creation.
    QUuid id;
    QString title;
    // The current note of a global graph, the focus of a local one.
    bool isCurrent = false;
    // The connected component in a global graph; 0 in a local one.
    qint64 clusterID = 0;
    // Links from the focus in a local graph; -1 in a global one.
    qint64 depth = -1;
    qint64 degree = 0;
    QStringList tags;
    // Set by the layout and by dragging.
    QHGraphPoint position;
    bool isPinned = false;
};

// From the note that holds the link to the note it names.
struct GraphEdge {
    QUuid sourceID;
    QUuid targetID;

    friend bool operator==(const GraphEdge &, const GraphEdge &) = default;
};

struct QHGraphSnapshot {
    QList<GraphNode> nodes;
    // Every end is the id of a node.
    QList<GraphEdge> edges;
    // Global: the notes before the cap; local: the nodes.
    qint64 totalNotes = 0;
    bool isCapped = false;
    // Global: every tag text in use, sorted, once each; local: none.
    QStringList tags;

    static const QHGraphSnapshot empty;
};
