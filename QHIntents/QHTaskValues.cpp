/*
 * Translates the task choices between index codes, raw names, titles and the note filters' due
 * windows. The tables are indexed by the enum value itself, so their order and the order of the
 * enumerators in the header must agree. An integer code out of range falls back to the first case,
 * while an unknown text gives no value and leaves the choice to the caller.
 */
#include "QHTaskValues.h"

#include <array>

namespace {

// Entry i belongs to the enumerator of value i: "done" is at 2 because QHTaskStatus::done is 2. A
// case added or moved must change in the enum, the names and the titles together.
constexpr std::array statusNames { "notStarted", "inProgress", "done", "cancelled" };
constexpr std::array statusTitles { "Not started", "In progress", "Done", "Cancelled" };
constexpr std::array priorityNames { "none", "low", "medium", "high" };
constexpr std::array priorityTitles { "None", "Low", "Medium", "High" };
// Follows the order of QHDueWindowOption::Case, from overdue at 0 to nextDays at 4.
constexpr std::array windowNames { "overdue", "today", "tomorrow", "thisWeek", "nextDays" };
constexpr std::array windowTitles { "Overdue", "Today", "Tomorrow", "This week", "In the next few days" };

// The match is exact and case-sensitive: in statusNames "done" gives 2, while "Done" gives
// nothing.
template <std::size_t N>
std::optional<std::size_t> place(const QString &raw, const std::array<const char *, N> &names)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (raw == QLatin1String(names[i]))
            return i;
    }
    return std::nullopt;
}

std::size_t codeToCase(qint64 code)
{
    // The range is tested before the cast, so a negative code cannot turn into a huge index. Code
    // 2 stays 2; -1 and 7 both become 0. The bound serves both enums because each has four cases.
    return code >= 0 && code <= 3 ? std::size_t(code) : 0;
}

} // namespace

namespace QHIntents {

QHTaskStatus taskStatus(qint64 statusRaw)
{
    return QHTaskStatus(codeToCase(statusRaw));
}

QHTaskPriority taskPriority(qint64 rawInt)
{
    return QHTaskPriority(codeToCase(rawInt));
}

QString rawValue(QHTaskStatus status)
{
    // The table is read unchecked, so the value must be a real enumerator; both taskStatus
    // overloads give only such values.
    return QLatin1String(statusNames[std::size_t(status)]);
}

QString rawValue(QHTaskPriority priority)
{
    return QLatin1String(priorityNames[std::size_t(priority)]);
}

QString title(QHTaskStatus status)
{
    return QLatin1String(statusTitles[std::size_t(status)]);
}

QString title(QHTaskPriority priority)
{
    return QLatin1String(priorityTitles[std::size_t(priority)]);
}

std::optional<QHTaskStatus> taskStatus(const QString &raw)
{
    if (const auto i = place(raw, statusNames))
        return QHTaskStatus(*i);
    return std::nullopt;
}

std::optional<QHTaskPriority> taskPriority(const QString &raw)
{
    if (const auto i = place(raw, priorityNames))
        return QHTaskPriority(*i);
    return std::nullopt;
}

} // namespace QHIntents

// Written out by hand, since the enum belongs to the note filters: a predicate added there shows
// up here only once it is listed, and needs a title below.
QList<QHTaskFilter::Case> QHTaskFilter::allCases()
{
    return { Case::all, Case::open, Case::overdue, Case::dueToday, Case::dueThisWeek, Case::done };
}

QString QHTaskFilter::title(Case value)
{
    switch (value) {
    case Case::all:
        return QStringLiteral("All tasks");
    case Case::open:
        return QStringLiteral("Open tasks");
    case Case::overdue:
        return QStringLiteral("Overdue tasks");
    case Case::dueToday:
        return QStringLiteral("Due today");
    case Case::dueThisWeek:
        return QStringLiteral("Due this week");
    case Case::done:
        return QStringLiteral("Done tasks");
    }
    // Reached only by a value outside the enum. Leaving out a default label lets the compiler warn
    // about a case without a title.
    return QStringLiteral("All tasks");
}

QString QHDueWindowOption::rawValue(Case value)
{
    return QLatin1String(windowNames[std::size_t(value)]);
}

std::optional<QHDueWindowOption::Case> QHDueWindowOption::fromRawValue(const QString &raw)
{
    if (const auto i = place(raw, windowNames))
        return Case(*i);
    return std::nullopt;
}

QString QHDueWindowOption::title(Case value)
{
    return QLatin1String(windowTitles[std::size_t(value)]);
}

QStringList QHDueWindowOption::synonyms(Case value)
{
    switch (value) {
    case Case::overdue:
        return { QStringLiteral("late"), QStringLiteral("past due") };
    case Case::thisWeek:
        return { QStringLiteral("the next week"), QStringLiteral("in the next 7 days") };
    case Case::nextDays:
        return { QStringLiteral("soon"), QStringLiteral("coming up") };
    default:
        return {};
    }
}

// Only nextDays reads days. thisWeek is a fixed span of 7 days, not the calendar week, so it asks
// for the same window as nextDays with days 7 and differs only in its label.
QHNoteFilters::DueWindow QHDueWindowOption::dueWindow(Case value, int days)
{
    switch (value) {
    case Case::overdue:
        return QHNoteFilters::DueWindow::overdue();
    case Case::today:
        return QHNoteFilters::DueWindow::today();
    case Case::tomorrow:
        return QHNoteFilters::DueWindow::tomorrow();
    case Case::thisWeek:
        return QHNoteFilters::DueWindow::nextDays(7);
    case Case::nextDays:
        return QHNoteFilters::DueWindow::nextDays(days);
    }
    return QHNoteFilters::DueWindow::today();
}

// Has to be given the same days as dueWindow, or the answer would name another window than the one
// searched. A value outside the enum ends as today in both.
QString QHDueWindowOption::label(Case value, int days)
{
    switch (value) {
    case Case::overdue:
        return QStringLiteral("overdue");
    case Case::today:
        return QStringLiteral("due today");
    case Case::tomorrow:
        return QStringLiteral("due tomorrow");
    case Case::thisWeek:
        return QStringLiteral("due this week");
    case Case::nextDays:
        return QStringLiteral("due in the next ") + QString::number(days) + QStringLiteral(" days");
    }
    return QStringLiteral("due today");
}
