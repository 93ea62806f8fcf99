/*
 * Draws a day and its chips and turns clicks, drags and drops into callbacks. setContent() swaps
 * in a new day, layoutChips() places the chips that fit the present size, and paintEvent() works
 * out the same layout again for the day number and overflow label. A left press on a chip is
 * remembered until the pointer has moved far enough to start a drag. A drop on a cell goes through
 * takeDrop(), which either hands the payload on with the cell's date or reports a refusal.
 */
#include "QHBikeCalendarDayCell.h"

#include "QHBikeBoardLanes.h"

#include "QHCore/Bike/QHBikeAttributeChits.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHControlStyle.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>

namespace {

// The nearest scroll area above the widget, starting at its parent; null when there is none, in
// which case autoscroll() does nothing.
QScrollArea *enclosingScrollArea(QWidget *widget)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up))
            return area;
    return nullptr;
}

} // namespace

// ---- Chip ----

QHBikeCalendarChip::QHBikeCalendarChip(QHBikeTaskEntry entry, bool isOverdue, bool isSelected, QWidget *parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_words(QHBikeTaskScanner::flatteningInlineMarkup(m_entry.text))
    , m_overdue(isOverdue)
    , m_selected(isSelected)
{
    // Tool tips guess whether their text is rich. Converting it escapes the row's own words, so a
    // "<b>" typed in an outline appears as written, and the normal white space mode lets long text
    // wrap.
    setToolTip(Qt::convertFromPlainText(
        m_words + QStringLiteral(" \u2014 ") + QHBikeBoard::outlineName(m_entry.fileURL), Qt::WhiteSpaceNormal));
}

QColor QHBikeCalendarChip::toneColor() const
{
    switch (tone()) {
    case QHBikeCalendar::ChipTone::red:
        return QHEditorColors::systemRed();
    case QHBikeCalendar::ChipTone::green:
        return QHEditorColors::systemGreen();
    case QHBikeCalendar::ChipTone::gray:
        return QHEditorColors::systemGray();
    case QHBikeCalendar::ChipTone::blue:
        break;
    }
    // Blue leaves the switch to end here, so the function has a return value on every path.
    return QHEditorColors::systemBlue();
}

void QHBikeCalendarChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path. An inset of 0.75, half the 1.5 selection border, keeps the
    // whole stroke inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setBrush(QHEditorColors::withAlpha(toneColor(), QHBikeCalendar::chipFillAlpha(m_selected)));
    painter.setPen(m_selected ? QPen(QHEditorColors::accent(), 1.5) : QPen(Qt::NoPen));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(QHTheme::shared().bodyText());
    QHTaskCardStyle::paintWrapped(painter, m_words, QHControlStyle::systemFont(this, 9, QFont::Medium),
        QHBikeCalendar::chipLabelFrame(width(), height()), 2);
}

// A left press is accepted even when the row has no bikeRowID, but then no start point is kept and
// the chip cannot be dragged. Other buttons go to the base class, which passes them on to the
// parent.
void QHBikeCalendarChip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Taken here, so the day's list does not open under a chip.
    if (m_entry.bikeRowID)
        m_pressAt = event->position().toPoint();
    else
        m_pressAt.reset();
}

void QHBikeCalendarChip::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt || !m_entry.bikeRowID)
        return;
    const QPointF moved = event->position() - QPointF(*m_pressAt);
    // Squared lengths avoid a square root. With the threshold of 4, a move of (3, 2) gives 13,
    // below 16, and waits; (4, 0) gives 16 and starts the drag.
    if (moved.x() * moved.x() + moved.y() * moved.y() < dragThreshold * dragThreshold)
        return;
    // Cleared before the drag starts, so later moves of the same press cannot start a second one.
    m_pressAt.reset();
    QHBikeBoardDrops::startDrag(this, m_entry);
}

void QHBikeCalendarChip::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressAt.reset();
    QWidget::mouseReleaseEvent(event);
}

void QHBikeCalendarChip::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Qt sends the second press of a double-click here and not to mousePressEvent(). Clearing the
    // start point keeps a small movement after it from becoming a drag.
    m_pressAt.reset();
    if (onOpen)
        onOpen();
}

// ---- Day cell ----

QHBikeCalendarDayCell::QHBikeCalendarDayCell(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
}

// The cell becomes the parent, and so the owner, of the chips passed in. The old ones are hidden
// at once, so they do not overlap the new ones while they wait for deletion.
void QHBikeCalendarDayCell::setContent(QDate date, bool isToday, const Rows &rows, const QString &dayText,
    const QColor &dayColor, const QList<QHBikeCalendarChip *> &chips)
{
    // Later, not now: the refill may come from a drop that a chip of this cell is still dragging.
    for (QHBikeCalendarChip *chip : std::as_const(m_chips)) {
        chip->hide();
        chip->deleteLater();
    }
    m_date = date;
    m_isToday = isToday;
    m_rows = rows;
    m_dayText = dayText;
    m_dayColor = dayColor;
    m_chips = chips;
    for (QHBikeCalendarChip *chip : chips)
        chip->setParent(this);
    // setParent() leaves a widget hidden, so the new chips appear only once layoutChips() shows
    // the ones that have a frame.
    layoutChips();
    update();
}

QString QHBikeCalendarDayCell::overflowText() const
{
    return m_rest >= 1 ? QHBikeAttributeChits::overflowLabel(int(m_rest)) : QString();
}

// Pairs chips with frames by index: with five chips and three frames, 0 to 2 are placed and shown
// while 3 and 4 are hidden. m_rest keeps the count for overflowText(), so this must run after each
// change of size or chips.
void QHBikeCalendarDayCell::layoutChips()
{
    const QHBikeCalendar::DayCellLayout layout = QHBikeCalendar::dayCellLayout(width(), height(), m_chips.size());
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        QHBikeCalendarChip *chip = m_chips.at(i);
        if (i < layout.chips.size()) {
            chip->setGeometry(QHBikeCalendar::pixelFrame(layout.chips.at(i)));
            chip->show();
        } else {
            // Only hidden: a taller cell shows it again without a new chip.
            chip->hide();
        }
    }
    m_rest = layout.rest;
}

void QHBikeCalendarDayCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChips();
}

void QHBikeCalendarDayCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QHEditorColors::accent();
    // The drop highlight takes the place of the today outline while a drag is over the cell. Each
    // inset is half of its pen's width.
    if (m_highlighted) {
        painter.setPen(QPen(accent, 2));
        painter.setBrush(QHEditorColors::withAlpha(accent, 0.08));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    } else if (m_isToday) {
        painter.setPen(QPen(accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    }
    // Uses the same three inputs as layoutChips(), so the label drawn here agrees with the chips
    // on show.
    const QHBikeCalendar::DayCellLayout layout = QHBikeCalendar::dayCellLayout(width(), height(), m_chips.size());
    painter.setFont(QHControlStyle::systemFont(this, 10, QFont::Medium));
    painter.setPen(m_dayColor);
    painter.drawText(layout.dayNumber, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(m_dayText, Qt::ElideRight, int(layout.dayNumber.width())));
    if (layout.rest >= 1) {
        painter.setFont(QHControlStyle::systemFont(this, 8));
        painter.setPen(QHTheme::shared().lightText());
        painter.drawText(layout.overflow, Qt::AlignLeft | Qt::AlignVCenter, overflowText());
    }
}

void QHBikeCalendarDayCell::mousePressEvent(QMouseEvent *event)
{
    // A day with rows takes the click; a cell without a date or rows lets it through to the
    // parent.
    if (event->button() == Qt::LeftButton && m_date && !m_rows.isEmpty()) {
        if (onShowDay)
            onShowDay(*m_date, m_rows, this);
        return;
    }
    QWidget::mousePressEvent(event);
}

void QHBikeCalendarDayCell::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    applyHighlight();
}

void QHBikeCalendarDayCell::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the format is tested here; the payload itself is read at the drop.
    if (!event->mimeData()->hasFormat(QHBikeBoard::cardMimeType)) {
        event->ignore();
        return;
    }
    setHighlighted(true);
    event->acceptProposedAction();
}

void QHBikeCalendarDayCell::dragMoveEvent(QDragMoveEvent *event)
{
    autoscroll(event->position().toPoint());
    event->acceptProposedAction();
}

void QHBikeCalendarDayCell::autoscroll(const QPoint &position)
{
    QScrollArea *area = enclosingScrollArea(this);
    if (!area)
        return;
    QWidget *viewport = area->viewport();
    QScrollBar *bar = area->verticalScrollBar();
    const qreal documentHeight = area->widget() ? area->widget()->height() : 0;
    // The pointer's place in the cell is mapped to the viewport, since nearness to an edge is
    // measured against the visible part and not the whole document. No offset means the bar stays
    // where it is.
    const std::optional<qreal> offset = QHBikeCalendar::autoscrollOffset(
        mapTo(viewport, position).y(), viewport->height(), bar->value(), documentHeight);
    if (offset)
        bar->setValue(int(std::lround(*offset)));
}

void QHBikeCalendarDayCell::dragLeaveEvent(QDragLeaveEvent *event)
{
    setHighlighted(false);
    QWidget::dragLeaveEvent(event);
}

void QHBikeCalendarDayCell::dropEvent(QDropEvent *event)
{
    if (takeDrop(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool QHBikeCalendarDayCell::takeDrop(const QMimeData *data, const QObject *source)
{
    // Cleared before the callbacks and on both outcomes, because no leave event follows a drop.
    setHighlighted(false);
    const std::optional<QHBikeBoard::CardDragPayload> payload
        = m_date ? QHBikeBoardDrops::payload(data, source) : std::nullopt;
    if (!payload) {
        if (onRefused)
            onRefused();
        return false;
    }
    if (onDropCard)
        onDropCard(*payload, *m_date);
    return true;
}
