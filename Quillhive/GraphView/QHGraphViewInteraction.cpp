// The graph view's pointer: hover and its tooltip, clicks, drags that pin a node, scrolling,
// zooming and the fit on a double click.

#include "QHGraphView.h"

#include "Quillhive/Themes/QHTheme.h"

#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <cmath>

// Built on first use and returned as it is afterwards, so this method reads the theme's colours
// only while building it. As a child of the view, the label is drawn inside it and cannot reach
// past its edges.
QLabel *QHGraphView::tooltipLabel()
{
    if (!m_tooltipLabel) {
        m_tooltipLabel = new QLabel(this);
        // Titles are the user's text: "<img src=…>" stays those characters.
        m_tooltipLabel->setTextFormat(Qt::PlainText);
        QFont font = m_tooltipLabel->font();
        font.setPointSizeF(11);
        font.setWeight(QFont::Medium);
        m_tooltipLabel->setFont(font);
        QColor background = QHTheme::shared().containerBackground();
        background.setAlphaF(0.95f);
        QPalette palette = m_tooltipLabel->palette();
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::WindowText, QHTheme::shared().bodyText());
        m_tooltipLabel->setPalette(palette);
        m_tooltipLabel->setAutoFillBackground(true);
        m_tooltipLabel->setFrameShape(QFrame::Box);
        m_tooltipLabel->setWordWrap(true);
        m_tooltipLabel->hide();
    }
    return m_tooltipLabel;
}

void QHGraphView::showTooltip(qsizetype index, QPointF p)
{
    if (index < 0 || index >= m_nodes.size())
        return;
    QLabel *label = tooltipLabel();
    label->setText(QStringLiteral("%1 (%2 connections)").arg(m_nodes[index].title).arg(m_nodes[index].degree));
    const int maxWidth = std::max(width() - 10, 40);
    // Without wrapping, the size hint is the width of the whole text on one line. Wrapping goes
    // back on before heightForWidth, which then gives the height the text needs at the capped
    // width.
    label->setWordWrap(false);
    const QSize natural = label->sizeHint();
    label->setWordWrap(true);
    const int w = std::min(maxWidth, natural.width());
    const int fitted = label->heightForWidth(w);
    const int h = fitted > 0 ? fitted : natural.height();
    double x = p.x() + 10;
    double y = p.y() + 15;
    // The label goes below the pointer unless it would end within 5 pixels of the bottom. In a
    // view 300 high with p.y at 270 and h at 20, 305 exceeds 295, so y becomes 240.
    if (p.y() + 15 + h > height() - 5)
        y = p.y() - 10 - h;
    // The far edge is applied last and so wins over the 5 pixel margin: in a view under 50 pixels
    // wide the label may start left of that margin.
    x = std::min(std::max(x, 5.0), double(width() - w - 5));
    y = std::min(std::max(y, 5.0), double(height() - h - 5));
    label->setGeometry(int(std::round(x)), int(std::round(y)), w, h);
    label->raise();
    label->show();
}

// Pressing on empty space leaves no dragged node, and m_didDrag may then keep an old value: the
// release reads it only when there is a node.
void QHGraphView::press(QPointF p)
{
    m_draggedNodeIndex = nodeIndex(p, hitRadius);
    if (m_draggedNodeIndex)
        m_didDrag = false;
}

void QHGraphView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    press(event->position());
}

void QHGraphView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // The second press of a double click: on empty space it fits, on a node it is a press again.
    if (!nodeIndex(event->position(), hitRadius)) {
        m_draggedNodeIndex.reset();
        zoomToFit(true);
        return;
    }
    press(event->position());
}

void QHGraphView::dragTo(QPointF p)
{
    if (!m_draggedNodeIndex)
        return;
    const qsizetype i = *m_draggedNodeIndex;
    // The index was taken at the press, so it is checked again here in case the lists have become
    // shorter since.
    if (i >= m_positions.size() || i >= m_nodes.size())
        return;
    const QHGraphPoint g = graphPoint(p);
    // The view's own positions and the stepper's must agree, so the new point is written to both,
    // and the node is pinned in both.
    m_positions[i] = g;
    m_nodes[i].isPinned = true;
    m_stepper.setPosition(g, i, true);
    m_didDrag = true;
    // A simulation at rest is reheated and started again. One that is already running goes on with
    // the heat it has.
    if (!m_simulationTimer.isActive()) {
        m_stepper.reheat(0.1f, 90);
        startSimulationTimer();
    }
    rebuildViewportTree();
    update();
}

void QHGraphView::mouseMoveEvent(QMouseEvent *event)
{
    // In a move event button() is always NoButton, so the held button has to be read from
    // buttons(). Hover is left alone while the left button is down.
    if (event->buttons() & Qt::LeftButton)
        dragTo(event->position());
    else
        hover(event->position());
}

void QHGraphView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The index is taken and cleared before the delegate is called, so no drag is left over
    // whatever the delegate does. A single move event on the node is enough to make this a drag
    // and not a click.
    const std::optional<qsizetype> index = std::exchange(m_draggedNodeIndex, std::nullopt);
    if (index && !m_didDrag && *index < m_nodes.size() && m_graphDelegate)
        m_graphDelegate->graphViewDidClickNode(m_nodes[*index].id);
}

void QHGraphView::hover(QPointF p)
{
    // Hover follows the pointer only in the active window.
    if (!window()->isActiveWindow())
        return;
    const std::optional<qsizetype> found = nodeIndex(p, hitRadius);
    // Moves within one node stop here, so they neither restart the timer nor change
    // m_hoverLocation, which stays where the pointer entered the node.
    if (found == m_hoveredNodeIndex)
        return;
    m_hoveredNodeIndex = found;
    m_hoverTimer.stop();
    tooltipLabel()->hide();
    if (found) {
        m_hoverLocation = p;
        m_hoverTimer.start();
    }
    update();
}

void QHGraphView::endHover()
{
    m_hoveredNodeIndex.reset();
    m_hoverTimer.stop();
    // The member is tested directly because tooltipLabel() would build a label just to hide it.
    if (m_tooltipLabel)
        m_tooltipLabel->hide();
    update();
}

void QHGraphView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    endHover();
}

void QHGraphView::wheelEvent(QWheelEvent *event)
{
    m_isAutoFitting = false;
    // Devices without pixel deltas report eighths of a degree: a usual wheel notch of 120 becomes
    // 15.
    QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 8.0 : QPointF(event->pixelDelta());
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) {
        // Some platforms turn a vertical wheel into a horizontal one while Alt is held.
        const double dy = delta.y() != 0 ? delta.y() : delta.x();
        // A delta of 15 zooms by 1.15 and one of -15 by 0.85, with the pointer's position passed
        // along.
        zoom(1 + dy * 0.01, event->position());
    } else {
        // The translation is held in unscaled units: at a scale of 2, a delta of 10 adds 5.
        m_translation += delta / m_scale;
        update();
    }
    event->accept();
}

bool QHGraphView::event(QEvent *event)
{
    // QWidget has no handler of its own for native gestures, so they are picked out here. The
    // gesture's value is a change and not a factor: 0.1 becomes a zoom by 1.1.
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            m_isAutoFitting = false;
            zoom(1 + gesture->value(), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}
