/*
 * Applies the task and note filters to rows the caller already holds in memory. Both functions
 * that take a list of tasks walk it alike: a gate on the task's note comes first, then a rule that
 * sees just the status code, the due date, the moment and a calendar, so the rule can also be
 * asked without a task row. Ranges of days are half-open, from one start of day to another, and
 * are counted in calendar days rather than hours. Tags, titles and texts are lowercased and
 * brought to normalization form C on both sides before they are compared.
 */
#include "QHNoteFilters.h"

#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Tasks/QHTaskDue.h"

#include <algorithm>
#include <array>

namespace {

// In these three tables each name stands at the index of its enumerator: rawValue indexes with the
// enumerator and fromRaw casts the index back. A change of order in an enum has to be made here
// too, or kept names would be read as other values.
constexpr std::array taskPredicateNames { "all", "open", "overdue", "dueToday", "dueThisWeek", "done" };
constexpr std::array recencyWindowNames { "any", "today", "last7Days", "last30Days" };
constexpr std::array tagMatchNames { "exact", "subtree" };

// Takes the position of the first exact, case-sensitive match as the enumerator: "dueToday" sits
// at index 3 and gives TaskPredicate::dueToday, while "DueToday" gives no value.
template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const QString &raw, const std::array<const char *, N> &names)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (raw == QLatin1String(names[i]))
            return Enum(i);
    }
    return std::nullopt;
}

// A task of no note, of a trashed note or of a note archived exactly so goes.
bool passesNoteGate(const QHTask &task)
{
    const std::shared_ptr<QHNote> note = task.note();
    return note && !note->isTrashed() && note->status() != QStringLiteral("archived");
}

// Start of today plus the days, or start of today when no such day exists.
QDateTime daysOn(const QHCalendar &calendar, const QDateTime &now, int days)
{
    const QDateTime start = calendar.startOfDay(calendar.day(now).addDays(days));
    return start.isValid() ? start : calendar.startOfDay(now);
}

} // namespace

QString QHNoteFilters::rawValue(TaskPredicate predicate)
{
    return QLatin1String(taskPredicateNames[std::size_t(predicate)]);
}

QString QHNoteFilters::rawValue(RecencyWindow window)
{
    return QLatin1String(recencyWindowNames[std::size_t(window)]);
}

QString QHNoteFilters::rawValue(TagMatch match)
{
    return QLatin1String(tagMatchNames[std::size_t(match)]);
}

std::optional<QHNoteFilters::TaskPredicate> QHNoteFilters::taskPredicate(const QString &raw)
{
    return fromRaw<TaskPredicate>(raw, taskPredicateNames);
}

std::optional<QHNoteFilters::RecencyWindow> QHNoteFilters::recencyWindow(const QString &raw)
{
    return fromRaw<RecencyWindow>(raw, recencyWindowNames);
}

std::optional<QHNoteFilters::TagMatch> QHNoteFilters::tagMatch(const QString &raw)
{
    return fromRaw<TagMatch>(raw, tagMatchNames);
}

bool QHNoteFilters::isOverdue(const QHTask &task, const QDateTime &now)
{
    return task.isOverdue(now);
}

// Open means status 0 or 1 here, done means 2. The dueToday and dueThisWeek cases look at the date
// alone, so the status plays no part in them.
bool QHNoteFilters::passes(
    TaskPredicate predicate, qint64 statusRaw, const std::optional<QDateTime> &due, const QDateTime &now, const QHCalendar &calendar)
{
    switch (predicate) {
    case TaskPredicate::all:
        return true;
    case TaskPredicate::open:
        return statusRaw == 0 || statusRaw == 1;
    case TaskPredicate::overdue:
        return (statusRaw == 0 || statusRaw == 1) && due && QHTaskDue::isOverdue(*due, now, calendar);
    case TaskPredicate::dueToday:
        return due && calendar.day(*due) == calendar.day(now);
    case TaskPredicate::dueThisWeek: {
        // The week is seven days beginning today, not a calendar week: on 10 March it takes due
        // dates from the start of the 10th up to, but not including, the start of the 17th.
        const QDate weekEndDay = calendar.day(now).addDays(7);
        const QDateTime weekEnd = weekEndDay.isValid() ? calendar.startOfDay(weekEndDay) : now;
        return due && *due >= calendar.startOfDay(now) && *due < weekEnd;
    }
    case TaskPredicate::done:
        return statusRaw == 2;
    }
    return false;
}

QList<std::shared_ptr<QHTask>> QHNoteFilters::filter(
    const QList<std::shared_ptr<QHTask>> &tasks, TaskPredicate predicate, const QDateTime &now)
{
    const QHCalendar calendar = QHCalendar::current();
    QList<std::shared_ptr<QHTask>> kept;
    for (const std::shared_ptr<QHTask> &task : tasks) {
        if (passesNoteGate(*task) && passes(predicate, task->statusRaw(), task->dateDue(), now, calendar))
            kept.append(task);
    }
    return kept;
}

bool QHNoteFilters::inWindow(
    DueWindow window, qint64 statusRaw, const std::optional<QDateTime> &due, const QDateTime &now, const QHCalendar &calendar)
{
    // The windows share this precondition, so the code below may dereference the due date.
    if ((statusRaw != 0 && statusRaw != 1) || !due)
        return false;
    const bool overdue = QHTaskDue::isOverdue(*due, now, calendar);
    if (window.kind == DueWindow::Kind::overdue)
        return overdue;
    // Offsets in days from today, the end exclusive; as they stand they mean today, which nextDays
    // with fewer than 2 days also gets. On 10 March nextDays(3) runs from the start of the 10th to
    // the start of the 13th.
    int startDays = 0;
    int endDays = 1;
    if (window.kind == DueWindow::Kind::tomorrow) {
        startDays = 1;
        endDays = 2;
    } else if (window.kind == DueWindow::Kind::nextDays) {
        endDays = window.days < 2 ? 1 : window.days;
    }
    // Leaving out overdue tasks keeps the windows apart: a task due today whose cutoff has passed
    // shows in the overdue window and no longer in today's.
    return !overdue && daysOn(calendar, now, startDays) <= *due && *due < daysOn(calendar, now, endDays);
}

bool QHNoteFilters::dueEarlier(const std::optional<QDateTime> &dueA, qint64 priorityA, const std::optional<QDateTime> &dueB, qint64 priorityB)
{
    // An absent date becomes an invalid QDateTime, which Qt orders before every valid one and
    // treats as equal to another invalid one, so two undated tasks fall through to the priority.
    const QDateTime a = dueA.value_or(QDateTime());
    const QDateTime b = dueB.value_or(QDateTime());
    if (a != b)
        return a < b;
    return priorityA > priorityB;
}

QList<std::shared_ptr<QHTask>> QHNoteFilters::tasks(
    const QList<std::shared_ptr<QHTask>> &tasks, DueWindow window, const QDateTime &now, const QHCalendar &calendar)
{
    QList<std::shared_ptr<QHTask>> kept;
    for (const std::shared_ptr<QHTask> &task : tasks) {
        if (passesNoteGate(*task) && inWindow(window, task->statusRaw(), task->dateDue(), now, calendar))
            kept.append(task);
    }
    // The sort has to be stable, because tasks with equal due date and priority are promised in
    // input order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) {
        return dueEarlier(a->dateDue(), a->priority(), b->dateDue(), b->priority());
    });
    return kept;
}

std::optional<QDateTime> QHNoteFilters::cutoffDate(RecencyWindow window, const QDateTime &now)
{
    const QHCalendar calendar = QHCalendar::current();
    const auto daysBefore = [&](int days) -> std::optional<QDateTime> {
        // Goes back by calendar days at the same wall-clock time: at 15:30 on 10 March, last7Days
        // begins at 15:30 on 3 March, even if the clocks changed in between. The today window
        // begins at the start of the day instead.
        const QDateTime wall = calendar.wallClock(now);
        return calendar.moment(wall.date().addDays(-days), wall.time());
    };
    switch (window) {
    case RecencyWindow::any:
        return std::nullopt;
    case RecencyWindow::today:
        return calendar.startOfDay(now);
    case RecencyWindow::last7Days:
        return daysBefore(7);
    case RecencyWindow::last30Days:
        return daysBefore(30);
    }
    return std::nullopt;
}

bool QHNoteFilters::hasTag(const QHNote &note, const QString &name, TagMatch match)
{
    QStringList texts;
    for (const std::shared_ptr<QHTag> &tag : note.tags())
        texts.append(tag->text());
    return hasTag(texts, name, match);
}

bool QHNoteFilters::hasTag(const QStringList &tagTexts, const QString &name, TagMatch match)
{
    const QString lowered = name.toLower().normalized(QString::NormalizationForm_C);
    // The slash keeps siblings out: for "work" the subtree holds "work" and "work/site", but not
    // "workshop".
    const QString below = lowered + QLatin1Char('/');
    for (const QString &tag : tagTexts) {
        const QString text = tag.toLower().normalized(QString::NormalizationForm_C);
        if (text == lowered || (match == TagMatch::subtree && text.startsWith(below)))
            return true;
    }
    return false;
}

bool QHNoteFilters::matches(const QHNote &note, const QString &query)
{
    // An empty query is contained in every string, so it matches every note.
    const QString lowered = query.toLower().normalized(QString::NormalizationForm_C);
    return note.title().toLower().normalized(QString::NormalizationForm_C).contains(lowered)
        || note.text().toLower().normalized(QString::NormalizationForm_C).contains(lowered);
}
