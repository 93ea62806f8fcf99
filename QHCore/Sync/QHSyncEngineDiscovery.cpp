// The engine's knowledge of the folder: seeding, the full scan with its id repair, and the
// reference of one note file.

#include "QHSyncEngine.h"

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHNoteFileRead.h"
#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHUuidText.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/Sync/QHSyncLog.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHUnicode.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace {

std::optional<QString> decodeUtf8(const QByteArray &data, QString *reason = nullptr)
{
    return QHNoteFileText::decode(data, reason);
}

// Reads the file only when it is a plain file, so that a pipe with a note's name never blocks.
std::optional<QByteArray> readNoteFile(const QString &path, QString *reason = nullptr)
{
    QHNoteFileRead::counted();
    try {
        return QHRegularFile::readAll(path);
    } catch (const QHSystemError &error) {
        if (reason)
            *reason = error.errorDescription();
        return std::nullopt;
    }
}

void logLeftOut(const QString &path, const QString &reason)
{
    qCInfo(qhSyncLog, "Left out %s: %s", qUtf8Printable(path), qUtf8Printable(reason));
}

QString snippetOf(const QString &body)
{
    QHDocumentFile file;
    file.text = body;
    return QHDocumentReference::from(file).snippet;
}

QString titleOf(const QString &path)
{
    return QFileInfo(path).completeBaseName();
}

std::optional<qint64> sizeOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.size();
}

// A note file's bytes with the date and size its reference records; a file that is gone or
// cannot be read fails with its path.
struct ReadFile {
    QByteArray data;
    QDateTime modified;
    qint64 size = 0;
};

ReadFile readForReference(const QString &path)
{
    ReadFile read;
    read.modified = qhContentModificationDate(path).value_or(QDateTime::currentDateTimeUtc());
    const QFileInfo info(path);
    if (!info.exists())
        throw QHSyncError::readFailed(path, QHSystemError::fromErrno(ENOENT));
    read.size = info.size();
    QHNoteFileRead::counted();
    try {
        read.data = QHRegularFile::readAll(path);
    } catch (const QHSystemError &error) {
        throw QHSyncError::readFailed(path, error);
    }
    return read;
}

// A note file read during the scan, listed as it is: notes without a block of ours (other
// applications' blocks, blocks that never close, no block at all) take the id of their place and
// get our front matter only with their first change, so discovery writes no file.
std::optional<QHDocumentReference> scanFile(
    const QString &path, const std::function<QUuid(const QString &)> &pathID)
{
    const QDateTime modified = qhContentModificationDate(path).value_or(QDateTime::currentDateTimeUtc());
    const auto size = sizeOf(path);
    if (!size)
        return std::nullopt;
    QString reason;
    const auto data = readNoteFile(path, &reason);
    const auto text = data ? decodeUtf8(*data, &reason) : std::nullopt;
    if (!text) {
        logLeftOut(path, reason);
        return std::nullopt;
    }
    const QHFileFrontMatter::NoteText note = QHFileFrontMatter::readNote(*text, pathID(path));
    return QHDocumentReference { note.frontMatter.id, titleOf(path), path, modified, *size, snippetOf(note.body),
        QHFileFrontMatter::computeRawDigest(*data) };
}

// Whether the file's block is the application's own (so that rewriting its id line is ours to do).
bool hasOwnBlock(const QString &path)
{
    const auto data = readNoteFile(path);
    if (!data)
        return false;
    const auto text = decodeUtf8(*data);
    return text && QHFileFrontMatter::readNote(*text, QUuid()).kind == QHFileFrontMatter::NoteText::Kind::own;
}

} // namespace

void QHSyncEngine::buildCache(const QList<QHDocumentReference> &references)
{
    QHash<QUuid, QHDocumentReference> cache;
    cache.reserve(references.size());
    for (const QHDocumentReference &reference : references) {
        const auto known = cache.constFind(reference.id);
        if (known != cache.cend() && !(reference.modifiedDate > known->modifiedDate))
            continue;
        cache.insert(reference.id, reference);
    }
    std::lock_guard locker(m_lock);
    m_cachedReferences = std::move(cache);
    m_initialScanComplete = true;
    m_lastScanTime = QDateTime::currentDateTimeUtc();
}

void QHSyncEngine::seedReferences(const QList<QHDocumentReference> &references)
{
    onActor([&] { buildCache(references); });
}

QList<QHDocumentReference> QHSyncEngine::discoverDocuments(QStringList *listed)
{
    QList<QHDocumentReference> references;
    onActor([&] {
        std::unique_lock locker(m_lock);
        const std::optional<QString> root = m_containerURL;
        if (!root)
            throw QHSyncError::containerNotFound();
        // The ids the engine gave notes whose files state none, moved ones included, stay theirs.
        const UrlMap known = urlMap();
        const QHash<QUuid, QHDocumentReference> byID = m_cachedReferences;
        locker.unlock();
        const QStringList paths = QHFileIndex::noteFiles(*root);
        if (listed)
            *listed = paths;
        const auto idOfPlace = [&](const QString &path) { return pathID(path, known, byID); };

        // Reading and hashing dominate the scan; they share no state, so they run side by side
        // while the engine's state stays readable.
        std::vector<std::optional<QHDocumentReference>> scanned(paths.size());
        const int workers = std::max(1, std::min<int>(QThread::idealThreadCount(), int(paths.size() / 64) + 1));
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                for (qsizetype i = w; i < paths.size(); i += workers)
                    scanned[i] = scanFile(paths[i], idOfPlace);
            });
        }
        for (auto &thread : threads)
            thread.join();

        references.reserve(paths.size());
        for (auto &file : scanned) {
            if (file)
                references.append(std::move(*file));
        }
        repairDuplicateIDs(references);
        buildCache(references);
    });
    return references;
}

QUuid QHSyncEngine::pathID(
    const QString &path, const UrlMap &known, const QHash<QUuid, QHDocumentReference> &byID) const
{
    const auto cached = known.constFind(QHPath::standardized(path));
    if (cached != known.cend())
        return cached->id;
    const QUuid id = QHFileFrontMatter::pathID(m_containerURL.value_or(QString()), path);
    // A note moved away from this place took its id along; a new file here is another note.
    const auto holder = byID.constFind(id);
    if (holder != byID.cend() && QHPath::standardized(holder->fileURL) != QHPath::standardized(path))
        return QUuid::createUuid();
    return id;
}

QUuid QHSyncEngine::reassignSharedID(const QString &path, const QUuid &id)
{
    std::lock_guard locker(m_lock);
    const QString name = QFileInfo(path).fileName();
    if (m_isICloudBacked) {
        const auto ubiquity = QHUbiquity::shared();
        const auto status = ubiquity ? ubiquity->downloadingStatus(path) : std::nullopt;
        if (status && *status != QHDownloadingStatus::current) {
            qCInfo(qhSyncLog, "Skipping UUID rewrite for %s — not fully downloaded", qPrintable(name));
            return id;
        }
    }
    if (!hasOwnBlock(path)) {
        // Another application's block is not ours to rewrite: the note takes the id of its place,
        // in the index only.
        const QUuid placeID = QHFileFrontMatter::pathID(m_containerURL.value_or(QString()), path);
        qCInfo(qhSyncLog, "Reassigned %s → UUID of its place %s (file left as it is)", qPrintable(name),
            qPrintable(QHUuidText::canonical(placeID)));
        return placeID;
    }
    const QUuid newID = QUuid::createUuid();
    if (!rewriteID(path, id, newID)) {
        qCWarning(qhSyncLog, "Failed to rewrite UUID in %s", qPrintable(name));
        return id;
    }
    qCInfo(qhSyncLog, "Reassigned %s → new UUID %s", qPrintable(name), qPrintable(QHUuidText::canonical(newID)));
    return newID;
}

void QHSyncEngine::repairDuplicateIDs(QList<QHDocumentReference> &references)
{
    std::map<QUuid, QList<qsizetype>> groups;
    for (qsizetype i = 0; i < references.size(); ++i)
        groups[references[i].id].append(i);
    for (auto &[id, positions] : groups) {
        if (positions.size() < 2)
            continue;
        std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
            return QFileInfo(references[a].fileURL).fileName() < QFileInfo(references[b].fileURL).fileName();
        });
        const QString keeper = QFileInfo(references[positions.first()].fileURL).fileName();
        qCInfo(qhSyncLog, "Duplicate UUID %s — keeping %s, reassigning %d conflict(s)",
            qPrintable(QHUuidText::canonical(id)), qPrintable(keeper), int(positions.size() - 1));
        for (qsizetype k = 1; k < positions.size(); ++k) {
            QHDocumentReference &reference = references[positions[k]];
            const QUuid repaired = reassignSharedID(reference.fileURL, id);
            if (repaired != id && hasOwnBlock(reference.fileURL))
                reference.contentDigest.clear();
            reference.id = repaired;
        }
    }
}

bool QHSyncEngine::rewriteID(const QString &path, const QUuid &oldID, const QUuid &newID)
{
    const QString name = QFileInfo(path).fileName();
    QString reason;
    const auto data = readNoteFile(path, &reason);
    if (!data) {
        qCWarning(qhSyncLog, "Rewrite error for %s: %s", qPrintable(name), qPrintable(reason));
        return false;
    }
    const auto text = decodeUtf8(*data);
    if (!text)
        return false;
    const QString oldLine = QStringLiteral("id: ") + QHUuidText::canonical(oldID);
    const QString newLine = QStringLiteral("id: ") + QHUuidText::canonical(newID);

    // Only the block's own id line changes: the same text in the body is the user's.
    QStringList lines = text->split(u'\n');
    if (lines.isEmpty() || QHUnicode::trimmedWhitespace(lines.first()) != u"---")
        return false;
    bool replaced = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringView line(lines[i]);
        const bool carriageReturn = line.endsWith(u'\r');
        if (carriageReturn)
            line.chop(1);
        if (line.trimmed() == u"---")
            break;
        if (line == oldLine) {
            lines[i] = newLine + (carriageReturn ? QStringLiteral("\r") : QString());
            replaced = true;
        }
    }
    if (!replaced)
        return false;
    try {
        QHFileWrite::ensureLandsInside(path, containerRootURL());
        QHFileWrite::atomicallyIfUnchanged(
            lines.join(u'\n').toUtf8(), path, QHFileFrontMatter::computeRawDigest(*data));
    } catch (const std::exception &error) {
        qCWarning(qhSyncLog, "Rewrite error for %s: %s", qPrintable(name), error.what());
        return false;
    }
    return true;
}

QHDocumentReference QHSyncEngine::parseDocumentReference(const QString &path)
{
    const ReadFile read = readForReference(path);
    const QString text = decodeUtf8(read.data).value_or(QString());
    try {
        const QHFileFrontMatter::Document document = QHFileFrontMatter::parseDocument(text);
        return QHDocumentReference { document.frontMatter.id, titleOf(path), path, read.modified, read.size,
            snippetOf(document.body), QHFileFrontMatter::computeRawDigest(read.data) };
    } catch (const QHSyncError &) {
        throw QHSyncError::invalidFrontMatter(path);
    }
}

QHDocumentReference QHSyncEngine::reference(
    const QString &path, const QHNoteFileRead &read, const QHFileFrontMatter::NoteText &note)
{
    return QHDocumentReference { note.frontMatter.id, titleOf(path), path, read.time.toDateTime(), read.size,
        snippetOf(note.body), read.digest };
}

bool QHSyncEngine::isContentCurrent(const QString &path) const
{
    if (!m_isICloudBacked)
        return true;
    const auto ubiquity = QHUbiquity::shared();
    const auto status = ubiquity ? ubiquity->downloadingStatus(path) : std::nullopt;
    return !status || *status == QHDownloadingStatus::current;
}

QHDocumentReference QHSyncEngine::discoverDocumentReference(const QString &path)
{
    std::lock_guard locker(m_lock);
    return discoverDocumentReference(path, urlMap());
}

QHDocumentReference QHSyncEngine::discoverDocumentReference(const QString &path, const UrlMap &known)
{
    // What the folder's listing leaves out (a pipe, a link out of the collection) is no note here
    // either, however the file was found.
    if (const QString root = containerRootURL(); !root.isEmpty()) {
        if (const auto reason = QHFileIndex::leftOutBecause(root, path))
            throw QHSyncError::readFailed(path, QHSystemError(QStringLiteral("POSIX"), EINVAL, *reason));
    }
    // One read serves every kind of note file.
    const ReadFile read = readForReference(path);
    QString reason;
    const auto text = decodeUtf8(read.data, &reason);
    if (!text) {
        logLeftOut(path, reason);
        throw QHSyncError::invalidFrontMatter(path);
    }
    const QHFileFrontMatter::NoteText note
        = QHFileFrontMatter::readNote(*text, pathID(path, known, m_cachedReferences));
    // A file still arriving may hold only the start of its block.
    if (note.kind != QHFileFrontMatter::NoteText::Kind::own && !isContentCurrent(path))
        throw QHSyncError::invalidFrontMatter(path);
    return QHDocumentReference { note.frontMatter.id, titleOf(path), path, read.modified, read.size,
        snippetOf(note.body), QHFileFrontMatter::computeRawDigest(read.data) };
}
