// The warm launch: the engine's references made from the index rows, a file read only where its
// size or content time no longer match what its row recorded, and the note files no row knows.
// The checks run on a pool of at most eight threads in contiguous chunks, whose results are
// joined in chunk order.

#include "AppDelegate.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelStore.h"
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

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <future>
#include <span>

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
QList<Result> inChunks(const QList<Item> &items, const std::function<QList<Result>(std::span<const Item>)> &work)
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
        const std::span<const Item> slice(items.constData() + lo, size_t(std::min(n, lo + chunk) - lo));
        pool.start([&perChunk, &work, slice, i] { perChunk[i] = work(slice); });
    }
    pool.waitForDone();
    QList<Result> joined;
    joined.reserve(n);
    for (QList<Result> &part : perChunk)
        joined.append(std::move(part));
    return joined;
}

QString text(const SQLite::Column &column)
{
    return QString::fromUtf8(static_cast<const char *>(column.getBlob()), column.getBytes());
}

// The rows that have a file, with only the columns the seed needs and no more of the text than a
// snippet shows: the stored start of the text, read with the rest from the index made for this
// list, straight from the statement. An index that cannot be read seeds nothing: every note file
// is then read as new.
QList<AppDelegate::WarmRow> storedWarmRows()
{
    QList<AppDelegate::WarmRow> rows;
    try {
        const std::shared_ptr<QHModelStore> store = QHModelContainer::shared().container();
        if (!store)
            return rows;
        const std::unique_ptr<SQLite::Database> db = store->connect();
        SQLite::Statement statement(*db,
            "SELECT id, title, fileURL, modifiedDate, fileSize, fileModificationTime, fileDigest, textStart "
            "FROM notes WHERE fileURL IS NOT NULL AND fileURL <> ''");
        while (statement.executeStep()) {
            const SQLite::Column id = statement.getColumn(0);
            rows.append({ QUuid::fromString(QLatin1StringView(static_cast<const char *>(id.getBlob()), id.getBytes())),
                text(statement.getColumn(1)), text(statement.getColumn(2)),
                QDateTime::fromMSecsSinceEpoch(statement.getColumn(3).getInt64(), Qt::UTC),
                statement.getColumn(4).getInt64(), statement.getColumn(5).getInt64(), text(statement.getColumn(6)),
                text(statement.getColumn(7)) });
        }
    } catch (const SQLite::Exception &) {
        rows.clear();
    } catch (const QHModelError &) {
        rows.clear();
    }
    return rows;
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

QList<QHDocumentReference> AppDelegate::judgeWarmRowChunk(std::span<const WarmRow> rows, QHSyncEngine &engine)
{
    QList<QHDocumentReference> references;
    references.reserve(qsizetype(rows.size()));
    for (const WarmRow &row : rows) {
        struct stat status { };
        const bool exists = ::stat(QFile::encodeName(row.url).constData(), &status) == 0;
        // The file still shows the size and content time it had when its row was filled: the row
        // stands for it, unread. An edit that keeps both to the nanosecond waits for the next one.
        if (exists && row.fileModificationTime != 0 && qint64(status.st_size) == row.size
            && QHFileTime { qint64(status.st_mtim.tv_sec), qint32(status.st_mtim.tv_nsec) }.sinceEpoch()
                == row.fileModificationTime) {
            references.append(
                { row.id, row.title, row.url, row.modifiedDate, row.size, snippetOf(row.snippet), row.fileDigest });
            continue;
        }
        // A file that cannot be read now, or that is at its place but unreadable, keeps its row's
        // reference, with no digest; one that is gone has none.
        const auto fromRow = [&](qint64 size) {
            references.append(
                { row.id, row.title, row.url, row.modifiedDate, size, snippetOf(row.snippet), QString() });
        };
        if (!QHFileAvailability::isSafeToReadNow(row.url)) {
            fromRow(exists ? qint64(status.st_size) : row.size);
            continue;
        }
        if (const auto reference = readReference(row.url, engine)) {
            references.append(*reference);
            continue;
        }
        if (QHFileAvailability::isAtItsPlace(row.url) || engine.isICloudCollection())
            fromRow(row.size);
    }
    return references;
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

QList<QHDocumentReference> AppDelegate::parseNewNoteFileChunk(std::span<const QString> urls, QHSyncEngine &engine)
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

    const QList<WarmRow> rows = storedWarmRows();
    QSet<QString> knownPaths;
    knownPaths.reserve(rows.size());
    for (const WarmRow &row : rows)
        knownPaths.insert(QHPath::standardized(row.url));

    const std::function<QList<QHDocumentReference>(std::span<const WarmRow>)> judge
        = [&engine](std::span<const WarmRow> chunk) { return judgeWarmRowChunk(chunk, engine); };
    QList<QHDocumentReference> references = inChunks(rows, judge);

    const QStringList urls = unindexedOf(listing.get(), knownPaths);
    const std::function<QList<QHDocumentReference>(std::span<const QString>)> parse
        = [&engine](std::span<const QString> chunk) { return parseNewNoteFileChunk(chunk, engine); };
    references.append(inChunks(urls, parse));
    return references;
}
