/*
 * Reads, writes and removes saved searches as files named after their id, with the extension
 * telling plain searches from patterns. Saving and loading one search go straight to the path from
 * fileURL(), while listing reads whatever files the folder holds, so a search under another name
 * is found there too. Nothing is cached: the folder's files are the only state besides the
 * optional folder override.
 */
#include "QHSavedSearchStore.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/Queries/QHStoreForkHealer.h"
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHUuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

const QString jsonExtension = QStringLiteral("json");
const QString searchExtension = QStringLiteral("qhsearch");

struct Listed {
    QString path;
    bool forcesSearch = false;
};

// The direct entries with either extension exactly (".JSON" is not one), in listing order.
QList<Listed> listedFiles(const QString &folder)
{
    QList<Listed> files;
    // Left unsorted, as loadAll() orders by name afterwards and remove() needs no order.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString suffix = entry.suffix();
        if (suffix == jsonExtension || suffix == searchExtension)
            files.append({ entry.absoluteFilePath(), suffix == searchExtension });
    }
    return files;
}

// A file that can't be read now and one that does not decode both give none; callers can't tell
// them apart.
std::optional<QHSavedSearch> readIfHere(const QString &path)
{
    const std::optional<QByteArray> data = QHFileAvailability::dataIfSafeToReadNow(path);
    return data ? QHSavedSearch::decode(*data) : std::nullopt;
}

// A file that is already gone counts as removed, so losing a race with another process is no
// error.
void removeFile(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw QHSystemError::fromErrno(errno);
}

// lstat() does not follow links, so a link whose target is missing still counts as a file to
// remove.
bool exists(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

} // namespace

QHSavedSearchStore &QHSavedSearchStore::shared()
{
    static QHSavedSearchStore store;
    return store;
}

QHSavedSearchStore::QHSavedSearchStore(std::optional<QString> directoryOverride)
    : m_directoryOverride(std::move(directoryOverride))
{
}

QString QHSavedSearchStore::directory() const
{
    if (m_directoryOverride)
        return *m_directoryOverride;
    return QHCollectionPath::activeDocumentsDirectory() + QStringLiteral("/.searches");
}

QString QHSavedSearchStore::fileURL(const QUuid &id, QHSavedSearch::Kind kind) const
{
    return directory() + u'/' + QHUuidText::canonical(id) + u'.'
        + (kind == QHSavedSearch::Kind::search ? searchExtension : jsonExtension);
}

QList<QHSavedSearch> QHSavedSearchStore::loadAll() const
{
    // Asked for once, so the check and the listing see the same folder even if the active
    // collection changes in between.
    const QString folder = directory();
    if (!QFileInfo(folder).isDir())
        return {};
    QList<QHStoreForkHealer::Entry<QHSavedSearch>> entries;
    for (const Listed &file : listedFiles(folder)) {
        std::optional<QHSavedSearch> search = readIfHere(file.path);
        if (!search)
            continue;
        // Set before the copies are compared, so the entry that is kept already has the kind its
        // extension demands.
        if (file.forcesSearch)
            search->kind = QHSavedSearch::Kind::search;
        entries.append({ file.path, search->id, *search });
    }
    QList<QHSavedSearch> searches = QHStoreForkHealer::dedupe(entries, true);
    const QCollator collator = QHNameOrder::caseInsensitive();
    std::stable_sort(searches.begin(), searches.end(),
        [&collator](const QHSavedSearch &a, const QHSavedSearch &b) { return collator.compare(a.name, b.name) < 0; });
    return searches;
}

std::optional<QHSavedSearch> QHSavedSearchStore::load(const QUuid &id) const
{
    // Only the two names built from the id are tried; a search that loadAll() lists from another
    // file name is not found here.
    for (const QHSavedSearch::Kind kind : { QHSavedSearch::Kind::regex, QHSavedSearch::Kind::search })
        if (std::optional<QHSavedSearch> search = readIfHere(fileURL(id, kind)))
            return search;
    return std::nullopt;
}

void QHSavedSearchStore::save(const QHSavedSearch &search) const
{
    const QString folder = directory();
    if (m_directoryOverride) {
        // mkpath() only says whether it worked. The reason is taken from errno, with EACCES when
        // errno holds none.
        if (!QDir().mkpath(folder))
            throw QHSystemError::fromErrno(errno ? errno : EACCES);
    } else {
        QHHiddenDirReconciler::ensureDirectoryExists(folder);
    }
    QHFileWrite::atomically(QHSavedSearch::encode(search), fileURL(search.id, search.kind));
}

void QHSavedSearchStore::remove(const QUuid &id) const
{
    bool found = false;
    for (const QHSavedSearch::Kind kind : { QHSavedSearch::Kind::regex, QHSavedSearch::Kind::search }) {
        const QString path = fileURL(id, kind);
        if (!exists(path))
            continue;
        found = true;
        removeFile(path);
    }
    if (found || !QFileInfo(directory()).isDir())
        return;
    // A search listed from a file named otherwise would otherwise stay for good.
    for (const Listed &file : listedFiles(directory())) {
        // The id inside the file decides, and the loop goes on after a match, so several such
        // copies all go.
        const std::optional<QHSavedSearch> search = readIfHere(file.path);
        if (search && search->id == id)
            removeFile(file.path);
    }
}
