/*
 * Carries out the note commands by changing index rows and note files in step. The batch commands
 * check that the collection is writable, turn the ids into rows of a fresh context, do the file
 * work, and then mark as trashed, restored or deleted only the rows whose file work raised no
 * error. One save follows the row changes, and search index updates and the tags notification come
 * after it. Pool threads get plain paths and write results into slots by index, while the rows
 * stay on the calling thread. Flag changes go through the front matter router instead of the pool.
 */
#include "Quillhive/Launch/QHNoteActions.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHSearchServices.h"
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFiles/QHTagRewriter.h"
#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHCore/Sync/QHSyncLog.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHCore/NoteFiles/QHDeepLink.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHFrontMatterRouter.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Launch/QHOwnFileMoves.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMessageBox>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <numeric>

namespace {

using Notes = QList<std::shared_ptr<QHNote>>;

// One planned file move. A plan keeps an optional Move at the index of its note, empty when there
// is no file to move.
struct Move {
    QString source;
    QString destination;
};

bool collectionWritable()
{
    return QHCollectionStore::shared().isActiveCollectionWritable();
}

// A read-only collection changes nothing: every note found fails with the reason the note file
// service gives, so that no caller reports success for nothing done.
QHNoteWriteReport refuseReadOnly(QHNoteWriteReport report, const QList<QUuid> &noteIDs)
{
    const auto context = QHModelContainer::shared().newContext();
    const QHNoteFileError error(QHNoteFileError::Case::collectionReadOnly);
    // Ids without a note do not appear in the report, as in the commands that do run.
    for (const auto &note : QHNoteActions::fetchBatch(*context, noteIDs))
        report.fail(note->id(), note->title(), error);
    return report;
}

// Without an active collection this gives a new random id, so the search index is asked about a
// collection that matches none.
QUuid collectionID()
{
    return QHCollectionStore::shared().activeCollectionID().value_or(QUuid::createUuid());
}

// Runs the work for every index on the pool while the calling thread waits; each call writes only
// its own slot.
template <typename Work> QList<std::exception_ptr> runInParallel(qsizetype count, Work work)
{
    QList<std::exception_ptr> errors(count);
    QList<qsizetype> indices(count);
    std::iota(indices.begin(), indices.end(), 0);
    // Exceptions are caught inside the work because one that left it would stop the rest of the
    // map. Here a failure fills its own slot, the other indices still run, and a null slot means
    // success.
    QtConcurrent::blockingMap(indices, [&](qsizetype index) {
        try {
            work(index);
        } catch (...) {
            errors[index] = std::current_exception();
        }
    });
    return errors;
}

// Logs the failure and records it in the report; the row stays as it was.
void reportFailure(QHNoteWriteReport &report, const char *logWord, const std::shared_ptr<QHNote> &note,
    const std::exception_ptr &error)
{
    const QString file = note->fileURL() ? QFileInfo(*note->fileURL()).fileName() : QStringLiteral("?");
    // An exception pointer cannot be read directly. Rethrowing it here gives access to the message
    // for the log and to the exception object for the report.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        qCCritical(qhSyncLog).noquote() << QStringLiteral("%1 %2 at %3 — %4")
                                               .arg(QString::fromLatin1(logWord),
                                                   note->id().toString(QUuid::WithoutBraces).toUpper(), file,
                                                   QString::fromUtf8(exception.what()));
        report.fail(note->id(), note->title(), exception);
    }
}

// The moves of a plan, made on the pool while the calling thread goes on planning the next ones.
// Each moved file's date at its new place is read on the thread that moved it, for the record of
// the move. Every slot is made at the start, so that the moves under way never see the lists move.
class Moves {
public:
    explicit Moves(qsizetype count)
        : plan(count)
        , errors(count)
        , movedDates(count)
    {
    }
    // The running moves hold a pointer to this object and write into its lists, so they must have
    // ended before the members go, also when an exception unwinds the caller.
    ~Moves() { wait(); }
    Moves(const Moves &) = delete;
    Moves &operator=(const Moves &) = delete;

    // Starts the moves of the slots from `first` up to `end`, planned already.
    void start(qsizetype first, qsizetype end)
    {
        // The map walks this list in place and returns at once, so the list has to outlive the
        // call. It is kept beside its future in m_running until wait() has seen the work end.
        auto indices = std::make_shared<QList<qsizetype>>(end - first);
        std::iota(indices->begin(), indices->end(), first);
        const auto move = [this](qsizetype index) {
            // Read as const so that the access never tries to detach the list while the calling
            // thread is filling later slots. An empty slot leaves its error null, so the note
            // counts as one without a failure.
            const std::optional<Move> &planned = std::as_const(plan)[index];
            if (!planned)
                return;
            try {
                QHFileCreate::moveWithoutReplacing(planned->source, planned->destination);
                movedDates[index] = qhContentModificationDate(planned->destination);
            } catch (...) {
                errors[index] = std::current_exception();
            }
        };
        m_running.append({ indices, QtConcurrent::map(*indices, move) });
    }
    void wait()
    {
        for (auto &running : m_running)
            running.second.waitForFinished();
        // Clearing the list lets wait() be called again, as the destructor does, with nothing left
        // to wait for.
        m_running.clear();
    }

    QList<std::optional<Move>> plan;
    QList<std::exception_ptr> errors;
    QList<std::optional<QDateTime>> movedDates;

private:
    QList<std::pair<std::shared_ptr<QList<qsizetype>>, QFuture<void>>> m_running;
};

// The plain form for a plan that is complete before any file moves. The results are taken out only
// after the wait, since the pool writes into those same lists until then.
void moveAll(const QList<std::optional<Move>> &plan, QList<std::exception_ptr> &errors,
    QList<std::optional<QDateTime>> &movedDates)
{
    Moves moves(plan.size());
    for (qsizetype i = 0; i < plan.size(); ++i)
        moves.plan[i] = plan[i];
    moves.start(0, plan.size());
    moves.wait();
    errors = std::move(moves.errors);
    movedDates = std::move(moves.movedDates);
}

// Only a QHError is swallowed. The caller goes on to its notification and returns the report as
// the work before the save left it.
void saveIgnoringFailure(QHModelContext &context)
{
    try {
        context.save();
    } catch (const QHError &) {
    }
}

void postTagsChanged()
{
    QHNotificationCenter::defaultCenter().post(qhTagsChanged);
}

// An unknown id and a failed fetch both give null, so callers treat them alike.
std::shared_ptr<QHNote> fetchNote(QHModelContext &context, const QUuid &id)
{
    try {
        const Notes found = context.fetch<QHNote>({ QHPredicate::equal(QStringLiteral("id"), id), {}, {} });
        return found.isEmpty() ? nullptr : found.first();
    } catch (const QHError &) {
        return nullptr;
    }
}

// Any other status, or none, counts as not archived. Toggling such a note archives it and replaces
// the status it had.
bool isArchived(const QHNote &note)
{
    return note.status() == QStringLiteral("archived");
}

bool isOpenInDocument(const QUuid &noteID)
{
    if (QHDocumentController *controller = QHDocumentController::shared()) {
        for (QHBaseDocument *base : controller->documents()) {
            // The controller's list may hold documents of other kinds; the cast gives null for
            // those and they are passed over.
            const auto *document = qobject_cast<QHDocument *>(base);
            if (document && document->noteID == noteID)
                return true;
        }
    }
    return false;
}

std::shared_ptr<QHNoteWindowOpener> &windowOpener()
{
    // A local static is made on first use, so registering works whatever order the program's other
    // statics are initialised in. The reference returned lets setRegistered replace the pointer.
    static std::shared_ptr<QHNoteWindowOpener> opener;
    return opener;
}

// One note's flag: the row's change and the front matter's, in the order that keeps an open
// document and the file in step.
void changeFlag(QHNoteWriteReport &report, const std::shared_ptr<QHNote> &note,
    const std::function<void(QHNote &)> &setRow,
    const std::function<QHFileFrontMatter(const QHFileFrontMatter &, const QString &)> &transform)
{
    const std::optional<QString> url = note->fileURL();
    // A note without a file has no front matter to keep in step, so changing the row is the whole
    // job.
    if (!url) {
        setRow(*note);
        report.succeed(note->id());
        return;
    }
    const QString fileURL = *url;
    const auto routed = [&] {
        // The router is given a function instead of finished front matter, so the flags are
        // applied to the front matter it supplies. The inner function holds its own copies and
        // stays valid if it outlives this call.
        QHFrontMatterRouter::route(note->id(), fileURL, true,
            [transform, fileURL](const QHFileFrontMatter &frontMatter) { return transform(frontMatter, fileURL); });
    };
    // Asked once, before routing, so that setRow cannot run twice or be skipped if the set of open
    // documents changes meanwhile.
    const bool open = isOpenInDocument(note->id());
    if (open)
        setRow(*note);
    try {
        routed();
    } catch (const std::exception &error) {
        report.fail(note->id(), note->title(), error);
        return;
    }
    if (!open)
        setRow(*note);
    report.succeed(note->id());
}

// The frame of the flag commands: every id's note changed in one context, saved once, then the
// notification.
QHNoteWriteReport changeFlags(QHNoteWriteReport report, const QList<QUuid> &noteIDs,
    const std::function<void(QHNoteWriteReport &, const std::shared_ptr<QHNote> &)> &change)
{
    if (noteIDs.isEmpty())
        return report;
    if (!collectionWritable())
        return refuseReadOnly(report, noteIDs);
    const auto context = QHModelContainer::shared().newContext();
    for (const QUuid &id : noteIDs) {
        // Ids without a note are passed over without an entry in the report. A repeated id is set
        // to the same value again, which is why the callers fix the value beforehand.
        if (const auto note = fetchNote(*context, id))
            change(report, note);
    }
    // One save covers the whole list, and the notification comes after it, so that an observer
    // reading through another context can find the new values.
    saveIgnoringFailure(*context);
    postTagsChanged();
    return report;
}

} // namespace

std::shared_ptr<QHNoteWindowOpener> QHNoteWindowOpener::registered()
{
    return windowOpener();
}

void QHNoteWindowOpener::setRegistered(std::shared_ptr<QHNoteWindowOpener> opener)
{
    // Null is accepted and takes the registration back: canOpenInNewWindow() then gives false and
    // openInNewWindow() does nothing.
    windowOpener() = std::move(opener);
}

QString QHNoteActions::reportMessageText(const QHNoteWriteReport &report)
{
    // The action must read as a verb after "couldn't". "mark as book" with one failure gives
    // "Quillhive couldn't mark as book the note"; with three failures the ending is "some notes".
    return QStringLiteral("Quillhive couldn't %1 %2")
        .arg(
            report.action(), report.failures().size() == 1 ? QStringLiteral("the note") : QStringLiteral("some notes"));
}

void QHNoteActions::showReport(const QHNoteWriteReport &report, QWidget *window)
{
    const std::optional<QString> message = report.message();
    if (!message)
        return;
    QHAlert alert { reportMessageText(report), *message, QHAlert::Style::warning, { QStringLiteral("OK") } };
    if (!window) {
        alert.runModal();
        return;
    }
    // The window owns the box as its parent, so the box is not deleted here and can stay up after
    // this function has returned.
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), alert.messageText, QMessageBox::Ok, window);
    box->setInformativeText(alert.informativeText);
    QHAlert::present(box, window);
}

bool QHNoteActions::canOpenInNewWindow()
{
    return bool(QHNoteWindowOpener::registered());
}

void QHNoteActions::openInNewWindow(const QUuid &noteID)
{
    // This copy keeps the opener alive through open(), even if another one is registered during
    // the call.
    const auto opener = QHNoteWindowOpener::registered();
    if (!opener)
        return;
    const auto context = QHModelContainer::shared().newContext();
    const auto note = fetchNote(*context, noteID);
    if (!note || !note->fileURL() || note->isTrashed())
        return;
    opener->open(noteID, *note->fileURL());
}

void QHNoteActions::copyLinks(const QList<QUuid> &noteIDs)
{
    if (noteIDs.isEmpty())
        return;
    QStringList links;
    for (const QUuid &id : noteIDs)
        links.append(QHDeepLinkBuilder::note(id));
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(links.join(u'\n'));
}

QHNoteWriteReport QHNoteActions::setFavourite(bool on, const QList<QUuid> &noteIDs)
{
    return changeFlags(QHNoteWriteReport(on ? QStringLiteral("favourite") : QStringLiteral("unfavourite")), noteIDs,
        [on](QHNoteWriteReport &report, const std::shared_ptr<QHNote> &note) {
            // The front matter helper writes both flags at once, so the flag that is not changing
            // is read from the row and passed on. Leaving it out would make a favourite change
            // overwrite the archived state.
            const bool archived = isArchived(*note);
            changeFlag(
                report, note, [on](QHNote &row) { row.setIsFavourite(on); },
                [on, archived](const QHFileFrontMatter &frontMatter, const QString &url) {
                    return QHFrontMatterRouter::withNoteFlags(frontMatter, url, on, archived);
                });
        });
}

QHNoteWriteReport QHNoteActions::setArchived(bool on, const QList<QUuid> &noteIDs)
{
    return changeFlags(QHNoteWriteReport(on ? QStringLiteral("archive") : QStringLiteral("unarchive")), noteIDs,
        [on](QHNoteWriteReport &report, const std::shared_ptr<QHNote> &note) {
            // The counterpart of setFavourite: the favourite flag is carried through unchanged
            // while the archived one is set.
            const bool favourite = note->isFavourite();
            changeFlag(
                report, note,
                [on](QHNote &row) {
                    // Unarchiving clears the status; it does not bring back one the note had
                    // before it was archived.
                    row.setStatus(on ? std::optional<QString>(QStringLiteral("archived")) : std::nullopt);
                },
                [on, favourite](const QHFileFrontMatter &frontMatter, const QString &url) {
                    return QHFrontMatterRouter::withNoteFlags(frontMatter, url, favourite, on);
                });
        });
}

QHNoteWriteReport QHNoteActions::toggleFavourite(const QUuid &noteID)
{
    const auto context = QHModelContainer::shared().newContext();
    const auto note = fetchNote(*context, noteID);
    if (!note)
        return QHNoteWriteReport(QStringLiteral("favourite"));
    // Only the id goes on, not the row: setFavourite fetches the note again in a context of its
    // own, and this one is never saved.
    return setFavourite(!note->isFavourite(), { noteID });
}

QHNoteWriteReport QHNoteActions::toggleArchived(const QUuid &noteID)
{
    const auto context = QHModelContainer::shared().newContext();
    const auto note = fetchNote(*context, noteID);
    if (!note)
        return QHNoteWriteReport(QStringLiteral("archive"));
    return setArchived(!isArchived(*note), { noteID });
}

QHNoteWriteReport QHNoteActions::toggleBook(const QUuid &noteID)
{
    const auto context = QHModelContainer::shared().newContext();
    const auto found = fetchNote(*context, noteID);
    if (!found)
        return QHNoteWriteReport(QStringLiteral("mark as book"));
    // The new value is settled once here, so the row and the front matter receive the same one
    // although changeFlags fetches the note again.
    const bool book = !found->isBook();
    return changeFlags(QHNoteWriteReport(book ? QStringLiteral("mark as book") : QStringLiteral("unmark as book")),
        { noteID }, [book](QHNoteWriteReport &report, const std::shared_ptr<QHNote> &note) {
            changeFlag(
                report, note, [book](QHNote &row) { row.setIsBook(book); },
                [book](const QHFileFrontMatter &frontMatter, const QString &url) {
                    return QHFrontMatterRouter::withBookFlag(frontMatter, url, book);
                });
        });
}

QList<QList<QUuid>> QHNoteActions::fetchChunks(const QList<QUuid> &noteIDs)
{
    QList<QList<QUuid>> chunks;
    // With 1200 ids the chunks hold 500, 500 and 200, since mid() stops at the end of the list. An
    // empty list gives no chunks.
    for (qsizetype start = 0; start < noteIDs.size(); start += fetchChunk)
        chunks.append(noteIDs.mid(start, fetchChunk));
    return chunks;
}

QList<std::shared_ptr<QHNote>> QHNoteActions::fetchBatch(QHModelContext &context, const QList<QUuid> &noteIDs)
{
    Notes notes;
    for (const QList<QUuid> &chunk : fetchChunks(noteIDs)) {
        QVariantList ids;
        for (const QUuid &id : chunk)
            ids.append(QVariant(id));
        try {
            Notes found = context.fetch<QHNote>({ QHPredicate::in(QStringLiteral("id"), ids), {}, {} });
            // In the order the ids were given.
            QHash<QUuid, std::shared_ptr<QHNote>> byID;
            for (const auto &note : std::as_const(found))
                byID.insert(note->id(), note);
            for (const QUuid &id : chunk) {
                // Taking the note out of the hash means an id repeated within a chunk yields it
                // once. No id adds more than one note, so the result is never longer than the id
                // list, which trash() relies on for its slots.
                if (const auto note = byID.take(id))
                    notes.append(note);
            }
        } catch (const QHError &) {
            // The chunk's notes are left out.
        }
    }
    return notes;
}

QHNoteWriteReport QHNoteActions::trash(const QList<QUuid> &noteIDs)
{
    QHNoteWriteReport report(QStringLiteral("trash"));
    if (noteIDs.isEmpty())
        return report;
    if (!collectionWritable())
        return refuseReadOnly(report, noteIDs);
    const auto context = QHModelContainer::shared().newContext();
    const QString trashFolder = QDir(QHCollectionPath::activeDocumentsDirectory()).filePath(QStringLiteral(".trash"));
    QDir().mkpath(trashFolder);
    const QUuid collection = collectionID();
    // The names the trash holds, read once.
    const QStringList inTrash
        = QDir(trashFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Names are checked against this set instead of the disk. It also receives each name as it is
    // planned, because a move still under way may not show in the folder yet.
    QSet<QString> chosen(inTrash.cbegin(), inTrash.cend());
    // Each chunk of notes is fetched and its moves planned while those of the chunk before run.
    Notes notes;
    // Sized by the ids because the number of notes is known only after the last fetch. Slots
    // beyond the notes found stay empty.
    Moves moves(noteIDs.size());
    for (const QList<QUuid> &chunk : fetchChunks(noteIDs)) {
        // Position k in this chunk's lists belongs to slot first + k. If the first chunk found 498
        // notes, the second one's k = 0 is slot 498.
        const qsizetype first = notes.size();
        notes.append(fetchBatch(*context, chunk));
        QStringList sources;
        for (qsizetype i = first; i < notes.size(); ++i)
            sources.append(notes.at(i)->fileURL().value_or(QString()));
        QList<char> present(sources.size());
        // The paths were copied out of the rows above, so the pool only touches the disk and its
        // own slot of the result.
        runInParallel(sources.size(), [&](qsizetype index) {
            present[index] = !sources.at(index).isEmpty() && QFileInfo::exists(sources.at(index));
        });
        for (qsizetype k = 0; k < sources.size(); ++k) {
            // With the file gone, or none recorded, no move is planned, but the note is still
            // marked trashed below.
            if (!present.at(k))
                continue;
            const QString base = QFileInfo(sources.at(k)).completeBaseName();
            // The extension becomes ".md" whatever it was. "Plan.txt" asks for "Plan.md"; if the
            // trash holds that and "Plan 2.md", it becomes "Plan 3.md".
            QString name = base + QStringLiteral(".md");
            for (int number = 2; chosen.contains(name); ++number)
                name = QStringLiteral("%1 %2.md").arg(base).arg(number);
            chosen.insert(name);
            moves.plan[first + k] = Move { sources.at(k), QDir(trashFolder).filePath(name) };
        }
        // From here the pool reads these slots, so they must be completely planned before the call
        // and not written afterwards.
        moves.start(first, notes.size());
    }
    moves.wait();
    const QList<std::optional<Move>> &plan = moves.plan;
    const QList<std::exception_ptr> &errors = moves.errors;
    const QList<std::optional<QDateTime>> &movedDates = moves.movedDates;

    // One time for the whole batch, so notes trashed together carry the same modified date.
    const QDateTime trashTime = QDateTime::currentDateTimeUtc();
    QList<QUuid> trashed;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const auto &note = notes.at(i);
        // A failed move leaves the row untouched, still pointing at the file's old place.
        if (errors.at(i)) {
            reportFailure(report, "TRASH-MOVE-FAILED", note, errors.at(i));
            continue;
        }
        if (const auto &move = plan.at(i)) {
            note->setFileURL(move->destination);
            QHOwnFileMoves::record(move->destination, note->id(), movedDates.at(i));
        }
        note->setIsTrashed(true);
        note->setModifiedDate(trashTime);
        trashed.append(note->id());
        report.succeed(note->id());
    }
    saveIgnoringFailure(*context);
    // Only notes that were really trashed leave the search index. If none was but the report holds
    // failures, the notification still goes out; if no note was found, nothing is posted.
    if (!trashed.isEmpty()) {
        QHSearchServices::current().deindexNotes(collection, trashed);
        postTagsChanged();
    } else if (!report.isClean()) {
        postTagsChanged();
    }
    return report;
}

QHNoteWriteReport QHNoteActions::restore(const QList<QUuid> &noteIDs)
{
    QHNoteWriteReport report(QStringLiteral("restore"));
    if (noteIDs.isEmpty())
        return report;
    if (!collectionWritable())
        return refuseReadOnly(report, noteIDs);
    const auto context = QHModelContainer::shared().newContext();
    const Notes notes = fetchBatch(*context, noteIDs);

    QSet<QString> occupiedDays;
    // The days of the live notes are fetched only when the batch holds a daily note. The filter
    // requires a daily date, so reading it without a check below is sound.
    if (std::any_of(notes.cbegin(), notes.cend(), [](const auto &note) { return note->dailyDate().has_value(); })) {
        try {
            for (const auto &live : context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("isTrashed"), false)
                         && QHPredicate::notNull(QStringLiteral("dailyDate")),
                     {}, {} }))
                occupiedDays.insert(QHDailyNoteService::dayKeyForStored(*live->dailyDate()));
        } catch (const QHError &) {
        }
    }
    const QString collectionFolder = QHCollectionPath::activeDocumentsDirectory();
    const QString dailyFolder = QDir(collectionFolder).filePath(QStringLiteral(".daily"));
    QSet<QString> chosen;
    QList<std::optional<Move>> plan;
    for (const auto &note : notes) {
        // The order of the ids decides here: of two trashed notes for the same free day, the first
        // keeps it and the second becomes an ordinary note.
        if (const std::optional<QDateTime> daily = note->dailyDate()) {
            const QString day = QHDailyNoteService::dayKeyForStored(*daily);
            if (occupiedDays.contains(day))
                note->setDailyDate(std::nullopt); // its day is taken: an ordinary note now
            else
                occupiedDays.insert(day);
        }
        const std::optional<QString> source = note->fileURL();
        if (!source) {
            // The empty entry keeps the plan's indices equal to those of the notes.
            plan.append(std::nullopt);
            continue;
        }
        QString folder = collectionFolder;
        // Asked again because the step above may have cleared the date, which sends the note to
        // the collection folder instead.
        if (note->dailyDate()) {
            folder = dailyFolder;
            QDir().mkpath(dailyFolder);
        }
        const QFileInfo current(*source);
        QString candidate = QDir(folder).filePath(current.fileName());
        const QString base = QFileInfo(candidate).completeBaseName();
        const QString extension = QFileInfo(candidate).suffix();
        // No file has moved yet, so both tests are needed: the set knows the paths planned in this
        // batch, the disk those already there. The number is added to the first base name, so
        // "Ideas.md" tries "Ideas 2.md", then "Ideas 3.md".
        for (int number = 2; chosen.contains(candidate) || QFileInfo::exists(candidate); ++number)
            candidate = QDir(folder).filePath(QStringLiteral("%1 %2.%3").arg(base).arg(number).arg(extension));
        chosen.insert(candidate);
        plan.append(Move { *source, candidate });
    }
    QList<std::exception_ptr> errors;
    QList<std::optional<QDateTime>> movedDates;
    moveAll(plan, errors, movedDates);

    QList<std::shared_ptr<QHNote>> restored;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const auto &note = notes.at(i);
        if (errors.at(i)) {
            reportFailure(report, "RESTORE-MOVE-FAILED", note, errors.at(i));
            continue;
        }
        // A note without a file keeps its title and is only marked as no longer trashed.
        if (const auto &move = plan.at(i)) {
            note->setFileURL(move->destination);
            note->setTitle(QFileInfo(move->destination).completeBaseName());
            QHOwnFileMoves::record(move->destination, note->id(), movedDates.at(i));
        }
        note->setIsTrashed(false);
        restored.append(note);
        report.succeed(note->id());
    }
    saveIgnoringFailure(*context);
    if (restored.isEmpty())
        return report;
    // Trashing took the notes out of the search index: they go back in.
    if (QHCollectionStore::shared().activeCollectionID()) {
        for (const auto &note : std::as_const(restored))
            QHSearchServices::current().indexNote(QHSpotlightIndexer::noteIndexData(*note, note->text()));
    }
    postTagsChanged();
    return report;
}

QHNoteWriteReport QHNoteActions::permanentlyDelete(const QList<QUuid> &noteIDs)
{
    QHNoteWriteReport report(QStringLiteral("delete"));
    if (noteIDs.isEmpty())
        return report;
    if (!collectionWritable())
        return refuseReadOnly(report, noteIDs);
    const auto context = QHModelContainer::shared().newContext();
    const QUuid collection = collectionID();
    const Notes notes = fetchBatch(*context, noteIDs);
    // Loaded for the whole batch in advance, because the removal loop below walks these three
    // relationships on each note.
    for (const char *relationship : { "tasks", "backLinks", "tags" })
        context->prefetch(notes, QString::fromLatin1(relationship));

    // The paths are copied out so that the pool threads never touch the rows.
    QList<std::optional<QString>> plan;
    for (const auto &note : notes)
        plan.append(note->fileURL());
    const QList<std::exception_ptr> errors = runInParallel(plan.size(), [&](qsizetype index) {
        const std::optional<QString> &url = plan.at(index);
        if (!url)
            return;
        const std::filesystem::path path(QFile::encodeName(*url).toStdString());
        std::error_code error;
        // The status is that of the path itself, not of a link's target. A link whose target is
        // missing therefore still counts as present, and the link is what gets removed.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            return; // gone already: no error
        std::filesystem::remove(path, error);
        // The call reports through an error code; throwing it puts the failure in this note's
        // slot, and its row is then kept.
        if (error)
            throw QHSystemError::fromErrno(error.value());
    });

    QList<QUuid> deleted;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const auto &note = notes.at(i);
        if (errors.at(i)) {
            reportFailure(report, "DELETE-REMOVE-FAILED", note, errors.at(i));
            continue;
        }
        // Tasks and links go with their note, but a tag may be shared with other notes, so it is
        // only detached here and removed later if no note is left.
        for (const auto &task : note->tasks())
            context->remove(task);
        for (const auto &link : note->backLinks())
            context->remove(link);
        for (const auto &tag : note->tags())
            note->removeTag(tag);
        context->remove(note);
        deleted.append(note->id());
        report.succeed(note->id());
    }
    try {
        context->save();
        if (!deleted.isEmpty()) {
            // Tags whose last note went are orphans once that is saved.
            QHTagRewriter::removeOrphanedTags(*context);
            context->save();
        }
    } catch (const QHError &error) {
        std::printf("[Quillhive] QHNoteActions.permanentlyDelete save failed: %s\n", error.what());
        std::fflush(stdout);
    }
    if (!deleted.isEmpty()) {
        QHSearchServices::current().deindexNotes(collection, deleted);
        postTagsChanged();
    }
    return report;
}

QHNoteWriteReport QHNoteActions::emptyTrash()
{
    // Only ids leave this context, since permanentlyDelete() fetches the rows in its own. If the
    // fetch fails, nothing is deleted and the report is empty.
    QList<QUuid> ids;
    try {
        const auto context = QHModelContainer::shared().newContext();
        for (const auto &note :
            context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("isTrashed"), true), {}, {} }))
            ids.append(note->id());
    } catch (const QHError &) {
        return QHNoteWriteReport(QStringLiteral("delete"));
    }
    return permanentlyDelete(ids);
}
