// Status and done edits: the checkbox of a task in its note file, or in the note's open editor.

#include "QHTaskFileSurgeon.h"
#include "QHTaskFileSurgeonPath.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"

#include <QSet>

#include <algorithm>
#include <functional>

const QString QHTaskFileSurgeon::stillSavingReason = QStringLiteral("it is still saving. Try again in a moment.");

namespace {

// The time and calendar are captured when the edit is asked for, so a change that runs later,
// after a wait for the file, still uses the moment of the request.
QHTaskFileSurgeon::ChangeFunction statusChange(int status, const QDateTime &now, const QHCalendar &calendar)
{
    return [status, now, calendar](QHTaskFileMap &map, qsizetype line) {
        return map.setStatus(line, status, now, calendar) ? QHTaskFileSurgeon::Change::changed()
                                                          : QHTaskFileSurgeon::Change::unchanged();
    };
}

// Ignores the map it is handed, as all it needs is captured. That lets the same kind of update run
// for a change made in an open editor, where no written map exists.
QHTaskFileSurgeon::IndexUpdate statusRow(const QUuid &taskID, int status, const QDateTime &now, bool keepDoneDate)
{
    return [taskID, status, now, keepDoneDate](QHModelContext &context, const QHTaskFileMap &) {
        QHTaskFileSurgeon::updateIndexedStatus(context, taskID, status, now, keepDoneDate);
    };
}

// ensureCollectionWritable answers by throwing, so the exception is turned into a yes or no here.
// Exceptions of another type pass through to the caller.
bool isReadOnly(const QString &path)
{
    try {
        QHNoteFileService::ensureCollectionWritable(path);
        return false;
    } catch (const QHNoteFileError &) {
        return true;
    }
}

// The task's line; besides the task lines the notes' reader knows, a "* [ ]" line that the task's
// entry names (a status edit of the board has always taken those).
std::optional<qsizetype> statusLine(const QHTaskFileMap &map, const QHTaskFileSurgeon::StatusChange &change)
{
    if (const std::optional<qsizetype> line = map.taskLine(change.taskID, change.fallbackParagraphIndex))
        return line;
    // The first entry with the task's id decides: if its line is out of range or has no known
    // marker, the search ends without looking at later entries.
    for (const QHTaskFileMap::Entry &entry : map.entries()) {
        if (entry.id != change.taskID)
            continue;
        // Entry indexes count from the body start. The range is tested before the line is read,
        // because an entry can point past the end of the text.
        const qsizetype line = map.bodyStart() + entry.index;
        if (entry.index < 0 || line >= map.lineCount())
            return std::nullopt;
        QStringView rest = map.line(line);
        // Only tabs are skipped as indentation, so a starred line indented with spaces is not
        // matched.
        while (rest.startsWith(u'\t'))
            rest = rest.sliced(1);
        // Each marker includes the space after the bracket, so "* [x]" with nothing behind it does
        // not count.
        for (const QStringView marker : { u"* [ ] ", u"* [/] ", u"* [x] ", u"* [-] " }) {
            if (rest.startsWith(marker))
                return line;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// What a batch reports: the ids that took their new status, the reason when something did not, and
// the download state, set only when the wait for the file ended without it.
struct StatusesWork {
    QList<QUuid> changed;
    std::optional<QString> reason;
    std::optional<QHTaskFileSurgeon::DownloadWait> notDownloaded;
};

QHTaskFileSurgeon::IndexUpdate statusRows(
    const QList<QHTaskFileSurgeon::StatusChange> &changes, const QList<QUuid> &changed, const QDateTime &now)
{
    return [changes, changed, now](QHModelContext &context, const QHTaskFileMap &) {
        for (const QHTaskFileSurgeon::StatusChange &change : changes) {
            if (changed.contains(change.taskID))
                QHTaskFileSurgeon::updateIndexedStatus(context, change.taskID, change.status, now, false);
        }
    };
}

// Waits for the file, then changes every task it can in one read and one write inside one
// coordinated write, made again once on a fresh read when another program wrote the file in
// between; the rows of the changed tasks follow. Pool.
StatusesWork changeStatuses(const QString &path, const QList<QHTaskFileSurgeon::StatusChange> &changes,
    const QDateTime &now, const QHCalendar &calendar, const QHTaskFileSurgeon::DownloadWaiter &waiter)
{
    StatusesWork work;
    const QHTaskFileSurgeon::DownloadWait arrival = QHTaskFileSurgeonPath::waitForDownload(path, waiter);
    // Without the file there is nothing to read or write, so the batch ends before coordination
    // starts and reports both the reason and the kind of wait that failed.
    if (arrival != QHTaskFileSurgeon::DownloadWait::here) {
        work.reason = QHNoteWriteReport::reason(arrival);
        work.notDownloaded = arrival;
        return work;
    }
    std::optional<QHTaskFileMap> written;
    try {
        QHNoteFileService::coordinateWrite(path, [&](const QString &coordinated) {
            for (int attempt = 0;; ++attempt) {
                // A second attempt starts from fresh text, so the ids gathered on the first one
                // must go; otherwise they would be reported twice.
                work.changed.clear();
                // The digest belongs to exactly the text read here. The write below compares it
                // with the file, which is how a change made by another program in between is
                // noticed.
                QString digest;
                QHTaskFileMap map(QHNoteFileService::readNoteText(coordinated, &digest));
                // Every line is found first and changed from the bottom up: the next occurrence
                // of a repeating task goes below its line and moves none of those still to change.
                QList<std::pair<qsizetype, qsizetype>> lines;
                QSet<QUuid> seen;
                for (qsizetype i = 0; i < changes.size(); ++i) {
                    // When a task is named more than once, its first request is the one applied to
                    // the file.
                    const QHTaskFileSurgeon::StatusChange &change = changes[i];
                    if (seen.contains(change.taskID))
                        continue;
                    seen.insert(change.taskID);
                    if (const auto line = statusLine(map, change))
                        lines.append({ *line, i });
                }
                std::sort(lines.begin(), lines.end(), std::greater<>());
                QSet<qsizetype> done;
                for (const auto &[line, i] : lines) {
                    if (map.setStatus(line, changes[i].status, now, calendar))
                        done.insert(i);
                }
                // The lines were changed from the bottom up, so the ids are gathered again in the
                // order of the request.
                for (qsizetype i = 0; i < changes.size(); ++i) {
                    if (done.contains(i))
                        work.changed.append(changes[i].taskID);
                }
                // Leaving here keeps written empty, which the code after the coordinated write
                // reports as not written. The file itself is not touched.
                if (work.changed.isEmpty())
                    return;
                // The front matter has to be rewritten before the text is taken from the map, or
                // the file would get the new task lines with the old entries.
                map.rewriteFrontMatter();
                const std::optional<QByteArray> data = QHTaskFileSurgeonPath::encoded(map.text());
                if (!data)
                    return;
                try {
                    QHFileWrite::atomicallyIfUnchanged(*data, coordinated, digest);
                } catch (const QHSyncError &error) {
                    // Only the first attempt may go round again. A second changedOnDisk, like any
                    // other error, goes up to the outer catch and ends the batch.
                    if (error.errorCase() == QHSyncError::Case::changedOnDisk && attempt == 0)
                        continue;
                    throw;
                }
                // Set only after the write has succeeded, so a filled value stands for text that
                // is on disk and the index may follow it.
                written = std::move(map);
                return;
            }
        });
    } catch (const std::exception &error) {
        qCWarning(qhTaskEditsLog) << "task statuses not written to" << path << error.what();
        written.reset();
    }
    if (!written) {
        work.changed.clear();
        work.reason = QHNoteWriteReport::notWrittenReason;
        return work;
    }
    QHTaskFileSurgeonPath::updateRow(path, std::nullopt, statusRows(changes, work.changed, now), *written);
    // The rows updated above cover only the tasks named in the request. When task lines were
    // changed and the note has a qh-tasks line, its rows are read again from the whole map.
    if (written->taskLinesChanged() && written->qhTasksLine())
        QHTaskFileSurgeonPath::syncNoteTasks(path, *written);
    // A batch done in part returns the ids that worked together with a reason, so a caller can't
    // take a non-empty list to mean that everything was changed.
    if (work.changed.size() < changes.size())
        work.reason = QHNoteWriteReport::notWrittenReason;
    return work;
}

} // namespace

void QHTaskFileSurgeon::setStatuses(
    const QString &path, const QList<StatusChange> &changes, StatusesCompletion done)
{
    QObject *context = QHTaskFileSurgeonPath::mainContext();
    // Always queued, so the completion never runs inside the call to setStatuses, even for an
    // empty list or a read-only note. The report is set just before it, so the completion finds
    // the outcome of this batch.
    const auto deliver = [context, done](const QList<QUuid> &changed, const StatusesWork &outcome) {
        QMetaObject::invokeMethod(
            context,
            [done, changed, outcome] {
                QHTaskFileSurgeonPath::report(outcome.reason, outcome.notDownloaded);
                if (done)
                    done(changed);
            },
            Qt::QueuedConnection);
    };
    if (changes.isEmpty()) {
        deliver({}, {});
        return;
    }
    if (isReadOnly(path)) {
        deliver({}, { {}, readOnlyReason, {} });
        return;
    }
    // One time and one calendar serve the whole batch, whether a task ends up changed in the file
    // or only in its row.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QHCalendar calendar = QHCalendar::current();
    // Offered to the open editor one after another; what it does not take goes into the file.
    struct Offers {
        QList<StatusChange> changes;
        QList<QUuid> taken;
        QList<StatusChange> left;
        std::function<void(qsizetype)> next;
    };
    auto offers = std::make_shared<Offers>();
    offers->changes = changes;
    const auto writeLeft = [path, now, calendar, deliver, context](const QList<QUuid> &taken,
                               const QList<StatusChange> &all, const QList<StatusChange> &left) {
        // The editor took every change, so no turn or file write is needed and only the rows are
        // updated. The empty map is enough because statusRows doesn't look at it.
        if (left.isEmpty()) {
            qhOffMain(
                context,
                [path, all, taken, now] {
                    QHTaskFileSurgeonPath::updateRow(
                        path, std::nullopt, statusRows(all, taken, now), QHTaskFileMap(QString()));
                },
                [taken, deliver] {
                    QHNotificationCenter::defaultCenter().post(qhTasksChanged);
                    deliver(taken, {});
                });
            return;
        }
        // Paired with the end() in finish, so each way out of the steps below has to go through
        // finish exactly once, a refusal by the hook included.
        QHPendingNoteChanges::begin();
        qhOffMain(
            context, [path] { return QHFileCoordinator::coordinationKey(path); },
            [=](const QString &key) {
                withTurns({ key }, [=](std::function<void()> release) {
                    // Gives up the turn and the pending mark before delivering, so neither is
                    // still held when the completion runs.
                    const auto finish = [=](const StatusesWork &work) {
                        if (!taken.isEmpty() || !work.changed.isEmpty())
                            QHNotificationCenter::defaultCenter().post(qhTasksChanged);
                        release();
                        QHPendingNoteChanges::end();
                        deliver(taken + work.changed, work);
                    };
                    const auto change = [=] {
                        qhOffMain(
                            context,
                            [=, waiter = QHTaskFileSurgeonPath::downloadWaiter()] {
                                // Changes the editor took get their rows now, whether or not the
                                // file write for the others succeeds.
                                if (!taken.isEmpty()) {
                                    QHTaskFileSurgeonPath::updateRow(
                                        path, std::nullopt, statusRows(all, taken, now), QHTaskFileMap(QString()));
                                }
                                return changeStatuses(path, left, now, calendar, waiter);
                            },
                            finish);
                    };
                    const PrepareForWrite prepare = QHTaskFileSurgeonPath::prepareForWrite();
                    if (!prepare) {
                        change();
                        return;
                    }
                    // The hook answers through a callback, and the file is read only after it has
                    // agreed. A no ends the batch with stillSavingReason.
                    prepare(path, [change, finish](bool mayWrite) {
                        if (mayWrite)
                            change();
                        else
                            finish({ {}, stillSavingReason, {} });
                    });
                });
            });
    };
    // The chain holds itself weakly; each offer's answer holds it until the next offer is made.
    offers->next = [weak = std::weak_ptr<Offers>(offers), path, writeLeft](qsizetype at) {
        const std::shared_ptr<Offers> self = weak.lock();
        if (!self)
            return;
        if (at == self->changes.size()) {
            writeLeft(self->taken, self->changes, self->left);
            return;
        }
        const StatusChange change = self->changes.at(at);
        // The next offer is made only from the answer to this one, which keeps the changes in
        // order and lets taken and left be filled without a lock.
        offerToOpenNote(path, change.taskID, change.status, [self, change, at](bool taken) {
            if (taken)
                self->taken.append(change.taskID);
            else
                self->left.append(change);
            self->next(at + 1);
        });
    };
    offers->next(0);
}

void QHTaskFileSurgeon::setStatuses(const QUuid &noteID, const QList<StatusChange> &changes, StatusesCompletion done)
{
    resolveNote(noteID, std::nullopt, [changes, done](const std::optional<QString> &path) {
        if (path) {
            setStatuses(*path, changes, done);
            return;
        }
        // Queued like the other deliveries, so a note that can't be found looks to the caller like
        // any other failed batch: an empty list and a reason.
        QMetaObject::invokeMethod(
            QHTaskFileSurgeonPath::mainContext(),
            [done] {
                QHTaskFileSurgeonPath::report(QHNoteWriteReport::notWrittenReason, std::nullopt);
                if (done)
                    done({});
            },
            Qt::QueuedConnection);
    });
}

void QHTaskFileSurgeon::setStatus(
    const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex, int status, Completion done)
{
    // An open note of a read-only collection could show the change but never save it.
    if (isReadOnly(path)) {
        refuse(done, readOnlyReason);
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Edit edit { taskID, fallbackParagraphIndex, statusChange(status, now, QHCalendar::current()),
        statusRow(taskID, status, now, false), true, std::nullopt };
    // The editor is asked first. If it takes the change, only the index update of the edit is
    // still used; otherwise the whole edit runs on the file.
    offerToOpenNote(path, taskID, status, [path, edit, done](bool taken) {
        if (taken)
            finishInOpenNote(path, edit.updateIndex, done);
        else
            QHTaskFileSurgeon::edit(path, edit, done);
    });
}

void QHTaskFileSurgeon::setStatus(
    const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex, int status, Completion done)
{
    resolveNote(
        noteID, std::nullopt, [taskID, fallbackParagraphIndex, status, done](const std::optional<QString> &path) {
            if (path)
                setStatus(*path, taskID, fallbackParagraphIndex, status, done);
            else
                refuse(done, QHNoteWriteReport::notWrittenReason);
        });
}

void QHTaskFileSurgeon::markDone(
    const QUuid &noteID, const QUuid &taskID, const std::optional<QUuid> &collectionID, Completion done)
{
    const std::optional<QUuid> active = QHCollectionStore::shared().activeCollectionID();
    if (!collectionID || collectionID == active) {
        // No paragraph index is known here, so -1 is passed, which can't name a body line, and the
        // task has to be found by its id.
        setStatus(noteID, taskID, -1, 2, std::move(done));
        return;
    }
    // A note of another collection: no open editor is asked, its own store follows, and a done
    // day the row has already stays.
    resolveNote(noteID, collectionID, [taskID, collectionID, done](const std::optional<QString> &path) {
        if (!path) {
            refuse(done, QHNoteWriteReport::notWrittenReason);
            return;
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        edit(*path,
            { taskID, -1, statusChange(2, now, QHCalendar::current()), statusRow(taskID, 2, now, true), false,
                collectionID },
            done);
    });
}
