// What clicks and keys ask of the window: opening what a card stands for, inline edits, frame
// names, and a click on a read-only board.

#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardScene.h"

#include <algorithm>

void QHWhiteboardController::openCard(const QString &id)
{
    const QHCanvasNode *node = m_document.node(id);
    if (!node || !delegate)
        return;
    if (node->isBoardCard() && node->file) {
        delegate->whiteboardOpenBoard(*this, *node->file);
    } else if (node->isAttachmentCard() && node->file) {
        delegate->whiteboardOpenAttachment(*this, *node->file);
    } else if (const QUrl url(node->url.value_or(QString())); node->type == QLatin1String("link") && node->url && url.isValid()
               && !url.scheme().isEmpty()) {
        delegate->whiteboardOpenWebLink(*this, url);
    } else if (node->isNoteCard()) {
        openNote(id);
    }
}

void QHWhiteboardController::addTextCard(const QPointF &point)
{
    finishTextEditing();
    const QString id = m_document.addText(QString(), point);
    m_selectedNodes = { id };
    m_selectedEdge.reset();
    showSelectedEdge();
    beginTextEditing(id);
    tellStateChanged();
}

void QHWhiteboardController::beginLabelEditing(const QString &edge)
{
    Q_UNUSED(edge);
    // The label editor comes with the inline text view; nothing opens until then.
}

void QHWhiteboardController::requestFrameName(const QString &frame, bool isNew)
{
    const QHCanvasNode *node = m_document.node(frame);
    if (isReadOnly || !node || node->type != QLatin1String("group"))
        return;
    finishTextEditing();
    const QRectF label = (scene ? scene->frameLabelRect(frame) : std::nullopt).value_or(node->frame());
    const QRectF unclipped = toView(label);
    QRectF rect = unclipped.intersected(QRectF(QPointF(0, 0), m_viewSize));
    if (rect.isEmpty()) {
        const QPointF c = unclipped.center();
        rect = QRectF(std::clamp(c.x(), 20.0, std::max(20.0, m_viewSize.width() - 20)),
            std::clamp(c.y(), 20.0, std::max(20.0, m_viewSize.height() - 20)), 1, 1);
    }
    if (delegate)
        delegate->whiteboardNameFrame(*this, { frame, isNew, node->label.value_or(QStringLiteral("Frame")), rect });
}

void QHWhiteboardController::performTap(const Hit &hit)
{
    switch (hit.kind) {
    case Hit::Kind::link:
        if (delegate)
            delegate->whiteboardOpenLink(*this, hit.detail);
        break;
    case Hit::Kind::node:
        openCard(hit.id);
        break;
    default:
        break;
    }
}
