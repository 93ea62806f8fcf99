// What clicks and keys ask of the window: opening what a card stands for, inline edits, frame
// names, and a click on a read-only board.

#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardScene.h"

#include <algorithm>
#include <cmath>

// The kinds are tried in order, and a board or attachment card without a file falls through to the
// later checks. Nothing happens without a delegate, not even for a note.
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
        // Reached only with a scheme: text such as "notes/plan" makes a valid QUrl, but its scheme
        // is empty, so it opens nothing.
        delegate->whiteboardOpenWebLink(*this, url);
    } else if (node->isNoteCard()) {
        openNote(id);
    }
}

void QHWhiteboardController::addTextCard(const QPointF &point)
{
    // An edit still open elsewhere is finished before the document gains a card and the new edit
    // takes its place.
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
    const auto found = std::find_if(m_document.edges.cbegin(), m_document.edges.cend(),
        [&edge](const QHCanvasEdge &candidate) { return candidate.id == edge; });
    // Asks for the label's place only once the edge is known to exist; without a place the field
    // has nowhere to go and no edit starts.
    const std::optional<QPointF> point = found == m_document.edges.cend() ? std::nullopt : edgeLabelPoint(edge);
    if (isReadOnly || !point)
        return;
    finishTextEditing();
    // The field is 160 wide and follows the zoom in height, never below 24.
    const double fontSize = std::max(16 * m_scale, 11.0);
    // At zoom 1 the font is 16 and the height 24; at zoom 2 they are 32 and 48. At zoom 0.5 the
    // font stops at 11, whose height of 17 is raised to 24.
    const double height = std::max(std::round(1.5 * fontSize), 24.0);
    const QPointF centre = toView(*point);
    QHWhiteboardTextEdit edit;
    edit.edge = edge;
    edit.text = found->label.value_or(QString());
    // Built in view coordinates around the label's point, so the width stays 160 at any zoom; 80
    // is half of it.
    edit.frame = QRectF(centre.x() - 80, centre.y() - height / 2, 160, height);
    edit.fontSize = fontSize;
    edit.isCentered = true;
    edit.isSingleLine = true;
    m_editing = edit;
    m_editingLiveText.reset();
    refreshOverlay();
    tellStateChanged();
    if (delegate)
        delegate->whiteboardBeginTextEdit(*this, *m_editing);
}

void QHWhiteboardController::requestFrameName(const QString &frame, bool isNew)
{
    const QHCanvasNode *node = m_document.node(frame);
    if (isReadOnly || !node || node->type != QLatin1String("group"))
        return;
    finishTextEditing();
    // Without a scene, or a label in it, the whole frame serves as the place to name it.
    const QRectF label = (scene ? scene->frameLabelRect(frame) : std::nullopt).value_or(node->frame());
    const QRectF unclipped = toView(label);
    QRectF rect = unclipped.intersected(QRectF(QPointF(0, 0), m_viewSize));
    // The label lies outside the view, so a one-point anchor is put at its centre, held 20 inside
    // the edges: in a view 800 by 600, a centre at (-50, 300) becomes (20, 300). The inner max
    // keeps the upper bound from dropping below 20 in a view narrower than 40, which std::clamp
    // does not allow.
    if (rect.isEmpty()) {
        const QPointF c = unclipped.center();
        rect = QRectF(std::clamp(c.x(), 20.0, std::max(20.0, m_viewSize.width() - 20)),
            std::clamp(c.y(), 20.0, std::max(20.0, m_viewSize.height() - 20)), 1, 1);
    }
    if (delegate)
        delegate->whiteboardNameFrame(*this, { frame, isNew, node->label.value_or(QStringLiteral("Frame")), rect });
}

// The control's rectangle is relative to the card's corner, so it is moved to the board first and
// then to the view.
std::optional<QRectF> QHWhiteboardController::cardControlRect(const QString &id) const
{
    const QHCanvasNode *node = m_document.node(id);
    const auto layout = m_layouts.constFind(id);
    if (!node || layout == m_layouts.cend() || !layout->cardControl)
        return std::nullopt;
    return toView(layout->cardControl->translated(cardFrame(*node).topLeft()));
}

void QHWhiteboardController::showOutline(const QString &id)
{
    const std::optional<QRectF> anchor = cardControlRect(id);
    if (!anchor)
        return;
    // On a board that can be edited, the card also becomes the sole selection; a read-only board
    // keeps its selection as it is.
    if (!isReadOnly) {
        m_selectedNodes = { id };
        m_selectedEdge.reset();
        showSelectedEdge();
        refreshOverlay();
        tellStateChanged();
    }
    if (delegate)
        delegate->whiteboardShowOutline(*this, id, *anchor);
}

void QHWhiteboardController::performTap(const Hit &hit)
{
    switch (hit.kind) {
    case Hit::Kind::cardControl:
        showOutline(hit.id);
        break;
    case Hit::Kind::fold:
        toggleFold(hit.id, hit.detail, false);
        break;
    case Hit::Kind::link:
        if (delegate)
            delegate->whiteboardOpenLink(*this, hit.detail);
        break;
    case Hit::Kind::node:
        openCard(hit.id);
        break;
    case Hit::Kind::taskRow:
        // Any part of the row opens the task, because showTaskMenu and editTask do nothing on a
        // read-only board.
        openTask(hit.task, hit.id);
        break;
    case Hit::Kind::showAll:
        showTasksView(hit.id);
        break;
    default:
        break;
    }
}
