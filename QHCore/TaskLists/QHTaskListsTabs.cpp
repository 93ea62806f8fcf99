/*
 * Groups a flat list of task items into the titled sections of each tab. sections() picks the
 * builder for a tab; a builder filters the items, puts them in buckets by day, project or note,
 * orders the buckets and turns them into sections whose ids start with a prefix of their kind.
 * Instants become calendar days through QHTaskListsDetail::dayOf before they are compared, so the
 * caller's calendar decides where a day ends. Nothing is kept between calls, and now is passed in,
 * so one call judges its items against a single moment.
 */
#include "QHTaskLists.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/TaskLists/QHTaskListsDetail.h"
#include "QHCore/Tasks/QHTaskDue.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUuidText.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <map>

using QHTaskLists::Section;

namespace {

// The task order, with the titles ranked once for the whole list when the caller has not.
QList<QHTaskListItem> inTaskOrder(
    const QList<QHTaskListItem> &items, const QHTaskLists::TitleOrder *order)
{
    // The builders call this once per section, so without a ranking from the caller one TitleOrder
    // is built for each section, from that section's items alone.
    if (order)
        return QHTaskLists::sortedInTaskOrder(items, *order);
    return QHTaskLists::sortedInTaskOrder(items, QHTaskLists::TitleOrder(items));
}

bool isOverdue(const QHTaskListItem &item, const QDateTime &now, const QHCalendar &calendar)
{
    // The test of due guards the dereference; a task without a due date is never overdue.
    return item.due && QHTaskListsDetail::isOverdue(*item.due, now, calendar);
}

bool isDueToday(const QHTaskListItem &item, const QDateTime &now, const QHCalendar &calendar)
{
    // A due date that falls on today but already counts as overdue is left out, so the two
    // predicates never both hold and a task is not counted twice.
    return item.due && !QHTaskListsDetail::isOverdue(*item.due, now, calendar)
        && QHTaskListsDetail::dayOf(*item.due, calendar) == QHTaskListsDetail::today(now, calendar).day;
}

QString dayID(const QDate &day, const QHCalendar &calendar)
{
    // Depends on the day and calendar but not on now, so a section can keep its id from one day to
    // the next while its title, which is given now, may change.
    return QHDateOnly::localString(calendar.startOfDay(day));
}

QStringList pathComponents(const QString &path)
{
    // Empty parts are dropped: "/a//b/" gives a and b, and a text of slashes alone gives an empty
    // list, which callers have to handle.
    return path.split(u'/', Qt::SkipEmptyParts);
}

QString projectText(const QHTaskListItem &item)
{
    // A missing project and one of whitespace alone both come out empty, and projectSections skips
    // both.
    return item.project ? QHUnicode::trimmedWhitespace(*item.project) : QString();
}

QString pathKey(const QString &text)
{
    // Letter case and surplus slashes do not separate projects: "Work//Site/" and "work/site"
    // share the key "work/site". Spaces inside the path do count, so "work / site" is another key.
    QStringList components = pathComponents(text);
    for (QString &component : components)
        component = component.toLower();
    return components.join(u'/');
}

} // namespace

bool QHTaskLists::isInInbox(const QHTaskListItem &item)
{
    // Requiring dailyDay here is what lets inboxSections dereference it without a test of its own.
    return item.isOpen() && item.dailyDay && (!item.project || item.project->isEmpty()) && !item.scheduled && !item.due;
}

QList<Section> QHTaskLists::inboxSections(
    const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar)
{
    // std::greater makes the map run from the newest day to the oldest, which is the order of the
    // sections.
    std::map<QDate, QList<QHTaskListItem>, std::greater<>> days;
    for (const QHTaskListItem &item : items) {
        if (isInInbox(item))
            days[QHTaskListsDetail::dayOf(*item.dailyDay, calendar)].append(item);
    }
    QList<Section> result;
    for (auto &[day, dayItems] : days) {
        // Within a day, tasks of one note stay together and follow their order in that note; the
        // stable sort leaves remaining ties in input order.
        std::stable_sort(dayItems.begin(), dayItems.end(), [](const QHTaskListItem &a, const QHTaskListItem &b) {
            if (a.noteTitle != b.noteTitle)
                return QHTaskListsDetail::plainPrecedes(a.noteTitle, b.noteTitle);
            return a.paragraphIndex < b.paragraphIndex;
        });
        Section section;
        section.id = QStringLiteral("inbox-") + dayID(day, calendar);
        section.title = dayTitle(calendar.startOfDay(day), calendar, true, now);
        section.items = std::move(dayItems);
        result.append(std::move(section));
    }
    return result;
}

QList<Section> QHTaskLists::todaySections(
    const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar, const TitleOrder *order)
{
    // An item that isOnToday accepts lands in exactly one of the first three lists, tested in this
    // order: overdue, due on today's date, anything else. A task accepted for another reason but
    // due in two days therefore goes to planned.
    QList<QHTaskListItem> overdue, due, planned, finished;
    const QDate today = QHTaskListsDetail::today(now, calendar).day;
    for (const QHTaskListItem &item : items) {
        if (!isOnToday(item, now, calendar))
            continue;
        if (isOverdue(item, now, calendar))
            overdue.append(item);
        else if (item.due && QHTaskListsDetail::dayOf(*item.due, calendar) == today)
            due.append(item);
        else
            planned.append(item);
    }
    // Finished tasks are gathered in a pass of their own, without asking isOnToday. Status 2 is
    // done and 3 is cancelled, as doneSections splits them, so a task cancelled today shows here
    // too if it carries a done date.
    for (const QHTaskListItem &item : items) {
        if (item.statusRaw >= 2 && item.done && QHTaskListsDetail::dayOf(*item.done, calendar) == today)
            finished.append(item);
    }
    QList<Section> result;
    // An empty list adds no section, and the order of the calls below is the order on screen. The
    // dimmed flag also keeps a section out of count().
    const auto addSection = [&](QList<QHTaskListItem> &list, const char *id, const char *title, bool dimmed) {
        if (list.isEmpty())
            return;
        Section section;
        section.id = QLatin1String(id);
        section.title = QLatin1String(title);
        section.isDimmed = dimmed;
        section.items = inTaskOrder(list, order);
        result.append(std::move(section));
    };
    addSection(overdue, "today-overdue", "Overdue", false);
    addSection(due, "today-due", "Due Today", false);
    addSection(planned, "today-planned", "Today", false);
    addSection(finished, "today-done", "Done Today", true);
    return result;
}

QList<Section> QHTaskLists::upcomingSections(
    const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar, const TitleOrder *order)
{
    const QDate today = QHTaskListsDetail::today(now, calendar).day;
    // Days from tomorrow up to this one get a section each; later days are gathered by week. With
    // today on the 1st, the 2nd to the 8th stand alone.
    const QDate horizon = today.addDays(7);
    // addDays gives an invalid date when today is invalid or the sum leaves the range of QDate;
    // the comparisons below would then mean nothing.
    if (!horizon.isValid())
        return {};
    // The first weekday comes from the default locale, not from the calendar argument, and is
    // numbered from 1 for Monday to 7 for Sunday, like QDate::dayOfWeek.
    const int firstWeekday = QLocale().firstDayOfWeek();
    struct Bucket {
        bool isWeek = false;
        QList<QHTaskListItem> items;
    };
    std::map<QDate, Bucket> buckets;
    for (const QHTaskListItem &item : items) {
        // Overdue tasks and those due today are left out even when they are scheduled for a later
        // day.
        if (!item.isOpen() || isOverdue(item, now, calendar) || isDueToday(item, now, calendar))
            continue;
        // A scheduled task is skipped once its day has come. Being in progress matters just for
        // unscheduled tasks, so one in progress but scheduled for next week still appears.
        if (item.scheduled ? QHTaskListsDetail::dayOf(*item.scheduled, calendar) <= today : item.isInProgress())
            continue;
        const std::optional<QDateTime> upcoming = upcomingDay(item, calendar);
        if (!upcoming)
            continue;
        const QDate day = QHTaskListsDetail::dayOf(*upcoming, calendar);
        // Keeps today and the past out of the buckets, whatever day upcomingDay chose.
        if (day <= today)
            continue;
        if (day <= horizon) {
            buckets[day].items.append(item);
            continue;
        }
        // Steps back to the first day of the week. Adding 7 keeps the left side of % positive: for
        // a Wednesday (3) in weeks that start on Sunday (7), (3 - 7 + 7) % 7 = 3 days back.
        const QDate weekStart = day.addDays(-((day.dayOfWeek() - firstWeekday + 7) % 7));
        // The week that holds the horizon may start before it, so its key is moved to the day
        // after. With the horizon on Wednesday the 8th and weeks from Monday, a task on Friday the
        // 10th has week start 6 but key 9. Week keys thus never meet day keys, and isWeek holds
        // for a whole bucket.
        Bucket &bucket = buckets[std::max(weekStart, horizon.addDays(1))];
        bucket.isWeek = true;
        bucket.items.append(item);
    }
    QList<Section> result;
    // The map runs in ascending order, so the single days come before the weeks.
    for (auto &[key, bucket] : buckets) {
        const QDateTime start = calendar.startOfDay(key);
        Section section;
        if (bucket.isWeek) {
            section.id = QStringLiteral("week-") + dayID(key, calendar);
            section.title = QStringLiteral("Week of ") + dayTitle(start, calendar, false, now);
        } else {
            section.id = QStringLiteral("day-") + dayID(key, calendar);
            section.title = dayTitle(start, calendar, true, now);
        }
        section.items = inTaskOrder(bucket.items, order);
        result.append(std::move(section));
    }
    return result;
}

bool QHTaskLists::projectPathPrecedes(const QString &lhs, const QString &rhs)
{
    // Compares part by part, so a project is followed directly by its descendants. Compared as
    // whole strings, "work 2" would fall between "work" and "work/site", because a space sorts
    // before a slash.
    const QStringList a = pathComponents(lhs);
    const QStringList b = pathComponents(rhs);
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a.at(i) != b.at(i))
            return QHTaskListsDetail::plainPrecedes(a.at(i), b.at(i));
    }
    // When one path is the start of the other, the shorter one, the ancestor, comes first; equal
    // paths give false, as a strict ordering needs.
    return a.size() < b.size();
}

QList<Section> QHTaskLists::projectSections(const QList<QHTaskListItem> &items, const TitleOrder *order)
{
    // The hashes have no dependable order, so this list remembers the order in which projects
    // first appear; it decides whose spelling is shown.
    QStringList bucketKeys;
    QHash<QString, QList<QHTaskListItem>> buckets;
    QHash<QString, QString> firstTexts;
    for (const QHTaskListItem &item : items) {
        if (!item.isOpen())
            continue;
        const QString text = projectText(item);
        if (text.isEmpty())
            continue;
        const QString key = pathKey(text);
        auto bucket = buckets.find(key);
        if (bucket == buckets.end()) {
            bucketKeys.append(key);
            firstTexts.insert(key, text);
            bucket = buckets.insert(key, {});
        }
        bucket->append(item);
    }

    // Every ancestor of a project is shown, written as the first project that reaches it writes it.
    QHash<QString, QString> shownTexts;
    QStringList pathKeys;
    for (const QString &key : std::as_const(bucketKeys)) {
        const QString display = firstTexts.value(key);
        const QStringList components = pathComponents(display);
        // A project text of slashes alone has no parts and an empty key, so it is shown under its
        // own text.
        if (components.isEmpty()) {
            if (!shownTexts.contains(key)) {
                shownTexts.insert(key, display);
                pathKeys.append(key);
            }
            continue;
        }
        // "Work/Site/Login" adds Work, Work/Site and Work/Site/Login unless they are already
        // there. The longest prefix has to yield the same key as pathKey, or the lookup in buckets
        // below would miss the project's tasks.
        for (qsizetype m = 1; m <= components.size(); ++m) {
            const QString prefix = components.mid(0, m).join(u'/');
            const QString prefixKey = prefix.toLower();
            if (!shownTexts.contains(prefixKey)) {
                shownTexts.insert(prefixKey, prefix);
                pathKeys.append(prefixKey);
            }
        }
    }
    // The keys are lower case, so the order ignores how a project was capitalised.
    std::stable_sort(pathKeys.begin(), pathKeys.end(), projectPathPrecedes);

    QList<Section> result;
    for (const QString &key : std::as_const(pathKeys)) {
        const QString display = shownTexts.value(key);
        const QStringList components = pathComponents(display);
        Section section;
        section.id = QStringLiteral("project-") + key;
        section.title = components.isEmpty() ? display : components.last();
        // The depth counts the ancestors: "work/site" has depth 1.
        section.depth = components.isEmpty() ? 0 : int(components.size()) - 1;
        // An ancestor without tasks of its own has no bucket; value() then gives an empty list and
        // the section serves as a bare heading.
        section.items = inTaskOrder(buckets.value(key), order);
        result.append(std::move(section));
    }
    return result;
}

QList<Section> QHTaskLists::allSections(
    const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar)
{
    // Carries a section together with its sort keys, which are dropped once the groups are in
    // order.
    struct Group {
        Section section;
        bool favourite = false;
        QDateTime changed;
    };
    const auto counted = [&](Section &section) {
        for (const QHTaskListItem &item : std::as_const(section.items)) {
            if (isOverdue(item, now, calendar))
                ++section.overdueCount;
            else if (isDueToday(item, now, calendar))
                ++section.dueTodayCount;
        }
    };
    const auto latestChange = [](const QList<QHTaskListItem> &list) {
        std::optional<QDateTime> latest;
        for (const QHTaskListItem &item : list) {
            if (item.noteModified && (!latest || *item.noteModified > *latest))
                latest = item.noteModified;
        }
        // A group without any change date gets the year 1, which places it after groups with a
        // real one.
        return latest.value_or(QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()));
    };

    // Keeps the notes in order of first appearance, because the stable sort below leaves full ties
    // as it finds them and a QHash has no dependable order.
    QList<QUuid> noteOrder;
    QHash<QUuid, QList<QHTaskListItem>> byNote;
    QList<QHTaskListItem> daily;
    for (const QHTaskListItem &item : items) {
        if (!item.isOpen())
            continue;
        // Tasks from daily notes are pooled in one group instead of forming a group per note.
        if (item.dailyDay) {
            daily.append(item);
            continue;
        }
        auto note = byNote.find(item.noteID);
        if (note == byNote.end()) {
            noteOrder.append(item.noteID);
            note = byNote.insert(item.noteID, {});
        }
        note->append(item);
    }

    QList<Group> groups;
    for (const QUuid &noteID : std::as_const(noteOrder)) {
        QList<QHTaskListItem> &noteItems = byNote[noteID];
        std::stable_sort(noteItems.begin(), noteItems.end(),
            [](const QHTaskListItem &a, const QHTaskListItem &b) { return a.paragraphIndex < b.paragraphIndex; });
        Group group;
        group.section.id = QStringLiteral("note-") + QHUuidText::canonical(noteID);
        // A note is entered together with its first item, so first() has an element here. Title
        // and favourite flag have to be read before the items are moved into the section.
        group.section.title = noteItems.first().noteTitle;
        group.section.isNote = true;
        group.section.isFavourite = noteItems.first().noteIsFavourite;
        group.section.limitsTasks = true;
        group.section.items = std::move(noteItems);
        counted(group.section);
        group.favourite = group.section.isFavourite;
        group.changed = latestChange(group.section.items);
        groups.append(std::move(group));
    }
    if (!daily.isEmpty()) {
        // The newest day comes first, and within a day the order of the note is kept.
        std::stable_sort(daily.begin(), daily.end(), [&](const QHTaskListItem &a, const QHTaskListItem &b) {
            const QDate dayA = QHTaskListsDetail::dayOf(*a.dailyDay, calendar);
            const QDate dayB = QHTaskListsDetail::dayOf(*b.dailyDay, calendar);
            if (dayA != dayB)
                return dayA > dayB;
            return a.paragraphIndex < b.paragraphIndex;
        });
        Group group;
        group.section.id = QStringLiteral("note-daily");
        group.section.title = dailyNotesGroupTitle;
        group.section.isNote = true;
        group.section.limitsTasks = true;
        group.section.items = std::move(daily);
        counted(group.section);
        group.changed = latestChange(group.section.items);
        groups.append(std::move(group));
    }

    const QCollator collator = QHNameOrder::localizedStandard();
    // Favourites come first, then the most recently changed, then by title. The daily group is
    // never marked as a favourite, so it stands behind those that are.
    std::stable_sort(groups.begin(), groups.end(), [&](const Group &a, const Group &b) {
        if (a.favourite != b.favourite)
            return a.favourite;
        if (a.changed != b.changed)
            return a.changed > b.changed;
        return collator.compare(a.section.title, b.section.title) < 0;
    });
    QList<Section> result;
    result.reserve(groups.size());
    for (Group &group : groups)
        result.append(std::move(group.section));
    return result;
}

QList<Section> QHTaskLists::doneSections(
    const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar, const TitleOrder *order)
{
    std::map<QDate, QList<QHTaskListItem>, std::greater<>> days;
    QList<QHTaskListItem> undated, cancelled;
    for (const QHTaskListItem &item : items) {
        if (item.statusRaw == 3)
            cancelled.append(item);
        if (item.statusRaw != 2)
            continue;
        if (item.done)
            days[QHTaskListsDetail::dayOf(*item.done, calendar)].append(item);
        else
            undated.append(item);
    }

    const QDate today = QHTaskListsDetail::today(now, calendar).day;
    QList<Section> result;
    // These remember the last headers written. That is enough to write each header once, because
    // the days run newest first and the days of a year or month are therefore adjacent.
    std::optional<int> lastYear;
    std::optional<std::pair<int, int>> lastMonth;
    for (auto &[day, dayItems] : days) {
        // An invalid date has no year or month to be filed under.
        if (!day.isValid())
            continue;
        const int y = day.year();
        const int m = day.month();
        const QDateTime start = calendar.startOfDay(day);
        const auto monthHeader = [&] {
            // Year and month are compared together, so May of two different years gets two
            // headers.
            if (lastMonth == std::pair(y, m))
                return;
            lastMonth = std::pair(y, m);
            Section header;
            header.id = QString::asprintf("done-month-%04d-%02d", y, m);
            header.title = QHTaskListsDetail::formatDay(QStringLiteral("LLLL"), start, calendar);
            header.depth = y != today.year() ? 1 : 0;
            header.startsFolded = true;
            result.append(std::move(header));
        };
        Section section;
        // With today on 14 May 2024, 3 May 2024 stands at depth 0 without a header; 20 March 2024
        // gets a month header at depth 0 and itself depth 1; 5 December 2023 gets a year header, a
        // month header at depth 1 and itself depth 2.
        if (y == today.year() && m == today.month()) {
            section.depth = 0;
        } else if (y != today.year()) {
            if (lastYear != y) {
                lastYear = y;
                Section header;
                header.id = QStringLiteral("done-year-") + QString::number(y);
                header.title = QHTaskListsDetail::formatDay(QStringLiteral("y"), start, calendar);
                header.startsFolded = true;
                result.append(std::move(header));
            }
            monthHeader();
            section.depth = 2;
        } else {
            monthHeader();
            section.depth = 1;
        }
        section.id = QStringLiteral("done-") + dayID(day, calendar);
        section.title = dayTitle(start, calendar, true, now);
        section.items = inTaskOrder(dayItems, order);
        result.append(std::move(section));
    }
    // Finished tasks without a date cannot join the timeline, so they follow it, ahead of the
    // cancelled ones, which are not split by day.
    if (!undated.isEmpty()) {
        Section section;
        section.id = QStringLiteral("done-undated");
        section.title = QStringLiteral("Done, No Date");
        section.items = inTaskOrder(undated, order);
        section.limitsTasks = true;
        result.append(std::move(section));
    }
    if (!cancelled.isEmpty()) {
        Section section;
        section.id = QStringLiteral("done-cancelled");
        section.title = QStringLiteral("Cancelled");
        section.items = inTaskOrder(cancelled, order);
        section.limitsTasks = true;
        result.append(std::move(section));
    }
    return result;
}

QList<Section> QHTaskLists::sections(Tab tab, const QList<QHTaskListItem> &items, const QDateTime &now,
    const QHCalendar &calendar, const TitleOrder *order)
{
    // The inbox and all tabs sort by rules of their own and take no title order. A value outside
    // the enumerators falls through to the empty list.
    switch (tab) {
    case Tab::inbox:
        return inboxSections(items, now, calendar);
    case Tab::today:
        return todaySections(items, now, calendar, order);
    case Tab::upcoming:
        return upcomingSections(items, now, calendar, order);
    case Tab::projects:
        return projectSections(items, order);
    case Tab::all:
        return allSections(items, now, calendar);
    case Tab::done:
        return doneSections(items, now, calendar, order);
    }
    return {};
}

int QHTaskLists::count(const QList<Section> &sections)
{
    int total = 0;
    for (const Section &section : sections) {
        if (!section.isDimmed)
            total += int(section.items.size());
    }
    return total;
}

int QHTaskLists::count(Tab tab, const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar)
{
    // Builds the full sections just to count them, so the number follows the same filters as the
    // list, at the cost of building it.
    return count(sections(tab, items, now, calendar));
}
