// The detail pane's edits of statuses, task texts and comments: the rows change at once, the
// change goes to the note's file behind the earlier writes of that note, and a failed write puts
// the old value back and shows why.

#include "QHProjectDetailPaneViewController.h"

#include "QHProjectDetailPaneRows.h"

#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "Quillhive/Documents/QHDocumentServices.h"

#include <QListView>
#include <QPointer>
#include <QTimer>

using namespace QHProjectReferences;

std::optional<std::pair<int, int>> QHProjectDetailPaneViewController::locateTask(const QUuid &taskID) const
{
    // The pair is a group index and a task index within that group. It holds only until the groups
    // change, so later callbacks search again by id instead of keeping it.
    for (int g = 0; g < m_groups.size(); ++g)
        for (int t = 0; t < m_groups[g].tasks.size(); ++t)
            if (m_groups[g].tasks[t].id == taskID)
                return std::pair { g, t };
    return std::nullopt;
}

// Counts writes over all files, both the running ones and those still waiting their turn.
int QHProjectDetailPaneViewController::writesInFlight() const { return m_writes->count; }

void QHProjectDetailPaneViewController::write(const QString &file, const QUuid &taskID,
    std::function<void(std::function<void(bool)> answer)> edit, Revert revert)
{
    // Callers have already put the new value into m_groups, so this refresh shows it before the
    // file is touched.
    refreshAfterEdit();
    QPointer<QHProjectDetailPaneViewController> self = this;
    // Must be read before the append below. A running job stays at the head of its list until it
    // is done, so an empty list means that nothing is running for this file.
    const bool idle = m_writes->waiting.value(file).isEmpty();
    ++m_writes->count;
    m_writes->waiting[file].append(
        [self, taskID, edit = std::move(edit), revert = std::move(revert)](std::function<void()> done) {
            // The edit has to call its answer once, whether it worked or not. Without an answer,
            // the writes waiting behind it for the same file would never start.
            edit([self, taskID, revert, done](bool written) {
                // Read before done() starts the next write, which could leave a reason of its own.
                const std::optional<QString> reason = QHTaskFileSurgeon::lastFailureReason();
                if (!written && self) {
                    if (const auto place = self->locateTask(taskID)) {
                        // The task is found again by id, since the rows may have changed during
                        // the write. A revert that returns false put nothing back, so there is
                        // neither a refresh nor a report.
                        if (revert(self->m_groups[place->first].tasks[place->second])) {
                            self->refreshAfterEdit();
                            if (reason)
                                self->reportWriteFailure(place->first, *reason);
                        }
                    }
                }
                // Runs even when the write failed or the pane is gone, so that the queue moves on.
                done();
            });
        });
    if (idle)
        runFirstWrite(m_writes, file);
}

void QHProjectDetailPaneViewController::runFirstWrite(const std::shared_ptr<WriteQueue> &queue, const QString &file)
{
    // With jobs A and B waiting, A runs and is taken off, then B runs and is taken off, and the
    // next call finds the list empty and drops the file's entry. The count goes from 2 to 1 to 0.
    const auto list = queue->waiting.constFind(file);
    if (list == queue->waiting.cend() || list->isEmpty()) {
        queue->waiting.remove(file);
        return;
    }
    // The queue outlives the pane, so writes already asked for still reach the file.
    const auto job = list->first();
    // The job is called through a copy, because its done step removes the original from the list,
    // which would otherwise destroy a function that is still running.
    job([queue, file] {
        --queue->count;
        // Looked up afresh, as other writes may have been added since the job began and an older
        // iterator might no longer hold.
        auto list = queue->waiting.find(file);
        if (list != queue->waiting.end() && !list->isEmpty())
            list->removeFirst();
        runFirstWrite(queue, file);
    });
}

void QHProjectDetailPaneViewController::reportWriteFailure(int groupIndex, const QString &reason)
{
    if (groupIndex < 0 || groupIndex >= m_groups.size())
        return;
    QHNoteWriteReport report(QStringLiteral("change"));
    report.fail(m_groups[groupIndex].note.id, m_groups[groupIndex].note.title, reason);
    // showReport is optional. Without it the old value is still put back, but no message appears.
    if (const auto &show = QHDocumentServices::shared().showReport)
        show(report, window());
}

void QHProjectDetailPaneViewController::cycleStatus(const QUuid &taskID)
{
    // The next status follows from the one the row shows now. A second click during a running
    // write therefore goes on from the first click's result.
    if (const auto place = locateTask(taskID))
        setStatus(taskID, QHTaskFileSurgeon::nextStatus(m_groups[place->first].tasks[place->second].statusRaw));
}

void QHProjectDetailPaneViewController::setStatus(const QUuid &taskID, int status)
{
    const auto place = locateTask(taskID);
    if (!place)
        return;
    TaskRef &task = m_groups[place->first].tasks[place->second];
    // Without a file there is nowhere to write, and an unchanged status isn't worth a write.
    if (!task.noteURL || task.statusRaw == status)
        return;
    // Kept for the revert, so it has to be read before the new status replaces it.
    const int before = task.statusRaw;
    task.statusRaw = status;
    write(
        *task.noteURL, taskID,
        [url = *task.noteURL, taskID, line = task.paragraphIndex, status](std::function<void(bool)> answer) {
            QHTaskFileSurgeon::setStatus(url, taskID, line, status, std::move(answer));
        },
        [before](TaskRef &task) {
            task.statusRaw = before;
            return true;
        });
}

void QHProjectDetailPaneViewController::commitTaskText(const QUuid &taskID, const QString &text)
{
    const QString trimmed = text.trimmed();
    const auto place = locateTask(taskID);
    if (!place)
        return;
    TaskRef &task = m_groups[place->first].tasks[place->second];
    if (!task.noteURL)
        return;
    // A task's text can't be emptied this way. An empty or unchanged text only refreshes the row,
    // which then shows the stored text again.
    if (trimmed.isEmpty() || trimmed == task.text) {
        refreshAfterEdit();
        return;
    }
    const QString before = task.text;
    task.text = trimmed;
    write(
        *task.noteURL, taskID,
        [url = *task.noteURL, taskID, line = task.paragraphIndex, trimmed](std::function<void(bool)> answer) {
            QHTaskFileSurgeon::setTaskText(url, taskID, line, trimmed, std::move(answer));
        },
        [before](TaskRef &task) {
            task.text = before;
            return true;
        });
}

void QHProjectDetailPaneViewController::commitComment(const CommentRef &comment, const QString &text)
{
    const QString trimmed = text.trimmed();
    const auto place = locateTask(comment.taskID);
    // The comment row is a copy that may be older than the groups, so its task is searched for by
    // id.
    if (!place || !comment.noteURL)
        return;
    TaskRef &task = m_groups[place->first].tasks[place->second];
    const QString url = *comment.noteURL;
    const QUuid taskID = comment.taskID;
    const qint64 line = comment.fallbackParagraphIndex;
    if (comment.isDraft) {
        // The draft is over whether or not it has any text, so its mark goes before either path
        // refreshes the rows.
        m_draftTaskID.reset();
        if (trimmed.isEmpty()) {
            refreshAfterEdit();
            return;
        }
        task.comments.append(trimmed);
        write(
            url, taskID,
            [url, taskID, line, trimmed](std::function<void(bool)> answer) {
                QHTaskFileSurgeon::addComment(url, taskID, line, trimmed, std::move(answer));
            },
            [trimmed](TaskRef &task) {
                // The draft was appended, so the last equal text is the best match, and an earlier
                // comment with the same words keeps its place. If none is found the failure is
                // still reported.
                const qsizetype at = task.comments.lastIndexOf(trimmed);
                if (at >= 0)
                    task.comments.removeAt(at);
                return true;
            });
        return;
    }
    const int offset = comment.offset;
    // The offset dates from when the row was built, and the task may have fewer comments by now.
    if (offset < 0 || offset >= task.comments.size())
        return;
    const QString before = task.comments[offset];
    // An empty text must not stop here, even if the old comment was empty too, because it means
    // deletion.
    if (!trimmed.isEmpty() && trimmed == before) {
        refreshAfterEdit();
        return;
    }
    const auto edit = [url, taskID, line, offset, trimmed](std::function<void(bool)> answer) {
        QHTaskFileSurgeon::setComment(url, taskID, line, offset, trimmed, std::move(answer));
    };
    if (trimmed.isEmpty()) {
        task.comments.removeAt(offset);
        write(url, taskID, edit, [offset, before](TaskRef &task) {
            // The offset is capped at the list's size, since inserting beyond the end isn't
            // allowed. If offset 2 was deleted and only one comment is left by the time the write
            // fails, the old text goes in at 1, the end.
            task.comments.insert(std::min<qsizetype>(offset, task.comments.size()), before);
            return true;
        });
        return;
    }
    task.comments[offset] = trimmed;
    write(url, taskID, edit, [offset, before](TaskRef &task) {
        // The comment's place has gone meanwhile: nothing to put back, and nothing said.
        if (offset >= task.comments.size())
            return false;
        task.comments[offset] = before;
        return true;
    });
}

void QHProjectDetailPaneViewController::beginDraftComment(const TaskRef &task)
{
    // The mark has to be set before rebuildItems, as the search below expects the rebuilt rows to
    // include the draft.
    m_draftTaskID = task.id;
    rebuildItems();
    int row = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        const auto *comment = std::get_if<CommentRef>(&m_items[i]);
        if (comment && comment->isDraft && comment->taskID == task.id) {
            row = i;
            break;
        }
    }
    if (row < 0)
        return;
    m_rows->scrollTo(m_model->index(row));
    QPointer<QHProjectDetailPaneViewController> self = this;
    // The rows may be rebuilt before the next turn, so the row is tested again for this task's
    // draft. If it has moved, no editor opens and the draft row simply stays.
    QTimer::singleShot(0, this, [self, row, id = task.id] {
        if (!self || row >= self->m_items.size())
            return;
        const auto *comment = std::get_if<CommentRef>(&self->m_items[row]);
        if (comment && comment->isDraft && comment->taskID == id)
            self->editRow(row);
    });
}

void QHProjectDetailPaneViewController::editRow(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    const QModelIndex index = m_model->index(row);
    // An editor already open on the row is left alone, with whatever was typed into it.
    if (m_rows->isPersistentEditorOpen(index))
        return;
    m_rows->edit(index);
}

// A count and not a flag: destroyEditor reports an editor's end a turn late, so the next editor
// can begin before the last one is counted out.
void QHProjectDetailPaneViewController::inlineEditBegan() { ++m_inlineEditing; }

void QHProjectDetailPaneViewController::inlineEditEnded()
{
    // Only the last editor to end lets a held-back refresh through. From 1 or less the count is
    // set to 0, so an extra call can't make it negative.
    if (m_inlineEditing >= 2) {
        --m_inlineEditing;
        return;
    }
    m_inlineEditing = 0;
    if (m_pendingRefresh) {
        // Cleared before the call, so that a new request made during showProject isn't wiped out.
        m_pendingRefresh = false;
        showProject(m_row);
    }
}
