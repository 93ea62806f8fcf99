#pragma once
// Asks before a task line is deleted: finds what else would go with it in the note the index
// holds, shows the warning modal to the window (or to the application without one), and answers
// delete, skip this occurrence of a repeating task, or keep. Return, Enter and Escape always
// answer keep. Main thread only.

#include "QHCore/TaskLists/QHTaskListItem.h"

#include <functional>

class QWidget;

namespace QHTaskDeletionPrompt {

enum class Choice { deleteTask, skip, keep };

// The completion runs once, on the main thread, after the alert has closed.
void ask(const QHTaskListItem &item, QWidget *window, std::function<void(Choice)> completion);

} // namespace QHTaskDeletionPrompt
