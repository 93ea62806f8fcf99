// Moving a task from one note file into another and adding a task to a note file: the two
// files' turns, both files read and held, the destination written before the source, and the
// index following both notes.

#include "QHTaskFileSurgeon.h"
#include "QHTaskFileSurgeonPath.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"

namespace {

using Surgeon = QHTaskFileSurgeon;
using QHTaskFileSurgeonPath::mainContext;

const QString &notWritten()
{
    return QHNoteWriteReport::notWrittenReason;
}

// What the pool hands back after a move of the files.
struct FileMove {
    // With moved, both files are written. With stopped, no move stands in the files. With
    // inBothNotes, the destination has the task, but the source could not be written and the
    // destination could not be put back.
    enum class Kind { moved, stopped, inBothNotes };
    // The defaults describe a failure, so an early return or an exception needs to set nothing for
    // the move to count as stopped.
    Kind kind = Kind::stopped;
    QString reason = notWritten();
    // Set only when the wait for a download ended without the file being here.
    std::optional<Surgeon::DownloadWait> notDownloaded;
    // Set for moved and inBothNotes, and empty for stopped. followInIndex and movedIDs rely on
    // this and read it without a check.
    std::optional<Surgeon::MovedMaps> maps;
    // For inBothNotes: the source as it still is.
    std::optional<QHTaskFileMap> sourceAsRead;
};

// The one place the hook is kept. It is empty unless set, and moveFiles calls it after the
// destination is written and before the source is.
Surgeon::BetweenMoveWrites &betweenMoveWrites()
{
    static Surgeon::BetweenMoveWrites hook;
    return hook;
}

// Keys, not paths, tell whether two files are the same, since one file can be reached by differing
// paths through links.
struct Keys {
    QString source;
    QString destination;
};

// Runs the accessor with both files held by this writer, taken in ascending key order (the order
// every move takes them in, in this program and another), each path as coordinated.
void coordinateBoth(const QString &source, const QString &destination, const Keys &keys,
    const std::function<void(const QString &source, const QString &destination)> &accessor)
{
    // One order for both directions keeps two moves from blocking each other: a move from a to b
    // and one from b to a both take a first, so neither holds one file while waiting for the
    // other.
    const bool sourceFirst = keys.source < keys.destination;
    QHNoteFileService::coordinateWrite(sourceFirst ? source : destination, [&](const QString &first) {
        // The accessor gets source and destination in that order, whichever was taken first. With
        // source key "b" and destination key "a", first is the destination and second the source,
        // so the two are swapped back here.
        QHNoteFileService::coordinateWrite(sourceFirst ? destination : source,
            [&](const QString &second) { accessor(sourceFirst ? first : second, sourceFirst ? second : first); });
    });
}

// Reads both files, moves the block and writes the destination, then the source, each only while
// it holds what was read; once more from the start when another program wrote the destination
// between the read and the write. A source that cannot be written gets the destination its old
// text back, again only while it holds what was written. Pool.
FileMove moveFiles(const QString &source, const QString &destination, const Keys &keys,
    const std::optional<QUuid> &taskID, qint64 fallbackParagraphIndex, const QHTaskMovePlace &place,
    bool waitingForDownload, const Surgeon::DownloadWaiter &waiter)
{
    FileMove work;
    // The wait comes before the files are coordinated, so neither is held while a download is
    // running.
    if (waitingForDownload) {
        for (const QString &path : { source, destination }) {
            const Surgeon::DownloadWait arrival = QHTaskFileSurgeonPath::waitForDownload(path, waiter);
            if (arrival != Surgeon::DownloadWait::here) {
                work.reason = QHNoteWriteReport::reason(arrival);
                work.notDownloaded = arrival;
                return work;
            }
        }
    }
    try {
        coordinateBoth(source, destination, keys, [&](const QString &from, const QString &to) {
            // At most two rounds: only the first can reach the continue below, and every other way
            // through returns or throws.
            for (int attempt = 0;; ++attempt) {
                // Each digest stands for the exact content read here. The writes below compare
                // against it, so a change made by another program in between is noticed rather
                // than overwritten.
                QString sourceDigest;
                QString destinationDigest;
                const QString sourceText = QHNoteFileService::readNoteText(from, &sourceDigest);
                const QString destinationText = QHNoteFileService::readNoteText(to, &destinationDigest);
                // The move is made in memory first, so a refusal ends it before either file is
                // touched.
                auto outcome = Surgeon::moveInMaps(sourceText, destinationText, taskID, fallbackParagraphIndex, place);
                if (const auto *refusal = std::get_if<Surgeon::MoveRefusal>(&outcome)) {
                    work.reason = refusal->reason;
                    return;
                }
                Surgeon::MovedMaps &maps = std::get<Surgeon::MovedMaps>(outcome);
                // The destination's old text is encoded along with the two new ones, before the
                // first write. Were it left until it is needed, a failure there would leave no way
                // back.
                const std::optional<QByteArray> destinationData
                    = QHTaskFileSurgeonPath::encoded(maps.destination.text());
                const std::optional<QByteArray> sourceData = QHTaskFileSurgeonPath::encoded(maps.source.text());
                const std::optional<QByteArray> destinationBefore = QHTaskFileSurgeonPath::encoded(destinationText);
                if (!destinationData || !sourceData || !destinationBefore)
                    return;
                try {
                    // The destination goes first so that a stop between the two writes leaves the
                    // task in both notes rather than in neither.
                    QHFileWrite::atomicallyIfUnchanged(*destinationData, to, destinationDigest);
                } catch (const QHSyncError &error) {
                    // Nothing has been written yet, so the round can start over. Both files are
                    // read again, because the new texts were made from the two together. A second
                    // clash is thrown on to the outer catch and the move counts as stopped.
                    if (error.errorCase() == QHSyncError::Case::changedOnDisk && attempt == 0)
                        continue;
                    throw;
                }
                if (const Surgeon::BetweenMoveWrites &between = betweenMoveWrites())
                    between(from, to);
                try {
                    // A failure here is not tried again: the destination already has the task, so
                    // it is put back instead.
                    QHFileWrite::atomicallyIfUnchanged(*sourceData, from, sourceDigest);
                } catch (const std::exception &error) {
                    qCWarning(qhTaskEditsLog) << "moved task's source not written" << from << error.what();
                    try {
                        // The expected digest is that of the bytes just written. If another
                        // program has changed the destination since, this throws instead of wiping
                        // out that change, and the task stays in both notes.
                        QHFileWrite::atomicallyIfUnchanged(
                            *destinationBefore, to, QHFileFrontMatter::computeRawDigest(*destinationData));
                    } catch (const std::exception &restore) {
                        qCWarning(qhTaskEditsLog) << "moved task's destination not restored" << to << restore.what();
                        work.kind = FileMove::Kind::inBothNotes;
                        work.reason = Surgeon::inBothNotesReason;
                        work.sourceAsRead.emplace(sourceText);
                        work.maps = std::move(maps);
                    }
                    // After a restore that worked, kind is still stopped and the reason still the
                    // general one, as the move has been undone.
                    return;
                }
                work.kind = FileMove::Kind::moved;
                work.maps = std::move(maps);
                return;
            }
        });
    } catch (const std::exception &error) {
        qCWarning(qhTaskEditsLog) << "task not moved from" << source << "to" << destination << error.what();
    }
    return work;
}

// The index after the files changed: the moved tasks' rows go, then both notes' task rows are read
// again from what their files now hold. Pool.
void followInIndex(const QString &source, const QString &destination, const QUuid &taskID, const FileMove &work)
{
    if (work.kind == FileMove::Kind::moved) {
        // The list starts with the task's own ID, so its row goes even when nothing is listed as
        // carried.
        QList<QUuid> ids { taskID };
        for (const Surgeon::Carried &carried : work.maps->carried)
            ids.append(carried.id);
        // The files are already moved at this point, so trouble with the index is only logged and
        // the reading of both notes goes on.
        try {
            const auto record = QHCollectionStore::shared().collectionContaining(source);
            // The rows are looked for in the index of the collection that holds the source, or in
            // the default one when no collection does.
            const auto context
                = record ? QHModelContainer::shared().newContext(record->id) : QHModelContainer::shared().newContext();
            Surgeon::deleteIndexedTasks(*context, ids);
            context->save();
        } catch (const std::exception &error) {
            qCWarning(qhTaskEditsLog) << "moved task rows not removed" << error.what();
        }
        QHTaskFileSurgeonPath::syncNoteTasks(source, work.maps->source);
    } else if (work.kind == FileMove::Kind::inBothNotes) {
        // No rows are deleted here, because the task is still in the source. The source map in
        // maps already lacks the block, so the text as read is used instead.
        QHTaskFileSurgeonPath::syncNoteTasks(source, *work.sourceAsRead);
    } else {
        return;
    }
    // The destination is read last, after the old rows are deleted; the other way round, the
    // deletion could take rows just made under the same IDs.
    QHTaskFileSurgeonPath::syncNoteTasks(destination, work.maps->destination);
}

// Needs work.maps, so call it only for a move that succeeded. When nothing is listed as carried,
// the ID asked for stands in; without one the list is empty.
QList<QUuid> movedIDs(const FileMove &work, const std::optional<QUuid> &taskID)
{
    QList<QUuid> ids;
    for (const Surgeon::Carried &carried : work.maps->carried)
        ids.append(carried.id);
    if (ids.isEmpty() && taskID)
        ids.append(*taskID);
    return ids;
}

// Hands the answer over in a later turn, the reports telling its outcome.
template <class Answer>
void deliver(std::function<void(const Answer &)> done, const Answer &answer, const std::optional<QString> &reason,
    const std::optional<Surgeon::DownloadWait> &notDownloaded = std::nullopt)
{
    // The queued call means done does not run inside the call that asked, even when the failure is
    // known at once. The report goes first, so done finds the outcome already recorded.
    QMetaObject::invokeMethod(
        mainContext(),
        [done = std::move(done), answer, reason, notDownloaded] {
            QHTaskFileSurgeonPath::report(reason, notDownloaded);
            if (done)
                done(answer);
        },
        Qt::QueuedConnection);
}

// Asks the open notes' hook about each path in turn; true when every one may be written now.
void prepareAll(QStringList paths, std::function<void(bool)> answer)
{
    // The list shrinks by one with each call: source and destination, then destination alone, then
    // an empty list, which answers true. The first refusal answers false and the paths after it
    // are not asked. Without a hook nothing needs asking.
    const Surgeon::PrepareForWrite prepare = QHTaskFileSurgeonPath::prepareForWrite();
    if (!prepare || paths.isEmpty()) {
        answer(true);
        return;
    }
    const QString path = paths.takeFirst();
    prepare(path, [paths, answer = std::move(answer)](bool mayWrite) {
        if (mayWrite)
            prepareAll(paths, answer);
        else
            answer(false);
    });
}

// Turns the exception into a plain answer. Only QHNoteFileError counts as read-only; other
// exceptions pass through to the caller.
bool isReadOnly(const QString &path)
{
    try {
        QHNoteFileService::ensureCollectionWritable(path);
        return false;
    } catch (const QHNoteFileError &) {
        return true;
    }
}

} // namespace

// The hook is read without a lock while files are being moved, so set it before a move starts and
// change it only once that move is over.
void QHTaskFileSurgeon::setBetweenMoveWritesForTesting(BetweenMoveWrites hook)
{
    betweenMoveWrites() = std::move(hook);
}

void QHTaskFileSurgeon::moveTask(const QString &source, const QUuid &taskID, qint64 fallbackParagraphIndex,
    const QString &destination, const QHTaskMovePlace &place, MoveCompletion done)
{
    using Answer = std::optional<MoveResult>;
    // Paired with the end in finish. Each way out of this method must therefore call finish
    // exactly once, or the change stays counted as pending.
    QHPendingNoteChanges::begin();
    const auto finish = [done](const Answer &result, const std::optional<QString> &reason,
                            const std::optional<DownloadWait> &notDownloaded) {
        QHPendingNoteChanges::end();
        deliver<Answer>(done, result, reason, notDownloaded);
    };
    // The keys resolve links on disk: off the main thread.
    qhOffMain(
        mainContext(),
        [source, destination] {
            return Keys { QHFileCoordinator::coordinationKey(source), QHFileCoordinator::coordinationKey(destination) };
        },
        [=](const Keys &keys) {
            // Settled before any turn is taken, so there is nothing to release yet and finish is
            // called directly.
            if (keys.source == keys.destination) {
                finish(std::nullopt, alreadyInNoteReason, std::nullopt);
                return;
            }
            // From here on the turns are held through several asynchronous steps. Each way out has
            // to call release, either through stop or in the last step, or later edits of these
            // notes would keep waiting.
            withTurns({ keys.source, keys.destination }, [=](std::function<void()> release) {
                const auto stop = [release, finish](const QString &reason) {
                    release();
                    finish(std::nullopt, reason, std::nullopt);
                };
                // The open notes are asked once the turns are held, so no other edit that takes
                // turns on these files can slip in between their answer and the write.
                prepareAll({ source, destination }, [=](bool mayWrite) {
                    if (!mayWrite) {
                        stop(notWritten());
                        return;
                    }
                    qhOffMain(
                        mainContext(),
                        [=, waiter = QHTaskFileSurgeonPath::downloadWaiter()] {
                            // Checked before moveFiles, so a read-only collection is turned down
                            // without waiting for a download.
                            if (isReadOnly(source) || isReadOnly(destination)) {
                                FileMove work;
                                work.reason = readOnlyReason;
                                return work;
                            }
                            FileMove work = moveFiles(
                                source, destination, keys, taskID, fallbackParagraphIndex, place, true, waiter);
                            // Done in the same pool job as the write, so the index has been dealt
                            // with before the change is announced and the answer given.
                            followInIndex(source, destination, taskID, work);
                            return work;
                        },
                        [=](const FileMove &work) {
                            // inBothNotes is announced too, since the destination did change,
                            // although the caller is told of a failure below.
                            if (work.kind != FileMove::Kind::stopped)
                                QHNotificationCenter::defaultCenter().post(qhTasksChanged);
                            // The turns are given back before the answer is sent, so a callback
                            // that starts another edit of these notes does not wait on this one.
                            release();
                            if (work.kind == FileMove::Kind::moved)
                                finish(MoveResult { source, work.maps->formerBodyLine, movedIDs(work, taskID) },
                                    std::nullopt, std::nullopt);
                            else
                                finish(std::nullopt, work.reason, work.notDownloaded);
                        });
                });
            });
        });
}

// When the note has no path, the answer goes out through deliver alone: no pending change has been
// begun yet, so there is none to end.
void QHTaskFileSurgeon::moveTask(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
    const QString &destination, const QHTaskMovePlace &place, MoveCompletion done)
{
    resolveNote(noteID, std::nullopt, [=](const std::optional<QString> &path) {
        if (path)
            moveTask(*path, taskID, fallbackParagraphIndex, destination, place, done);
        else
            deliver<std::optional<MoveResult>>(done, std::nullopt, notWritten());
    });
}

// The text may have several lines, and the first of them must be a task line. The way through is
// that of moveTask with a single file: turn, open notes, pool job, answer.
void QHTaskFileSurgeon::addTask(
    const QString &text, const QString &destination, const QHTaskMovePlace &place, AddCompletion done)
{
    using Answer = std::optional<QUuid>;
    struct Added {
        // Empty until the file has been written; whether it is set is what tells success from
        // failure further on.
        Answer id;
        QString reason = notWritten();
        std::optional<DownloadWait> notDownloaded;
    };
    QHPendingNoteChanges::begin();
    qhOffMain(
        mainContext(), [destination] { return QHFileCoordinator::coordinationKey(destination); },
        [=](const QString &key) {
            withTurns({ key }, [=](std::function<void()> release) {
                // The only way out once the turn is held: it releases the turn, ends the pending
                // change and sends the answer, so each branch below must reach it once.
                const auto finish = [release, done](const Added &added) {
                    release();
                    QHPendingNoteChanges::end();
                    deliver<Answer>(done, added.id, added.id ? std::nullopt : std::optional<QString>(added.reason),
                        added.notDownloaded);
                };
                prepareAll({ destination }, [=](bool mayWrite) {
                    if (!mayWrite) {
                        finish({});
                        return;
                    }
                    qhOffMain(
                        mainContext(),
                        [=, waiter = QHTaskFileSurgeonPath::downloadWaiter()] {
                            Added added;
                            // Waited for outside the coordinated write, so the file is not held
                            // during a download.
                            const DownloadWait arrival = QHTaskFileSurgeonPath::waitForDownload(destination, waiter);
                            if (arrival != DownloadWait::here)
                                return Added { {}, QHNoteWriteReport::reason(arrival), arrival };
                            if (isReadOnly(destination))
                                return Added { {}, readOnlyReason, {} };
                            // Splitting gives at least one entry, even for empty text, so first()
                            // below has something to return. An empty first line is then turned
                            // down as not being a task line.
                            const QStringList lines = text.split(u'\n');
                            std::optional<FileMap> written;
                            try {
                                QHNoteFileService::coordinateWrite(destination, [&](const QString &path) {
                                    for (int attempt = 0;; ++attempt) {
                                        QString digest;
                                        FileMap map(QHNoteFileService::readNoteText(path, &digest));
                                        if (!QHFileFrontMatter::isTaskLine(lines.first()))
                                            return;
                                        // The new task's ID and dates are kept in the front
                                        // matter, so a file without any is refused rather than
                                        // given a task line with no entry.
                                        if (!map.hasFrontMatter()) {
                                            added.reason = notSavedByUsAddReason;
                                            return;
                                        }
                                        // No landing line means that the place asked for is not in
                                        // the file as it now reads, which is reported as a missing
                                        // heading.
                                        const std::optional<qsizetype> landing = landingLine(place, map);
                                        if (!landing) {
                                            added.reason = headingGoneReason;
                                            return;
                                        }
                                        // Made anew in each round, and passed to added only after
                                        // the write, so the ID of a round that was given up does
                                        // not reach the caller.
                                        const QUuid id = QUuid::createUuid();
                                        insertLines(lines, *landing, { { 0, id } }, {}, nullptr, map);
                                        // Dates count lines from the start of the body, while
                                        // landing counts from the start of the file. With a
                                        // landing at 9 and a body starting at 6, the date belongs
                                        // to index 3.
                                        if (map.taskDates().stampNew(
                                                { { *landing - map.bodyStart(), id, std::nullopt } },
                                                QDateTime::currentDateTimeUtc()))
                                            map.markTaskDatesDirty();
                                        // Has to follow the insertion and the stamping and come
                                        // before map.text(), so that the written text holds the
                                        // new entry.
                                        map.rewriteFrontMatter();
                                        const std::optional<QByteArray> data
                                            = QHTaskFileSurgeonPath::encoded(map.text());
                                        if (!data)
                                            return;
                                        try {
                                            QHFileWrite::atomicallyIfUnchanged(*data, path, digest);
                                        } catch (const QHSyncError &error) {
                                            // A first clash with another program starts over from
                                            // a fresh read, where the landing line is looked up
                                            // again because it may have moved. A second one is
                                            // thrown and logged below.
                                            if (error.errorCase() == QHSyncError::Case::changedOnDisk && attempt == 0)
                                                continue;
                                            throw;
                                        }
                                        added.id = id;
                                        written = std::move(map);
                                        return;
                                    }
                                });
                            } catch (const std::exception &error) {
                                qCWarning(qhTaskEditsLog) << "task not added to" << destination << error.what();
                                added.id.reset();
                                return added;
                            }
                            // Runs after the coordinated write has ended, from the map that was
                            // written, so the file need not be read again.
                            if (written)
                                QHTaskFileSurgeonPath::syncNoteTasks(destination, *written);
                            return added;
                        },
                        [=](const Added &added) {
                            if (added.id)
                                QHNotificationCenter::defaultCenter().post(qhTasksChanged);
                            finish(added);
                        });
                });
            });
        });
}

// The direct form: it works on the calling thread and returns when the files are done. It takes no
// turns, asks no open notes, waits for no download, and neither updates the index nor posts a
// notification. Failures come as exceptions.
QList<QUuid> QHTaskFileSurgeon::moveTaskInFiles(const QString &source, const std::optional<QUuid> &taskID,
    qint64 fallbackParagraphIndex, const QString &destination, const QHTaskMovePlace &place)
{
    const Keys keys { QHFileCoordinator::coordinationKey(source), QHFileCoordinator::coordinationKey(destination) };
    if (keys.source == keys.destination)
        throw MoveRefusal(alreadyInNoteReason);
    // What these checks throw goes to the caller as it is, not as a MoveRefusal. Both run before
    // either file is read.
    QHNoteFileService::ensureCollectionWritable(source);
    QHNoteFileService::ensureCollectionWritable(destination);
    const FileMove work = moveFiles(source, destination, keys, taskID, fallbackParagraphIndex, place, false, {});
    // inBothNotes is thrown as well, with its own reason, so a caller that catches a MoveRefusal
    // cannot take it to mean that the destination is unchanged.
    if (work.kind != FileMove::Kind::moved)
        throw MoveRefusal(work.reason);
    return movedIDs(work, taskID);
}
