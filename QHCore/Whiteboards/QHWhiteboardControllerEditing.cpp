// The open inline edit of a card's text or a connector's label: where its text view belongs and
// at what size, the text as typed so far, and what ending it does to the board.

#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include "QHCore/Canvas/QHCanvasGeometry.h"
#include "QHCore/CanvasCards/QHCanvasLinkPreview.h"
#include "QHPlatform/QHUnicode.h"

#include <algorithm>
#include <cmath>

namespace {

// A card's text sits this far inside its frame.
constexpr double textInsetX = 13;
// Both insets are board units and grow with the zoom, as currentEditFrame scales the area after
// they are taken off.
constexpr double textInsetY = 11;
// A label's field, in view points whatever the zoom.
constexpr double labelFieldWidth = 140;
constexpr double labelFieldHeight = 24;

} // namespace

std::optional<QPointF> QHWhiteboardController::edgeLabelPoint(const QString &edgeID) const
{
    const auto edge = std::find_if(m_document.edges.cbegin(), m_document.edges.cend(),
        [&edgeID](const QHCanvasEdge &candidate) { return candidate.id == edgeID; });
    if (edge == m_document.edges.cend())
        return std::nullopt;
    // Worked out from the cards' current places, so the point follows when either end moves. It is
    // in board units; callers convert it to the view.
    const std::optional<QHCanvasCurve> curve
        = QHCanvasGeometry::curve(*edge, cardFrames(), QHCanvasGeometry::shapes(m_document.nodes));
    if (!curve)
        return std::nullopt;
    return curve->point(0.5);
}

void QHWhiteboardController::editingTextChanged(const QString &text)
{
    // Live text is kept for cards only; a label's text arrives with endEditing.
    if (!m_editing || m_editing->isLabel())
        return;
    setEditingLiveText(text);
}

std::optional<QRectF> QHWhiteboardController::currentEditFrame() const
{
    if (!m_editing)
        return std::nullopt;
    const double s = scale();
    const QPointF o = offset();
    if (m_editing->isLabel()) {
        const std::optional<QPointF> point = edgeLabelPoint(m_editing->edge);
        if (!point)
            return std::nullopt;
        // Only the centre follows the zoom. At scale 2 and offset (10, 20), the point (100, 50)
        // lands at (210, 120), so the field starts at (140, 108) and stays 140 by 24.
        return QRectF(s * point->x() + o.x() - labelFieldWidth / 2, s * point->y() + o.y() - labelFieldHeight / 2,
            labelFieldWidth, labelFieldHeight);
    }
    const QHCanvasNode *node = m_document.node(m_editing->node);
    if (!node)
        return std::nullopt;
    QRectF area;
    // A shape's text area depends on its outline; a qhShape that shape() can't resolve is treated
    // as a rectangle.
    if (node->qhShape)
        area = QHCanvasGeometry::textArea(node->shape().value_or(QHCanvasShape::rectangle), node->frame());
    else
        area = cardFrame(*node).adjusted(textInsetX, textInsetY, -textInsetX, -textInsetY);
    return QRectF(s * area.x() + o.x(), s * area.y() + o.y(), s * area.width(), s * area.height());
}

std::optional<double> QHWhiteboardController::currentEditFontSize() const
{
    if (!m_editing)
        return std::nullopt;
    // Never below 11, so a label stays readable when zoomed out: at scale 0.5 the 11.5 would
    // shrink to 5.75.
    if (m_editing->isLabel())
        return std::max(11.5 * scale(), 11.0);
    const QHCanvasNode *node = m_document.node(m_editing->node);
    // The stored size is limited before scaling: 500 at scale 2 gives 200 times 2, so 400.
    const double size = node && node->qhTextSize ? std::clamp(*node->qhTextSize, 6.0, 200.0) : QHCanvasTextSize::standard;
    return size * scale();
}

void QHWhiteboardController::endEditing(const QString &text)
{
    if (!m_editing)
        return;
    // The edit is taken out of m_editing before anything else, so a nested call returns at once
    // and refreshOverlay below draws the handles again.
    const QHWhiteboardTextEdit edit = *std::exchange(m_editing, std::nullopt);
    setEditingLiveText(std::nullopt);
    if (edit.isLabel()) {
        const auto edge = std::find_if(m_document.edges.begin(), m_document.edges.end(),
            [&edit](const QHCanvasEdge &candidate) { return candidate.id == edit.edge; });
        if (edge != m_document.edges.end()) {
            // Not trimmed: a label of spaces stays.
            edge->label = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
            commit(QStringLiteral("Edit Label"));
        }
    } else if (QHCanvasNode *node = mutableNode(edit.node)) {
        const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(text);
        const std::optional<QString> address = QHWebAddress::single(text);
        // A card left blank is removed, which also clears away a new text box nobody typed in. A
        // shape stays, as it is visible without text.
        if (trimmed.isEmpty() && !node->qhShape) {
            // Copied first, because removing the card leaves node pointing at nothing usable.
            const QString id = node->id;
            m_document.remove({ id }, {});
            m_selectedNodes.remove(id);
            commit(QStringLiteral("Delete"));
        } else if (!node->qhShape && !node->taskList() && address) {
            // A typed web address becomes its link card, its top-left corner kept.
            node->type = QStringLiteral("link");
            node->url = *address;
            node->text.reset();
            node->qhTextSize.reset();
            node->width = QHCanvasDocument::defaultLinkCardSize.width();
            node->height = QHCanvasDocument::defaultLinkCardSize.height();
            commit(QStringLiteral("Add Web Link"));
        } else {
            // Stored as typed, outer spaces included. Shapes and task lists come here even when
            // the text is a web address.
            node->text = text;
            commit(QStringLiteral("Edit Text"));
        }
    }
    // Reached even if the card or connector has gone meanwhile, so the closed edit still
    // disappears from the overlay.
    refreshOverlay();
    tellStateChanged();
}
