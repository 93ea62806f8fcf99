#pragma once
// How the task board groups its cards into columns and orders the cards inside a column. Neither
// choice is kept between launches.

#include "Quillhive/TaskBoard/TaskCard.h"

#include <QCollator>
#include <QString>

#include <array>
#include <optional>

enum class TaskBoardGrouping : int { byStatus = 0, byPriority = 1, byDueDate = 2, byWeek = 3 };
inline constexpr std::array<TaskBoardGrouping, 4> allTaskBoardGroupings { TaskBoardGrouping::byStatus,
    TaskBoardGrouping::byPriority, TaskBoardGrouping::byDueDate, TaskBoardGrouping::byWeek };

enum class TaskBoardSort : int { byDueDate = 0, byPriority = 1, byNote = 2, byStatus = 3, byProject = 4 };
inline constexpr std::array<TaskBoardSort, 5> allTaskBoardSorts { TaskBoardSort::byDueDate, TaskBoardSort::byPriority,
    TaskBoardSort::byNote, TaskBoardSort::byStatus, TaskBoardSort::byProject };

// None for a raw value that names no case.
std::optional<TaskBoardGrouping> taskBoardGrouping(int raw);
std::optional<TaskBoardSort> taskBoardSort(int raw);

QString title(TaskBoardGrouping grouping);
// The project sort takes the user's word for a project.
QString title(TaskBoardSort sort);

// Whether one card comes before another in a column under a sort. Some pairs stay unordered
// (under the due-date sort, two undated cards of one priority): a stable sort keeps them as they
// came. The order is strict and weak, so it may drive any standard sort.
class TaskCardOrder {
public:
    explicit TaskCardOrder(TaskBoardSort sort);

    bool operator()(const TaskCard &a, const TaskCard &b) const;

    // A card with its due moment read once, for sorting many: comparing dates costs more than
    // comparing their milliseconds.
    struct Key {
        const TaskCard *card = nullptr;
        std::optional<qint64> due;
    };
    static Key key(const TaskCard &card);
    bool operator()(const Key &a, const Key &b) const;

private:
    TaskBoardSort m_sort;
    // Note titles and task words: by the user's language, without regard to case.
    QCollator m_collator;
};
