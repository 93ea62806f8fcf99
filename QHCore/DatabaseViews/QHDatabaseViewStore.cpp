/*
 * Maps view ids to files in the active collection's folder and turns those files into views and
 * back. Paths all start from directory(), so listing, loading, saving and removing follow the same
 * collection at the moment of the call. Reading goes through one helper that folds every failure
 * into "none", whereas saving and removing throw. A change is announced only after the file work
 * has succeeded, so a listener that reloads finds the new state on disk.
 */
#include "QHDatabaseViewStore.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHSyncListing.h"
#include "QHCore/Queries/QHStoreForkHealer.h"
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// A file that cannot be read right now and bytes that are no view give the same answer, so a
// caller must not take none as proof that the file is absent; fileOrPlaceholderExists() is the
// test for that.
std::optional<QHDatabaseView> read(const QString &path)
{
    const std::optional<QByteArray> data = QHFileAvailability::dataIfSafeToReadNow(path);
    if (!data)
        return std::nullopt;
    return QHDatabaseView::decoded(*data);
}

} // namespace

QHDatabaseViewStore &QHDatabaseViewStore::shared()
{
    static QHDatabaseViewStore store;
    return store;
}

QString QHDatabaseViewStore::directory() const
{
    return QHCollectionPath::activeDocumentsDirectory() + QStringLiteral("/.dbviews");
}

// Saving, loading and removing by id all meet here, so the spelling of the id must stay the same
// for existing files to be found.
QString QHDatabaseViewStore::fileURL(const QUuid &id) const
{
    return directory() + u'/' + QHUuidText::canonical(id) + QStringLiteral(".json");
}

QList<QHDatabaseView> QHDatabaseViewStore::loadAll() const
{
    const QString folder = directory();
    if (!QFileInfo(folder).isDir())
        return {};
    // Hidden files are listed too; a cloud placeholder then drops out by its extension.
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Each entry carries the id read from inside the file, not the one in its name, so two
    // differently named files can turn out to be the same view.
    QList<QHStoreForkHealer::Entry<QHDatabaseView>> views;
    for (const QFileInfo &entry : entries) {
        if (entry.suffix() != QStringLiteral("json"))
            continue;
        if (std::optional<QHDatabaseView> view = read(entry.absoluteFilePath()))
            views.append({ entry.absoluteFilePath(), view->id, *view });
    }
    QList<QHDatabaseView> result = QHStoreForkHealer::dedupe(views, true);
    // The listing comes in no order, and the stable sort keeps views with equal creation dates in
    // the order dedupe() returned them.
    std::stable_sort(result.begin(), result.end(),
        [](const QHDatabaseView &a, const QHDatabaseView &b) { return a.createdDate < b.createdDate; });
    return result;
}

std::optional<QHDatabaseView> QHDatabaseViewStore::load(const QUuid &id) const
{
    return read(fileURL(id));
}

void QHDatabaseViewStore::save(const QHDatabaseView &view, bool notify) const
{
    // Encoding first: a view that cannot be encoded leaves the folder and the file as they are.
    const QByteArray bytes = view.encoded();
    QHHiddenDirReconciler::ensureDirectoryExists(directory());
    QHFileWrite::atomically(bytes, fileURL(view.id));
    // Reached only when the write did not throw.
    if (notify)
        QHNotificationCenter::defaultCenter().post(qhDatabaseViewsChanged);
}

void QHDatabaseViewStore::remove(const QUuid &id) const
{
    // errno is read in the very next statement, before another call can replace it.
    if (::unlink(QFile::encodeName(fileURL(id)).constData()) != 0)
        throw QHSystemError::fromErrno(errno);
    QHNotificationCenter::defaultCenter().post(qhDatabaseViewsChanged);
}

bool QHDatabaseViewStore::fileOrPlaceholderExists(const QUuid &id) const
{
    const QString path = fileURL(id);
    return QFileInfo::exists(path) || QFileInfo::exists(QHFileAvailability::placeholderPath(path));
}

bool QHDatabaseViewStore::seedWriteMayRaceSync() const
{
    // An existing folder settles the question without asking the cloud service; when there is no
    // such service the answer is false as well.
    if (QFileInfo(directory()).isDir())
        return false;
    const auto ubiquity = QHUbiquity::shared();
    return ubiquity && ubiquity->isUbiquitousItem(QHCollectionPath::activeDocumentsDirectory());
}
