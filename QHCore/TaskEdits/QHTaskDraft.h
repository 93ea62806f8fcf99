#pragma once
// The changes made to one task in the task pane and not yet written: every field left empty keeps
// that part of the task. Saving writes each change as one edit of the task's line, the status
// last, and reports per note. Main thread.

#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/TaskLists/QHTaskListItem.h"
#include "QHCore/Tasks/QHTaskRepeat.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct QHTaskDraft {
    std::optional<QString> words;
    // 0 open, 1 in progress, 2 done, 3 cancelled.
    std::optional<int> statusRaw;
    // For the two-level fields the outer level says the part changed, the inner one holds the new
    // value, none meaning the part is removed.
    std::optional<std::optional<QDateTime>> due;
    std::optional<std::optional<QDateTime>> scheduled;
    std::optional<std::optional<QHTaskRepeat>> repeatRule;
    // As the priority edit takes it: 1 low, 2 medium, 3 high, anything else none.
    std::optional<int> priority;
    std::optional<std::optional<QString>> project;
    // The whole new list of comment lines under the task.
    std::optional<QStringList> comments;

    bool isEmpty() const { return *this == QHTaskDraft(); }
    // New words that are blank once spaces and tabs are trimmed; they are never written.
    bool hasEmptyWords() const;

    // Writes the changes into the task's note, one edit after another, and calls done exactly once
    // with the report, in a later turn. The pending mark is raised before this returns and lowered
    // after done has run, so that quitting waits for the save.
    void save(const QHTaskListItem &task, std::function<void(const QHNoteWriteReport &report)> done) const;

    friend bool operator==(const QHTaskDraft &, const QHTaskDraft &) = default;
};
