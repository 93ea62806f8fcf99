/*
 * Changes a board's lists of nodes and edges in place. The position in the node list is the
 * drawing order, so adding at the end, putting a frame first and the two reordering edits all work
 * by moving elements. New cards pass through one helper that gives them their identifier and box,
 * and the caller then fills in the fields of its kind. Frames do not store what they hold:
 * membership is worked out from the rectangles whenever it is needed.
 */
#include "QHCore/Canvas/QHCanvasDocument.h"
#include "QHCore/Canvas/QHCanvasGeometry.h"

#include <QHash>

#include <algorithm>

namespace {

QHCanvasNode newNode(const QString &type, const QPointF &topLeft, const QSizeF &size)
{
    QHCanvasNode node;
    node.id = QHCanvasDocument::makeID();
    node.type = type;
    node.x = topLeft.x();
    node.y = topLeft.y();
    node.width = size.width();
    node.height = size.height();
    return node;
}

// The point is the middle of the card while a node stores its top left corner: size 220 by 60
// around (100, 100) starts at (-10, 70).
QHCanvasNode centred(const QString &type, const QPointF &center, const QSizeF &size)
{
    return newNode(type, center - QPointF(size.width() / 2, size.height() / 2), size);
}

QHCanvasNode framed(const QString &type, const QRectF &frame)
{
    // Normalised first, so that a rectangle drawn from its lower right corner still yields a
    // positive width and height.
    const QRectF normal = frame.normalized();
    return newNode(type, normal.topLeft(), normal.size());
}

bool isFrame(const QHCanvasNode &node)
{
    return node.type == QLatin1String("group");
}

} // namespace

QString QHCanvasDocument::addNoteCard(const QUuid &noteID, const QString &file, const QPointF &center, const QStringList &folded)
{
    QHCanvasNode node = centred(QStringLiteral("file"), center, QSizeF(defaultNoteWidth, 120));
    node.file = file;
    // Without braces the identifier has the 36 characters that noteID() insists on.
    node.qhNote = noteID.toString(QUuid::WithoutBraces).toUpper();
    node.qhFolded = folded;
    nodes.append(node);
    return node.id;
}

QString QHCanvasDocument::addBoardCard(const QString &file, const QPointF &center)
{
    QHCanvasNode node = centred(QStringLiteral("file"), center, defaultBoardCardSize);
    node.file = file;
    nodes.append(node);
    return node.id;
}

QString QHCanvasDocument::addText(const QString &text, const QPointF &center)
{
    QHCanvasNode node = centred(QStringLiteral("text"), center, defaultTextSize);
    node.text = text;
    // Stored on the node because a missing size reads as the standard 16, not as the 20 meant for
    // new text boxes.
    node.qhTextSize = QHCanvasTextSize::forNewTextBoxes;
    nodes.append(node);
    return node.id;
}

QString QHCanvasDocument::addLink(const QString &url, const QPointF &center)
{
    QHCanvasNode node = centred(QStringLiteral("link"), center, defaultLinkCardSize);
    node.url = url;
    nodes.append(node);
    return node.id;
}

QString QHCanvasDocument::addShape(QHCanvasShape shape, const QRectF &frame)
{
    QHCanvasNode node = framed(QStringLiteral("text"), frame);
    node.text = QString(QLatin1String(""));
    node.qhShape = QHCanvasShapes::rawValue(shape);
    nodes.append(node);
    return node.id;
}

QString QHCanvasDocument::addFrame(const QRectF &frame, const QString &label)
{
    QHCanvasNode node = framed(QStringLiteral("group"), frame);
    node.label = label;
    // First in the list means behind every card, so the new frame does not cover what it
    // surrounds.
    nodes.prepend(node);
    return node.id;
}

std::optional<QString> QHCanvasDocument::connect(const QString &from, std::optional<QHCanvasSide> fromSide,
    const QString &to, std::optional<QHCanvasSide> toSide, bool arrow)
{
    if (from == to)
        return std::nullopt;
    // Both pointers lead into nodes; they stay good here because only edges grows below.
    const QHCanvasNode *start = node(from);
    const QHCanvasNode *end = node(to);
    if (!start || !end || isFrame(*start) || isFrame(*end))
        return std::nullopt;
    const QHCanvasGeometry::FacingSides facing = QHCanvasGeometry::sidesFacing(start->frame(), end->frame());
    QHCanvasEdge edge;
    edge.id = makeID();
    edge.fromNode = from;
    edge.toNode = to;
    // Each side falls back on its own, so a caller may fix one end and leave the other to the
    // geometry.
    edge.fromSide = QHCanvasSides::rawValue(fromSide.value_or(facing.from));
    edge.toSide = QHCanvasSides::rawValue(toSide.value_or(facing.to));
    // "none" has to be written out, because hasArrowAtEnd() takes a missing value for an arrow.
    edge.toEnd = arrow ? QStringLiteral("arrow") : QStringLiteral("none");
    edges.append(edge);
    return edge.id;
}

void QHCanvasDocument::remove(const QSet<QString> &nodeIDs, const QSet<QString> &edgeIDs)
{
    nodes.removeIf([&](const QHCanvasNode &node) { return nodeIDs.contains(node.id); });
    // An edge goes when it is named or when either of its ends is removed, so no connector is left
    // pointing at a node deleted here.
    edges.removeIf([&](const QHCanvasEdge &edge) {
        return edgeIDs.contains(edge.id) || nodeIDs.contains(edge.fromNode) || nodeIDs.contains(edge.toNode);
    });
}

QSet<QString> QHCanvasDocument::nodesMoved(const QSet<QString> &with) const
{
    // The result is a separate set, so only frames in the given set pull others along. Frames
    // nested inside need no second pass: whatever lies wholly in the inner one also lies wholly in
    // the outer one.
    QSet<QString> result = with;
    for (const QHCanvasNode &frame : nodes) {
        if (!isFrame(frame) || !with.contains(frame.id))
            continue;
        // A frame contains its own rectangle, hence the test on the identifier. A card that sticks
        // out over the frame's edge stays behind.
        for (const QHCanvasNode &inside : nodes)
            if (inside.id != frame.id && QHCanvasGeometry::group(frame.frame(), inside.frame()))
                result.insert(inside.id);
    }
    return result;
}

std::optional<QString> QHCanvasDocument::wrapInFrame(const QSet<QString> &ids, const QString &label, double margin)
{
    QList<QRectF> frames;
    for (const QHCanvasNode &node : nodes)
        if (ids.contains(node.id))
            frames.append(node.frame());
    const std::optional<QRectF> bounds = QHCanvasGeometry::bounds(frames);
    if (!bounds)
        return std::nullopt;
    // The margin is added on all four sides: bounds of 100 by 50 at (0, 0) with margin 20 become
    // 140 by 90 at (-20, -20).
    return addFrame(bounds->adjusted(-margin, -margin, margin, margin), label);
}

void QHCanvasDocument::bringToFront(const QSet<QString> &ids)
{
    // The partition is stable, so the order within both groups survives: a, b, c, d with b and c
    // named becomes a, d, b, c.
    std::stable_partition(nodes.begin(), nodes.end(), [&](const QHCanvasNode &node) { return !ids.contains(node.id); });
}

void QHCanvasDocument::sendToBack(const QSet<QString> &ids)
{
    // The named nodes come first here: a, b, c, d with c named becomes c, a, b, d.
    std::stable_partition(nodes.begin(), nodes.end(), [&](const QHCanvasNode &node) { return ids.contains(node.id); });
}

QSet<QString> QHCanvasDocument::duplicate(const QSet<QString> &ids, const QPointF &offset)
{
    // Copies are collected apart and appended after the loop, since growing nodes while iterating
    // over it would invalidate the iteration. The map from old to new identifiers is what lets the
    // edges be rewired below.
    QList<QHCanvasNode> copies;
    QHash<QString, QString> copied;
    for (const QHCanvasNode &node : nodes) {
        if (!ids.contains(node.id))
            continue;
        QHCanvasNode copy = node;
        copy.id = makeID();
        copy.x += offset.x();
        copy.y += offset.y();
        copied.insert(node.id, copy.id);
        copies.append(copy);
    }
    nodes.append(copies);
    // The count is taken before the loop, so edges appended in it are not visited.
    const qsizetype existing = edges.size();
    for (qsizetype index = 0; index < existing; ++index) {
        const QHCanvasEdge &edge = edges[index];
        if (!copied.contains(edge.fromNode) || !copied.contains(edge.toNode))
            continue;
        // Copied by value before the append, which may move the list's storage and leave the
        // reference dangling.
        QHCanvasEdge copy = edge;
        copy.id = makeID();
        copy.fromNode = copied.value(edge.fromNode);
        copy.toNode = copied.value(edge.toNode);
        edges.append(copy);
    }
    QSet<QString> result;
    for (const QString &copy : std::as_const(copied))
        result.insert(copy);
    return result;
}
