/*
 * Changes one task in its note file, then brings the index and the listeners in line with what was
 * written. edit() works out the file's key off the main thread, waits for that key's turn and lets
 * changeFile() read, change and write the file on the pool; the result returns to the main thread,
 * which posts the changes, passes the turn on and queues the completion. The turns, hooks and
 * last-failure values are main-thread state without a lock. Each turn taken must be ended once, or
 * later edits of that file wait forever.
 */
#include "QHTaskFileSurgeon.h"
#include "QHTaskFileSurgeonPath.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHProcess.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/Tasks/QHTaskLiveEvent.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QStringEncoder>

#include <deque>

Q_LOGGING_CATEGORY(qhTaskEditsLog, "com.quillhive.TaskEdits", QtInfoMsg)

const QString QHTaskFileSurgeon::readOnlyReason = QStringLiteral("the collection is read-only.");

// The object that pool work and queued calls return to. It lives in the thread that makes it, so
// the first call has to come from the main thread. As a child of the application object it goes
// with it, and the QPointer then reads null instead of dangling.
QObject *QHTaskFileSurgeonPath::mainContext()
{
    static QPointer<QObject> context;
    if (!context)
        context = new QObject(QCoreApplication::instance());
    return context;
}

// Text that has no UTF-8 form, such as a lone surrogate, gives nothing, so the caller can refuse
// the write instead of putting a replacement character into the note. Stateless makes an
// unfinished pair at the very end an error too.
std::optional<QByteArray> QHTaskFileSurgeonPath::encoded(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray data = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return data;
}

void QHTaskFileSurgeonPath::syncNoteTasks(const QString &path, const QHTaskFileMap &map)
{
    // Rows are filed under the note's id, and without a "qh-tasks:" line or entries there are no
    // task ids to file.
    if (!map.noteID() || (!map.qhTasksLine() && map.entries().isEmpty()))
        return;
    const std::optional<QHCollectionRecord> record = QHCollectionStore::shared().collectionContaining(path);
    if (!record)
        return;
    try {
        // The body has to begin at bodyStart(), because the entries' paragraph indices count from
        // that line.
        const QString body = map.lines().mid(map.bodyStart()).join(u'\n');
        QHTaskCacheSync::syncTasks(*map.noteID(), record->id, body, map.frontMatterEntries(), map.taskDates());
    } catch (const std::exception &error) {
        // Only logged: the note itself is already written, and a failed sync must not turn that
        // into a failed edit.
        qCWarning(qhTaskEditsLog) << "task rows not synced for" << path << error.what();
    }
}

namespace {

using Surgeon = QHTaskFileSurgeon;
using QHTaskFileSurgeonPath::encoded;
using QHTaskFileSurgeonPath::mainContext;

struct Outcome {
    bool written = false;
    std::optional<QString> reason;
    std::optional<Surgeon::DownloadWait> notDownloaded;

    static Outcome failed(const QString &reason = QHNoteWriteReport::notWrittenReason) { return { false, reason, {} }; }
};

// What the pool hands back to the main thread.
struct FileWork {
    Outcome outcome;
    // For the live change of a written edit.
    std::optional<QUuid> noteID;
    // The line at the task's place after the edit, from which postLiveChange() parses the new
    // state.
    QString editedLine;
    Surgeon::Change change;
};

// Main-thread state.
struct State {
    std::optional<QString> lastFailureReason;
    std::optional<Surgeon::DownloadWait> lastNotDownloaded;
    Surgeon::PrepareForWrite prepareForWrite;
    Surgeon::ApplyStatusToOpenNote applyStatusToOpenNote;
    // The file keys whose turn is taken, and the edits waiting for each, first come first.
    QSet<QString> busyKeys;
    // A key with waiters here is also in busyKeys; endTurn() drops the entry once its queue is
    // empty.
    QHash<QString, std::deque<std::function<void()>>> turnWaiters;
};

State &state()
{
    static State shared;
    return shared;
}

// Read on the pool, set on the main thread while no edit runs in tests only.
Surgeon::DownloadWaiter &downloadWaiter()
{
    static Surgeon::DownloadWaiter waiter;
    return waiter;
}

// Runs the completion in a later turn with the statics telling its outcome.
void complete(const Surgeon::Completion &done, const Outcome &outcome, bool setsStatics = true)
{
    // The values are set in the same turn that calls done, so a completion that asks for the last
    // failure reads its own outcome and not that of another edit that ended in between. Without
    // setsStatics the earlier values stay.
    QMetaObject::invokeMethod(
        mainContext(),
        [done, outcome, setsStatics] {
            if (setsStatics) {
                state().lastFailureReason = outcome.reason;
                state().lastNotDownloaded = outcome.notDownloaded;
            }
            if (done)
                done(outcome.written);
        },
        Qt::QueuedConnection);
}

// Runs proceed inside this call when the key is free, else keeps it until endTurn() reaches it.
// The key is marked first, as proceed may already end the turn before it returns.
void waitForTurn(const QString &key, std::function<void()> proceed)
{
    State &s = state();
    if (!s.busyKeys.contains(key)) {
        s.busyKeys.insert(key);
        proceed();
        return;
    }
    s.turnWaiters[key].push_back(std::move(proceed));
}

// Hands the turn to the next waiting edit of the file, or frees it.
void endTurn(const QString &key)
{
    State &s = state();
    const auto waiting = s.turnWaiters.find(key);
    if (waiting == s.turnWaiters.end() || waiting->empty()) {
        s.turnWaiters.remove(key);
        s.busyKeys.remove(key);
        return;
    }
    // The key stays in busyKeys while the turn is handed over. If B and C wait and D asks before
    // B's queued call has run, D still finds the key taken and lines up behind C.
    std::function<void()> next = std::move(waiting->front());
    waiting->pop_front();
    if (waiting->empty())
        s.turnWaiters.erase(waiting);
    // In a turn of its own, so that the edit ending now finishes first.
    QMetaObject::invokeMethod(mainContext(), std::move(next), Qt::QueuedConnection);
}

// Takes the turns of the keys from `next` on, one after another, then proceeds.
void takeTurns(const QStringList &keys, qsizetype next, std::function<void()> proceed)
{
    // Turns already taken are held while the next one is awaited, so callers must all ask in the
    // same order; withTurns() sorts the keys for that.
    if (next == keys.size()) {
        proceed();
        return;
    }
    waitForTurn(keys.at(next), [keys, next, proceed = std::move(proceed)] { takeTurns(keys, next + 1, proceed); });
}

std::unique_ptr<QHModelContext> indexContext(const std::optional<QUuid> &collectionID)
{
    return collectionID ? QHModelContainer::shared().newContext(*collectionID)
                        : QHModelContainer::shared().newContext();
}

} // namespace

void QHTaskFileSurgeonPath::updateRow(const QString &path, const std::optional<QUuid> &collectionID,
    const QHTaskFileSurgeon::IndexUpdate &update, const QHTaskFileMap &map)
{
    // quillhive-intents never writes the application's stores: the application takes the
    // written note in itself, and otherwise at its next start.
    if (!update || QHProcess::isAppExtension())
        return;
    // The edit's own collection wins, then the one that holds the path; with neither, the
    // container's default context is used.
    std::optional<QUuid> store = collectionID;
    if (!store) {
        if (const auto record = QHCollectionStore::shared().collectionContaining(path))
            store = record->id;
    }
    try {
        const auto context = indexContext(store);
        // The update only changes objects in the context; the save after it makes them last, so an
        // update that throws saves nothing.
        update(*context, map);
        context->save();
    } catch (const std::exception &error) {
        qCWarning(qhTaskEditsLog) << "task row not updated for" << path << error.what();
    }
}

namespace {

using QHTaskFileSurgeonPath::updateRow;

// The index after a written edit: the edit's own row update, then the note's task rows when task
// lines came or went. A failure leaves the write standing; the next sync of the note mends it.
void updateIndex(const QString &path, const Surgeon::Edit &edit, const QHTaskFileMap &map)
{
    updateRow(path, edit.indexCollectionID, edit.updateIndex, map);
    if (map.taskLinesChanged() && map.qhTasksLine())
        QHTaskFileSurgeonPath::syncNoteTasks(path, map);
}

// Waits for the file, then reads, changes and writes it inside one coordinated write. Pool.
FileWork changeFile(const QString &path, const Surgeon::Edit &edit, const Surgeon::DownloadWaiter &wait)
{
    FileWork work;
    // Blocks this pool thread until the file is here or the limit is over. A file that does not
    // arrive ends the work before the coordinated write is asked for.
    const Surgeon::DownloadWait arrival = wait ? wait(path, Surgeon::downloadWaitLimit)
                                               : QHFileAvailability::waitForDownload(path, Surgeon::downloadWaitLimit);
    if (arrival != Surgeon::DownloadWait::here) {
        work.outcome = { false, QHNoteWriteReport::reason(arrival), arrival };
        return work;
    }

    // Filled only after a successful write. Each refusal inside the lambda sets the outcome and
    // leaves this empty, which is how the code after the coordinated write tells them apart.
    std::optional<QHTaskFileMap> written;
    try {
        QHNoteFileService::coordinateWrite(path, [&](const QString &coordinated) {
            // Another program's save between the read and the write refuses the write: the edit
            // is made again once on what that program wrote.
            for (int attempt = 0;; ++attempt) {
                QString digest;
                QHTaskFileMap map(QHNoteFileService::readNoteText(coordinated, &digest));
                // Looked up anew on each attempt, since the other program's save may have moved
                // the task or taken it out.
                const std::optional<qsizetype> line = map.taskLine(edit.taskID, edit.fallbackParagraphIndex);
                if (!line) {
                    work.outcome = Outcome::failed();
                    return;
                }
                // Can run twice for one edit, the second time on a freshly read map, so the change
                // must work from the map it is given and not build on its first run.
                work.change = edit.change(map, *line);
                if (work.change.kind == Surgeon::Change::Kind::refused) {
                    work.outcome = Outcome::failed(work.change.reason);
                    return;
                }
                if (work.change.kind == Surgeon::Change::Kind::unchanged) {
                    work.outcome = { false, std::nullopt, std::nullopt };
                    return;
                }
                // After the change and before the text is made, so that the "qh-" lines record the
                // entries and folds where the edit left them.
                map.rewriteFrontMatter();
                const std::optional<QByteArray> data = encoded(map.text());
                if (!data) {
                    work.outcome = Outcome::failed();
                    return;
                }
                try {
                    QHFileWrite::atomicallyIfUnchanged(*data, coordinated, digest);
                } catch (const QHSyncError &error) {
                    // Only the first clash is tried again. A second one, or any other error,
                    // leaves the loop, is caught outside the coordinated write and becomes a plain
                    // failure.
                    if (error.errorCase() == QHSyncError::Case::changedOnDisk && attempt == 0)
                        continue;
                    throw;
                }
                // An edit that removed the last lines of the file can leave no line at this index.
                work.editedLine = *line < map.lineCount() ? map.line(*line) : QString();
                written = std::move(map);
                return;
            }
        });
    } catch (const std::exception &error) {
        qCWarning(qhTaskEditsLog) << "task edit not written to" << path << error.what();
        work.outcome = Outcome::failed();
        return work;
    }
    if (!written)
        return work;

    work.outcome = { true, std::nullopt, std::nullopt };
    work.noteID = written->noteID();
    // Runs with the coordinated write over but the file's turn still held, so the next edit of
    // this file starts after the index has taken this one in.
    updateIndex(path, edit, *written);
    return work;
}

// Tells listeners the task's new state from the line as written. Nothing is posted for a note
// without an id or a line that does not parse as a task.
void postLiveChange(const QUuid &taskID, const FileWork &work)
{
    if (!work.noteID)
        return;
    const std::optional<QHTaskDiscreteState> parsed = QHTaskDiscreteState::parse(work.editedLine);
    if (!parsed)
        return;
    QHTaskLiveChange change;
    change.taskID = taskID;
    change.noteID = *work.noteID;
    change.state = *parsed;
    change.text = work.change.liveText;
    change.comments = work.change.liveComments;
    change.origin = QHTaskLiveChange::Origin::semantic;
    change.post();
}

// Holding the file's turn: everything from the read-only check to the write.
void runWithTurn(const QString &path, const Surgeon::Edit &edit, const std::function<void(const Outcome &)> &finish)
{
    // Each way out has to call finish exactly once, because finish ends the turn. That binds the
    // prepare hook as well: if it never answers, the file's turn stays taken.
    try {
        QHNoteFileService::ensureCollectionWritable(path);
    } catch (const QHNoteFileError &) {
        finish(Outcome::failed(Surgeon::readOnlyReason));
        return;
    }
    const auto changeOffMain = [path, edit, finish] {
        // The waiter is copied here, before the job starts, so the pool works on its own copy and
        // does not read the shared one.
        qhOffMain(
            mainContext(), [path, edit, wait = downloadWaiter()] { return changeFile(path, edit, wait); },
            [edit, finish](FileWork work) {
                if (work.outcome.written) {
                    if (edit.postsLiveChange)
                        postLiveChange(edit.taskID, work);
                    // Posted for every written edit, also for one that asks for no live change.
                    QHNotificationCenter::defaultCenter().post(qhTasksChanged);
                }
                finish(work.outcome);
            });
    };
    // A copy, so that a hook replaced during the call does not destroy the function that is
    // running.
    const Surgeon::PrepareForWrite prepare = state().prepareForWrite;
    if (!prepare) {
        changeOffMain();
        return;
    }
    prepare(path, [changeOffMain, finish](bool mayWrite) {
        if (mayWrite)
            changeOffMain();
        else
            finish(Outcome::failed());
    });
}

// The note's file as the active collection's index knows it. Pool.
std::optional<QString> indexedFile(const QUuid &noteID, const std::optional<QUuid> &collectionID)
{
    // A failed fetch answers the same as a note the index does not know, so callers have one case
    // to handle.
    try {
        const auto context = indexContext(collectionID);
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), noteID);
        descriptor.fetchLimit = 1;
        const auto rows = context->fetch(descriptor);
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first()->fileURL();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

// The values are set just before a completion runs, so the completion is the place to read them; a
// later edit overwrites them.
std::optional<QString> QHTaskFileSurgeon::lastFailureReason()
{
    return state().lastFailureReason;
}

void QHTaskFileSurgeon::setLastFailureReason(const std::optional<QString> &reason)
{
    state().lastFailureReason = reason;
}

std::optional<QHTaskFileSurgeon::DownloadWait> QHTaskFileSurgeon::lastNotDownloaded()
{
    return state().lastNotDownloaded;
}

void QHTaskFileSurgeon::setPrepareForWrite(PrepareForWrite hook)
{
    state().prepareForWrite = std::move(hook);
}

void QHTaskFileSurgeon::setApplyStatusToOpenNote(ApplyStatusToOpenNote hook)
{
    state().applyStatusToOpenNote = std::move(hook);
}

// An empty waiter brings back the real download wait.
void QHTaskFileSurgeon::setDownloadWaiterForTesting(DownloadWaiter waiter)
{
    downloadWaiter() = std::move(waiter);
}

void QHTaskFileSurgeon::edit(const QString &path, Edit edit, Completion done)
{
    // Begun before the key is known, so the edit counts as pending while it waits for its turn
    // too; finish holds the matching end().
    QHPendingNoteChanges::begin();
    // The key resolves links on disk: off the main thread, like the rest of the file work.
    qhOffMain(
        mainContext(), [path] { return QHFileCoordinator::coordinationKey(path); },
        [path, edit = std::move(edit), done = std::move(done)](const QString &key) {
            // endTurn() and complete() both only queue calls on the main context, in that order.
            // The next edit may therefore start before this completion runs, but its own
            // completion is queued later and follows this one.
            const auto finish = [key, done](const Outcome &outcome) {
                endTurn(key);
                QHPendingNoteChanges::end();
                complete(done, outcome);
            };
            waitForTurn(key, [path, edit, finish] { runWithTurn(path, edit, finish); });
        });
}

void QHTaskFileSurgeon::editNote(const QUuid &noteID, Edit edit, Completion done)
{
    // Without a collection id the lookup uses the default index. A note it does not find fails
    // with the general not-written reason, and no turn is taken.
    resolveNote(
        noteID, std::nullopt, [edit = std::move(edit), done = std::move(done)](const std::optional<QString> &path) {
            if (path)
                QHTaskFileSurgeon::edit(*path, edit, done);
            else
                complete(done, Outcome::failed());
        });
}

void QHTaskFileSurgeon::resolveNote(const QUuid &noteID, const std::optional<QUuid> &collectionID,
    std::function<void(const std::optional<QString> &path)> resolved)
{
    qhOffMain(
        mainContext(), [noteID, collectionID] { return indexedFile(noteID, collectionID); }, std::move(resolved));
}

void QHTaskFileSurgeon::noteIsHereOrAskForIt(const QUuid &noteID, Answer answer)
{
    qhOffMain(
        mainContext(),
        [noteID] {
            const std::optional<QString> path = indexedFile(noteID, std::nullopt);
            // A note without a known file answers true: there is no file to ask for.
            return !path || QHFileAvailability::isHereOrAskForIt(*path);
        },
        std::move(answer));
}

void QHTaskFileSurgeon::waitForNotes(const QList<QUuid> &noteIDs, std::function<void(const NoteWaits &waits)> done)
{
    QHPendingNoteChanges::begin();
    qhOffMain(
        mainContext(),
        [noteIDs, wait = downloadWaiter()] {
            // Keyed by path, because the waits answer by path and are turned back into note ids
            // below. Notes the index does not know are left out and so are not reported as
            // missing.
            QHash<QString, QUuid> notes;
            QSet<QUuid> seen;
            for (const QUuid &id : noteIDs) {
                if (seen.contains(id))
                    continue;
                seen.insert(id);
                if (const std::optional<QString> path = indexedFile(id, std::nullopt))
                    notes.insert(*path, id);
            }
            QHash<QString, DownloadWait> arrivals;
            if (wait) {
                // A set waiter is asked for one file after another, each with the full limit, and
                // only files that did not arrive are kept.
                for (auto note = notes.cbegin(); note != notes.cend(); ++note) {
                    const DownloadWait arrival = wait(note.key(), downloadWaitLimit);
                    if (arrival != DownloadWait::here)
                        arrivals.insert(note.key(), arrival);
                }
            } else {
                arrivals = QHFileAvailability::waitForDownloads(notes.keys(), downloadWaitLimit);
            }
            NoteWaits waits;
            for (auto arrival = arrivals.cbegin(); arrival != arrivals.cend(); ++arrival)
                waits.insert(notes.value(arrival.key()), arrival.value());
            return waits;
        },
        [done = std::move(done)](const NoteWaits &waits) {
            if (done)
                done(waits);
            // Ends after done has run, so an edit that done starts has begun its own pending
            // change before this one is over.
            QHPendingNoteChanges::end();
        });
}

void QHTaskFileSurgeon::offerToOpenNote(const QString &path, const QUuid &taskID, int status, Answer answer)
{
    // The hook takes over the answer and must give it. Without a hook the answer is false and
    // comes inside this call, not in a later turn.
    if (const ApplyStatusToOpenNote apply = state().applyStatusToOpenNote)
        apply(path, taskID, status, std::move(answer));
    else
        answer(false);
}

void QHTaskFileSurgeon::finishInOpenNote(const QString &path, IndexUpdate update, Completion done)
{
    // The open note holds the edit, so no file is read and no turn taken. The update gets a map of
    // an empty text and must not look for the task's line in it.
    qhOffMain(
        mainContext(), [path, update] { updateRow(path, std::nullopt, update, QHTaskFileMap(QString())); },
        [done] {
            QHNotificationCenter::defaultCenter().post(qhTasksChanged);
            complete(done, { true, std::nullopt, std::nullopt }, false);
        });
}

// Reports a failure decided before any file work, with its reason left for lastFailureReason().
void QHTaskFileSurgeon::refuse(const Completion &done, const QString &reason)
{
    complete(done, Outcome::failed(reason));
}

void QHTaskFileSurgeon::skip(const Completion &done)
{
    complete(done, { false, std::nullopt, std::nullopt }, false);
}

void QHTaskFileSurgeon::readMap(
    const QString &path, bool waitingForDownload, std::function<void(const std::optional<FileMap> &map)> read)
{
    struct Read {
        std::optional<QHTaskFileMap> map;
        std::optional<DownloadWait> notDownloaded;
    };
    qhOffMain(
        mainContext(),
        [path, waitingForDownload, wait = downloadWaiter()] {
            Read result;
            // Without waiting, a file that is not here is only asked for, and the reason it is
            // not here is told at once.
            const std::chrono::milliseconds limit
                = waitingForDownload ? downloadWaitLimit : std::chrono::milliseconds(0);
            const DownloadWait arrival = wait ? wait(path, limit) : QHFileAvailability::waitForDownload(path, limit);
            if (arrival != DownloadWait::here) {
                result.notDownloaded = arrival;
                return result;
            }
            std::optional<QString> text;
            // A read that fails leaves the map empty with notDownloaded unset, which sets it apart
            // from a file that is not here. An empty file still gives a map. The digest is not
            // kept, as nothing is written back.
            const auto error = QHFileCoordinator::coordinateReading(path, [&](const QString &coordinated) {
                try {
                    QString digest;
                    text = QHNoteFileService::readNoteText(coordinated, &digest);
                } catch (const std::exception &) {
                }
            });
            if (!error && text)
                result.map.emplace(*text);
            return result;
        },
        [read = std::move(read)](const Read &result) {
            // Set before read is called, and cleared when the file was here, so the callback can
            // tell why it got no map.
            state().lastNotDownloaded = result.notDownloaded;
            read(result.map);
        });
}

// Null when the index has no row for the task; a failing fetch throws to the caller.
std::shared_ptr<QHTask> QHTaskFileSurgeon::indexedTask(QHModelContext &context, const QUuid &taskID)
{
    QHFetchDescriptor<QHTask> descriptor;
    descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), taskID);
    descriptor.fetchLimit = 1;
    const auto rows = context.fetch(descriptor);
    return rows.isEmpty() ? nullptr : rows.first();
}

void QHTaskFileSurgeon::updateIndexedText(QHModelContext &context, const QUuid &taskID, const QString &text)
{
    if (const std::shared_ptr<QHTask> task = indexedTask(context, taskID))
        task->setText(text);
}

// Removes rows in the given context but does not save it; when run as an edit's index update,
// updateRow() saves afterwards.
void QHTaskFileSurgeon::deleteIndexedTasks(QHModelContext &context, const QList<QUuid> &taskIDs)
{
    QSet<QUuid> seen;
    for (const QUuid &id : taskIDs) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        // A row that cannot be fetched is left for the note's next sync; the others still go.
        try {
            if (const std::shared_ptr<QHTask> task = indexedTask(context, id))
                context.remove(task);
        } catch (const std::exception &) {
        }
    }
}

void QHTaskFileSurgeon::updateIndexedStatus(
    QHModelContext &context, const QUuid &taskID, int status, const QDateTime &now, bool keepDoneDate)
{
    const std::shared_ptr<QHTask> task = indexedTask(context, taskID);
    if (!task)
        return;
    task->setStatusRaw(status);
    task->setIsComplete(status == 2 || status == 3);
    // Done (2) takes the current time, unless keepDoneDate is set and the row already has a day.
    // Cancelled (3) counts as complete but leaves the day alone. Open (0) and in progress (1)
    // clear it.
    if (status == 2) {
        if (!keepDoneDate || !task->dateCompleted())
            task->setDateCompleted(now);
    } else if (status != 3 && task->dateCompleted()) {
        task->setDateCompleted(std::nullopt);
    }
}

// Holds several files' turns at once. Sorted keys keep two callers from blocking each other: asked
// for b, a and for a, b, both take a first. A key left in twice would wait for its own release.
// The keys must be the coordination keys edit() uses, or the turns do not exclude its edits.
void QHTaskFileSurgeon::withTurns(QStringList keys, std::function<void(std::function<void()> release)> proceed)
{
    keys.sort();
    keys.removeDuplicates();
    // To be called once, when the work is over. A second call could end a turn that another edit
    // holds by then.
    const auto release = [keys] {
        for (auto key = keys.crbegin(); key != keys.crend(); ++key)
            endTurn(*key);
    };
    takeTurns(keys, 0, [release, proceed = std::move(proceed)] { proceed(release); });
}

QHTaskFileSurgeon::PrepareForWrite QHTaskFileSurgeonPath::prepareForWrite()
{
    return state().prepareForWrite;
}

QHTaskFileSurgeon::DownloadWaiter QHTaskFileSurgeonPath::downloadWaiter()
{
    // The leading "::" reaches the file's own function; without it this one would call itself.
    return ::downloadWaiter();
}

// Blocks the calling thread for up to the limit, so it belongs on the pool. The waiter is passed
// in so that it can be copied on the main thread beforehand.
QHTaskFileSurgeon::DownloadWait QHTaskFileSurgeonPath::waitForDownload(
    const QString &path, const QHTaskFileSurgeon::DownloadWaiter &waiter)
{
    return waiter ? waiter(path, Surgeon::downloadWaitLimit)
                  : QHFileAvailability::waitForDownload(path, Surgeon::downloadWaitLimit);
}

// Sets both values together, so an empty argument clears what an earlier edit left. Main thread
// only, like the rest of the state.
void QHTaskFileSurgeonPath::report(
    const std::optional<QString> &reason, const std::optional<QHTaskFileSurgeon::DownloadWait> &notDownloaded)
{
    state().lastFailureReason = reason;
    state().lastNotDownloaded = notDownloaded;
}
