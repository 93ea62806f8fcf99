#pragma once
// The small values the document core hands out: outline entries, task counts and states, a task
// as the editor shows it, and a paragraph as seen from outside the core.

#include "QHPlatform/QHRange.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

struct Outline {
    int index = 0;
    QString text;
    int level = 0;
    int tabLevel = 0;
};

enum class TaskStatus : int { notStarted = 0, inProgress = 1, done = 2, cancelled = 3 };

namespace QHTaskStatus {
// Nothing outside 0 to 3.
std::optional<TaskStatus> fromRawValue(int rawValue);
inline int rawValue(TaskStatus status)
{
    return int(status);
}
// In raw-value order.
QList<TaskStatus> allCases();
// "Not Started", "In Progress", "Done", "Cancelled".
QString label(TaskStatus status);
} // namespace QHTaskStatus

// Counts by status of the task rows below a row.
struct TaskSummary {
    int total = 0;
    int complete = 0;
    int overdue = 0;
    int notStarted = 0;
    int inProgress = 0;
    int done = 0;
    int cancelled = 0;

    // total is the sum of the four counts; complete counts done and cancelled.
    static TaskSummary byStatus(int notStarted, int inProgress, int done, int cancelled, int overdue);
    // From a total and a complete count; a total below complete is raised to it.
    static TaskSummary fromTotal(int total, int complete, int overdue);

    struct BikeCounts {
        int total = 0;
        int complete = 0;
    };
    // Cancelled tasks count in neither.
    BikeCounts bikeStyle() const { return { notStarted + inProgress + done, done }; }

    friend bool operator==(const TaskSummary &, const TaskSummary &) = default;
};

struct TaskDisplayInfo {
    QUuid id;
    int paragraphIndex = 0;
    QString text;
    TaskStatus status = TaskStatus::notStarted;
    std::optional<QString> dueDate;
    std::optional<QString> doneDate;
    std::optional<QString> priority;
    QHRange range;
    std::optional<QString> scheduledDate;
};

struct QHParagraphInfo {
    QUuid id;
    QHRange range;
    QString text;
    int headingLevel = 0;
    int indentLevel = 0;
    bool isList = false;
    std::optional<QString> listType;
    bool isFolded = false;
};
