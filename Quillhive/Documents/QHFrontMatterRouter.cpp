/*
 * Changes a note's front matter through a function that takes the old record and returns the new
 * one. The note is looked up among the open documents by its id: a match takes the change into its
 * fields and is marked as edited, otherwise the note's file is rewritten. Property edits of closed
 * notes go through a write queue, which produces a report; the finishing step turns that report
 * into a notification or a message, and then an outcome for the caller. Edits reach the file
 * transform and the open document through the same small helper, so both apply them alike.
 */
#include "QHFrontMatterRouter.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/NoteFormat/QHOwnFileWrites.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHCore/Rewrites/QHRewriteFiles.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentServices.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>

namespace {

// A file whose stem is a UUID has no readable name of its own, so its title becomes "Untitled";
// otherwise the stem itself is the title.
QString titleOf(const QString &fileURL)
{
    const QString stem = QHNoteFilename::stem(fileURL);
    return QHNoteFilename::isUUIDBasename(stem) ? QStringLiteral("Untitled") : stem;
}

// The object is the open document that changed, or null when a closed note's file was written;
// receivers find the note by the id in either case.
void postPropertyChanged(QObject *object, const QUuid &noteID)
{
    QHNotificationCenter::defaultCenter().post(QHDocument::propertyChangedInDatabaseViewNotification, object,
        { { QStringLiteral("noteID"), QVariant::fromValue(noteID) } });
}

} // namespace

bool QHFrontMatterRouter::route(
    const QUuid &noteID, const QString &fileURL, bool preserveMtime, const Transform &transform)
{
    // Checked before the open documents are searched, so in a read-only collection neither an open
    // note nor a file is touched.
    if (!QHCollectionStore::shared().isActiveCollectionWritable()) {
        qCInfo(qhWriteDiag, "QHFrontMatterRouter: refusing mutation — active collection is read-only.");
        throw QHNoteFileError(QHNoteFileError::Case::collectionReadOnly);
    }
    if (QHDocumentController *controller = QHDocumentController::shared()) {
        for (QHBaseDocument *open : controller->documents()) {
            auto *document = qobject_cast<QHDocument *>(open);
            // The match is by note id, not by path. A document without an id never matches.
            if (document && document->noteID && *document->noteID == noteID) {
                applyToOpenDocument(*document, preserveMtime, transform);
                // False is also the answer when the document is saving and the change still waits
                // for that save to finish.
                return false;
            }
        }
    }
    try {
        QHNoteFileService::setFrontMatter(fileURL, preserveMtime, transform);
    } catch (const QHError &error) {
        // Logged here and then rethrown unchanged, so the caller still gets the error with its own
        // type.
        qCCritical(qhWriteDiag, "QHFrontMatterRouter: closed-doc setFrontMatter failed for %s: %s",
            qUtf8Printable(fileURL), qUtf8Printable(error.errorDescription()));
        throw;
    }
    return true;
}

// Fills a record from the document's fields, runs the transform on it and copies userProperties,
// tagRanks and nameLocked back. Nothing is written here; the raised change count leaves the
// writing to the document's own save.
void QHFrontMatterRouter::applyToOpenDocument(QHDocument &document, bool preserveMtime, const Transform &transform)
{
    if (document.isSavingInProgress()) {
        qCInfo(
            qhPropertyRewriteLog, "router: %s is saving; applying after the save", qUtf8Printable(document.noteTitle));
        // Applied once, right after the save that is writing now, and before the next one starts.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&document, &QHBaseDocument::saveFinished, &document,
            [connection, document = QPointer<QHDocument>(&document), preserveMtime, transform] {
                QObject::disconnect(*connection);
                if (document)
                    applyToOpenDocument(*document, preserveMtime, transform);
            });
        return;
    }

    QHFileFrontMatter record;
    // A document without an id lends the record a fresh one, which is not stored back in the
    // document.
    record.id = document.noteID.value_or(QUuid::createUuid());
    record.created = document.createdDate;
    record.title = document.noteTitle;
    record.foldedIndices = document.foldedIndices;
    record.cursorIndex = document.cursorIndex;
    record.dailyDate = document.dailyDate;
    record.taskEntries = document.taskEntries;
    record.userProperties = document.userProperties;
    record.nameLocked = document.nameLocked;
    record.tagRanks = document.tagRanks;
    const QHFileFrontMatter changed = transform(record);

    // Compared before the assignment below, after which both sides would be equal and no change
    // would ever be announced.
    const bool propertiesChanged = changed.userProperties != document.userProperties;
    document.userProperties = changed.userProperties;
    document.tagRanks = changed.tagRanks;
    document.nameLocked = changed.nameLocked;
    // With preserveMtime the edit counter stays as it is, but the change count below still rises,
    // so the document counts as changed either way.
    if (!preserveMtime)
        ++document.userPropertyEdits;
    document.updateChangeCount(QHBaseDocument::ChangeType::done);
    if (propertiesChanged && document.noteID)
        postPropertyChanged(&document, *document.noteID);
}

void QHFrontMatterRouter::applyPropertyEdit(QHDocument &document, bool preserveMtime, const PropertyEdit &edit)
{
    // The edit is captured by value, since the transform may run later, after a save that is in
    // progress.
    applyToOpenDocument(document, preserveMtime,
        [edit](const QHFileFrontMatter &frontMatter) { return withPropertiesEdited(frontMatter, edit); });
}

// Runs as the job of the write queue. A failure becomes an entry in the report instead of an
// exception, so the job hands back a report in both cases.
QHNoteWriteReport QHFrontMatterRouter::writePropertyEdit(
    const QString &url, const QUuid &noteID, const QString &title, const PropertyEdit &edit)
{
    QHNoteWriteReport report(QStringLiteral("change"));
    // Begin and end bracket the write of this path. The catch below keeps a failed write from
    // skipping the end.
    QHOwnFileWrites::begin(url);
    try {
        QHNoteFileService::setFrontMatter(url, false,
            [edit](const QHFileFrontMatter &frontMatter) { return withPropertiesEdited(frontMatter, edit); });
        report.succeed(noteID);
    } catch (const std::exception &error) {
        report.fail(noteID, title, error);
    }
    QHOwnFileWrites::end(url);
    return report;
}

// The second half of a queued edit. The completion, if there is one, runs last, after the
// notification or the report, so it finds both already done.
void QHFrontMatterRouter::finishPropertyEdit(
    const QHNoteWriteReport &report, const QUuid &noteID, QWidget *window, const std::function<void(bool)> &completion)
{
    const bool ok = report.isClean();
    if (ok) {
        postPropertyChanged(nullptr, noteID);
    } else if (const auto &show = QHDocumentServices::shared().showReport) {
        // Showing a report may need a window that has closed since the edit began; the guarded
        // pointer then gives null.
        const QPointer<QWidget> shown(window);
        show(report, shown.data());
    }
    if (completion)
        completion(ok);
}

void QHFrontMatterRouter::editNoteProperties(const QUuid &noteID, const std::optional<QString> &fileURL,
    const QString &title, QWidget *window, const PropertyEdit &edit,
    const std::function<void(PropertyEditOutcome)> &completion)
{
    // Wraps the completion so that each exit below can call it without testing for an empty
    // function.
    const auto done = [completion](PropertyEditOutcome outcome) {
        if (completion)
            completion(outcome);
    };
    if (QHDocumentController *controller = QHDocumentController::shared()) {
        for (QHBaseDocument *open : controller->documents()) {
            auto *document = qobject_cast<QHDocument *>(open);
            if (document && document->noteID && *document->noteID == noteID) {
                // False for preserveMtime: a property edit counts as an edit of the note.
                applyPropertyEdit(*document, false, edit);
                done(PropertyEditOutcome::openDocument);
                return;
            }
        }
    }
    if (!fileURL) {
        done(PropertyEditOutcome::noFile);
        return;
    }
    const QPointer<QWidget> shown(window);
    if (!QHCollectionStore::shared().isActiveCollectionWritable()) {
        QHNoteWriteReport report(QStringLiteral("change"));
        report.fail(noteID, title, QHNoteFileError(QHNoteFileError::Case::collectionReadOnly));
        if (const auto &show = QHDocumentServices::shared().showReport)
            show(report, shown.data());
        done(PropertyEditOutcome::failed);
        return;
    }
    // A file that is not available locally is not read here. Its download is started and the edit
    // is reported as failed; the edit is not kept, so the user has to make it again.
    if (!QHFileAvailability::isSafeToReadNow(*fileURL)) {
        QHFileAvailability::startDownloading(*fileURL);
        QHNoteWriteReport report(QStringLiteral("change"));
        report.fail(noteID, title,
            QStringLiteral("it is still downloading from the cloud. Try again once it has downloaded."));
        if (const auto &show = QHDocumentServices::shared().showReport)
            show(report, shown.data());
        done(PropertyEditOutcome::failed);
        return;
    }
    // The first function writes and returns the report, the second receives it. Both hold copies
    // of what they need, because this method returns before they run, and the window is held by a
    // guarded pointer as it may close in between.
    QHPropertyWriteQueue::shared().enqueue<QHNoteWriteReport>(
        [url = *fileURL, noteID, title, edit] { return writePropertyEdit(url, noteID, title, edit); },
        [shown, noteID, done](QHNoteWriteReport report) {
            finishPropertyEdit(report, noteID, shown.data(), [done](bool ok) {
                done(ok ? PropertyEditOutcome::written : PropertyEditOutcome::failed);
            });
        });
}

// An absent flag keeps its present value: isFavourite true with no isArchived sets the favourite
// and leaves the archived state alone. The title is set from the file name in every case.
QHFileFrontMatter QHFrontMatterRouter::withNoteFlags(const QHFileFrontMatter &frontMatter, const QString &fileURL,
    std::optional<bool> isFavourite, std::optional<bool> isArchived)
{
    QHFileFrontMatter changed = frontMatter;
    changed.title = titleOf(fileURL);
    if (isFavourite)
        changed.isFavourite = *isFavourite;
    if (isArchived)
        changed.isArchived = *isArchived;
    return changed;
}

QHFileFrontMatter QHFrontMatterRouter::withBookFlag(
    const QHFileFrontMatter &frontMatter, const QString &fileURL, bool isBook)
{
    QHFileFrontMatter changed = frontMatter;
    changed.title = titleOf(fileURL);
    changed.isBook = isBook;
    return changed;
}

// Works on a copy and leaves the title alone, unlike the two transforms above. An empty edit gives
// back the record unchanged.
QHFileFrontMatter QHFrontMatterRouter::withPropertiesEdited(
    const QHFileFrontMatter &frontMatter, const PropertyEdit &edit)
{
    QHFileFrontMatter changed = frontMatter;
    if (edit)
        edit(changed.userProperties);
    return changed;
}
