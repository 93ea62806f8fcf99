// Conflict versions of an open note (the copies sync tools leave beside it): resolved silently
// when they hold what the note holds, else queued for the diff viewer; an outside file asks which
// version stays. A save refused because the file changed on disk turns into the same check.

#include "QHDocument.h"

#include "QHCore/Diff/QHLineDiff.h"
#include "QHCore/Diff/QHPropertyDiff.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/Sync/QHConflictManager.h"
#include "QHCore/Sync/QHConflictResolver.h"
#include "QHPlatform/QHFileVersions.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHUuidText.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Documents/QHEditorModel.h"
#include "Quillhive/Documents/QHWindowController.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

namespace {

// The newest of the versions; one without a date loses against any dated one, ties keep the first.
const QHFileVersion &newest(const QList<QHFileVersion> &versions)
{
    // The list must not be empty, and both callers return before this when it is. The result
    // refers into the caller's list and lives no longer than that list.
    const QHFileVersion *pick = &versions.first();
    const auto date = [](const QHFileVersion &version) {
        return version.modificationDate.value_or(QDateTime::fromMSecsSinceEpoch(LLONG_MIN / 2, Qt::UTC));
    };
    for (const QHFileVersion &version : versions)
        if (date(version) > date(*pick))
            pick = &version;
    return *pick;
}

// Called only once no text hangs on the copies any more: the two sides were equal, the open text
// has been saved, or the other version has replaced the file.
void resolveAll(const QList<QHFileVersion> &versions, const QString &path)
{
    for (const QHFileVersion &version : versions)
        QHFileVersions::setResolved(version);
    QHConflictResolver::removeConflictVersionsOnly(path);
}

} // namespace

void QHDocument::registerVersionStore()
{
    // The locator turns a file path into the key its versions are stored under, the collection's
    // id with the note's id. A file outside every collection gets no key.
    QHFileVersions::setLocator([](const QString &itemPath) -> std::optional<QHFileVersions::StoreKey> {
        const std::optional<QHCollectionRecord> collection = QHCollectionStore::shared().collectionContaining(itemPath);
        if (!collection)
            return std::nullopt;
        QFile file(itemPath);
        std::optional<QUuid> id;
        if (file.open(QIODevice::ReadOnly))
            id = noteIDInFrontMatterOf(QString::fromUtf8(file.read(2048)));
        // Reached when the file cannot be opened or no id is found in its first 2048 bytes. The id
        // is then derived from the collection's path and the file's own.
        if (!id)
            id = QHFileFrontMatter::pathID(collection->path, itemPath);
        return QHFileVersions::StoreKey { QHUuidText::canonical(collection->id), QHUuidText::canonical(*id) };
    });
}

void QHDocument::presentedItemDidGainVersion()
{
    const std::optional<QString> path = fileURL();
    if (!path)
        return;
    // Queued, so the check runs from the event loop and not inside the presenter's call. The path
    // is copied for it, and Qt drops the call if the document is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, path = *path] { checkForConflicts(path); }, Qt::QueuedConnection);
}

// Gathers the document's own fields, then adds the favourite, archived and book flags from the
// index row with the same id. checkForConflicts uses the result as our side of the property
// comparison.
QHFileFrontMatter QHDocument::currentFrontMatter() const
{
    QHFileFrontMatter fm;
    // A document without an id gets a random one on each call, so two calls give different ids and
    // the lookup below finds no row.
    fm.id = noteID.value_or(QUuid::createUuid());
    fm.created = createdDate;
    fm.title = noteTitle;
    fm.foldedIndices = foldedIndices;
    fm.cursorIndex = cursorIndex;
    fm.dailyDate = dailyDate;
    fm.taskEntries = taskEntries;
    fm.userProperties = userProperties;
    fm.nameLocked = false;
    fm.tagRanks = tagRanks;
    fm.preservedProperties = preservedProperties;
    // When the index cannot be read, the three flags keep their defaults and the comparison still
    // goes ahead.
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), fm.id);
        descriptor.fetchLimit = 1;
        const QList<std::shared_ptr<QHNote>> rows = context->fetch(descriptor);
        if (!rows.isEmpty()) {
            fm.isFavourite = rows.first()->isFavourite();
            fm.isArchived = rows.first()->status() == QStringLiteral("archived");
            fm.isBook = rows.first()->isBook();
        }
    } catch (const QHError &) {
    }
    return fm;
}

// Sets the open note against the newest competing version. The order matters: the held side is
// filtered out first, outside files branch off next, and only then is the editor's state collected
// and compared.
void QHDocument::checkForConflicts(const QString &path)
{
    QList<QHFileVersion> versions = QHFileVersions::unresolvedConflictVersions(path);
    // The side a held conflict keeps of the user's typing is the hold's, not a competing copy.
    versions.removeIf([](const QHFileVersion &version) { return version.isLocalSide; });
    if (versions.isEmpty())
        return;
    // These files take the question with two buttons instead of the diff. Saving or reverting
    // needs a type, so without one nothing is asked and the versions stay unresolved.
    if (isExternalBike || isExternalPlain) {
        if (!fileType().isEmpty())
            resolveOutsideFileConflict(fileType(), versions);
        return;
    }
    // Must come before documentText is read, or typing that is still only in the editor would be
    // missing from the comparison.
    if (editorModel)
        editorModel->handStateToDocument();
    const QString myText = documentText;
    const QHFileFrontMatter myFrontMatter = currentFrontMatter();
    // Refers into versions, so the list must not change for the rest of the method.
    const QHFileVersion &theirs = newest(versions);

    QString theirText;
    // Starts as a copy of ours, so a version whose front matter is never parsed shows no property
    // changes.
    QHFileFrontMatter theirFrontMatter = myFrontMatter;
    bool compareProperties = true;
    const std::optional<QByteArray> bytes = documentData(theirs.path);
    if (const std::optional<QString> text = bytes ? QHNoteFileText::decode(*bytes) : std::nullopt) {
        try {
            QHFileFrontMatter::Document parsed = QHFileFrontMatter::parseDocument(*text);
            theirText = std::move(parsed.body);
            theirFrontMatter = std::move(parsed.frontMatter);
        } catch (const QHSyncError &) {
            // Front matter that does not parse leaves the whole text, its header included, as the
            // body, and the line diff alone decides.
            theirText = *text;
            compareProperties = false;
        }
    }
    const QHLineDiff::Comparison lines = QHLineDiff::diff(myText, theirText);
    const QHPropertyDiff::Comparison properties = QHPropertyDiff::diff(myFrontMatter, theirFrontMatter);
    // Equal lines are not enough: the same text with one changed property still goes to the queue.
    if (lines.summary.identical && (!compareProperties || properties.summary.identical)) {
        resolveAll(versions, path);
        return;
    }

    QHConflictManager::PendingConflict conflict;
    conflict.id = QUuid::createUuid();
    const QString name = displayName();
    conflict.noteTitle = name.isEmpty() ? QStringLiteral("Untitled") : name;
    conflict.fileURL = path;
    conflict.myText = myText;
    conflict.theirText = theirText;
    conflict.myFrontMatter = myFrontMatter;
    conflict.theirFrontMatter = theirFrontMatter;
    conflict.theirModDate = theirs.modificationDate;
    conflict.theirDevice = theirs.localizedNameOfSavingComputer;
    conflict.diffLines = lines.lines;
    conflict.diffSummary = lines.summary;
    conflict.propertyChanges = properties.changes;
    conflict.propertySummary = properties.summary;
    conflict.dateDetected = QDateTime::currentDateTimeUtc();
    // Queued before the viewer is offered, so a note without an active window, or an application
    // without the showConflict hook, still keeps its conflict for later.
    QHConflictManager::shared().enqueue(conflict);

    // The viewer opens by itself only over the note's own window while the user works in it.
    const QList<QHWindowController *> controllers = windowControllers();
    QWidget *window = controllers.isEmpty() ? nullptr : controllers.first()->window();
    if (window && window->isActiveWindow())
        if (const auto &show = QHDocumentServices::shared().showConflict)
            show(conflict, window);
}

// Asks in a modal alert and acts on the answer. Either way the file on disk gets its final content
// first, and the competing versions are resolved only after that has worked.
void QHDocument::resolveOutsideFileConflict(const QString &type, const QList<QHFileVersion> &versions)
{
    const std::optional<QString> path = fileURL();
    if (versions.isEmpty() || !path)
        return;
    const QHFileVersion &theirs = newest(versions);
    QHAlert alert;
    const QString name = displayName();
    alert.messageText = QStringLiteral("“") + (name.isEmpty() ? QStringLiteral("This file") : name)
        + QStringLiteral("” has a sync conflict");
    alert.informativeText = QStringLiteral("Another version")
        + (theirs.localizedNameOfSavingComputer ? QStringLiteral(" from ") + *theirs.localizedNameOfSavingComputer
                                                : QString())
        + QStringLiteral(" was created at about the same time. ")
        + QStringLiteral("Keep your version, or take the other one (discarding yours)?");
    alert.style = QHAlert::Style::warning;
    alert.buttons = { QStringLiteral("Keep My Version"), QStringLiteral("Take the Other Version") };

    // 0 is the position of the first button in the list above, so the order of the buttons decides
    // what each answer does.
    if (alert.runModal() == 0) {
        // The date here and the digest below are both taken from the file as it stands, so that
        // bytes already on disk do not make the save count as a clash with a newer change.
        if (const std::optional<QDateTime> modified = qhContentModificationDate(*path))
            setFileModificationDate(modified);
        // The open text replaces the file as it is now.
        if (const std::optional<QByteArray> bytes = documentData(*path))
            setLastKnownContentDigest(QHFileFrontMatter::computeRawDigest(*bytes));
        // The competing copies go only once the open text is safely in the file.
        saveToURL(
            *path, type, SaveOperation::save, [versions, path = *path](const std::shared_ptr<const QHError> &error) {
                // After a failed save the versions stay unresolved and a later check finds them
                // again. The list is captured by value because this may run after the method has
                // returned.
                if (!error)
                    resolveAll(versions, path);
            });
        return;
    }
    // If the replacement fails, the method stops before anything is resolved or reverted, so the
    // open text and the competing versions both remain.
    try {
        QHFileVersions::replaceItem(*path, theirs, true);
    } catch (const QHError &) {
        return;
    }
    resolveAll(versions, *path);
    // The file now holds the other version; the revert brings that content into the open document.
    try {
        revertToContentsOfURL(*path, type);
    } catch (const QHError &) {
    }
}

void QHDocument::observeConflictResolutions()
{
    // A second observer would apply each resolution twice.
    if (m_conflictResolutionObserver)
        return;
    m_conflictResolutionObserver = QHNotificationCenter::defaultCenter().addObserver(conflictResolvedNotification, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &notification) {
            const QVariantMap &info = notification.userInfo;
            const QString file = info.value(QStringLiteral("fileURL")).toString();
            const std::optional<QString> own = fileURL();
            // Every observing document hears of every resolution and picks out its own by path.
            // Both paths are standardized, so two spellings of one file still match, and a
            // document without a file ignores them all.
            if (file.isEmpty() || !own || QHPath::standardized(file) != QHPath::standardized(*own))
                return;
            // The key's presence is tested, not its text, so a resolution to an empty note is
            // still applied.
            if (!info.contains(QStringLiteral("resolvedText")))
                return;
            settleHeldConflict();
            documentText = info.value(QStringLiteral("resolvedText")).toString();
            const QVariant resolved = info.value(QStringLiteral("resolvedFrontMatter"));
            if (resolved.canConvert<QHFileFrontMatter>()) {
                const QHFileFrontMatter fm = resolved.value<QHFileFrontMatter>();
                const QString stem = QHNoteFilename::stem(*own);
                // The title follows the file's name and not the resolved front matter; a name that
                // is only a UUID shows as Untitled.
                noteTitle = QHNoteFilename::isUUIDBasename(stem) ? QStringLiteral("Untitled") : stem;
                // Only these two groups are taken from the resolved front matter. The rest, such
                // as tag ranks and folded lines, stays as the document has it.
                userProperties = fm.userProperties;
                preservedProperties = fm.preservedProperties;
            }
            // Waits for the event loop, when all the fields above are set. The editor reloads
            // first, and then the change is counted, so that the resolved text stands as an edit
            // still to be saved.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (editorModel)
                        editorModel->reloadFromDocument();
                    updateChangeCount(ChangeType::done);
                },
                Qt::QueuedConnection);
        });
}

std::shared_ptr<const QHError> QHDocument::willPresentError(const std::shared_ptr<const QHError> &error)
{
    // The cast gives null for a null error as well as for other kinds, and the base class handles
    // both.
    const auto *sync = dynamic_cast<const QHSyncError *>(error.get());
    if (!sync || sync->errorCase() != QHSyncError::Case::changedOnDisk)
        return QHBaseDocument::willPresentError(error);
    // Someone else's bytes are in the file: look for their versions and take the change in.
    if (const std::optional<QString> path = fileURL())
        QMetaObject::invokeMethod(
            this,
            [this, path = *path] {
                // Competing versions are looked at before the file's own new content is taken in,
                // while the open text is still the user's.
                checkForConflicts(path);
                presentedItemDidChange();
            },
            Qt::QueuedConnection);
    // Null stands in place of the error, since the queued check takes the matter over.
    return nullptr;
}
