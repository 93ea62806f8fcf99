#include "TaskBoardOrder.h"

#include "QHCore/Properties/QHProjectDisplay.h"
#include "QHPlatform/QHNameOrder.h"

std::optional<TaskBoardGrouping> taskBoardGrouping(int raw)
{
    if (raw < 0 || raw >= int(allTaskBoardGroupings.size()))
        return std::nullopt;
    return TaskBoardGrouping(raw);
}

std::optional<TaskBoardSort> taskBoardSort(int raw)
{
    if (raw < 0 || raw >= int(allTaskBoardSorts.size()))
        return std::nullopt;
    return TaskBoardSort(raw);
}

QString title(TaskBoardGrouping grouping)
{
    switch (grouping) {
    case TaskBoardGrouping::byStatus:
        return QStringLiteral("Status");
    case TaskBoardGrouping::byPriority:
        return QStringLiteral("Priority");
    case TaskBoardGrouping::byDueDate:
        return QStringLiteral("Due Date");
    case TaskBoardGrouping::byWeek:
        return QStringLiteral("Week");
    }
    return {};
}

QString title(TaskBoardSort sort)
{
    switch (sort) {
    case TaskBoardSort::byDueDate:
        return QStringLiteral("Due Date");
    case TaskBoardSort::byPriority:
        return QStringLiteral("Priority");
    case TaskBoardSort::byNote:
        return QStringLiteral("Note");
    case TaskBoardSort::byStatus:
        return QStringLiteral("Status");
    case TaskBoardSort::byProject:
        return QHProjectDisplay::termTitle();
    }
    return {};
}

namespace {

// A dated card before an undated one, then the earlier date; nothing when neither decides.
std::optional<bool> dueDateDecides(const TaskCard &a, const TaskCard &b)
{
    if (a.dateDue.has_value() != b.dateDue.has_value())
        return a.dateDue.has_value();
    if (a.dateDue && *a.dateDue != *b.dateDue)
        return *a.dateDue < *b.dateDue;
    return std::nullopt;
}

bool dueDateThenPriority(const TaskCard &a, const TaskCard &b)
{
    if (const std::optional<bool> decided = dueDateDecides(a, b))
        return *decided;
    return a.priority > b.priority;
}

// Cards without a project go after every project that begins below U+FFFF.
QString projectKey(const TaskCard &card)
{
    return card.project ? card.project->toLower() : QString(QChar(0xFFFF));
}

} // namespace

TaskCardOrder::TaskCardOrder(TaskBoardSort sort)
    : m_sort(sort)
    , m_collator(QHNameOrder::caseInsensitive())
{
}

bool TaskCardOrder::operator()(const TaskCard &a, const TaskCard &b) const
{
    switch (m_sort) {
    case TaskBoardSort::byDueDate:
        return dueDateThenPriority(a, b);
    case TaskBoardSort::byPriority:
        if (a.priority != b.priority)
            return a.priority > b.priority;
        // Equal due dates leave the pair unordered: the text is only for undated cards.
        if (a.dateDue && b.dateDue)
            return *a.dateDue < *b.dateDue;
        if (a.dateDue.has_value() != b.dateDue.has_value())
            return a.dateDue.has_value();
        return m_collator.compare(a.text, b.text) < 0;
    case TaskBoardSort::byNote:
        if (const int order = m_collator.compare(a.noteTitle, b.noteTitle); order != 0)
            return order < 0;
        return a.paragraphIndex < b.paragraphIndex;
    case TaskBoardSort::byStatus:
        if (a.statusRaw != b.statusRaw)
            return a.statusRaw < b.statusRaw;
        return a.priority > b.priority;
    case TaskBoardSort::byProject: {
        const QString keyA = projectKey(a);
        const QString keyB = projectKey(b);
        if (keyA != keyB)
            return keyA < keyB;
        return dueDateThenPriority(a, b);
    }
    }
    return false;
}
