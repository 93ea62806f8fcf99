// The warm launch: the engine's references made from the index rows, a file read only where its
// size or content time no longer match what its row recorded, and the note files no row knows.
// The checks run on a pool of at most eight threads in contiguous chunks, whose results are
// joined in chunk order.

#include "AppDelegate.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHCore/NoteFormat/QHDocumentFile.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHPath.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <future>

#include <sys/stat.h>

namespace {

constexpr int maxWorkers = 8;

QString snippetOf(const QString &text)
{
    QHDocumentFile file;
    file.text = text;
    return QHDocumentReference::from(file).snippet;
}

// Runs work(chunk) for k = min(n, 8) contiguous chunks of ⌈n / k⌉ items and joins the results in
// chunk order.
template <class Item, class Result>
QList<Result> inChunks(const QList<Item> &items, const std::function<QList<Result>(const QList<Item> &)> &work)
{
    const qsizetype n = items.size();
    if (n == 0)
        return {};
    const qsizetype workers = std::min<qsizetype>(n, maxWorkers);
    const qsizetype chunk = (n + workers - 1) / workers;
    QList<QList<Result>> perChunk(workers);
    QThreadPool pool;
    pool.setMaxThreadCount(int(workers));
    for (qsizetype i = 0; i < workers; ++i) {
        const qsizetype lo = i * chunk;
        if (lo >= n)
            break;
        const QList<Item> slice = items.mid(lo, std::min(n, lo + chunk) - lo);
        pool.start([&perChunk, &work, slice, i] { perChunk[i] = work(slice); });
    }
    pool.waitForDone();
    QList<Result> joined;
    for (const QList<Result> &part : std::as_const(perChunk))
        joined.append(part);
    return joined;
}

std::optional<QHDocumentReference> readReference(const QString &path, QHSyncEngine &engine)
{
    try {
        return engine.discoverDocumentReference(path);
    } catch (const QHError &) {
    }
    return std::nullopt;
}

// The files of a note listing that no row knows (by path), newest first.
QStringList unindexedOf(const QStringList &noteFiles, const QSet<QString> &knownPaths)
{
    // Filtered before any date is read: only the new files need one, for their order.
    QList<AppDelegate::ScannedFile> unknown;
    for (const QString &path : noteFiles) {
        // The listing mostly spells a path as the row does; standardizing is for the others.
        if (!knownPaths.contains(path) && !knownPaths.contains(QHPath::standardized(path)))
            unknown.append(
                { path, QFileInfo(path).completeBaseName(), qhContentModificationDate(path).value_or(QDateTime()) });
    }
    AppDelegate::scannedFilesNewestFirst(unknown);
    QStringList urls;
    for (const AppDelegate::ScannedFile &file : std::as_const(unknown))
        urls.append(std::get<0>(file));
    return urls;
}

} // namespace

QList<AppDelegate::Outcome> AppDelegate::judgeWarmRowChunk(const QList<WarmRow> &rows, QHSyncEngine &engine)
{
    QList<Outcome> outcomes;
    outcomes.reserve(rows.size());
    for (const WarmRow &row : rows) {
        struct stat status { };
        const bool exists = ::stat(QFile::encodeName(row.url).constData(), &status) == 0;
        // The file still shows the size and content time it had when its row was filled: the row
        // stands for it, unread. An edit that keeps both to the nanosecond waits for the next one.
        if (exists && row.fileModificationTime != 0 && qint64(status.st_size) == row.size
            && QHFileTime { qint64(status.st_mtim.tv_sec), qint32(status.st_mtim.tv_nsec) }.sinceEpoch()
                == row.fileModificationTime) {
            outcomes.append(QHDocumentReference {
                row.id, row.title, row.url, row.modifiedDate, row.size, snippetOf(row.snippet), row.fileDigest });
            continue;
        }
        if (!QHFileAvailability::isSafeToReadNow(row.url)) {
            outcomes.append(NeedsSnippet { row, exists ? qint64(status.st_size) : row.size });
            continue;
        }
        if (const auto reference = readReference(row.url, engine)) {
            outcomes.append(*reference);
            continue;
        }
        if (QHFileAvailability::isAtItsPlace(row.url) || engine.isICloudCollection())
            outcomes.append(NeedsSnippet { row, row.size });
        else
            outcomes.append(Drop {});
    }
    return outcomes;
}

QList<AppDelegate::ScannedFile> AppDelegate::scanMarkdownFiles(const QString &folder)
{
    QList<ScannedFile> files;
    for (const QString &path : QHFileIndex::noteFiles(folder))
        files.append(
            { path, QFileInfo(path).completeBaseName(), qhContentModificationDate(path).value_or(QDateTime()) });
    scannedFilesNewestFirst(files);
    return files;
}

QStringList AppDelegate::findUnindexedNoteFiles(const QString &folder, const QSet<QString> &knownPaths)
{
    return unindexedOf(QHFileIndex::noteFiles(folder), knownPaths);
}

QList<QHDocumentReference> AppDelegate::parseNewNoteFileChunk(const QStringList &urls, QHSyncEngine &engine)
{
    QList<QHDocumentReference> references;
    for (const QString &url : urls) {
        if (!QHFileAvailability::isSafeToReadNow(url))
            continue;
        if (const auto reference = readReference(url, engine))
            references.append(*reference);
    }
    return references;
}

QList<QHDocumentReference> AppDelegate::seedWarmRows(QHSyncEngine &engine)
{
    // The folder is listed on a thread of its own while the rows are read and their files checked.
    std::future<QStringList> listing = std::async(
        std::launch::async, [root = engine.containerRootURL()] { return QHFileIndex::noteFiles(root); });

    // Only the columns the seed needs, and no more of the text than a snippet shows: the stored
    // start of the text, read with the rest from the index made for this list.
    QList<QStringList> stored;
    try {
        const auto context = QHModelContainer::shared().newContext();
        stored = context->query(QStringLiteral("SELECT id, title, fileURL, modifiedDate, fileSize, "
                                               "fileModificationTime, fileDigest, textStart FROM notes"));
    } catch (const QHModelError &) {
        // An index that cannot be read seeds nothing: every note file is then read as new.
    }
    QList<WarmRow> rows;
    QSet<QString> knownPaths;
    for (const QStringList &row : std::as_const(stored)) {
        if (row.value(2).isEmpty())
            continue;
        knownPaths.insert(QHPath::standardized(row[2]));
        rows.append(
            { QUuid::fromString(row[0]), row[1], row[2], QDateTime::fromMSecsSinceEpoch(row[3].toLongLong(), Qt::UTC),
                row[4].toLongLong(), row[5].toLongLong(), row[6], row[7] });
    }

    const std::function<QList<Outcome>(const QList<WarmRow> &)> judge
        = [&engine](const QList<WarmRow> &chunk) { return judgeWarmRowChunk(chunk, engine); };
    QList<QHDocumentReference> references;
    for (const Outcome &outcome : inChunks(rows, judge)) {
        if (const auto *reference = std::get_if<QHDocumentReference>(&outcome)) {
            references.append(*reference);
        } else if (const auto *needs = std::get_if<NeedsSnippet>(&outcome)) {
            const WarmRow &row = needs->row;
            references.append(
                { row.id, row.title, row.url, row.modifiedDate, needs->size, snippetOf(row.snippet), QString() });
        }
    }

    const QStringList urls = unindexedOf(listing.get(), knownPaths);
    const std::function<QList<QHDocumentReference>(const QList<QString> &)> parse
        = [&engine](const QList<QString> &chunk) { return parseNewNoteFileChunk(chunk, engine); };
    references.append(inChunks(urls, parse));
    return references;
}
