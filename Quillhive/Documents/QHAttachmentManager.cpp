/*
 * Stores, lists, resolves, renames and trashes files in the attachments folder of whichever
 * collection is active at the time of the call. Work on that folder starts at confirmedDirectory,
 * which throws, or confirmedDirectoryOrNone, which lets reading methods come back empty; the
 * static resolve uses a pinned folder instead. New bytes from imports, saved data and new drawings
 * all go through storeNew, so the stored name may differ from the proposed one. A rename takes two
 * calls: renameAttachment moves the files, then updateReferences carries the new name into boards,
 * index and notes. Steps touching several files are ordered so that a failure can be undone. The
 * shared state is three replaceable hooks behind one mutex.
 */
#include "QHAttachmentManager.h"

#include "QHCore/Attachments/QHAttachmentNaming.h"
#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHBaseDocument.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTimeZone>
#include <QUuid>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include <sys/stat.h>

namespace {

// One mutex guards all three hooks below. They are function-local statics, so each is built at
// first use and does not depend on the order in which other globals are initialized.
std::mutex &hooksLock()
{
    static std::mutex lock;
    return lock;
}

QHAttachmentManager::BoardReferenceRewriter &boardRewriter()
{
    static QHAttachmentManager::BoardReferenceRewriter rewriter;
    return rewriter;
}

std::optional<QHAttachmentManager::FileMover> &moverOverride()
{
    static std::optional<QHAttachmentManager::FileMover> mover;
    return mover;
}

// The override is copied under the lock and called after the lock is released: the mutex is not
// recursive, so a mover that set a hook itself would otherwise deadlock, and a slow move would
// block other threads.
void moveFile(const QString &from, const QString &to)
{
    std::optional<QHAttachmentManager::FileMover> mover;
    {
        std::lock_guard guard(hooksLock());
        mover = moverOverride();
    }
    if (mover)
        (*mover)(from, to);
    else
        QHFileCreate::moveWithoutReplacing(from, to);
}

std::optional<QHAttachmentManager::Trasher> &trasherOverride()
{
    static std::optional<QHAttachmentManager::Trasher> trasher;
    return trasher;
}

bool moveToTrash(const QString &path)
{
    std::optional<QHAttachmentManager::Trasher> trasher;
    {
        std::lock_guard guard(hooksLock());
        trasher = trasherOverride();
    }
    // An override's answer counts exactly like the desktop's: false means the file was not moved,
    // and deleteAttachment turns that into an error for the main file.
    return trasher ? (*trasher)(path) : QFile::moveToTrash(path);
}

QString joined(const QString &folder, const QString &name)
{
    return folder + u'/' + name;
}

// Whether something stands at the path, a dangling link included: a name that is taken.
bool entryExists(const QString &path)
{
    // QFileInfo::exists follows links and is false for a link whose target is gone, so the link
    // itself is asked about as well.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The canonical path of an existing item when it lies inside the folder (canonical too);
// symbolic links anywhere on the way are followed before the test.
std::optional<QString> canonicalInside(const QString &path, const QString &folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist. Without this test an empty folder
    // would make the prefix below a bare slash, which every absolute path starts with.
    if (canonicalFolder.isEmpty() || canonical.isEmpty())
        return std::nullopt;
    // The added slash keeps siblings out: "/c/.attachments-old/a.png" starts with
    // "/c/.attachments" but not with "/c/.attachments/". The folder itself does not count as
    // inside either.
    if (!canonical.startsWith(canonicalFolder + u'/'))
        return std::nullopt;
    return canonical;
}

// The collection folder an attachments folder belongs to.
QString parentOf(const QString &attachmentsDirectory)
{
    // cleanPath drops a trailing slash first; with it, "/c/.attachments/" would give
    // "/c/.attachments" as its own parent instead of "/c".
    return QFileInfo(QDir::cleanPath(attachmentsDirectory)).absolutePath();
}

// An attachment file's URL when the named entry is a file inside the attachments folder, which
// itself lies inside its collection.
std::optional<QUrl> attachmentURL(const QString &name, const QString &folder)
{
    if (!QHAttachmentNaming::isSingleComponent(name))
        return std::nullopt;
    const QString path = joined(folder, name);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    // Two tests are needed. The first follows links on both sides, so it still passes when the
    // attachments folder is itself a link to another place; the second compares the result with
    // the collection folder and rejects that case.
    const auto canonical = canonicalInside(path, folder);
    if (!canonical || !canonicalInside(*canonical, parentOf(folder)))
        return std::nullopt;
    return QUrl::fromLocalFile(*canonical);
}

// The folder comes as a callback so that it is asked for only when the reference turns out to be a
// plain attachment name. Web addresses, absolute paths and unusable names are settled without it,
// which spares resolveURL the directory check.
std::optional<QUrl> resolveIn(
    const QString &reference, const QString &collectionFolder, const std::function<std::optional<QString>()> &folder)
{
    if (reference.startsWith(u"http://") || reference.startsWith(u"https://")) {
        // StrictMode rejects a malformed address instead of repairing it. Nothing is fetched here,
        // so a returned web URL says nothing about whether the picture exists.
        const QUrl url(reference, QUrl::StrictMode);
        return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
    }
    if (reference.startsWith(u'/')) {
        // Only a file of the collection: previews, exports and the asset scheme read no other.
        if (!QFileInfo::exists(reference))
            return std::nullopt;
        const auto canonical = canonicalInside(reference, collectionFolder);
        return canonical ? std::optional<QUrl>(QUrl::fromLocalFile(*canonical)) : std::nullopt;
    }
    const QString name = QHAttachmentTypes::attachmentFilename(reference);
    if (!QHAttachmentNaming::isSingleComponent(name))
        return std::nullopt;
    const std::optional<QString> attachments = folder();
    if (!attachments)
        return std::nullopt;
    return attachmentURL(name, *attachments);
}

void logUnconfirmed()
{
    qWarning().noquote() << "QHAttachmentManager: .attachments not confirmed (deferring, not forking)";
}

QString randomPrefix()
{
    // The first eight characters of a UUID are hexadecimal digits, so a taken "photo.png" becomes
    // something like "3f2a9c01_photo.png".
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
}

// Replaces every occurrence, case-sensitively; returns whether anything changed.
bool replaceAll(QString &text, const QString &from, const QString &to)
{
    // The early return lets callers tell an untouched text from a changed one, and so skip a
    // needless write.
    if (!text.contains(from))
        return false;
    text.replace(from, to, Qt::CaseSensitive);
    return true;
}

} // namespace

QString AttachmentError::errorDescription() const
{
    switch (m_case) {
    case Case::unsupportedFormat:
        return QStringLiteral("Can't attach a .") + m_payload + QStringLiteral(" file.");
    case Case::fileTooLarge:
        // Integer division rounds down to whole megabytes of 1,000,000 bytes: 12,900,000 bytes are
        // shown as 12 MB.
        return QStringLiteral("File too large (") + QString::number(m_size / 1'000'000)
            + QStringLiteral(" MB, max 10 MB).");
    case Case::fileNotFound:
        return QStringLiteral("Image not found: ") + m_payload;
    case Case::isPackage:
        return u'"' + m_payload
            + QStringLiteral(
                "\" is a package (a folder), not a single file. Re-save it as a single file and try again.");
    case Case::temporaryFile:
        return u'"' + m_payload
            + QStringLiteral("\" is a temporary file an app left behind, not a document. Close the document and "
                             "attach the real file.");
    case Case::directoryUnavailable:
        return QStringLiteral("Could not access the .attachments directory.");
    case Case::invalidName:
        return u'"' + m_payload + QStringLiteral("\" is not a file name of the .attachments directory.");
    case Case::collectionReadOnly:
        return QStringLiteral("This collection is read-only. Attachments cannot be renamed or deleted.");
    }
    // The switch has no default, so a compiler can warn about a case added without a message; this
    // line only satisfies the return type.
    return {};
}

QHAttachmentManager &QHAttachmentManager::shared()
{
    static QHAttachmentManager manager;
    return manager;
}

QString QHAttachmentManager::collectionDirectory() const
{
    // Asked anew at each call, so a switch of collection takes effect at once. Code that must stay
    // with one collection has to pin the folder, as makeWhiteboardPictures does.
    if (const auto active = QHCollectionStore::shared().activeCollection())
        return QDir::cleanPath(active->path);
    return QDir::cleanPath(QHDocument::defaultNotesFolder());
}

QString QHAttachmentManager::attachmentsDirectory() const
{
    return collectionDirectory() + QStringLiteral("/.attachments");
}

std::optional<QString> QHAttachmentManager::confirmedDirectoryOrNone() const
{
    const QString folder = attachmentsDirectory();
    // A failed confirmation is an ordinary outcome: the caller gets none and can try again later.
    // The isDir test also covers a plain file standing under the folder's name.
    if (!QHHiddenDirReconciler::ensureDirectoryExists(folder) || !QFileInfo(folder).isDir()) {
        logUnconfirmed();
        return std::nullopt;
    }
    // A folder linked to somewhere else would carry notes' names out of the collection.
    if (!QHFileWrite::landsInside(folder, collectionDirectory())) {
        qWarning().noquote() << "QHAttachmentManager: .attachments lies outside its collection:" << folder;
        return std::nullopt;
    }
    return folder;
}

QString QHAttachmentManager::confirmedDirectory() const
{
    // For operations that cannot go on without the folder; listing and resolving use the optional
    // form and come back empty instead.
    if (auto folder = confirmedDirectoryOrNone())
        return *folder;
    throw AttachmentError::directoryUnavailable();
}

// Hands back the reference it was given, so the result lives no longer than the argument. The
// callers here use it just for the exception.
const QString &QHAttachmentManager::checkedName(const QString &name)
{
    if (!QHAttachmentNaming::isSingleComponent(name))
        throw AttachmentError::invalidName(name);
    return name;
}

void QHAttachmentManager::ensureWritable()
{
    // Renaming and deleting call this first, so in a read-only collection they throw before the
    // folder is confirmed or a file is touched.
    if (!QHCollectionStore::shared().isActiveCollectionWritable())
        throw AttachmentError::collectionReadOnly();
}

QList<AttachmentInfo> QHAttachmentManager::listAttachments() const
{
    const auto folder = confirmedDirectoryOrNone();
    if (!folder)
        return {};
    QList<AttachmentInfo> infos;
    // QDir::System makes Qt list dangling links too. They stay visible in the result, with the
    // fallback size and date set below.
    const QStringList names
        = QDir(*folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (name.startsWith(u'.') || QHAttachmentTypes::isTemporaryFile(name))
            continue;
        AttachmentInfo info;
        info.filename = name;
        info.fileURL = joined(*folder, name);
        const QFileInfo file(info.fileURL);
        if (file.exists()) {
            info.fileSize = file.size();
            info.modifiedDate = file.lastModified().toUTC();
        } else {
            // This is the first second of year 1 in UTC, so an entry that cannot be read counts as
            // older than any real file.
            info.modifiedDate = QDateTime::fromSecsSinceEpoch(-62135596800LL, QTimeZone::utc());
        }
        infos.append(info);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case, such as "A.png" and "a.png", compare equal; the stable sort
    // keeps them in the order the directory listing gave.
    std::stable_sort(infos.begin(), infos.end(),
        [&](const AttachmentInfo &a, const AttachmentInfo &b) { return collator.compare(a.filename, b.filename) < 0; });
    return infos;
}

QString QHAttachmentManager::storeNew(const QByteArray &data, const QString &folder, const QString &name)
{
    // Sanitizing comes first and the check applies to its result, so a name that is still not a
    // single entry throws before anything is written.
    const QString sanitized = QHAttachmentNaming::sanitizeFilename(name);
    checkedName(sanitized);
    // Created exclusively, so that a name taken meanwhile is never written over; a taken prefixed
    // name draws another prefix.
    if (QHFileCreate::exclusively(data, joined(folder, sanitized)))
        return sanitized;
    // The loop ends with a successful creation or an exception. Testing for a free name first and
    // writing afterwards would leave a gap in which another process could take it.
    for (;;) {
        const QString prefixed = randomPrefix() + u'_' + sanitized;
        if (QHFileCreate::exclusively(data, joined(folder, prefixed)))
            return prefixed;
    }
}

QString QHAttachmentManager::importFile(const QString &source)
{
    const QString folder = confirmedDirectory();
    const QFileInfo info(source);
    const QString last = info.fileName();
    // A missing source passes this test and the name tests, and is reported by stat below with its
    // errno.
    if (info.exists() && info.isDir())
        throw AttachmentError::isPackage(last);
    // The tests on the name come before the file is opened, so an unsuitable file is refused
    // without reading its contents.
    if (QHAttachmentTypes::isTemporaryFile(last))
        throw AttachmentError::temporaryFile(last);
    const QString extension = QHAttachmentTypes::extensionOf(last);
    if (!QHAttachmentTypes::all().contains(extension))
        throw AttachmentError::unsupportedFormat(extension);
    struct stat status { };
    // stat follows links, so type and size are those of the target. encodeName turns the Qt string
    // into the bytes the file system uses.
    if (::stat(QFile::encodeName(source).constData(), &status) != 0)
        throw QHSystemError::fromErrno(errno);
    // Refuses a large file before it is loaded into memory. The limit is inclusive: 10,000,000
    // bytes pass and 10,000,001 do not.
    if (S_ISREG(status.st_mode) && status.st_size > maximumFileSize)
        throw AttachmentError::fileTooLarge(status.st_size);
    // Only a plain file is read, so a pipe standing under an attachable name cannot hang us.
    const QByteArray data = QHRegularFile::readAll(source);
    // Tested again on the bytes actually read, because the file may have grown since stat.
    if (data.size() > maximumFileSize)
        throw AttachmentError::fileTooLarge(data.size());
    return storeNew(data, folder, last);
}

QString QHAttachmentManager::saveData(const QByteArray &data, const QString &name)
{
    const QString folder = confirmedDirectory();
    // Only the size is tested; unlike importFile, this accepts bytes under any extension.
    if (data.size() > maximumFileSize)
        throw AttachmentError::fileTooLarge(data.size());
    return storeNew(data, folder, name);
}

std::optional<QUrl> QHAttachmentManager::resolveURL(const QString &reference) const
{
    return resolveIn(reference, collectionDirectory(), [this] { return confirmedDirectoryOrNone(); });
}

std::optional<QUrl> QHAttachmentManager::resolve(const QString &reference, const ResolveContext &context)
{
    // The collection folder is derived from the pinned path, not from the active collection, so
    // the answer does not change when the user switches collections.
    const QString folder = QDir::cleanPath(context.attachmentsDirectory);
    return resolveIn(reference, parentOf(folder), [&] { return std::optional<QString>(folder); });
}

QHAttachmentManager::WhiteboardPictureSources QHAttachmentManager::makeWhiteboardPictures() const
{
    const ResolveContext context { attachmentsDirectory() };
    WhiteboardPictureSources sources;
    // The context is captured by value, so the function needs neither this manager nor the
    // collection that was active, and can outlive the call. The setting in the next function is
    // read at each call instead, so changing it affects boards already open.
    sources.resolve = [context](const QString &reference) { return resolve(reference, context); };
    sources.allowsRemote = [] { return QHUserDefaults::standard().boolForKey(QStringLiteral("showExternalImages")); };
    // Counted one after another, these waits put the looks 2, 6, 14 and 24 seconds after the
    // first.
    sources.presenceRetryIntervals = { 2, 4, 8, 10 };
    return sources;
}

// Every test runs before the first move, which is what lets false mean that nothing moved.
// References are not touched here: after true, the caller has to call updateReferences.
bool QHAttachmentManager::renameAttachment(const QString &oldName, const QString &newName)
{
    ensureWritable();
    const QString folder = confirmedDirectory();
    checkedName(oldName);
    checkedName(newName);
    if (!entryExists(joined(folder, oldName)))
        throw AttachmentError::fileNotFound(oldName);
    // Renaming a file to its own name also ends here with false.
    if (entryExists(joined(folder, newName)))
        return false;
    // The sidecar moves are planned against the folder's present contents, so a plan that cannot
    // be carried out is known before the picture moves.
    const auto moves = QHDrawingAttachment::sidecarMoves(
        oldName, newName, [&](const QString &name) { return entryExists(joined(folder, name)); });
    if (!moves)
        return false;

    // If this first move throws, nothing has changed and there is nothing to undo; later failures
    // go through the handler below.
    moveFile(joined(folder, oldName), joined(folder, newName));
    QList<QHDrawingAttachment::Move> done;
    for (const auto &move : *moves) {
        try {
            moveFile(joined(folder, move.first), joined(folder, move.second));
            // Recorded only after the move succeeded. If the second sidecar fails, the first is
            // moved back, then the picture, and the failed one is left alone.
            done.append(move);
        } catch (...) {
            // Put back what moved, the last first, so the drawing keeps its files together.
            for (auto it = done.crbegin(); it != done.crend(); ++it) {
                // Each step back has its own handler, so one that fails neither stops the others
                // nor replaces the original error.
                try {
                    moveFile(joined(folder, it->second), joined(folder, it->first));
                } catch (...) {
                }
            }
            try {
                moveFile(joined(folder, newName), joined(folder, oldName));
            } catch (...) {
            }
            // The inner exceptions are finished by now, so this rethrows the one that broke the
            // rename.
            throw;
        }
    }
    return true;
}

void QHAttachmentManager::rewriteClosedNote(const QString &path, const QString &oldName, const QString &newName)
{
    // A note linked to a file elsewhere is not changed through the collection.
    if (!QHFileWrite::landsInside(path, QFileInfo(path).absolutePath()))
        return;
    // Reading, replacing and writing all happen inside one coordinated access and use the path it
    // hands over, which need not equal the one passed in.
    QHFileCoordinator::coordinateWriting(path, [&](const QString &coordinated) {
        QByteArray bytes;
        try {
            bytes = QHRegularFile::readAll(coordinated);
        } catch (const QHError &) {
            return;
        }
        QString text = QString::fromUtf8(bytes);
        // Bytes that are not UTF-8 would come back changed: such a note is left as it is.
        if (text.toUtf8() != bytes)
            return;
        // The parentheses belong to the search text so that only whole names match: renaming
        // "a.png" changes "(a.png)" but not "(data.png)".
        bool changed = replaceAll(text, u'(' + oldName + u')', u'(' + newName + u')');
        // The form with the folder needs its own pass, because there the name follows a slash, not
        // the parenthesis. The |= keeps the result of the first pass and still runs the second.
        changed |= replaceAll(
            text, QStringLiteral("(.attachments/") + oldName + u')', QStringLiteral("(.attachments/") + newName + u')');
        // A note without the name is not written at all, so its modification date stays.
        if (!changed)
            return;
        try {
            // The digest is taken from the original bytes, not the new text, so that the write can
            // detect a note changed since it was read. A failure is logged and the remaining notes
            // are still processed.
            QHFileWrite::atomicallyIfUnchanged(text.toUtf8(), coordinated, QHFileFrontMatter::computeRawDigest(bytes));
        } catch (const QHError &error) {
            qWarning().noquote() << "QHAttachmentManager: could not rewrite" << path << ":" << error.errorDescription();
        }
    });
}

void QHAttachmentManager::updateReferences(const QString &oldName, const QString &newName)
{
    if (oldName == newName)
        return;
    // A read-only collection keeps its notes, boards and rows as they are.
    if (!QHCollectionStore::shared().isActiveCollectionWritable())
        return;

    BoardReferenceRewriter boards;
    {
        std::lock_guard guard(hooksLock());
        boards = boardRewriter();
    }
    // The rewriter is empty until one is set, and calling an empty std::function throws.
    if (boards)
        boards(oldName, newName, QHCollectionPath::activeDocumentsDirectory());

    try {
        auto context = QHModelContainer::shared().newContext();
        // Only rows whose stored list may hold the name: the list is kept as JSON, where the
        // name appears as its quoted form. The exact test follows.
        const QByteArray quoted = QJsonDocument(QJsonArray { oldName }).toJson(QJsonDocument::Compact);
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::contains(
            QStringLiteral("imageAttachments"), QString::fromUtf8(quoted.mid(1, quoted.size() - 2)));
        bool changed = false;
        for (const auto &note : context->fetch(descriptor)) {
            QStringList names = note->imageAttachments();
            if (!names.contains(oldName))
                continue;
            // Replaces every occurrence in place, so the order of the note's attachments is kept.
            std::replace(names.begin(), names.end(), oldName, newName);
            note->setImageAttachments(names);
            changed = true;
        }
        // All rows are saved together, and not at all when none held the name. A failure is only
        // logged, so open editors and closed notes still get the new name.
        if (changed)
            context->save();
    } catch (const QHError &error) {
        qWarning().noquote() << "QHAttachmentManager: index not updated after a rename:" << error.errorDescription();
    }

    // Open documents learn of the rename from this message, since the loop below skips their
    // files.
    QHNotificationCenter::defaultCenter().post(attachmentRenamedNotification, nullptr,
        { { QStringLiteral("oldName"), oldName }, { QStringLiteral("newName"), newName } });

    // Files of open documents must not be rewritten underneath them: the text in the editor may
    // hold unsaved changes and would conflict with the new file.
    QSet<QString> open;
    if (QHDocumentController *controller = QHDocumentController::shared()) {
        for (QHBaseDocument *document : controller->documents()) {
            // A document that has never been saved has no file and so nothing to exclude.
            if (document && document->fileURL())
                open.insert(QDir::cleanPath(QFileInfo(*document->fileURL()).absoluteFilePath()));
        }
    }
    for (const QString &path : noteFilesForReferenceRewrite()) {
        // Both sides go through cleanPath, so that different spellings of one path still compare
        // equal.
        if (!open.contains(QDir::cleanPath(path)))
            rewriteClosedNote(path, oldName, newName);
    }
}

QStringList QHAttachmentManager::noteFilesForReferenceRewrite() const
{
    const QString folder = collectionDirectory();
    QStringList files;
    // Subfolders are not entered, so notes further down keep their references.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (name.startsWith(u'.') || QHAttachmentTypes::extensionOf(name) != u"md")
            continue;
        files.append(joined(folder, name));
    }
    return files;
}

void QHAttachmentManager::deleteAttachment(const QString &name)
{
    ensureWritable();
    const QString folder = confirmedDirectory();
    checkedName(name);
    const QString path = joined(folder, name);
    if (!entryExists(path))
        throw AttachmentError::fileNotFound(name);
    // The named file decides the outcome: if it cannot be moved, its paired files stay where they
    // are and the caller gets an error.
    if (!moveToTrash(path))
        throw QHSystemError(QStringLiteral("QHAttachmentManager"), -1,
            QStringLiteral("Could not move \"%1\" to the Trash.").arg(name));
    for (const QString &paired : QHDrawingAttachment::pairedNames(name)) {
        // The list of paired names may contain the name itself, which is already in the Trash.
        if (paired == name)
            continue;
        const QString pairedPath = joined(folder, paired);
        // Missing partners are skipped, and a folder under such a name is left alone; the link
        // test adds dangling links, for which isFile is false.
        if (QFileInfo(pairedPath).isFile() || QFileInfo(pairedPath).isSymLink())
            moveToTrash(pairedPath);
    }
}

void QHAttachmentManager::saveDrawing(const QByteArray &png, const QByteArray &paperKit, const QString &name)
{
    // The error carries what follows the last dot: "sketch.txt" gives "txt", and a name without a
    // dot is given whole.
    if (!QHDrawingAttachment::canHaveSidecar(name))
        throw AttachmentError::unsupportedFormat(name.section(u'.', -1));
    const QString folder = confirmedDirectory();
    checkedName(name);
    if (png.size() > maximumFileSize)
        throw AttachmentError::fileTooLarge(png.size());

    const QString picture = joined(folder, name);
    const QString sidecar = joined(folder, QHDrawingAttachment::paperKitName(name));
    // Both targets are tested before either is written, so a bad sidecar path cannot leave a new
    // picture with old strokes.
    QHFileWrite::ensureLandsInside(picture, folder);
    QHFileWrite::ensureLandsInside(sidecar, folder);

    // The old strokes are read into memory before they are overwritten, because the step back
    // below has no other copy.
    std::optional<QByteArray> previousSidecar;
    if (QFileInfo(sidecar).isFile()) {
        try {
            previousSidecar = QHRegularFile::readAll(sidecar);
        } catch (const QHError &) {
        }
    }
    // The sidecar is written before the picture, so a failure here leaves the drawing as it was,
    // and a failure of the picture needs only the sidecar put back.
    QHFileWrite::atomically(paperKit, sidecar);
    try {
        QHFileWrite::atomically(png, picture);
    } catch (...) {
        // The strokes must not run ahead of the picture notes show: the sidecar goes back.
        try {
            if (previousSidecar)
                QHFileWrite::atomically(*previousSidecar, sidecar);
            else
                QFile::remove(sidecar);
        } catch (...) {
        }
        throw;
    }

    // The older ink goes only after both new files are in place; removed earlier, it would be lost
    // if a write failed. Failing to remove it does not fail the save.
    const QString pencil = joined(folder, QHDrawingAttachment::sidecarName(name));
    if (entryExists(pencil)) {
        QFile ink(pencil);
        if (!ink.remove())
            qWarning().noquote() << QStringLiteral("QHAttachmentManager: kept the old PencilKit ink of %1: %2")
                                        .arg(name, ink.errorString());
    }

    // The file name stays the same after a save, so views showing the drawing need this message to
    // know that its contents changed.
    QHNotificationCenter::defaultCenter().post(
        QHDrawingAttachment::drawingUpdatedNotification, nullptr, { { QStringLiteral("filename"), name } });
}

QString QHAttachmentManager::saveNewDrawing(
    const QByteArray &png, const QByteArray &paperKit, const std::optional<QString> &title)
{
    const QString folder = confirmedDirectory();
    const QString stem = title ? QHAttachmentNaming::sanitizeFilename(QHUnicode::trimmedWhitespaceAndNewlines(*title))
                               : QHDrawingAttachment::generatedStem();
    if (png.size() > maximumFileSize)
        throw AttachmentError::fileTooLarge(png.size());
    // storeNew may add a prefix, so the sidecar below is named after the stored name, not the
    // stem. If the title's name is taken, picture and sidecar both carry the prefix and stay a
    // pair.
    const QString stored = storeNew(png, folder, stem + u'.' + QHDrawingAttachment::renderedExtension);
    const QString sidecar = joined(folder, QHDrawingAttachment::paperKitName(stored));
    try {
        QHFileWrite::ensureLandsInside(sidecar, folder);
        QHFileWrite::atomically(paperKit, sidecar);
    } catch (...) {
        // Removing is harmless to other drawings, because storeNew created this file under a name
        // nobody held. It keeps a picture without strokes from staying behind.
        QFile::remove(joined(folder, stored));
        throw;
    }
    return stored;
}

std::optional<QHDrawingAttachment::Ink> QHAttachmentManager::liveInk(const QString &rendered) const
{
    // The name is tested before the folder is asked for, so a picture that cannot be a drawing
    // costs no directory check.
    if (!QHDrawingAttachment::canHaveSidecar(rendered) || !QHAttachmentNaming::isSingleComponent(rendered))
        return std::nullopt;
    const auto folder = confirmedDirectoryOrNone();
    if (!folder)
        return std::nullopt;
    // The choice between the ink files is made by QHDrawingAttachment; this method supplies only
    // the test of whether a name is present in the folder.
    return QHDrawingAttachment::liveInk(
        rendered, [&](const QString &name) { return QHFileAvailability::isAtItsPlace(joined(*folder, name)); });
}

// Each kind is named once, in the order of the checks: "a b:c d" gives "spaces, colons". It only
// reports; renameAttachment does not call it.
std::optional<QString> QHAttachmentManager::invalidCharacters(const QString &name)
{
    QStringList words;
    const auto check = [&](bool found, const char *word) {
        if (found)
            words.append(QString::fromLatin1(word));
    };
    check(name.contains(u' '), "spaces");
    check(name.contains(u'\t'), "tabs");
    check(name.contains(u':'), "colons");
    check(name.contains(u'/'), "slashes");
    check(name.contains(u'\\'), "backslashes");
    // Parentheses matter because notes enclose the name in them, and rewriteClosedNote searches
    // for exactly that form.
    check(name.contains(u'(') || name.contains(u')'), "parentheses");
    if (words.isEmpty())
        return std::nullopt;
    return words.join(QStringLiteral(", "));
}

// An updateReferences call already under way keeps the copy it took and finishes with it. Passing
// an empty function turns board rewriting off.
void QHAttachmentManager::setBoardReferenceRewriter(BoardReferenceRewriter rewriter)
{
    std::lock_guard guard(hooksLock());
    boardRewriter() = std::move(rewriter);
}

// An optional that holds an empty function is not the same as none: it would be called, and would
// throw.
void QHAttachmentManager::setTrasherForTesting(std::optional<Trasher> trasher)
{
    std::lock_guard guard(hooksLock());
    trasherOverride() = std::move(trasher);
}

// Affects both the moves of a rename and the moves that undo it, since all of them go through
// moveFile.
void QHAttachmentManager::setFileMoverForTesting(std::optional<FileMover> mover)
{
    std::lock_guard guard(hooksLock());
    moverOverride() = std::move(mover);
}
