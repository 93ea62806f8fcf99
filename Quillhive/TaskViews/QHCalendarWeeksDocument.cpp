/*
 * Draws the week grid of the task calendar, lists its items for assistive technology and passes
 * clicks, drags and drops on to the calendar view. The weeks, cards and selection belong to that
 * view and are read anew at each use; kept here are the press, the hovered chip, the drop target
 * and the flashing days. Places come from cellRect and the number of chips from Model::chipSlots,
 * for painting, hit-testing and the accessible rows alike. A press on a chip is stored and becomes
 * a drag on a move or a click on release.
 */
#include "QHCalendarWeeksDocument.h"

#include "Quillhive/TaskViews/QHCalendarTaskChip.h"
#include "Quillhive/TaskViews/QHTaskCalendarView.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QPointer>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

#include <cmath>

namespace {

namespace Model = QHTaskCalendarModel;

// A press that moves further than this starts a drag.
constexpr int dragDistance = 4;
constexpr int flashMilliseconds = 800;

} // namespace

namespace {

// One chip or button of the weeks: an accessible row of its own, though it is no widget.
class WeeksItemAccessible : public QAccessibleInterface {
public:
    WeeksItemAccessible(QHCalendarWeeksDocument *weeks, const QHCalendarWeeksDocument::Item &item)
        : m_weeks(weeks)
        , m_item(item)
    {
    }
    bool isValid() const override { return m_weeks; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_weeks ? m_weeks->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_weeks.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? m_item.name : QString(); }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        if (!m_weeks)
            return {};
        // Worked out at each call from the day and the slot, so the answer follows scrolling and
        // resizing; slot -1 stands for the button.
        const QRect local
            = m_item.index >= 0 ? m_weeks->chipRect(m_item.day, m_item.index) : m_weeks->moreRect(m_item.day);
        return QRect(m_weeks->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return m_item.index >= 0 ? QAccessible::ListItem : QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = m_item.index >= 0;
        state.selected = m_item.selected;
        return state;
    }

private:
    // Guarded, because a registered row can be asked after its widget is gone: isValid, window and
    // rect test it first.
    QPointer<QHCalendarWeeksDocument> m_weeks;
    QHCalendarWeeksDocument::Item m_item;
};

// The weeks as a list of what is in view; the rows are made anew whenever they are asked for.
class WeeksAccessible : public QAccessibleWidget {
public:
    explicit WeeksAccessible(QHCalendarWeeksDocument *weeks)
        : QAccessibleWidget(weeks, QAccessible::List, QStringLiteral("Weeks"))
    {
    }
    // The rows are registered by id and have no object whose end would remove them, so the list
    // must do it.
    ~WeeksAccessible() override { forget(); }
    int childCount() const override
    {
        refresh();
        return int(m_rows.size());
    }
    QAccessibleInterface *child(int index) const override
    {
        refresh();
        return index >= 0 && index < m_rows.size() ? QAccessible::accessibleInterface(m_rows[index]) : nullptr;
    }
    // Searches the rows as they stand, without a refresh: that could delete the very interface
    // passed in.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (QAccessible::accessibleInterface(m_rows[i]) == child)
                return i;
        }
        return -1;
    }

private:
    void forget() const
    {
        for (const QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
        m_rows.clear();
    }
    // Keeps the registered rows while their number, names and selection match the items in view,
    // so a client that counts the rows and then fetches them one by one meets the same objects.
    // The rows are mutable because const queries end up here.
    void refresh() const
    {
        auto *weeks = static_cast<QHCalendarWeeksDocument *>(widget());
        const QList<QHCalendarWeeksDocument::Item> items = weeks->itemsInView();
        if (m_rows.size() == items.size()) {
            bool same = true;
            for (int i = 0; i < items.size() && same; ++i) {
                const QAccessibleInterface *row = QAccessible::accessibleInterface(m_rows[i]);
                same = row && row->text(QAccessible::Name) == items[i].name
                    && row->state().selected == items[i].selected;
            }
            if (same)
                return;
        }
        forget();
        for (const QHCalendarWeeksDocument::Item &item : items)
            m_rows.append(QAccessible::registerAccessibleInterface(new WeeksItemAccessible(weeks, item)));
    }
    mutable QList<QAccessible::Id> m_rows;
};

QAccessibleInterface *weeksFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QHCalendarWeeksDocument") && object && object->isWidgetType())
        return new WeeksAccessible(static_cast<QHCalendarWeeksDocument *>(object));
    return nullptr;
}

} // namespace

QHCalendarWeeksDocument::QHCalendarWeeksDocument(QHTaskCalendarView *calendar)
    : QWidget(calendar)
    , m_calendar(calendar)
{
    static const bool installed = [] {
        QAccessible::installFactory(weeksFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setMouseTracking(true);
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Weeks"));
}

// Seven columns with a one-pixel gap between them, six gaps in all. A width of 710 gives 704 / 7 =
// 100, with columns at 0, 101, 202 and so on; the last ends at 706 and the remaining 4 pixels stay
// empty at the right.
int QHCalendarWeeksDocument::columnWidth() const
{
    return std::max(0, (width() - 6) / 7);
}

QRect QHCalendarWeeksDocument::cellRect(QDate day) const
{
    const std::optional<int> week = m_calendar->weekIndex(day);
    if (!week)
        return {};
    const int column = int(m_calendar->weekStarts()[*week].daysTo(day));
    const int c = columnWidth();
    return QRect(column * (c + 1), *week * Model::rowPitch, c, Model::rowHeight);
}

// The slot is not checked against the cards, which lets moreRect ask for the one after the last
// chip.
QRect QHCalendarWeeksDocument::chipRect(QDate day, int index) const
{
    const QRect cell = cellRect(day);
    return QRect(
        cell.left() + 2, cell.top() + Model::chipTop + index * Model::chipPitch, cell.width() - 4, Model::chipHeight);
}

QRect QHCalendarWeeksDocument::moreRect(QDate day) const
{
    const QRect cell = cellRect(day);
    const Model::Slots fit = Model::chipSlots(cell.height(), int(cards(day).size()));
    if (fit.hidden < 1)
        return {};
    return chipRect(day, fit.chips);
}

// The reference leads into the calendar view's own map and holds until that map changes. A day
// without cards gets a shared empty list, since a reference needs something that outlives the
// call.
const QList<TaskCard> &QHCalendarWeeksDocument::cards(QDate day) const
{
    static const QList<TaskCard> none;
    const auto found = m_calendar->m_dayCards.constFind(day);
    return found == m_calendar->m_dayCards.constEnd() ? none : *found;
}

// Finds the cell by division, then tests the items in it: the chips with their dots, the button,
// and the bare day when none of them holds the point.
QHCalendarWeeksDocument::Hit QHCalendarWeeksDocument::hitAt(const QPoint &position) const
{
    const QList<QDate> &weeks = m_calendar->weekStarts();
    const int c = columnWidth();
    // Negative points are refused before the division, which rounds towards zero: x = -5 would
    // give column 0.
    if (position.x() < 0 || position.y() < 0 || c <= 0)
        return {};
    const int week = position.y() / Model::rowPitch;
    const int column = position.x() / (c + 1);
    if (week >= weeks.size() || column > 6)
        return {};
    const QDate day = weeks[week].addDays(column);
    const QRect cell = cellRect(day);
    // The division counts a gap with the cell before it: with columns of 100, x = 100 gives 100 /
    // 101 = 0, yet cell 0 covers 0 to 99. Such points are no hit.
    if (!cell.contains(position))
        return {};
    const int count = int(cards(day).size());
    const Model::Slots fit = Model::chipSlots(cell.height(), count);
    for (int i = 0; i < fit.chips; ++i) {
        const QRect chip = chipRect(day, i);
        if (chip.contains(position)) {
            const bool onDot = QHCalendarTaskChip::dotRect(chip).contains(position);
            return { onDot ? Hit::Kind::dot : Hit::Kind::chip, day, i, chip };
        }
    }
    const QRect more = moreRect(day);
    if (more.contains(position))
        return { Hit::Kind::more, day, -1, more };
    return { Hit::Kind::day, day, -1, cell };
}

QList<QHCalendarWeeksDocument::Item> QHCalendarWeeksDocument::itemsInView() const
{
    QList<Item> items;
    const QList<QDate> &weeks = m_calendar->weekStarts();
    const QRect shown = visibleRegion().boundingRect();
    if (shown.isEmpty() || weeks.isEmpty())
        return items;
    const QSet<QUuid> &selected = m_calendar->selectedTaskIDs();
    // Weeks partly in view count. With a row pitch of 100, a view from 150 to 349 gives weeks 1 to
    // 3.
    const int first = std::max(0, shown.top() / Model::rowPitch);
    const int last = std::min(int(weeks.size()) - 1, shown.bottom() / Model::rowPitch);
    for (int week = first; week <= last; ++week) {
        for (int column = 0; column < 7; ++column) {
            const QDate day = weeks[week].addDays(column);
            const QList<TaskCard> &shownCards = cards(day);
            const Model::Slots fit = Model::chipSlots(cellRect(day).height(), int(shownCards.size()));
            for (int i = 0; i < fit.chips; ++i) {
                const TaskCard &card = shownCards[i];
                QString name = card.text + QStringLiteral(", ") + Model::statusLabel(int(card.statusRaw));
                if (card.calendarPlanned)
                    name += QStringLiteral(", planned");
                items.append({ day, i, name, selected.contains(card.taskID) });
            }
            if (fit.hidden > 0)
                items.append({ day, -1, Model::moreTitle(fit.hidden), false });
        }
    }
    return items;
}

void QHCalendarWeeksDocument::updateDay(QDate day)
{
    update(cellRect(day));
}

void QHCalendarWeeksDocument::flash(QDate day)
{
    m_flashing.insert(day);
    updateDay(day);
    QTimer::singleShot(flashMilliseconds, this, [this, day] {
        m_flashing.remove(day);
        updateDay(day);
    });
}

void QHCalendarWeeksDocument::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QList<QDate> &weeks = m_calendar->weekStarts();
    const QRect dirty = event->rect();
    // Walks just the weeks the dirty area touches. Without weeks, last is -1 and the loop does not
    // run.
    const int first = std::max(0, dirty.top() / Model::rowPitch);
    const int last = std::min(int(weeks.size()) - 1, dirty.bottom() / Model::rowPitch);
    for (int week = first; week <= last; ++week) {
        for (int column = 0; column < 7; ++column) {
            const QDate day = weeks[week].addDays(column);
            const QRect rect = cellRect(day);
            if (rect.intersects(dirty))
                paintCell(painter, day, rect);
        }
    }
}

void QHCalendarWeeksDocument::paintCell(QPainter &painter, QDate day, const QRect &rect) const
{
    const QHTheme &theme = QHTheme::shared();
    const bool today = day == m_calendar->today();
    // The cells of one paint event share the painter; without save and restore the font and pen of
    // one would carry over into the next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.tableBackground();
    if (m_dropTarget == day || m_flashing.contains(day)) {
        fill = theme.accentText();
        fill.setAlphaF(0.15f);
    }
    // The outline is inset by half its width, so the stroke stays inside the cell. On the edge
    // itself, half of it would fall outside the rect that updateDay repaints and could leave
    // traces.
    const qreal border = today ? 2 : 1;
    painter.setPen(QPen(today ? theme.accentText() : theme.tableSeparator(), border));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect).adjusted(border / 2, border / 2, -border / 2, -border / 2), 4, 4);

    const bool monthStart = day.day() == 1;
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setWeight(monthStart || today ? QFont::Bold : QFont::Medium);
    painter.setFont(font);
    // The first match wins: today, then the first of a month, then a weekend day. Saturday is 6
    // and Sunday 7, so the test catches both.
    QColor number = theme.bodyText();
    if (today)
        number = theme.accentText();
    else if (monthStart)
        number = theme.headingText();
    else if (day.dayOfWeek() >= Qt::Saturday)
        number = theme.lightText();
    painter.setPen(number);
    const QString label = monthStart ? Model::monthShort(day) + QLatin1Char(' ') + QString::number(day.day())
                                     : QString::number(day.day());
    painter.drawText(
        QRect(rect.left() + 5, rect.top() + 3, rect.width() - 10, 14), Qt::AlignLeft | Qt::AlignTop, label);

    const QList<TaskCard> &shown = cards(day);
    const Model::Slots fit = Model::chipSlots(rect.height(), int(shown.size()));
    const QSet<QUuid> &selected = m_calendar->selectedTaskIDs();
    for (int i = 0; i < fit.chips; ++i) {
        const bool hovered = m_hovered.day == day && m_hovered.index == i;
        QHCalendarTaskChip::paint(painter, chipRect(day, i), shown[i], selected.contains(shown[i].taskID), hovered);
    }
    if (fit.hidden > 0) {
        QFont small = painter.font();
        small.setPixelSize(9);
        small.setWeight(QFont::Medium);
        painter.setFont(small);
        painter.setPen(theme.lightText());
        painter.drawText(moreRect(day), Qt::AlignCenter, Model::moreTitle(fit.hidden));
    }
    painter.restore();
}

void QHCalendarWeeksDocument::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width of 20 or less leaves the flag set for a later resize. It is cleared before the timer
    // is set, so further resizes in the meantime queue no second scroll.
    if (width() > 20 && m_calendar->m_needsInitialScrollToToday) {
        m_calendar->m_needsInitialScrollToToday = false;
        // Once the scroll area has taken the new height into its range.
        QTimer::singleShot(0, m_calendar, [calendar = m_calendar] {
            calendar->scrollToWeekContaining(calendar->today(), false);
            calendar->updateTitle();
        });
    }
}

void QHCalendarWeeksDocument::setHovered(const Hit &hit)
{
    const bool onChip = hit.kind == Hit::Kind::chip || hit.kind == Hit::Kind::dot;
    // A button or a bare cell is stored as an empty hit, so m_hovered.day is valid only while a
    // chip is hovered.
    const Hit now = onChip ? hit : Hit {};
    if (now.day == m_hovered.day && now.index == m_hovered.index)
        return;
    if (m_hovered.day.isValid())
        update(m_hovered.rect);
    m_hovered = now;
    if (m_hovered.day.isValid())
        update(m_hovered.rect);
    setCursor(hit.kind == Hit::Kind::more || hit.kind == Hit::Kind::dot ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void QHCalendarWeeksDocument::leaveEvent(QEvent *event)
{
    setHovered({});
    QWidget::leaveEvent(event);
}

void QHCalendarWeeksDocument::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    const Hit hit = hitAt(at);
    switch (hit.kind) {
    case Hit::Kind::chip:
    case Hit::Kind::dot:
        m_press = Press { hit, at, false, false };
        return;
    case Hit::Kind::more:
        m_calendar->showDayList(hit.day);
        return;
    case Hit::Kind::day:
    case Hit::Kind::none:
        m_calendar->clearSelection();
        return;
    }
}

void QHCalendarWeeksDocument::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends a double click in place of the second press, so the press is handled here. On the
    // button or a bare cell it acts at once and stores nothing, which ends the matter below.
    mousePressEvent(event);
    if (!m_press)
        return;
    // The double click opens the card at once; the release that follows does nothing more.
    m_press->twice = true;
    const QList<TaskCard> &shown = cards(m_press->hit.day);
    // A double click on the dot opens nothing: its first click has already moved the status on,
    // and the second release is skipped.
    if (m_press->hit.kind == Hit::Kind::chip && m_press->hit.index < shown.size())
        m_calendar->chipClicked(shown[m_press->hit.index], event->modifiers(), true);
}

void QHCalendarWeeksDocument::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (!m_press || !(event->buttons() & Qt::LeftButton)) {
        setHovered(hitAt(at));
        return;
    }
    if (m_press->dragged || (at - m_press->at).manhattanLength() <= 0)
        return;
    const QPoint moved = at - m_press->at;
    // Straight distance, exclusive: a move of 3 and 2 is about 3.6 and may still be a click, 3 and
    // 3 is about 4.2 and drags.
    if (std::hypot(moved.x(), moved.y()) <= dragDistance)
        return;
    // Set before the card is looked up: if the cards have changed and the slot is gone, later
    // moves and the release find a spent press and do nothing.
    m_press->dragged = true;
    const QList<TaskCard> &shown = cards(m_press->hit.day);
    if (m_press->hit.index < 0 || m_press->hit.index >= shown.size())
        return;
    // Card and size are copied out first, since both are read through m_press. The press is
    // cleared before the drag starts, so no release can turn it into a click as well.
    const TaskCard card = shown[m_press->hit.index];
    const QSize size = m_press->hit.rect.size();
    m_press.reset();
    m_calendar->startChipDrag(card, size);
}

void QHCalendarWeeksDocument::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_press || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const Press press = *std::exchange(m_press, std::nullopt);
    if (press.dragged)
        return;
    const QList<TaskCard> &shown = cards(press.hit.day);
    if (press.hit.index < 0 || press.hit.index >= shown.size())
        return;
    const TaskCard card = shown[press.hit.index];
    if (press.twice)
        return;
    if (press.hit.kind == Hit::Kind::dot) {
        // A release off the dot cancels it and is no chip click either. On it the status steps 0,
        // 1, 2, 3 and back to 0.
        if (QHCalendarTaskChip::dotRect(press.hit.rect).contains(event->position().toPoint()))
            m_calendar->setStatus({ card }, (int(card.statusRaw) + 1) % 4);
        return;
    }
    m_calendar->chipClicked(card, event->modifiers(), false);
}

void QHCalendarWeeksDocument::contextMenuEvent(QContextMenuEvent *event)
{
    const Hit hit = hitAt(event->pos());
    if (hit.kind != Hit::Kind::chip && hit.kind != Hit::Kind::dot)
        return;
    const QList<TaskCard> &shown = cards(hit.day);
    if (hit.index >= shown.size())
        return;
    m_calendar->showChipMenu(shown[hit.index], hit.rect, event->globalPos());
}

void QHCalendarWeeksDocument::setDropTarget(const std::optional<QDate> &day)
{
    if (day == m_dropTarget)
        return;
    if (m_dropTarget)
        updateDay(*m_dropTarget);
    m_dropTarget = day;
    if (m_dropTarget)
        updateDay(*m_dropTarget);
}

void QHCalendarWeeksDocument::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags of this process: another program's data never changes a task.
    if (!event->source() || !m_calendar->canAcceptDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // An enter event is also a move event, so the first cell lights up at once. The move handler
    // may still take back the acceptance above, over a gap between cells.
    dragMoveEvent(event);
}

void QHCalendarWeeksDocument::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->source() || !m_calendar->canAcceptDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    // In viewport coordinates, as the distance to the visible edges matters for scrolling, not the
    // place within the long document.
    m_calendar->updateDragAutoscroll(mapTo(m_calendar->m_scrollArea->viewport(), at));
    const Hit hit = hitAt(at);
    if (hit.kind == Hit::Kind::none) {
        setDropTarget(std::nullopt);
        // The refusal covers one pixel, so the next move is asked about again.
        event->ignore(QRect(at, QSize(1, 1)));
        return;
    }
    setDropTarget(hit.day);
    event->acceptProposedAction();
}

void QHCalendarWeeksDocument::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTarget(std::nullopt);
    m_calendar->stopDragAutoscroll();
    QWidget::dragLeaveEvent(event);
}

void QHCalendarWeeksDocument::dropEvent(QDropEvent *event)
{
    // Qt sends a drop instead of a leave, so highlight and autoscroll are ended here too, even
    // when the drop is then refused.
    setDropTarget(std::nullopt);
    m_calendar->stopDragAutoscroll();
    const Hit hit = hitAt(event->position().toPoint());
    if (!event->source() || hit.kind == Hit::Kind::none || !m_calendar->drop(event->mimeData(), hit.day)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}
