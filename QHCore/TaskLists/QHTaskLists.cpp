/*
 * Holds the tab texts, sets tasks against today and puts task rows in order. marks, isOnToday and
 * todayCount share the memos behind dayOf and today, which are kept per thread and so need no
 * lock; the date formatters are shared by all threads behind a mutex. Day comparisons go through
 * the calendar passed in, so one pass over a list should use one moment and one calendar.
 * taskOrder and sortedInTaskOrder apply the same keys, the second with titles ranked beforehand by
 * a TitleOrder.
 */
#include "QHTaskLists.h"

#include "QHCore/TaskLists/QHTaskListsDetail.h"
#include "QHCore/Tasks/QHTaskDue.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHDateTemplate.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHUnicode.h"

#include <QCollator>
#include <QMutex>

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

struct TabText {
    QHTaskLists::Tab tab;
    const char16_t *raw;
    const char16_t *title;
    const char16_t *empty;
};

// The rows must stay in the order of the Tab enum, because textOf uses the tab's number as the
// index.
constexpr TabText tabTexts[] = {
    { QHTaskLists::Tab::inbox, u"inbox", u"Inbox",
        u"Your Inbox is empty. Tasks you write in a daily note with no project, scheduled date or due date gather here." },
    { QHTaskLists::Tab::today, u"today", u"Today", u"Nothing for today." },
    { QHTaskLists::Tab::upcoming, u"upcoming", u"Upcoming", u"Nothing scheduled or due in the days ahead." },
    { QHTaskLists::Tab::projects, u"projects", u"Projects",
        u"No open tasks with a project. Tasks without one are in All, under their notes." },
    { QHTaskLists::Tab::all, u"all", u"All", u"No open tasks." },
    { QHTaskLists::Tab::done, u"done", u"Done", u"No finished tasks yet." },
};

const TabText &textOf(QHTaskLists::Tab tab)
{
    return tabTexts[static_cast<int>(tab)];
}

// Numbers compared with the larger first, then a present date before an absent one and the
// earlier first: the keys of the task order before the title.
int compareBeforeTitle(const QHTaskListItem &a, const QHTaskListItem &b)
{
    if (a.priority != b.priority)
        return a.priority > b.priority ? -1 : 1;
    if (a.due.has_value() != b.due.has_value())
        return a.due ? -1 : 1;
    // Instants are compared, not days: of two tasks due on the same day, the one with the earlier
    // time comes first.
    if (a.due && *a.due != *b.due)
        return *a.due < *b.due ? -1 : 1;
    return 0;
}

} // namespace

QDate QHTaskListsDetail::dayOf(const QDateTime &instant, const QHCalendar &calendar)
{
    // Remembers the day of each instant, since the same dates are asked for again and again while
    // lists are built. The key is the instant alone, so the memo is valid for one time zone and is
    // emptied when the zone changes. The size limit keeps a long-lived thread from gathering days
    // without end.
    thread_local QTimeZone forZone;
    thread_local QHash<qint64, QDate> days;
    if (forZone != calendar.timeZone() || days.size() > 100'000) {
        forZone = calendar.timeZone();
        days.clear();
    }
    const qint64 ms = instant.toMSecsSinceEpoch();
    const auto found = days.constFind(ms);
    if (found != days.constEnd())
        return *found;
    const QDate day = calendar.day(instant);
    days.insert(ms, day);
    return day;
}

// The reference points at this thread's memo, and a later call with another moment or zone
// overwrites it. Copy what has to outlast such a call.
const QHTaskListsDetail::Today &QHTaskListsDetail::today(const QDateTime &now, const QHCalendar &calendar)
{
    thread_local QDateTime forNow;
    thread_local QTimeZone forZone;
    thread_local Today memo;
    // The test for a valid day forces the first filling, when nothing has been worked out yet.
    if (forNow != now || forZone != calendar.timeZone() || !memo.day.isValid()) {
        forNow = now;
        forZone = calendar.timeZone();
        memo.day = calendar.day(now);
        // If the calendar gives no moment for that hour, the cutoff becomes now itself, and a task
        // due today then counts as overdue.
        memo.cutoff = calendar.moment(memo.day, QTime(QHTaskDue::overdueHour, 0)).value_or(now);
    }
    return memo;
}

// The time of day in the due date plays no part. A task due yesterday is overdue; one due today
// becomes so when now reaches the cutoff, even if its own time is earlier or later.
bool QHTaskListsDetail::isOverdue(const QDateTime &due, const QDateTime &now, const QHCalendar &calendar)
{
    const Today &current = today(now, calendar);
    const QDate dueDay = calendar.day(due);
    return dueDay < current.day || (dueDay == current.day && now >= current.cutoff);
}

QString QHTaskLists::rawValue(Tab tab)
{
    return QString::fromUtf16(textOf(tab).raw);
}

std::optional<QHTaskLists::Tab> QHTaskLists::tabFromRawValue(const QString &rawValue)
{
    for (const TabText &text : tabTexts) {
        if (rawValue == QStringView(text.raw))
            return text.tab;
    }
    return std::nullopt;
}

QString QHTaskLists::title(Tab tab)
{
    return QString::fromUtf16(textOf(tab).title);
}

QString QHTaskLists::emptyText(Tab tab)
{
    return QString::fromUtf16(textOf(tab).empty);
}

QHTaskLists::Marks QHTaskLists::marks(const QHTaskListItem &item, const QDateTime &now, const QHCalendar &calendar)
{
    Marks result;
    if (!item.isOpen())
        return result;
    const QDate today = QHTaskListsDetail::today(now, calendar).day;
    std::optional<QDate> dueDay;
    if (item.due) {
        dueDay = QHTaskListsDetail::dayOf(*item.due, calendar);
        // Overdue and due today exclude each other: past the cutoff, a task due today carries only
        // the overdue mark.
        if (QHTaskListsDetail::isOverdue(*item.due, now, calendar))
            result.rawValue |= Marks::overdue;
        else if (*dueDay == today)
            result.rawValue |= Marks::dueToday;
    }
    if (item.scheduled) {
        const QDate scheduled = QHTaskListsDetail::dayOf(*item.scheduled, calendar);
        if (scheduled == today)
            result.rawValue |= Marks::startsToday;
        else if (scheduled < today && !item.isInProgress())
            result.rawValue |= Marks::lateToStart;
        // Days are compared, so a task scheduled later on its due day is not marked. Scheduled on
        // the 12th and due on the 10th, it is, whatever today is.
        if (dueDay && scheduled > *dueDay)
            result.rawValue |= Marks::plannedAfterDue;
    }
    if (item.isInProgress())
        result.rawValue |= Marks::inProgress;
    return result;
}

bool QHTaskLists::isOnToday(const QHTaskListItem &item, const QDateTime &now, const QHCalendar &calendar)
{
    if (!item.isOpen())
        return false;
    const QDate today = QHTaskListsDetail::today(now, calendar).day;
    if (item.due) {
        // Overdue or due today: due on today or earlier.
        if (QHTaskListsDetail::dayOf(*item.due, calendar) <= today)
            return true;
    }
    // A scheduled day decides alone here, so a task in progress that is scheduled for tomorrow
    // stays off Today unless its due day has come.
    if (item.scheduled)
        return QHTaskListsDetail::dayOf(*item.scheduled, calendar) <= today;
    return item.isInProgress();
}

QHTaskLists::TodayCount QHTaskLists::todayCount(
    const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar)
{
    TodayCount result;
    for (const QHTaskListItem &item : items) {
        if (!isOnToday(item, now, calendar))
            continue;
        ++result.count;
        // The overdue tasks are part of the count, not added to it: three tasks of which one is
        // overdue give 3 and 1.
        if (item.due && QHTaskListsDetail::isOverdue(*item.due, now, calendar))
            ++result.overdue;
    }
    return result;
}

std::optional<QDateTime> QHTaskLists::upcomingDay(const QHTaskListItem &item, const QHCalendar &calendar)
{
    // The scheduled day wins even when the due day is earlier.
    if (item.scheduled)
        return calendar.startOfDay(*item.scheduled);
    if (item.due)
        return calendar.startOfDay(*item.due);
    return std::nullopt;
}

namespace QHTaskListsDetail {

// The day written with a localized template in the user's current locale. Formatters are kept per
// locale and template; each one formats the wall-clock reading of the day in UTC, so that the
// calendar alone decides which day it is.
QString formatDay(const QString &dateTemplate, const QDateTime &day, const QHCalendar &calendar)
{
    static QMutex lock;
    static QHash<QString, std::shared_ptr<QHDateFormatter>> formatters;
    const QString locale = QHDateTemplate::currentLocaleName();
    // The locale is part of the key, so a change of the user's locale gets a new formatter instead
    // of an old one.
    const QString key = locale + u'\n' + dateTemplate;
    std::shared_ptr<QHDateFormatter> formatter;
    {
        // The lock covers only the lookup and the making of the entry. The shared pointer copied
        // out keeps the formatter alive for the formatting that follows outside the lock.
        QMutexLocker locker(&lock);
        std::shared_ptr<QHDateFormatter> &entry = formatters[key];
        if (!entry) {
            QString pattern = QHDateTemplate::pattern(dateTemplate, locale);
            // Without a localized pattern the template itself serves as the pattern.
            if (pattern.isEmpty())
                pattern = dateTemplate;
            entry = std::make_shared<QHDateFormatter>(QHDateFormatter::withPattern(pattern, locale, QTimeZone::utc()));
        }
        formatter = entry;
    }
    // The formatter is set to UTC, so it needs the wall-clock reading; the plain instant could
    // come out as the neighbouring day.
    return formatter->format(calendar.wallClock(day));
}

} // namespace QHTaskListsDetail

QString QHTaskLists::dayTitle(const QDateTime &day, const QHCalendar &calendar, bool relative, const QDateTime &now)
{
    const QString written = QHTaskListsDetail::formatDay(QStringLiteral("EEE d MMM"), day, calendar);
    if (!relative)
        return written;
    // Whole dates are compared, so days of 23 or 25 hours at a clock change do not upset Tomorrow
    // and Yesterday.
    const QDate shown = calendar.day(day);
    const QDate today = calendar.day(now);
    if (shown == today)
        return QStringLiteral("Today \u00B7 ") + written;
    if (shown == today.addDays(1))
        return QStringLiteral("Tomorrow \u00B7 ") + written;
    if (shown == today.addDays(-1))
        return QStringLiteral("Yesterday \u00B7 ") + written;
    return written;
}

bool QHTaskLists::taskOrder(const QHTaskListItem &lhs, const QHTaskListItem &rhs)
{
    if (const int before = compareBeforeTitle(lhs, rhs))
        return before < 0;
    if (lhs.noteTitle != rhs.noteTitle) {
        // The collator is made once per thread. Titles that differ but collate the same fall
        // through to the line order below.
        thread_local const QCollator collator = QHNameOrder::localizedStandard();
        if (const int titles = collator.compare(lhs.noteTitle, rhs.noteTitle))
            return titles < 0;
    }
    return lhs.paragraphIndex < rhs.paragraphIndex;
}

// Each distinct title gets its sort key once, however many tasks its note has, and the ranks
// follow from sorting those keys.
QHTaskLists::TitleOrder::TitleOrder(const QList<QHTaskListItem> &items)
{
    QSet<QString> seen;
    QStringList titles;
    for (const QHTaskListItem &item : items) {
        if (!seen.contains(item.noteTitle)) {
            seen.insert(item.noteTitle);
            titles.append(item.noteTitle);
        }
    }
    const QCollator collator = QHNameOrder::localizedStandard();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(titles.size());
    for (const QString &title : std::as_const(titles))
        keys.push_back(collator.sortKey(title));
    std::vector<qsizetype> order(titles.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]) < 0; });
    m_ranks.reserve(titles.size());
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        // The rank moves on only when the key changes, and then to the position: keys k, k, m get
        // the ranks 0, 0, 2. No rank reaches the number of titles, which rank() gives to an
        // unknown title.
        if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0)
            rank = int(i);
        m_ranks.insert(titles.at(order[i]), rank);
    }
}

QList<QHTaskListItem> QHTaskLists::sortedInTaskOrder(QList<QHTaskListItem> items, const TitleOrder &order)
{
    if (items.size() < 2)
        return items;
    // ranks runs parallel to items by original position, so items must not move until the sort is
    // over.
    std::vector<int> ranks;
    ranks.reserve(items.size());
    for (const QHTaskListItem &item : std::as_const(items))
        ranks.push_back(order.rank(item.noteTitle));
    std::vector<qsizetype> positions(items.size());
    std::iota(positions.begin(), positions.end(), 0);
    // Positions are sorted instead of the items, which are large to move about. The keys have to
    // match those of taskOrder, or the two orders would drift apart.
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        const QHTaskListItem &x = items.at(a);
        const QHTaskListItem &y = items.at(b);
        if (const int before = compareBeforeTitle(x, y))
            return before < 0;
        if (ranks[a] != ranks[b])
            return ranks[a] < ranks[b];
        return x.paragraphIndex < y.paragraphIndex;
    });
    QList<QHTaskListItem> sorted;
    sorted.reserve(items.size());
    // Each position occurs once, so no item is read after it has been moved from.
    for (qsizetype position : positions)
        sorted.append(std::move(items[position]));
    return sorted;
}

// Both strings are made canonical first, then compared by scalars, with no regard to the user's
// language.
bool QHTaskListsDetail::plainPrecedes(const QString &lhs, const QString &rhs)
{
    const QString a = QHUnicode::canonical(lhs);
    const QString b = QHUnicode::canonical(rhs);
    // UTF-16 order is scalar order except where a surrogate pair meets U+E000 to U+FFFF.
    return QHUnicode::toScalars(a) < QHUnicode::toScalars(b);
}
