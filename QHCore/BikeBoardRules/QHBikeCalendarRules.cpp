/*
 * Turns a date, a scroll offset or a set of rows into plain values for a week grid: week lists,
 * row positions, frames and texts. The list from weekStartDates is the shared axis: weekIndex and
 * topVisibleWeekStart read it by position, and scrollTarget, documentHeight and dayCellFrame turn
 * a position into points with the same row pitch. Rows are grouped by entriesByDay, and a day's
 * group can then go to dayIsOverdue and daySignature. Two things outlive a call: a formatter cache
 * for each thread, and the mutex-guarded set of frame keys already logged.
 */
#include "QHBikeCalendarRules.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHDateTemplate.h"

#include <QHashFunctions>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace QHBikeCalendar {

namespace {

constexpr qreal halfRow = 44;
constexpr qreal autoscrollEdge = 30;
constexpr qreal autoscrollStep = 12;

// Days are formatted on their own fields: the day at noon in UTC. One formatter per pattern and
// locale, made on first use.
QString formatDay(QDate day, const QString &pattern)
{
    // The cache is per thread, so it needs no lock. The locale is part of the key, so a changed
    // locale gets its own formatter instead of an old one. Formatter and instant both use UTC, so
    // no local time zone can move the text to a neighbouring day.
    static thread_local QHash<QString, QHDateFormatter> made;
    const QString locale = QHDateTemplate::currentLocaleName();
    const QString key = pattern + u'|' + locale;
    auto found = made.find(key);
    if (found == made.end())
        found = made.insert(key, QHDateFormatter::withPattern(pattern, locale, QTimeZone::utc()));
    return found->format(QDateTime(day, QTime(12, 0), QTimeZone::utc()));
}

// Each value is mixed into the running seed, so the order of the add calls counts as well as the
// values.
struct Hasher {
    size_t seed = 0;
    template <class T> void add(const T &value) { seed = QtPrivate::QHashCombine()(seed, value); }
};

} // namespace

// ---- Weeks ----

QDate weekStart(QDate day)
{
    // The days since the first weekday: a Sunday gives (7 - 1 + 7) % 7 = 6 and goes back six days,
    // a Monday gives 0. The added 7 would keep the remainder from going negative with a later
    // first weekday.
    return day.addDays(-((day.dayOfWeek() - int(firstWeekday) + 7) % 7));
}

QList<QDate> weekStartDates(QDate today)
{
    QList<QDate> starts;
    const QDate from = today.addMonths(-12);
    const QDate to = today.addMonths(12);
    if (!from.isValid() || !to.isValid())
        return starts;
    // For today 15 March 2024 the starts run from 13 March 2023 to 10 March 2025, 105 weeks.
    for (QDate start = weekStart(from); start.isValid() && start <= to; start = start.addDays(7))
        starts.append(start);
    return starts;
}

std::optional<qsizetype> weekIndex(const QList<QDate> &weekStarts, QDate day)
{
    if (weekStarts.isEmpty() || !day.isValid())
        return std::nullopt;
    // Both dates are week starts, so the division is exact and an earlier week comes out negative.
    // This relies on the list having one start for every week, without holes.
    const qint64 index = weekStarts.first().daysTo(weekStart(day)) / 7;
    if (index < 0 || index >= weekStarts.size())
        return std::nullopt;
    return qsizetype(index);
}

std::optional<QDate> topVisibleWeekStart(const QList<QDate> &weekStarts, qreal offset)
{
    if (weekStarts.isEmpty())
        return std::nullopt;
    // With a pitch of 89 the top week changes at offset 45: 44 gives 88 / 89 and stays on week 0,
    // 45 gives exactly 1.
    const qreal index = std::floor((offset + halfRow) / rowPitch);
    if (index >= 0 && index < qreal(weekStarts.size()))
        return weekStarts.at(qsizetype(index));
    return weekStarts.first();
}

qreal scrollTarget(qsizetype weekIndex, qreal documentHeight, qreal visibleHeight)
{
    return std::min(qreal(weekIndex) * rowPitch, std::max<qreal>(documentHeight - visibleHeight, 0));
}

QDate monthStep(QDate topWeekStart, int months)
{
    // A day missing from the target month becomes that month's last day, and the result need not
    // be a week start; weekIndex accepts any day of a week.
    return topWeekStart.addMonths(months);
}

// ---- Texts ----

QString monthTitle(QDate weekStart)
{
    // The fourth day lies in the month that holds most of the week: the week of 29 January 2024 is
    // titled by 1 February.
    return formatDay(weekStart.addDays(3), QStringLiteral("MMMM yyyy"));
}

QString dayNumberText(QDate day)
{
    QString text = QString::number(day.day());
    if (day.day() == 1)
        text += u' ' + formatDay(day, QStringLiteral("MMM"));
    return text;
}

QString dayListTitle(QDate day)
{
    return formatDay(day, QStringLiteral("EEEE, d MMMM"));
}

QStringList weekdayInitials()
{
    // 1 January 2024 was a Monday.
    const QDate monday(2024, 1, 1);
    QStringList initials;
    for (int i = 0; i < 7; ++i)
        initials.append(formatDay(monday.addDays((int(firstWeekday) - 1 + i) % 7), QStringLiteral("ccccc")));
    return initials;
}

// ---- Rows and days ----

bool isClosed(const QString &status)
{
    return status == u"done" || status == u"canceled";
}

bool isOverdue(QDate day, QDate today, const QString &status)
{
    return day < today && !isClosed(status);
}

bool dayIsOverdue(QDate day, QDate today, const Rows &rows)
{
    return day < today
        && std::any_of(rows.cbegin(), rows.cend(), [](const QHBikeTaskEntry &row) { return !isClosed(row.status); });
}

bool selectionMatches(const std::optional<Key> &key, const QHBikeTaskEntry &row)
{
    // A row without an id never matches, even in the selected file.
    return key && row.bikeRowID && row.fileURL == key->first && *row.bikeRowID == key->second;
}

QHash<QDate, Rows> entriesByDay(const Rows &rows)
{
    QHash<QDate, Rows> days;
    const QHCalendar calendar = QHCalendar::current();
    // Due values repeat from row to row: each is read once.
    QHash<QString, QDate> read;
    for (const QHBikeTaskEntry &row : rows) {
        const std::optional<QString> due = row.due();
        if (!due)
            continue;
        auto known = read.constFind(*due);
        if (known == read.cend()) {
            const std::optional<QDateTime> instant = QHDateOnly::localDate(*due);
            // Unreadable text is remembered as an invalid date, so it too is parsed once and its
            // rows are skipped below.
            known = read.insert(*due, instant ? calendar.day(*instant) : QDate());
        }
        if (known->isValid())
            days[*known].append(row);
    }
    return days;
}

size_t daySignature(const Rows &rows, bool containsSelection, bool isToday)
{
    Hasher hasher;
    hasher.add(rows.size());
    for (const QHBikeTaskEntry &row : rows) {
        hasher.add(row.bikeRowID.value_or(row.text));
        hasher.add(row.status);
        hasher.add(row.due().value_or(QString()));
        hasher.add(row.text);
    }
    hasher.add(containsSelection);
    // Flipping the lowest bit guarantees that the same content signs differently on today's cell.
    return isToday ? hasher.seed ^ 1 : hasher.seed;
}

// ---- Frames ----

QRectF finiteFrame(const QString &key, const QRectF &rect)
{
    if (std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height()))
        return rect;
    static QMutex lock;
    static QSet<QString> reported;
    bool first = false;
    {
        QMutexLocker locked(&lock);
        if (!reported.contains(key)) {
            reported.insert(key);
            first = true;
        }
    }
    if (first) {
        const QString text
            = QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
        // Logged after the lock is released, so other threads don't wait for the message.
        qWarning("%s", qPrintable(QStringLiteral("QHBikeBoard GEOMETRY: non-finite frame from %1: %2").arg(key, text)));
    }
    return {};
}

QRect pixelFrame(const QRectF &frame)
{
    // Edges are rounded, not sizes: a frame from 10.4 to 20.8 becomes 10 to 21, and a neighbour
    // starting at 20.8 also starts at 21. The input must be finite, since lround has no defined
    // result otherwise.
    const int left = int(std::lround(frame.left()));
    const int top = int(std::lround(frame.top()));
    const int right = int(std::lround(frame.right()));
    const int bottom = int(std::lround(frame.bottom()));
    return { left, top, std::max(0, right - left), std::max(0, bottom - top) };
}

std::optional<PaneLayout> paneLayout(qreal width, qreal height)
{
    const qreal inner = width - 20;
    // Written as a negation so that a NaN width is refused too.
    if (!(inner > 0))
        return std::nullopt;
    // The header band is 26 high at the top, the weekday names under it, the weeks below.
    PaneLayout layout;
    layout.previousMonth = finiteFrame(QStringLiteral("nav0"), { 10, 4, 18, 18 });
    layout.nextMonth = finiteFrame(QStringLiteral("nav1"), { width - 10 - 18, 4, 18, 18 });
    // At width 440 this spans 354 to 406, 6 short of the next-month button at 412; the title ends
    // at 346.
    layout.today = finiteFrame(QStringLiteral("today"), { width - 10 - 18 - 52 - 6, 5, 52, 18 });
    layout.title = finiteFrame(QStringLiteral("calTitle"), { 28, 4, inner - 102, 18 });
    for (int i = 0; i < 7; ++i)
        layout.weekdays[size_t(i)] = finiteFrame(QStringLiteral("weekday"), { 10 + i * inner / 7, 28, inner / 7, 12 });
    // The 8 is a gap of 2 under the weekday names plus the 6 below the weeks: a height of 500
    // gives 452, from 42 to 494.
    const qreal scrollHeight = std::max<qreal>(height - 26 - 14 - 8, 0);
    layout.scroll = finiteFrame(QStringLiteral("calScroll"), { 10, height - 6 - scrollHeight, inner, scrollHeight });
    return layout;
}

bool gridNeedsLayout(qreal contentWidth, qreal lastWidth)
{
    return contentWidth > 20 && std::abs(contentWidth - lastWidth) > 0.5;
}

qreal documentHeight(qsizetype weeks)
{
    // The last week has no spacing line after it, hence the 1 taken off; zero weeks give 0, not
    // -1.
    return std::max<qreal>(qreal(weeks) * rowPitch - 1, 0);
}

QRectF dayCellFrame(qsizetype week, int weekday, qreal contentWidth)
{
    // Six gaps of 1 are set aside before dividing: a width of 426 gives columns of 60, with cells
    // 59 wide at 0, 61, 122 and so on.
    const qreal column = (contentWidth - 6) / 7;
    return finiteFrame(
        QStringLiteral("dayCell"), { weekday * (column + 1), qreal(week) * rowPitch, column - 1, dayCellHeight });
}

DayCellLayout dayCellLayout(qreal width, qreal height, qsizetype chips)
{
    DayCellLayout layout;
    layout.dayNumber = finiteFrame(QStringLiteral("dayNum"), { 3, 2, width - 6, 13 });
    qsizetype capacity = qsizetype(std::floor((height - 17) / chipPitch));
    if (capacity < 1)
        capacity = 0;
    // When not all chips fit, one slot is given up for the overflow line. A cell 87 high holds
    // two: two rows show both, three rows show one chip and a rest of 2.
    const qsizetype visible = capacity >= chips ? chips : std::max<qsizetype>(capacity - 1, 0);
    for (qsizetype k = 1; k <= visible; ++k)
        layout.chips.append(finiteFrame(QStringLiteral("chip"), { 2, qreal(chipPitch * k - 11), width - 4, 26 }));
    layout.rest = chips - visible;
    if (layout.rest >= 1)
        layout.overflow = finiteFrame(QStringLiteral("overflow"), { 2, height - 11, width - 4, 10 });
    return layout;
}

QRectF chipLabelFrame(qreal width, qreal height)
{
    return finiteFrame(QStringLiteral("chipLabel"), { 3, 1, width - 6, height - 2 });
}

// ---- Chips ----

ChipTone chipTone(const QString &status, bool overdue)
{
    // Tested first, so a caller passing overdue gets red whatever the status; isOverdue already
    // leaves out closed rows.
    if (overdue)
        return ChipTone::red;
    if (status == u"done")
        return ChipTone::green;
    if (status == u"canceled")
        return ChipTone::gray;
    return ChipTone::blue;
}

qreal chipFillAlpha(bool selected)
{
    return selected ? 0.3 : 0.2;
}

// ---- Dragging ----

std::optional<qreal> autoscrollOffset(qreal y, qreal visibleHeight, qreal offset, qreal documentHeight)
{
    qreal step = 0;
    // The top edge is tested first and wins where a low view makes the two zones overlap.
    if (y < autoscrollEdge)
        step = -autoscrollStep;
    else if (y > visibleHeight - autoscrollEdge)
        step = autoscrollStep;
    else
        return std::nullopt;
    // The inner maximum keeps the upper limit at 0 when the weeks are shorter than the view. From
    // offset 5 a step up stops at 0, and the next one returns none.
    const qreal moved = std::min(std::max<qreal>(offset + step, 0), std::max<qreal>(documentHeight - visibleHeight, 0));
    if (std::abs(moved - offset) <= 0.01)
        return std::nullopt;
    return moved;
}

// ---- A day's list ----

DayListSize dayListSize(qsizetype rows)
{
    // Eleven rows want 396 and fit; twelve want 428, so the height stays at 420 and the list
    // scrolls.
    const int wanted = int(rows) * 32 + 44;
    return { popoverWidth, std::min(wanted, popoverMaxHeight), wanted > popoverMaxHeight };
}

} // namespace QHBikeCalendar
