/*
 * Draws a month as a grid of days starting on Monday and lets the user pick one by mouse or
 * keyboard. rebuildCells turns displayedMonth into a row by row list of cells, and painting, hit
 * testing and key movement all work on indexes into that list. A press or an arrow key moves
 * selectedDate, while a double click or Return hands the day to onDateClicked. The list is stored,
 * so rebuildCells must run again after displayedMonth changes.
 */
#include "QHCalendarGridView.h"

#include "Quillhive/Themes/QHTheme.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

QHCalendarGridView::QHCalendarGridView(QWidget *parent)
    : QWidget(parent)
    , displayedMonth(QDate::currentDate())
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rebuildCells();
}

QSize QHCalendarGridView::sizeHint() const
{
    return QSize(cols * cellSize, weekdayHeaderHeight + rows * cellSize);
}

void QHCalendarGridView::rebuildCells()
{
    m_cells.clear();
    // The first of the month is derived here, so displayedMonth may be any day in it.
    const QDate first(displayedMonth.year(), displayedMonth.month(), 1);
    if (!first.isValid())
        return;
    // Days of the previous month before the 1st: none when it is a Monday, six when a Sunday.
    const int lead = first.dayOfWeek() - 1;
    // If the 1st is a Wednesday, dayOfWeek is 3 and lead is 2, so the grid starts two days
    // earlier, on Monday. The cells after the month's end run on into the next month.
    const QDate start = first.addDays(-lead);
    for (int i = 0; i < rows * cols; ++i) {
        const QDate day = start.addDays(i);
        if (!day.isValid())
            continue;
        m_cells.append({ day, day.day(), day.month() == displayedMonth.month() });
    }
    updateGeometry();
    update();
}

// Cells run left to right, then down: with seven columns, index 9 is column 2 of row 1. date()
// does the reverse and must use the same edges.
QRectF QHCalendarGridView::cellRect(int index) const
{
    const int column = index % cols;
    const int row = index / cols;
    return QRectF(leftEdge() + cellSize * column, weekdayHeaderHeight + cellSize * row, cellSize, cellSize);
}

std::optional<QDate> QHCalendarGridView::date(const QPointF &point) const
{
    const qreal x = point.x() - leftEdge();
    const qreal y = point.y() - weekdayHeaderHeight;
    // Tested before the conversion to int, which cuts towards zero and would put a point just left
    // of the grid in column 0.
    if (x < 0 || y < 0)
        return std::nullopt;
    const int column = int(x / cellSize);
    const int row = int(y / cellSize);
    const int index = row * cols + column;
    // The column needs its own test: a point right of the last column in row 0 would otherwise
    // give index 7, the first day of row 1.
    if (column >= cols || row >= rows || index >= m_cells.size())
        return std::nullopt;
    return m_cells[index].date;
}

std::optional<int> QHCalendarGridView::selectedIndex() const
{
    if (!selectedDate)
        return std::nullopt;
    for (int i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].date == *selectedDate)
            return i;
    return std::nullopt;
}

void QHCalendarGridView::moveSelection(int offset)
{
    const std::optional<int> index = selectedIndex();
    // With no selection, or one outside the shown cells, there is nothing to move from, so today
    // is selected and the offset is ignored.
    if (!index) {
        selectedDate = today();
        update();
        if (onSelectionChanged)
            onSelectionChanged(*selectedDate);
        return;
    }
    const int target = *index + offset;
    // A move past either end is dropped and does not turn the month: Up from index 3 gives -4 and
    // leaves the selection alone.
    if (target < 0 || target >= m_cells.size())
        return;
    selectedDate = m_cells[target].date;
    update();
    if (onSelectionChanged)
        onSelectionChanged(*selectedDate);
}

void QHCalendarGridView::paintEvent(QPaintEvent *)
{
    const QHTheme &theme = QHTheme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal x0 = leftEdge();

    QFont header;
    header.setPixelSize(10);
    header.setWeight(QFont::Medium);
    painter.setFont(header);
    painter.setPen(theme.lightText());
    static const char *const weekdays[] = { "Mo", "Tu", "We", "Th", "Fr", "Sa", "Su" };
    for (int k = 0; k < cols; ++k)
        painter.drawText(QRectF(x0 + cellSize * k, 0, cellSize, weekdayHeaderHeight), Qt::AlignCenter,
            QString::fromLatin1(weekdays[k]));

    QFont regular = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    regular.setPixelSize(12);
    QFont semibold = regular;
    semibold.setWeight(QFont::DemiBold);
    const QString todayKey = today().toString(QStringLiteral("yyyyMMdd"));
    QColor faded = theme.lightText();
    // Scales the theme colour's own alpha, so a colour that is already translucent gets fainter
    // still.
    faded.setAlphaF(0.4f * faded.alphaF());
    for (int i = 0; i < m_cells.size(); ++i) {
        const DayCell &cell = m_cells[i];
        const QRectF rect = cellRect(i);
        // datesWithNotes is looked up by this text form, so its entries must be written as
        // yyyyMMdd too.
        const QString key = cell.date.toString(QStringLiteral("yyyyMMdd"));
        const bool isToday = key == todayKey;
        const bool isSelected = selectedDate && *selectedDate == cell.date;
        const bool hasNote = datesWithNotes.contains(key);
        const QRectF disc = rect.adjusted(2, 2, -2, -2);
        // The order of drawing counts: today's tint, then the selection ring, then the number on
        // top. A selected today shows both marks.
        if (isToday) {
            QColor orange(255, 149, 0);
            orange.setAlphaF(0.22f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(orange);
            painter.drawEllipse(disc);
        }
        if (isSelected) {
            painter.setPen(QPen(theme.accentText(), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(disc);
        }
        // The month is tested first, so a day of a neighbouring month stays faded even if it has a
        // note.
        painter.setPen(cell.isCurrentMonth ? (hasNote ? QColor(255, 59, 48) : theme.bodyText()) : faded);
        painter.setFont(isToday || isSelected ? semibold : regular);
        painter.drawText(rect, Qt::AlignCenter, QString::number(cell.dayNumber));
    }
}

void QHCalendarGridView::mousePressEvent(QMouseEvent *event)
{
    // Comes before the hit test, so a press beside the days also gives the grid the arrow keys.
    setFocus(Qt::MouseFocusReason);
    const std::optional<QDate> day = date(event->position());
    if (!day)
        return;
    selectedDate = *day;
    update();
}

void QHCalendarGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const std::optional<QDate> day = date(event->position());
    if (!day)
        return;
    selectedDate = *day;
    update();
    if (onDateClicked)
        onDateClicked(*day);
}

void QHCalendarGridView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        moveSelection(-1);
        break;
    case Qt::Key_Right:
        moveSelection(1);
        break;
    case Qt::Key_Down:
        moveSelection(7);
        break;
    case Qt::Key_Up:
        moveSelection(-7);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selectedDate && onDateClicked)
            onDateClicked(*selectedDate);
        break;
    default:
        // The base class ignores keys it doesn't use, which passes them on to the parent. The
        // return keeps them from being accepted below.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void QHCalendarGridView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}
