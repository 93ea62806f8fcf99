// Cards copied as board file text and pasted back as new cards, and pasted text.

#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include "QHCore/Canvas/QHWhiteboardAttachments.h"
#include "QHCore/CanvasCards/QHCanvasLinkPreview.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "QHPlatform/QHUnicode.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace {

bool isFrame(const QHCanvasNode &node)
{
    return node.type == QLatin1String("group");
}

// What a sample board never takes from the clipboard: notes and other boards belong to a collection.
bool sampleRefusesPasted(const QHCanvasNode &node)
{
    return node.isNoteCard() || node.isBoardCard();
}

// What a sample board never hands to the clipboard: notes, and the files dropped on it, which live
// only as long as the board is open.
bool sampleKeepsFromCopy(const QHCanvasNode &node)
{
    return node.isNoteCard() || (node.file && QHWhiteboardAttachments::isScratch(*node.file));
}

// The smallest rectangle holding every card's place and size, however thin the card.
QRectF boundsOf(const QList<QHCanvasNode> &nodes)
{
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (const QHCanvasNode &node : nodes) {
        left = std::min(left, node.x);
        top = std::min(top, node.y);
        right = std::max(right, node.x + node.width);
        bottom = std::max(bottom, node.y + node.height);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// An edit still open is applied first, with the text typed so far, as its own step.
void closeTextEdit(QHWhiteboardController &controller)
{
    controller.finishTextEditing();
    if (const std::optional<QHWhiteboardTextEdit> &open = controller.editing())
        controller.endEditing(controller.editingLiveText().value_or(open->text));
}

} // namespace

std::optional<QByteArray> QHWhiteboardController::copiedSelection() const
{
    if (m_selectedNodes.isEmpty())
        return std::nullopt;
    QHCanvasDocument copied;
    QSet<QString> taken;
    for (const QHCanvasNode &node : m_document.nodes) {
        if (!m_selectedNodes.contains(node.id) || (isScratch && sampleKeepsFromCopy(node)))
            continue;
        copied.nodes.append(node);
        taken.insert(node.id);
    }
    if (copied.nodes.isEmpty())
        return std::nullopt;
    for (const QHCanvasEdge &edge : m_document.edges)
        if (taken.contains(edge.fromNode) && taken.contains(edge.toNode))
            copied.edges.append(edge);
    return copied.encoded();
}

bool QHWhiteboardController::paste(const QByteArray &data, const QPointF &viewPoint)
{
    if (isReadOnly)
        return false;
    QHCanvasDocument pasted;
    try {
        pasted = QHCanvasDocument::decode(data);
    } catch (const QHCanvasDecodeError &) {
        return false;
    }
    if (isScratch)
        pasted.nodes.removeIf(sampleRefusesPasted);
    if (pasted.nodes.isEmpty())
        return false;

    const QPointF shift = toBoard(viewPoint) - boundsOf(pasted.nodes).center();
    closeTextEdit(*this);
    QHash<QString, QString> newIDs;
    QSet<QString> selection;
    for (QHCanvasNode node : std::as_const(pasted.nodes)) {
        const QString id = QHCanvasDocument::makeID();
        newIDs.insert(node.id, id);
        node.id = id;
        node.x += shift.x();
        node.y += shift.y();
        // Frames lie behind everything: several pasted frames end up at the front in reverse.
        if (isFrame(node))
            m_document.nodes.prepend(node);
        else
            m_document.nodes.append(node);
        selection.insert(id);
    }
    for (QHCanvasEdge edge : std::as_const(pasted.edges)) {
        const auto from = newIDs.constFind(edge.fromNode);
        const auto to = newIDs.constFind(edge.toNode);
        if (from == newIDs.cend() || to == newIDs.cend())
            continue;
        edge.id = QHCanvasDocument::makeID();
        edge.fromNode = *from;
        edge.toNode = *to;
        m_document.edges.append(edge);
    }
    m_selectedNodes = selection;
    m_selectedEdge.reset();
    showSelectedEdge();
    refreshOverlay();
    commit(QStringLiteral("Paste"));
    tellStateChanged();
    // Pasted note cards show their notes once the source has answered.
    if (session)
        session->refreshNotes();
    return true;
}

void QHWhiteboardController::pasteText(const QString &text, const QPointF &viewPoint)
{
    if (isReadOnly || QHUnicode::trimmedWhitespaceAndNewlines(text).isEmpty())
        return;
    closeTextEdit(*this);
    const QPointF point = toBoard(viewPoint);
    if (const std::optional<QString> address = QHWebAddress::single(text)) {
        addWebLink(*address, point, QStringLiteral("Paste"));
        return;
    }
    m_selectedNodes = { m_document.addText(text, point) };
    m_selectedEdge.reset();
    showSelectedEdge();
    refreshOverlay();
    commit(QStringLiteral("Paste"));
    tellStateChanged();
}
