/*
 * Decides from the pointer's position which row affordance to show, keeps it in m_hover and paints
 * it. pointerMoved asks hoverAt and stores the answer through setHover, which repaints only on a
 * change. handlePress and paintEvent work from that stored state alone, so a press is used only
 * after a move has put an affordance under it. Points arrive in overlay coordinates and are mapped
 * to the grid's viewport for row lookups and for onHoverPoint.
 */
#include "QHTableHoverOverlay.h"

#include "Quillhive/Themes/QHTheme.h"

#include <QPainter>
#include <QTableView>

#include <climits>
#include <cstdlib>

QHTableHoverOverlay::QHTableHoverOverlay(QTableView *tableView, QWidget *parent)
    : QWidget(parent)
    , m_tableView(tableView)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

QHTableHoverOverlay::Hover QHTableHoverOverlay::hoverAt(QPoint point) const
{
    if (!m_tableView || !m_tableView->model() || point.x() > gutterZoneWidth)
        return {};
    const int rows = m_tableView->model()->rowCount();
    const int side = markerRadius * 2;
    // An empty table has no row edge to measure, so boundary 0 is offered at half the overlay's
    // height.
    if (rows == 0)
        return { Hover::Kind::rowBoundary, 0, QRect(2, height() / 2 - markerRadius, side, side) };
    const QWidget *viewport = m_tableView->viewport();
    // Boundary 0 is the top of row 0 and boundary k the bottom of row k - 1: with unscrolled rows
    // 24 high, boundary 2 lies at 24 + 24 = 48 in the viewport.
    auto boundaryY = [&](int k) {
        const int row = k == 0 ? 0 : k - 1;
        const int top = m_tableView->rowViewportPosition(row);
        const int y = k == 0 ? top : top + m_tableView->rowHeight(row);
        return mapFrom(viewport, QPoint(0, y)).y();
    };
    int nearest = 0;
    int distance = INT_MAX;
    for (int k = 0; k <= rows; ++k) {
        const int d = std::abs(point.y() - boundaryY(k));
        if (d < distance) {
            distance = d;
            nearest = k;
        }
    }
    // Tested before the grip, so within 4 pixels of an edge the insert marker wins over the row's
    // own grip.
    if (distance <= proximity)
        return { Hover::Kind::rowBoundary, nearest, QRect(2, boundaryY(nearest) - markerRadius, side, side) };
    const int row = m_tableView->rowAt(mapTo(viewport, point).y());
    if (row < 0 || row >= rows)
        return {};
    const int top = mapFrom(viewport, QPoint(0, m_tableView->rowViewportPosition(row))).y();
    const int rowHeight = m_tableView->rowHeight(row);
    // Leaves a pixel above and below in low rows and stops at 18: a row of 16 gives 14, a row of
    // 24 gives 18.
    const int h = std::min(rowHeight - 2, 18);
    return { Hover::Kind::rowGrip, row, QRect(-7, top + rowHeight / 2 - h / 2, gripWidth, h) };
}

void QHTableHoverOverlay::setHover(const Hover &hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    ++m_redraws;
    update();
}

void QHTableHoverOverlay::pointerMoved(QPoint point)
{
    setHover(hoverAt(point));
    if (onHoverPoint)
        onHoverPoint(m_tableView ? mapTo(m_tableView->viewport(), point) : point);
}

void QHTableHoverOverlay::pointerLeft()
{
    setHover({});
    if (onHoverPoint)
        onHoverPoint(std::nullopt);
}

bool QHTableHoverOverlay::handlePress(QPoint point)
{
    if (m_hover.kind == Hover::Kind::none || !m_hover.rect.contains(point))
        return false;
    if (m_hover.kind == Hover::Kind::rowBoundary) {
        // Copied first, since setHover clears m_hover. The marker goes before the callback because
        // the insertion shifts the rows it was placed by.
        const int boundary = m_hover.index;
        setHover({});
        if (onInsertRow)
            onInsertRow(boundary);
        return true;
    }
    if (onDragRow)
        onDragRow(m_hover.index);
    return true;
}

void QHTableHoverOverlay::paintEvent(QPaintEvent *)
{
    if (m_hover.kind == Hover::Kind::none)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QHTheme &theme = QHTheme::shared();
    const QRectF rect = m_hover.rect;
    if (m_hover.kind == Hover::Kind::rowBoundary) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.tableEditorAffordanceAccent());
        painter.drawEllipse(rect);
        QFont font = this->font();
        font.setBold(true);
        font.setPixelSize(int(rect.width()) - 4);
        painter.setFont(font);
        painter.setPen(theme.tableEditorHeaderBackground());
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("+"));
        return;
    }
    QColor tint = theme.tableEditorToolbarTint();
    tint.setAlphaF(0.55);
    painter.setPen(QPen(tint, 1.5, Qt::SolidLine, Qt::RoundCap));
    const qreal middle = rect.center().y();
    for (qreal dy : { -4.0, 0.0, 4.0 })
        painter.drawLine(QPointF(rect.left() + 3, middle + dy), QPointF(rect.right() - 3, middle + dy));
}
