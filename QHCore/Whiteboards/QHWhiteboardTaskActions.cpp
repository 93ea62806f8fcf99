/*
 * Carries task edits from a board into note files along one path, perform, which both the menu
 * operations and the commit of a status hold use. perform first ends a running hold of the task,
 * then waits for the note, hands the edit to the file editor and gathers any failure in a report.
 * Its callbacks own copies of what they need, so an edit already begun goes on even when this
 * object is gone.
 */
#include "QHWhiteboardTaskActions.h"

#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"

#include <QPointer>

#include <memory>

QHWhiteboardTaskActions::QHWhiteboardTaskActions(QHTaskStatusHold::Services services, QObject *parent)
    : QObject(parent)
    , m_hold(std::move(services))
{
    QPointer<QHWhiteboardTaskActions> self(this);
    // The hold waits for an answer, so done is called even when the actions no longer exist. In
    // the destructor's body the QPointer is still set, since QObject clears it later, so holds
    // finished there still reach perform.
    m_hold.commit = [self](const QHTaskListItem &task, int status, std::function<void(bool)> done) {
        if (!self) {
            done(false);
            return;
        }
        self->perform(Edit::status, task, { status, std::nullopt }, std::move(done));
    };
    m_hold.changed = [self](const QUuid &, bool) {
        if (self && self->onHoldChanged)
            self->onHoldChanged();
    };
}

// onHoldChanged is emptied first, so ending the holds does not call back into a board that is
// closing.
QHWhiteboardTaskActions::~QHWhiteboardTaskActions()
{
    // A click still counting down is written rather than lost with the board.
    onHoldChanged = nullptr;
    m_hold.finishAll();
}

void QHWhiteboardTaskActions::finishAll()
{
    m_hold.finishAll();
}

void QHWhiteboardTaskActions::setStatus(const QHTaskListItem &item, int status)
{
    perform(Edit::status, item, { status, std::nullopt }, {});
}

void QHWhiteboardTaskActions::setPriority(const QHTaskListItem &item, int priority)
{
    perform(Edit::priority, item, { priority, std::nullopt }, {});
}

// The 0 is a filler: perform reads only the day for this edit.
void QHWhiteboardTaskActions::schedule(const QHTaskListItem &item, const std::optional<QDateTime> &day)
{
    perform(Edit::scheduled, item, { 0, day }, {});
}

void QHWhiteboardTaskActions::setDue(const QHTaskListItem &item, const std::optional<QDateTime> &day)
{
    perform(Edit::due, item, { 0, day }, {});
}

void QHWhiteboardTaskActions::deleteTask(const QHTaskListItem &item)
{
    perform(Edit::remove, item, {}, {});
}

QDateTime QHWhiteboardTaskActions::day(int daysFromToday)
{
    return day(daysFromToday, QDateTime::currentDateTime());
}

QDateTime QHWhiteboardTaskActions::day(int daysFromToday, const QDateTime &now, const QHCalendar &calendar)
{
    // Days are added on the calendar, not as 24-hour steps, so a day of 23 or 25 hours at a clock
    // change does not shift the result.
    const QDateTime start = calendar.startOfDay(calendar.day(now).addDays(daysFromToday));
    return start.isValid() ? start : now;
}

void QHWhiteboardTaskActions::perform(
    Edit edit, const QHTaskListItem &item, const Value &value, std::function<void(bool ok)> completion)
{
    // A running hold of the same task is written (or dropped) before this edit starts.
    m_hold.finish(item.id);
    // Counted as pending before the wait for the note begins; the matching end is in finish, which
    // both the failure and the success path below run.
    QHPendingNoteChanges::begin();
    const auto report = std::make_shared<QHNoteWriteReport>(
        edit == Edit::remove ? QStringLiteral("delete a task in") : QStringLiteral("change"));
    QPointer<QHWhiteboardTaskActions> self(this);
    // The order matters: end comes last, so the edit still counts as pending while the callbacks
    // run. completion is called even without self, onFailure only while the actions live.
    const auto finish = [self, report, completion = std::move(completion)] {
        if (completion)
            completion(report->isClean());
        if (!report->isClean() && self && self->onFailure)
            self->onFailure(*report);
        QHPendingNoteChanges::end();
    };
    QHTaskFileSurgeon::waitForNotes(
        { item.noteID }, [edit, item, value, report, finish](const QHTaskFileSurgeon::NoteWaits &waits) {
            // An entry for the note means it cannot be written now; the edit is reported as failed
            // and not tried again.
            if (const auto wait = waits.constFind(item.noteID); wait != waits.cend()) {
                report->failOnce(item.noteID, item.noteTitle, QHNoteWriteReport::reason(*wait));
                finish();
                return;
            }
            const auto written = [item, report, finish](bool ok) {
                // False without a reason: the line already said so, nothing to change.
                if (!ok) {
                    // Without a reason the report stays clean, so completion hears true and
                    // onFailure is not called.
                    if (const std::optional<QString> reason = QHTaskFileSurgeon::lastFailureReason())
                        report->failOnce(item.noteID, item.noteTitle, *reason);
                }
                finish();
            };
            using Surgeon = QHTaskFileSurgeon;
            switch (edit) {
            case Edit::status:
                Surgeon::setStatus(item.noteID, item.id, item.paragraphIndex, value.number, written);
                break;
            case Edit::priority:
                Surgeon::setPriority(item.noteID, item.id, item.paragraphIndex, value.number, written);
                break;
            case Edit::scheduled:
                Surgeon::setScheduledDate(item.noteID, item.id, item.paragraphIndex, value.day, written);
                break;
            case Edit::due:
                Surgeon::setDueDate(item.noteID, item.id, item.paragraphIndex, value.day, written);
                break;
            case Edit::remove:
                Surgeon::deleteTask(item.noteID, item.id, item.paragraphIndex, written);
                break;
            }
        });
}
