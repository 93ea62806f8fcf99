/*
 * Turns a draft into a list of deferred edits and runs them one at a time on the task's note.
 * save() raises the pending mark and builds the list at once; in a later turn it waits for the
 * note and hands over to runNext(), which goes from one edit's completion to the next. A shared
 * Save holds the list, the position and the report, and stays alive through the callbacks that
 * capture it. Every path ends in finish().
 */
#include "QHTaskDraft.h"

#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHCore/TaskEdits/QHTaskLineText.h"
#include "QHCore/TaskLists/QHTaskLists.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

using Surgeon = QHTaskFileSurgeon;
using Edit = std::function<void(Surgeon::Completion)>;

// The draft's edits in the order they are written: the status always last, after every other
// change of the draft is in the file; a repeat is dropped when the due date goes.
std::vector<Edit> edits(const QHTaskDraft &draft, const QHTaskListItem &task)
{
    // Copied out because the edits run after this function has returned: their lambdas capture by
    // value and never refer back to the draft or the task.
    const QUuid note = task.noteID;
    const QUuid id = task.id;
    const qint64 line = task.paragraphIndex;
    std::vector<Edit> list;
    if (draft.words && !draft.hasEmptyWords()) {
        const QString remainder = QHTaskLists::text(task.text, *draft.words);
        list.push_back([=](Surgeon::Completion done) { Surgeon::setTaskText(note, id, line, remainder, done); });
    }
    if (draft.due) {
        const std::optional<QDateTime> due = *draft.due;
        list.push_back([=](Surgeon::Completion done) { Surgeon::setDueDate(note, id, line, due, done); });
    }
    if (draft.scheduled) {
        const std::optional<QDateTime> scheduled = *draft.scheduled;
        list.push_back([=](Surgeon::Completion done) { Surgeon::setScheduledDate(note, id, line, scheduled, done); });
    }
    // True only when the draft changes the due date to none; an untouched due date or a new one
    // gives false, and the repeat is then written.
    const bool removesDue = draft.due && !*draft.due;
    if (draft.repeatRule && !removesDue) {
        const std::optional<QHTaskRepeat> rule = *draft.repeatRule;
        list.push_back([=](Surgeon::Completion done) { Surgeon::setRepeat(note, id, line, rule, done); });
    }
    if (draft.priority) {
        const int priority = *draft.priority;
        list.push_back([=](Surgeon::Completion done) { Surgeon::setPriority(note, id, line, priority, done); });
    }
    if (draft.project) {
        const std::optional<QString> project = *draft.project;
        list.push_back([=](Surgeon::Completion done) { Surgeon::setProject(note, id, line, project, done); });
    }
    if (draft.comments) {
        const QStringList comments = *draft.comments;
        list.push_back([=](Surgeon::Completion done) { Surgeon::setComments(note, id, line, comments, done); });
    }
    if (draft.statusRaw) {
        const int status = *draft.statusRaw;
        list.push_back([=](Surgeon::Completion done) { Surgeon::setStatus(note, id, line, status, done); });
    }
    return list;
}

struct Save {
    QHTaskListItem task;
    std::vector<Edit> edits;
    std::size_t next = 0;
    QHNoteWriteReport report { QStringLiteral("change") };
    std::function<void(const QHNoteWriteReport &)> done;

    // Reached once per save(), with no edits to run, after a failed wait or after the last edit,
    // and so balances the begin() made there.
    void finish()
    {
        if (done)
            done(report);
        QHPendingNoteChanges::end();
    }
};

// Each edit is awaited before the next starts; a failure does not stop the ones after it.
void runNext(const std::shared_ptr<Save> &save)
{
    if (save->next == save->edits.size()) {
        save->finish();
        return;
    }
    // The position moves on before the edit starts, because the completion calls runNext() again
    // and must find the following edit: with three edits, next is 1 while the first one runs.
    const Edit edit = save->edits[save->next++];
    edit([save](bool written) {
        if (written)
            save->report.succeedOnce(save->task.noteID);
        else if (const std::optional<QString> reason = Surgeon::lastFailureReason())
            save->report.failOnce(save->task.noteID, save->task.noteTitle, *reason);
        runNext(save);
    });
}

} // namespace

bool QHTaskDraft::hasEmptyWords() const
{
    return words && QHTaskLineText::trimmedSpacesAndTabs(*words).isEmpty();
}

void QHTaskDraft::save(const QHTaskListItem &task, std::function<void(const QHNoteWriteReport &report)> done) const
{
    QHPendingNoteChanges::begin();
    auto save = std::make_shared<Save>();
    save->task = task;
    save->edits = edits(*this, task);
    save->done = std::move(done);
    // Nothing runs inside the call: the completion always comes in a later turn.
    QTimer::singleShot(0, QCoreApplication::instance(), [save] {
        // Also the case of a draft whose only change is blank words, since edits() leaves those
        // out.
        if (save->edits.empty()) {
            save->finish();
            return;
        }
        Surgeon::waitForNotes({ save->task.noteID }, [save](const Surgeon::NoteWaits &waits) {
            const auto wait = waits.constFind(save->task.noteID);
            // An entry for this note carries the reason it cannot be written now, so no edit is
            // tried and that reason is reported.
            if (wait != waits.cend()) {
                save->report.failOnce(save->task.noteID, save->task.noteTitle, QHNoteWriteReport::reason(*wait));
                save->finish();
                return;
            }
            runNext(save);
        });
    });
}
