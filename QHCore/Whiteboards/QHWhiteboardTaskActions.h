#pragma once
// The task edits a board's task-list cards offer: the held status change of a clicked status
// circle and the direct changes a row's menu makes (status, priority, scheduled and due day,
// deleting the task). Every edit goes through the task file editor into the task's note file;
// the card follows only once the Tasks model has read the file again. A failed edit reaches
// onFailure with its report.
//
// Main thread only. Every operation returns at once and its file edit finishes later; work still
// under way holds the actions weakly.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/TaskEdits/QHTaskStatusHold.h"
#include "QHCore/TaskLists/QHTaskListItem.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

class QHWhiteboardTaskActions : public QObject {
    Q_OBJECT
public:
    // The clock and timers of the hold; the standard ones by default.
    explicit QHWhiteboardTaskActions(
        QHTaskStatusHold::Services services = QHTaskStatusHold::Services::standard(), QObject *parent = nullptr);
    ~QHWhiteboardTaskActions() override;

    // The pending status changes of clicked circles on this board.
    QHTaskStatusHold &hold() { return m_hold; }
    const QHTaskStatusHold &hold() const { return m_hold; }

    // Called with the report of every edit that failed; a failed edit is not shown without it.
    std::function<void(const QHNoteWriteReport &report)> onFailure;
    // Called whenever a task's hold starts, changes or ends.
    std::function<void()> onHoldChanged;

    // Writes every running hold now.
    void finishAll();
    // Status 0 open, 1 in progress, 2 done, 3 cancelled.
    void setStatus(const QHTaskListItem &item, int status);
    // 1 low, 2 medium, 3 high; any other number removes the priority.
    void setPriority(const QHTaskListItem &item, int priority);
    // Sets the scheduled day, or removes it for none.
    void schedule(const QHTaskListItem &item, const std::optional<QDateTime> &day);
    // Sets the due day, or removes it for none.
    void setDue(const QHTaskListItem &item, const std::optional<QDateTime> &day);
    // Removes the task's line (and what lies under it) from its note.
    void deleteTask(const QHTaskListItem &item);

    // The start of the day that many days after today (0 today, 1 tomorrow, 7 a week on); the
    // present moment when the calendar has no such day.
    static QDateTime day(int daysFromToday);
    static QDateTime day(int daysFromToday, const QDateTime &now, const QHCalendar &calendar = QHCalendar::current());

private:
    enum class Edit { status, priority, scheduled, due, remove };
    struct Value {
        int number = 0;
        std::optional<QDateTime> day;
    };
    void perform(Edit edit, const QHTaskListItem &item, const Value &value, std::function<void(bool ok)> completion);

    QHTaskStatusHold m_hold;
};
