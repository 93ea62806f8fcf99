// A conflict between the user's unsaved edits and a change another program made to the same
// lines of the note's file. The editor keeps the user's text and the file keeps the other
// program's; the user's side waits in the version store as a conflict version (so that a quit or
// a crash loses neither), its saves go there instead of into the file, and the queue of pending
// conflicts lists the note until the user keeps one side or merges them.

#include "QHDocument.h"

#include "QHCore/Diff/QHLineDiff.h"
#include "QHCore/Diff/QHPropertyDiff.h"
#include "QHCore/NoteFiles/QHBikeOpenOutlines.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHFrontMatterError.h"
#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHCore/Sync/QHConflictResolver.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHFileVersions.h"
#include "QHPlatform/QHPath.h"
#include "Quillhive/Documents/QHDocumentIndex.h"
#include "Quillhive/Documents/QHEditorModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace {

QHCollectionMode modeOf(const QString &path)
{
    const std::optional<QHCollectionRecord> collection = QHDocumentIndex::collectionFor(path);
    return collection ? collection->mode : QHCollectionMode::quillhive;
}

// The user's side of a held conflict, kept as a note file would hold it; none when the front
// matter cannot be written.
std::optional<QByteArray> noteBytes(const QHFileFrontMatter &frontMatter, const QString &body, const QString &path)
{
    try {
        return frontMatter.serialize(body, modeOf(path)).toUtf8();
    } catch (const QHFrontMatterError &) {
        return std::nullopt;
    }
}

// The newest unresolved conflict version of the file that holds this computer's side.
std::optional<QHFileVersion> localSide(const QString &path)
{
    std::optional<QHFileVersion> found;
    for (const QHFileVersion &version : QHFileVersions::storedVersions(path)) {
        if (version.isLocalSide && !version.isResolved
            && (!found || version.modificationDate.value_or(QDateTime()) > found->modificationDate.value_or(QDateTime())))
            found = version;
    }
    return found;
}

void removeVersion(const QHFileVersion &version)
{
    QHFileVersions::setResolved(version);
    QHFileVersions::remove(version);
}

} // namespace

QHDocument::~QHDocument()
{
    QHBikeOpenOutlines::shared().remove(this);
}

std::optional<QHConflictManager::PendingConflict> QHDocument::heldConflict() const
{
    const std::optional<QString> path = fileURL();
    if (!m_heldConflict || !path)
        return std::nullopt;
    return QHConflictManager::shared().conflict(*path);
}

void QHDocument::holdConflict(const QString &path, const QString &theirText, const QHFileFrontMatter &theirFrontMatter,
    const QString &theirDigest, const std::optional<QString> &base)
{
    const bool starts = !m_heldConflict;
    if (starts) {
        m_heldConflict = std::make_unique<HeldConflict>();
        m_heldConflict->id = QUuid::createUuid();
        m_heldConflict->detected = QDateTime::currentDateTimeUtc();
        m_heldConflict->base = base;
        // A side kept by an earlier hold of this file is used again, never a second one.
        m_heldConflict->version = localSide(path);
    }
    m_heldConflict->theirText = theirText;
    m_heldConflict->theirFrontMatter = theirFrontMatter;
    m_heldConflict->theirDigest = theirDigest;
    if (const std::optional<QByteArray> mine = noteBytes(currentFrontMatter(), documentText, path)) {
        if (m_heldConflict->version && !QHFileVersions::rewrite(*m_heldConflict->version, *mine))
            m_heldConflict->version.reset();
        if (!m_heldConflict->version)
            m_heldConflict->version = QHFileVersions::addLocalConflictVersion(
                path, QStringLiteral("Unsaved changes of “%1”").arg(displayName()), *mine);
    }
    publishHeldConflict();
    if (starts)
        emit heldConflictChanged(true);
}

void QHDocument::publishHeldConflict()
{
    const std::optional<QString> path = fileURL();
    if (!m_heldConflict || !path)
        return;
    QHConflictManager &queue = QHConflictManager::shared();
    const std::optional<QHConflictManager::PendingConflict> listed = queue.conflict(*path);
    QHConflictManager::PendingConflict conflict;
    conflict.id = m_heldConflict->id;
    const QString name = displayName();
    conflict.noteTitle = name.isEmpty() ? QStringLiteral("Untitled") : name;
    conflict.fileURL = *path;
    conflict.myText = documentText;
    conflict.theirText = m_heldConflict->theirText;
    conflict.myFrontMatter = currentFrontMatter();
    conflict.theirFrontMatter = m_heldConflict->theirFrontMatter;
    conflict.theirModDate = qhContentModificationDate(*path);
    const QHLineDiff::Comparison lines = QHLineDiff::diff(conflict.myText, conflict.theirText);
    conflict.diffLines = lines.lines;
    conflict.diffSummary = lines.summary;
    const QHPropertyDiff::Comparison properties = QHPropertyDiff::diff(conflict.myFrontMatter, conflict.theirFrontMatter);
    conflict.propertyChanges = properties.changes;
    conflict.propertySummary = properties.summary;
    conflict.dateDetected = m_heldConflict->detected;
    // Put aside stays put aside while the user goes on typing.
    conflict.isSnoozed = listed && listed->id == conflict.id && listed->isSnoozed;
    queue.enqueue(conflict);
}

void QHDocument::releaseHeldConflict(bool dropMine)
{
    if (!m_heldConflict)
        return;
    const std::unique_ptr<HeldConflict> held = std::move(m_heldConflict);
    if (dropMine && held->version)
        removeVersion(*held->version);
    if (const std::optional<QString> path = fileURL()) {
        QHConflictManager &queue = QHConflictManager::shared();
        if (const std::optional<QHConflictManager::PendingConflict> listed = queue.conflict(*path);
            listed && listed->id == held->id)
            queue.resolve(held->id);
    }
    emit heldConflictChanged(false);
}

QHDocumentWrite QHDocument::writeHeldConflict()
{
    publishHeldConflict();
    const std::optional<QString> path = fileURL();
    const std::optional<QByteArray> mine = path ? noteBytes(currentFrontMatter(), documentText, *path) : std::nullopt;
    QHDocumentWrite write;
    // The user's side goes into the version it already has; when there is none, or that one was
    // removed behind our back, a new one is made and becomes the held conflict's.
    write.perform = [this, held = m_heldConflict->id, version = m_heldConflict->version, mine, path,
                        name = displayName()](QHSafeWrite &safe) {
        bool kept = version && mine && QHFileVersions::rewrite(*version, *mine);
        if (!kept && mine && path) {
            if (const std::optional<QHFileVersion> made = QHFileVersions::addLocalConflictVersion(
                    *path, QStringLiteral("Unsaved changes of “%1”").arg(name), *mine)) {
                kept = true;
                QMetaObject::invokeMethod(this, [this, held, made] {
                    if (m_heldConflict && m_heldConflict->id == held)
                        m_heldConflict->version = made;
                }, Qt::QueuedConnection);
            }
        }
        if (!kept)
            throw QHSystemError(QStringLiteral("QHFileVersions"), 0,
                QStringLiteral("Your changes could not be kept in the version store."));
        safe.hold();
        return false;
    };
    return write;
}

void QHDocument::keepMine()
{
    if (!m_heldConflict)
        return;
    const std::optional<QHFileVersion> version = m_heldConflict->version;
    // A change newer than the conflict stops the save and is met again.
    settleHeldConflict();
    updateChangeCount(ChangeType::done);
    autosave([version](const std::shared_ptr<const QHError> &error) {
        if (!error && version)
            removeVersion(*version);
    });
}

void QHDocument::keepTheirs()
{
    const std::optional<QString> path = fileURL();
    if (!m_heldConflict || !path)
        return;
    releaseHeldConflict(true);
    try {
        revertToContentsOfURL(*path, fileType());
    } catch (const QHError &) {
    }
}

void QHDocument::settleHeldConflict()
{
    if (!m_heldConflict)
        return;
    // The settled text is saved over the file as the conflict last saw it; whoever settled it
    // removes the user's side once that text is in.
    setLastKnownContentDigest(m_heldConflict->theirDigest);
    m_textLastReadOrWritten = m_heldConflict->theirText;
    releaseHeldConflict(false);
}

void QHDocument::restoreHeldConflict()
{
    observeConflictResolutions();
    const std::optional<QString> path = fileURL();
    if (m_heldConflict || !path || isExternalBike || isExternalPlain || isClosed())
        return;
    // The version store is looked at off the main thread; a side found there comes back to it.
    QThreadPool::globalInstance()->start([self = QPointer<QHDocument>(this), path = *path] {
        const std::optional<QHFileVersion> version = localSide(path);
        const std::optional<QByteArray> bytes = version ? documentData(version->path) : std::nullopt;
        if (!bytes)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, version = *version, bytes = *bytes] {
                if (self && !self->isClosed() && self->fileURL() == path)
                    self->holdRestoredConflict(version, bytes);
            },
            Qt::QueuedConnection);
    });
}

void QHDocument::holdRestoredConflict(const QHFileVersion &version, const QByteArray &bytes)
{
    const std::optional<QString> text = QHNoteFileText::decode(bytes);
    if (m_heldConflict || !text)
        return;
    QString rest = *text;
    const QHFileFrontMatter::NoteText mine = QHFileFrontMatter::takeNote(rest, QUuid());
    const bool ours = mine.kind == QHFileFrontMatter::NoteText::Kind::own
        || mine.kind == QHFileFrontMatter::NoteText::Kind::foreign;
    const QString myText = ours ? mine.body : *text;
    if (editorModel)
        editorModel->handStateToDocument();
    if (myText == documentText) {
        // The note holds what the user typed: nothing is left to choose.
        removeVersion(version);
        return;
    }
    const QString theirText = documentText;
    const QHFileFrontMatter theirFrontMatter = currentFrontMatter();
    documentText = myText;
    if (ours)
        userProperties = mine.frontMatter.userProperties;
    if (editorModel)
        editorModel->reloadFromDocument();
    updateChangeCount(ChangeType::done);
    m_heldConflict = std::make_unique<HeldConflict>();
    m_heldConflict->id = QUuid::createUuid();
    m_heldConflict->detected = version.modificationDate.value_or(QDateTime::currentDateTimeUtc());
    m_heldConflict->theirText = theirText;
    m_heldConflict->theirFrontMatter = theirFrontMatter;
    m_heldConflict->theirDigest = lastKnownContentDigest().value_or(QString());
    m_heldConflict->version = version;
    publishHeldConflict();
    emit heldConflictChanged(true);
}
