/*
 * Turns raw numbers into groupings and sorts, names them, and decides which of two cards goes
 * first. For sorting, each card is wrapped in a key that holds a pointer to it and its due time as
 * a number, and the comparison then follows the chosen sort. Ties fall to a second criterion, and
 * pairs still equal are left unordered for a stable sort to keep in place.
 */
#include "TaskBoardOrder.h"

#include "QHCore/Properties/QHProjectDisplay.h"
#include "QHPlatform/QHNameOrder.h"

std::optional<TaskBoardGrouping> taskBoardGrouping(int raw)
{
    // The cast relies on the enum's values running from 0 without gaps up to the size of the list.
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
std::optional<bool> dueDateDecides(const TaskCardOrder::Key &a, const TaskCardOrder::Key &b)
{
    // When just one of the two has a date, the answer is whether that one is a.
    if (a.due.has_value() != b.due.has_value())
        return a.due.has_value();
    if (a.due && *a.due != *b.due)
        return *a.due < *b.due;
    return std::nullopt;
}

bool dueDateThenPriority(const TaskCardOrder::Key &a, const TaskCardOrder::Key &b)
{
    // Undecided means the same due time or no date on either card; the higher priority then goes
    // first.
    if (const std::optional<bool> decided = dueDateDecides(a, b))
        return *decided;
    return a.card->priority > b.card->priority;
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

TaskCardOrder::Key TaskCardOrder::key(const TaskCard &card)
{
    // The key only points to the card, so the card must stay where it is for as long as the key is
    // used.
    Key made { &card, std::nullopt };
    if (card.dateDue)
        made.due = card.dateDue->toMSecsSinceEpoch();
    return made;
}

bool TaskCardOrder::operator()(const TaskCard &a, const TaskCard &b) const
{
    // Makes both keys anew at each call; for sorting many cards, the form that takes ready keys
    // saves that work.
    return (*this)(key(a), key(b));
}

bool TaskCardOrder::operator()(const Key &keyA, const Key &keyB) const
{
    const TaskCard &a = *keyA.card;
    const TaskCard &b = *keyB.card;
    switch (m_sort) {
    case TaskBoardSort::byDueDate:
        return dueDateThenPriority(keyA, keyB);
    case TaskBoardSort::byPriority:
        // Larger numbers are higher priorities and go first, so 3 comes before 0.
        if (a.priority != b.priority)
            return a.priority > b.priority;
        // Equal due dates leave the pair unordered: the text is only for undated cards.
        if (keyA.due && keyB.due)
            return *keyA.due < *keyB.due;
        // A dated card goes before an undated one of the same priority.
        if (keyA.due.has_value() != keyB.due.has_value())
            return keyA.due.has_value();
        return m_collator.compare(a.text, b.text) < 0;
    case TaskBoardSort::byNote:
        // Notes whose titles the collator finds equal are ordered together by paragraph, even when
        // they are different notes.
        if (const int order = m_collator.compare(a.noteTitle, b.noteTitle); order != 0)
            return order < 0;
        return a.paragraphIndex < b.paragraphIndex;
    case TaskBoardSort::byStatus:
        // Statuses run upwards from 0, the reverse of priorities.
        if (a.statusRaw != b.statusRaw)
            return a.statusRaw < b.statusRaw;
        return a.priority > b.priority;
    case TaskBoardSort::byProject: {
        const QString keyOfA = projectKey(a);
        const QString keyOfB = projectKey(b);
        // Lowered names are compared by character code, not by the collator, so names differing
        // only in case are one project here. A project that is set but empty sorts first.
        if (keyOfA != keyOfB)
            return keyOfA < keyOfB;
        return dueDateThenPriority(keyA, keyB);
    }
    }
    // Reached only with a sort outside the enum; no card then goes before another, so a stable
    // sort changes nothing.
    return false;
}
