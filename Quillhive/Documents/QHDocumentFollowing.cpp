// An open note following its file: moves and renames through the document, changes other
// programs make to the file, and its deletion. Unsaved edits are never dropped by an outside
// change: they are merged with it, or held as a conflict for the user to settle.

#include "QHDocument.h"

#include "QHCore/Diff/QHThreeWayMerge.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Lexer/Paragraph.h"
#include "QHCore/NoteFiles/QHDocumentPresenter.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHFileVersions.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHRegularFile.h"
#include "Quillhive/Documents/QHDocumentError.h"
#include "Quillhive/Documents/QHEditorModel.h"
#include "Quillhive/Documents/QHOutlineFiles.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>
#include <QThreadPool>

#include <cerrno>

namespace {

bool samePath(const QString &a, const std::optional<QString> &b)
{
    return b && QHPath::standardized(a) == QHPath::standardized(*b);
}

template <typename Function> void onMainThread(Function function)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(function), Qt::QueuedConnection);
}

// What a look at a file said to be changed found.
enum class Look { ignored, vanished, accepted };

} // namespace

std::optional<QByteArray> QHDocument::documentData(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    const QString file = extension == u"biked" ? path + QStringLiteral("/text.bike")
        : extension == u"htmld"                ? path + QStringLiteral("/text.html")
                                               : path;
    std::optional<QByteArray> bytes;
    QHFileCoordinator::coordinateReading(file, [&](const QString &readPath) {
        try {
            bytes = QHRegularFile::readAll(readPath);
        } catch (const QHSystemError &) {
        }
    });
    return bytes;
}

// ---- Moves ----

void QHDocument::moveToURL(const QString &destination, MoveCompletion completion)
{
    const auto finish = [&completion](const std::shared_ptr<const QHError> &error) {
        if (completion)
            completion(error);
    };
    // Outside files and daily notes keep their place; the caller is not told otherwise.
    if (isExternalBike || isExternalPlain || dailyDate)
        return finish(nullptr);
    // A write in flight would land at the old name: the move waits for it.
    if (isSavingInProgress()) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(this, &QHBaseDocument::saveFinished, this,
            [this, connection, destination, completion = std::move(completion)]() mutable {
                disconnect(*connection);
                moveToURL(destination, std::move(completion));
            });
        return;
    }
    const bool automatic = nextMoveIsAutomatic;
    nextMoveIsAutomatic = false;
    // A name the user gave the file by hand is the note's name from now on.
    if (!automatic)
        nameLocked = true;

    QString wanted = destination;
    if (QFileInfo(wanted).suffix().toLower() != u"md")
        wanted += QStringLiteral(".md");
    const std::optional<QString> current = fileURL();
    if (!current)
        return finish(std::make_shared<QHDocumentError>(QHDocumentError::documentDomain, 0,
            QStringLiteral("The document has no file to be moved."), QStringLiteral("Save the document first.")));

    const QFileInfo wantedInfo(wanted);
    const QString folder = wantedInfo.absolutePath();
    const QString base = wantedInfo.completeBaseName();
    const QString extension = wantedInfo.suffix();
    QString moved;
    // The rename itself refuses to replace a file, so a name taken after the look is passed by too.
    for (int counter = 1;; ++counter) {
        const QString candidate
            = counter == 1 ? wanted : folder + u'/' + base + u' ' + QString::number(counter) + u'.' + extension;
        if (samePath(candidate, current)) {
            moved = *current;
            break;
        }
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        try {
            QHNoteFileService::moveNote(*current, candidate);
            moved = candidate;
            break;
        } catch (const QHSystemError &error) {
            if (error.code() == EEXIST)
                continue;
            return finish(std::make_shared<QHSystemError>(error));
        } catch (const QHError &) {
            return finish(QHDocumentError::capture(std::current_exception()));
        }
    }

    const QString oldTitle = noteTitle;
    if (!samePath(moved, current)) {
        setFileURL(moved);
        if (QHDocumentPresenter *watching = presenter())
            watching->presentedItemDidMove(moved);
    }

    const QString newTitle = QFileInfo(moved).completeBaseName();
    noteTitle = newTitle;
    if (nameLocked)
        updateChangeCount(ChangeType::done);
    if (noteID) {
        try {
            const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
            QHFetchDescriptor<QHNote> descriptor;
            descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), *noteID);
            const QList<std::shared_ptr<QHNote>> rows = context->fetch(descriptor);
            if (!rows.isEmpty()) {
                rows.first()->setTitle(newTitle);
                rows.first()->setFileURL(moved);
                if (const std::optional<QDateTime> modified = qhContentModificationDate(moved))
                    rows.first()->setModifiedDate(*modified);
                context->save();
                if (oldTitle != newTitle)
                    adoptIncomingLinks(rows.first(), *context);
            }
        } catch (const QHError &) {
        }
    }
    const QVariantMap info { { QStringLiteral("noteID"), noteID ? QVariant::fromValue(*noteID) : QVariant() },
        { QStringLiteral("oldTitle"), oldTitle }, { QStringLiteral("newTitle"), newTitle } };
    onMainThread([info] { QHNotificationCenter::defaultCenter().post(noteRenamedNotification, nullptr, info); });
    if (oldTitle != newTitle && noteID)
        propagateRename(oldTitle, newTitle, *noteID);
    finish(nullptr);
}

// ---- Outside changes ----

void QHDocument::presentedItemDidChange()
{
    if (isClosed())
        return;
    if (isReverting) {
        m_outsideChangeMissed = true;
        return;
    }
    const std::optional<QString> path = fileURL();
    if (!path)
        return;
    // The file is read and digested on a pooled thread; only a real change comes back here.
    isReverting = true;
    QThreadPool::globalInstance()->start(
        [self = QPointer<QHDocument>(this), path = *path, known = lastKnownContentDigest()] {
            Look look = Look::ignored;
            if (!QFileInfo::exists(path)) {
                look = Look::vanished;
            } else if (qhContentModificationDate(path)) {
                const std::optional<QByteArray> bytes = documentData(path);
                if (!bytes || !known || QHFileFrontMatter::computeRawDigest(*bytes) != *known)
                    look = Look::accepted;
            }
            onMainThread([self, look] {
                if (!self)
                    return;
                if (self->isClosed()) {
                    self->isReverting = false;
                    return;
                }
                if (look == Look::accepted) {
                    self->handleOutsideChange();
                } else {
                    self->isReverting = false;
                    if (look == Look::vanished)
                        self->fileVanished();
                }
                if (self && !self->isClosed() && std::exchange(self->m_outsideChangeMissed, false))
                    self->presentedItemDidChange();
            });
        });
}

void QHDocument::handleOutsideChange()
{
    const std::optional<QString> path = fileURL();
    const QString type = fileType();
    if (path && !type.isEmpty()) {
        if ((isExternalBike || isExternalPlain) && isDocumentEdited()) {
            keepOrTakeOtherVersion(*path, type);
        } else {
            try {
                revertKeepingEdits(*path, type);
            } catch (const QHError &) {
            }
        }
    }
    isReverting = false;
}

void QHDocument::revertKeepingEdits(const QString &path, const QString &type)
{
    if (editorModel)
        editorModel->handStateToDocument();
    const bool edited = isDocumentEdited() || hasUnautosavedChanges();
    if (!edited || isExternalBike || isExternalPlain) {
        revertToContentsOfURL(path, type);
        return;
    }
    // The file as a revert would read it, read beside the document so that the editor keeps the
    // user's text until the two are merged.
    QHDocument theirs;
    theirs.noteID = noteID;
    theirs.readFromURL(path, type);
    const QString theirDigest = theirs.lastKnownContentDigest().value_or(QString());
    if (m_heldConflict && theirDigest == m_heldConflict->theirDigest)
        return;
    const std::optional<QString> base = m_heldConflict ? m_heldConflict->base : m_textLastReadOrWritten;
    const QString mine = documentText;
    const std::optional<QString> merged
        = base ? QHThreeWayMerge::merge(*base, mine, theirs.documentText) : std::nullopt;
    if (!merged) {
        holdConflict(path, theirs.documentText, theirs.currentFrontMatter(), theirDigest, base);
        return;
    }
    if (m_heldConflict)
        releaseHeldConflict(true);

    // Properties the user changed and has not saved stay the user's.
    const bool propertiesEdited = userPropertyEdits != userPropertyEditsSaved;
    const QMap<QString, QString> myProperties = userProperties;
    const QMap<QString, QString> myTagRanks = tagRanks;
    // The editor goes from the user's text to the merged one in one step, so that the cursor
    // stays where the user was typing.
    const std::shared_ptr<QHEditorModel> editor = std::exchange(editorModel, nullptr);
    try {
        revertToContentsOfURL(path, type);
    } catch (...) {
        editorModel = editor;
        throw;
    }
    editorModel = editor;
    if (propertiesEdited) {
        userProperties = myProperties;
        tagRanks = myTagRanks;
    }
    const bool fileHoldsMerge = *merged == documentText;
    documentText = *merged;
    if (editorModel && *merged != mine)
        editorModel->reloadFromDocument();
    // Still edited unless the file holds it all: the merged note is saved like any edit.
    if (!fileHoldsMerge || propertiesEdited)
        updateChangeCount(ChangeType::done);
}

void QHDocument::fileVanished()
{
    // Another program moved the file into the trash: the note follows it there, so that its
    // edits are saved into the trashed file; the note's trashing then closes it.
    if (const std::optional<QString> path = fileURL())
        if (const std::optional<QString> trashed = trashedPlaceOf(*path)) {
            followIntoTrash(*trashed);
            return;
        }
    const std::optional<QUuid> id = noteID;
    // Edits no save wrote stay in the version store; the file is not brought back.
    keepUnsavedEditsAsVersion();
    updateChangeCount(ChangeType::cleared);
    if (id)
        QHNotificationCenter::defaultCenter().post(
            noteRemotelyDeletedNotification, nullptr, { { QStringLiteral("noteID"), QVariant::fromValue(*id) } });
    close();
}

void QHDocument::accommodatePresentedItemDeletion()
{
    fileVanished();
}

void QHDocument::keepOrTakeOtherVersion(const QString &path, const QString &type)
{
    QHAlert alert;
    const QString name = displayName();
    alert.messageText = QStringLiteral("“") + (name.isEmpty() ? QStringLiteral("This file") : name)
        + QStringLiteral("” changed in another app");
    alert.informativeText = QStringLiteral("It was edited elsewhere while you have unsaved changes here. Keep your "
                                           "changes (overwriting the other version), or take the other version "
                                           "(discarding yours)?");
    alert.style = QHAlert::Style::warning;
    alert.buttons = { QStringLiteral("Keep My Changes"), QStringLiteral("Take the Other Version") };
    if (alert.runModal() == 0) {
        if (const std::optional<QDateTime> modified = qhContentModificationDate(path))
            setFileModificationDate(modified);
        // The save checks the file against the digest it holds: the one of the file as it is now.
        if (const std::optional<QByteArray> bytes = documentData(path))
            setLastKnownContentDigest(QHFileFrontMatter::computeRawDigest(*bytes));
        saveToURL(path, type, SaveOperation::save, {});
        return;
    }
    try {
        revertToContentsOfURL(path, type);
    } catch (const QHError &) {
    }
}

void QHDocument::revertToContentsOfURL(const QString &path, const QString &type)
{
    const QString previousText = documentText;
    const QMap<QString, QString> previousProperties = userProperties;
    const std::optional<QUuid> previousID = noteID;
    const bool wasReverting = std::exchange(isReverting, true);
    try {
        QHBaseDocument::revertToContentsOfURL(path, type);
    } catch (...) {
        isReverting = wasReverting;
        throw;
    }
    isReverting = wasReverting;

    if (documentText != previousText) {
        const bool wasHoisted = editorModel && editorModel->isHoisted();
        if (editorModel)
            editorModel->reloadFromDocument();
        const bool stillHoisted = editorModel && editorModel->isHoisted();
        const std::optional<QString> device
            = QHFileVersions::currentVersion(path).value_or(QHFileVersion {}).localizedNameOfSavingComputer;
        const QString here = QSysInfo::machineHostName();
        if (device && (here.isEmpty() || here != *device))
            QHNotificationCenter::defaultCenter().post(
                didReloadExternallyNotification, this, { { QStringLiteral("deviceName"), *device } });
        if (wasHoisted)
            QHNotificationCenter::defaultCenter().post(hoistDisruptedByMergeNotification, this,
                { { QStringLiteral("hoistRestored"), stillHoisted },
                    { QStringLiteral("deviceName"), device.value_or(QString()) } });
    } else if (isExternalBike && editorModel) {
        if (std::optional<QList<Paragraph>> paragraphs = editorModel->virtualFullParagraphs()) {
            if (externalRoundTrip)
                externalRoundTrip->bind(*paragraphs);
            setExternalLines(paragraphs);
        }
    }
    if (userProperties != previousProperties && noteID)
        QHNotificationCenter::defaultCenter().post(propertyChangedInDatabaseViewNotification, this,
            { { QStringLiteral("noteID"), QVariant::fromValue(*noteID) } });
    if (noteID && previousID && *noteID != *previousID) {
        // The file now states the note's id: the editor's links and the lists follow it.
        if (editorModel)
            editorModel->followNoteID(*noteID);
        QHNotificationCenter::defaultCenter().post(noteIDChangedNotification, this,
            { { QStringLiteral("noteID"), QVariant::fromValue(*noteID) },
                { QStringLiteral("previousNoteID"), QVariant::fromValue(*previousID) } });
    }
}
