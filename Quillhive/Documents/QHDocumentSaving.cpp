// Saving a note document in place: what is refused before the file is written, and what the rest
// of the application learns once the save has finished.

#include "QHDocument.h"

#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHSearchServices.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHPath.h"
#include "Quillhive/Documents/QHDocumentError.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/QHOutlineFiles.h"
#include "Quillhive/WidgetSnapshot/QHWidgetSnapshot.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The operations that save over the document's own file.
bool savesInPlace(QHBaseDocument::SaveOperation operation)
{
    using Op = QHBaseDocument::SaveOperation;
    return operation == Op::save || operation == Op::autosaveElsewhere || operation == Op::autosaveInPlace;
}

void postRenamed(const QUuid &noteID, const QString &title)
{
    const QVariantMap info { { QStringLiteral("noteID"), QVariant::fromValue(noteID) },
        { QStringLiteral("newTitle"), title } };
    const auto post = [info] { QHNotificationCenter::defaultCenter().post(QHDocument::noteRenamedNotification, nullptr, info); };
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, post, Qt::QueuedConnection);
    else
        post();
}

} // namespace

void QHDocument::saveToURL(const QString &path, const QString &type, SaveOperation operation, SaveCompletion completion)
{
    // A note without a file gets its first one in the notes folder, whoever asked where.
    const bool untitled = !fileURL();
    const QString destination = untitled && (operation == SaveOperation::saveAs || operation == SaveOperation::autosaveAs)
        ? fileURLForSaving()
        : path;
    const QString savedType = type.isEmpty() ? QHDocumentTypes::markdown : type;
    QHBaseDocument::saveToURL(destination, savedType, operation,
        [self = QPointer<QHDocument>(this), operation, completion = std::move(completion)](
            const std::shared_ptr<const QHError> &error) {
            if (self)
                self->finishSave(error, operation, completion);
            else if (completion)
                completion(error);
        });
}

QHDocumentWrite QHDocument::writeSafelyToURL(const QString &path, const QString &type, SaveOperation operation)
{
    saveDestinationURL = path;
    try {
        QHDocumentWrite write = QHBaseDocument::writeSafelyToURL(path, type, operation);
        saveDestinationURL.reset();
        return write;
    } catch (...) {
        saveDestinationURL.reset();
        throw;
    }
}

QHDocumentWrite QHDocument::writeToURL(const QString &path, const QString &type, SaveOperation operation,
    const std::optional<QString> &originalContentsURL)
{
    // A note deleted behind the document's back is not made again by a save in place; Save As
    // and Save To still write the text somewhere new.
    const std::optional<QString> file = fileURL();
    if (savesInPlace(operation) && lastKnownContentDigest() && file && !QFileInfo::exists(*file))
        throw QHDocumentError::fileDeleted(*file);

    QHDocumentWrite write = QHBaseDocument::writeToURL(path, type, operation, originalContentsURL);

    const QString extension = QFileInfo(path).suffix().toLower();
    const std::optional<QString> from = originalContentsURL ? originalContentsURL : file;
    if (isBikedPackage && (extension == u"biked" || extension == u"htmld") && from
        && QHPath::standardized(*from) != QHPath::standardized(path)) {
        const std::shared_ptr<QHOutlineFiles> outlines = QHOutlineFiles::installed();
        if (!outlines)
            throw QHDocumentError::outlinesUnsupported(path);
        // The package's other files reach the new package before its text does.
        write.perform = [outlines, from = *from, perform = std::move(write.perform)](QHSafeWrite &safe) {
            outlines->carryForward(from, safe.path());
            return perform ? perform(safe) : false;
        };
    }
    return write;
}

void QHDocument::canClose(std::function<void(bool)> answer)
{
    if (foldStateDirty && !isDocumentEdited())
        updateChangeCount(ChangeType::done);
    QHBaseDocument::canClose(std::move(answer));
}

bool QHDocument::isActiveCollectionFile(const QString &path)
{
    // A copy of a note elsewhere may carry the note's id; its save must not move the note's row.
    const QString file = QHPath::standardized(path);
    if (!QHPath::isSameOrInside(file, QHPath::standardized(QHCollectionPath::activeDocumentsDirectory())))
        return false;
    // A collection nested in the active one keeps its own notes.
    const QHCollectionStore &collections = QHCollectionStore::shared();
    const std::optional<QHCollectionRecord> holder = collections.collectionContaining(file);
    const std::optional<QUuid> active = collections.activeCollectionID();
    return !holder || (active && holder->id == *active);
}

std::optional<QString> QHDocument::writtenTaskDates() const
{
    if (const std::optional<QString> days = taskCreatedDates.value(taskEntries))
        return days;
    const auto kept = preservedProperties.constFind(QHTaskCreatedDates::frontMatterKey());
    return kept != preservedProperties.cend() ? std::optional<QString>(kept->value) : std::nullopt;
}

void QHDocument::finishSave(
    const std::shared_ptr<const QHError> &error, SaveOperation operation, const SaveCompletion &completion)
{
    const auto done = [&] {
        if (completion)
            completion(error);
    };
    // A save kept back by a held conflict put nothing into the file: the row stays as the file is.
    if (holdsConflict())
        return done();
    if (!error)
        userPropertyEditsSaved = userPropertyEditsWriting;
    // Outside files have no row, tasks, widget entry or search entry.
    if (isExternalBike || isExternalPlain)
        return done();
    const std::optional<QString> file = fileURL();
    // A copy written elsewhere (Save To) leaves the note's own file, and so its row, as it was.
    const bool wroteItsFile = operation != SaveOperation::saveTo && operation != SaveOperation::autosaveElsewhere;
    if (error || !noteID || !file || !wroteItsFile)
        return done();

    const QUuid id = *noteID;
    // The name as it stands, an identity included: the read's "Untitled" is for display only.
    const QString title = QHNoteFilename::stem(*file);
    const bool renamed = title != noteTitle;
    noteTitle = title;
    if (!isActiveCollectionFile(*file))
        return done();

    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), id);
        descriptor.fetchLimit = 1;
        const QList<std::shared_ptr<QHNote>> rows = context->fetch(descriptor);
        if (!rows.isEmpty()) {
            const std::shared_ptr<QHNote> &row = rows.first();
            row->setTitle(title);
            row->setFileURL(*file);
            if (const std::optional<QDateTime> modified = qhContentModificationDate(*file))
                row->setModifiedDate(*modified);
            if (const std::optional<QString> digest = lastKnownContentDigest())
                row->setFileDigest(*digest);
            context->save();
            if (renamed)
                adoptIncomingLinks(row, *context);
        }
    } catch (const QHModelError &) {
    }

    const QString text = documentText;
    const QList<TaskEntry> entries = taskEntries;
    const QHTaskCreatedDates dates(writtenTaskDates(), entries);
    const QHTagExtractor::ExtractionResult extracted = updateIndexedNote(id, text, userProperties);
    syncLinkRows(id, text, extracted);

    // Without an active collection there is no task store or search domain to write to.
    const std::optional<QUuid> collectionID = QHCollectionStore::shared().activeCollectionID();
    if (collectionID)
        QHTaskCacheSync::syncTasks(id, *collectionID, text, entries, dates);
    writeWidgetSnapshot();
    if (collectionID) {
        // The one record of a note the index takes, from the row as this save left it.
        try {
            const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
            QHFetchDescriptor<QHNote> descriptor;
            descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), id);
            descriptor.fetchLimit = 1;
            if (const QList<std::shared_ptr<QHNote>> rows = context->fetch(descriptor); !rows.isEmpty())
                QHSearchServices::current().indexNote(QHSpotlightIndexer::noteIndexData(*rows.first(), text));
        } catch (const QHModelError &) {
        }
    }

    if (renamed)
        postRenamed(id, title);
    done();
}
