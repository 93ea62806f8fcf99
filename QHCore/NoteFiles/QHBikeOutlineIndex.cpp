/*
 * Turns a list of folders into three lookup maps on a worker thread and answers queries from the
 * last finished set. A refresh leads to startScan on the object's own thread, then to scan on the
 * worker, and finishScan swaps the new maps in under the lock. The scan itself touches no member,
 * so queries keep getting the old maps until that swap. The scanning flag and the pending folder
 * list, guarded by the same lock, keep scans from overlapping. Map keys are standardised paths, so
 * the path queries standardise their argument before they look it up.
 */
#include "QHBikeOutlineIndex.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHPlatform/QHMainThread.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

Q_LOGGING_CATEGORY(qhBikeOutlineIndexLog, "com.quillhive.BikeOutlineIndex", QtInfoMsg)

namespace {

// Plain string order by code points, so that upper case sorts before lower case and characters
// beyond the basic plane sort after every other one.
bool scalarLess(const QString &a, const QString &b)
{
    // QString's own comparison goes by UTF-16 units, which puts surrogate pairs before U+E000 to
    // U+FFFF. U+1F600 starts with the unit D83D and would sort before U+FF01; as code points it
    // sorts after it.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

QDateTime modified(const QString &path)
{
    const QDateTime date = QFileInfo(path).lastModified().toUTC();
    // A file without a readable date gets the year 1, so it loses to a dated one, and two such
    // files tie and are told apart by path.
    return date.isValid() ? date : QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

QString lastComponent(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

QHBikeOutlineIndex &QHBikeOutlineIndex::shared()
{
    static QHBikeOutlineIndex *index = [] {
        // Never deleted, so no destructor runs at exit when the application object may be gone
        // already.
        auto *made = new QHBikeOutlineIndex;
        // The first call may come from a worker thread, whose object this would then be. The move
        // must happen here, in the thread that made it, because Qt only lets an object be pushed
        // out of its current thread.
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *index;
}

QHBikeOutlineIndex::QHBikeOutlineIndex(QObject *parent)
    : QObject(parent)
{
}

void QHBikeOutlineIndex::setMaxFileSize(qint64 bytes)
{
    const QMutexLocker locker(&m_lock);
    m_maxFileSize = bytes;
}

void QHBikeOutlineIndex::refresh(const QStringList &folders)
{
    if (folders.isEmpty())
        return;
    {
        const QMutexLocker locker(&m_lock);
        // The flag is tested and set under one lock, so two callers can't both start a scan. With
        // A running, a refresh for B and then one for C leaves only C to be scanned.
        if (m_scanning) {
            m_pendingFolders = folders;
            return;
        }
        m_scanning = true;
    }
    if (QThread::currentThread() == thread())
        startScan(folders);
    else
        QMetaObject::invokeMethod(this, [this, folders] { startScan(folders); }, Qt::QueuedConnection);
}

void QHBikeOutlineIndex::startScan(const QStringList &folders)
{
    qint64 maxFileSize = 0;
    {
        // The limit is copied once, so a change made during a scan counts from the next one.
        const QMutexLocker locker(&m_lock);
        maxFileSize = m_maxFileSize;
    }
    qhOffMain(
        this,
        [folders, maxFileSize] {
            // A scan yields to the work someone waits for.
            QThread *worker = QThread::currentThread();
            // The worker thread outlives this job, so its priority is put back afterwards. Qt
            // reports InheritPriority for a thread started without an explicit priority but does
            // not accept that value in setPriority, hence the normal priority in its place.
            const QThread::Priority before = worker->priority();
            worker->setPriority(QThread::LowPriority);
            Maps maps = scan(folders, maxFileSize);
            worker->setPriority(before == QThread::InheritPriority ? QThread::NormalPriority : before);
            return maps;
        },
        [this](Maps maps) { finishScan(std::move(maps)); });
}

// Works on its arguments and a local result only, which is why it needs no lock on the worker.
QHBikeOutlineIndex::Maps QHBikeOutlineIndex::scan(const QStringList &folders, qint64 maxFileSize)
{
    Maps maps;
    for (const QString &folder : folders) {
        const QHBikeFolderScan folderScan = QHBikeTaskScanner::scanFolder(folder, maxFileSize);

        QHash<QString, QHBikeTally> tallies;
        for (const QHBikeTaskEntry &entry : folderScan.entries) {
            if (!entry.isTask)
                continue;
            // Any task creates the tally, even a canceled one that adds to neither number. An
            // outline with only canceled tasks thus counts 0 and 0, while one without tasks has no
            // entry and count() returns nothing.
            QHBikeTally &tally = tallies[QHBikeTaskScanner::standardisedPath(entry.fileURL)];
            if (entry.status == u"done") {
                ++tally.done;
            } else if (entry.status != u"canceled") {
                ++tally.active;
                if (const std::optional<QString> due = entry.due()) {
                    // The first ten characters are the day: "2025-03-04T09:00" gives "2025-03-04".
                    // A due value that does not read as a day leaves the task active but never
                    // overdue.
                    if (const std::optional<QDateTime> day = QHDateOnly::localDate(due->left(10)))
                        tally.activeDues.append(day->date());
                }
            }
        }
        // Inserting replaces the value, so an outline reached through two overlapping folders is
        // not counted twice.
        for (auto it = tallies.cbegin(); it != tallies.cend(); ++it)
            maps.counts.insert(it.key(), it.value());

        QList<std::pair<QString, QString>> roots;
        for (auto it = folderScan.rootIDs.cbegin(); it != folderScan.rootIDs.cend(); ++it)
            roots.append({ it.key(), it.value() });
        // A QHash has no fixed order; sorting makes collisions turn up in the log in the same
        // order for the same files.
        std::sort(roots.begin(), roots.end(), [](const auto &a, const auto &b) { return scalarLess(a.first, b.first); });
        for (const auto &[path, rootID] : roots) {
            const auto earlier = maps.urlsByRootID.constFind(rootID);
            if (earlier == maps.urlsByRootID.cend()) {
                maps.urlsByRootID.insert(rootID, path);
                continue;
            }
            // Copied, because the insert below overwrites the value the iterator points at.
            const QString e = *earlier;
            const QDateTime eDate = modified(e);
            const QDateTime uDate = modified(path);
            QString winner = e;
            // The later modified file takes the id; with equal times the path that sorts first
            // does, so the choice does not depend on the order of the folders.
            if (uDate > eDate || (uDate == eDate && scalarLess(path, e)))
                winner = path;
            maps.urlsByRootID.insert(rootID, winner);
            qCInfo(qhBikeOutlineIndexLog).noquote()
                << QStringLiteral("ROOT-ID-COLLISION %1 in %2 and %3; links resolve to %4")
                       .arg(rootID, lastComponent(e), lastComponent(path), lastComponent(winner));
        }

        for (const QString &package : folderScan.scannedPackages) {
            const QStringList assets = packageAssets(package);
            if (!assets.isEmpty())
                maps.assets.insert(QHBikeTaskScanner::standardisedPath(package), assets);
        }
    }
    return maps;
}

QStringList QHBikeOutlineIndex::packageAssets(const QString &package)
{
    const QDir folder(package + QStringLiteral("/assets"));
    // Hidden entries are needed because the iCloud placeholders handled below start with a dot.
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QHash<QString, QString> byName;
    static const QString placeholderSuffix = QStringLiteral(".icloud");
    for (const QString &name : names) {
        if (name.startsWith(u'.')) {
            if (!name.endsWith(placeholderSuffix))
                continue;
            // Drops the leading dot and the suffix: ".photo.png.icloud" has 17 characters, and 17
            // - 1 - 7 leaves the 9 of "photo.png". Keying by the real name merges a placeholder
            // with the file itself if both are there. The path may not exist yet, which is what
            // materialisedImageAssets checks.
            const QString real = name.mid(1, name.size() - 1 - placeholderSuffix.size());
            if (!real.isEmpty())
                byName.insert(real, folder.filePath(real));
        } else {
            byName.insert(name, folder.filePath(name));
        }
    }
    QStringList kept;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        // Filtered before the limit is applied, so other files don't use up preview places.
        if (QHAttachmentTypes::images().contains(QHAttachmentTypes::extensionOf(it.key())))
            kept.append(it.key());
    }
    std::sort(kept.begin(), kept.end(), scalarLess);
    QStringList urls;
    for (qsizetype i = 0; i < kept.size() && i < previewAssetLimit; ++i)
        urls.append(byName.value(kept[i]));
    return urls;
}

void QHBikeOutlineIndex::finishScan(Maps maps)
{
    std::optional<QStringList> pending;
    bool changed = false;
    {
        const QMutexLocker locker(&m_lock);
        // Has to come before the moves, which empty the new maps. Root ids are not compared, so a
        // scan that changes only those posts no notification.
        changed = maps.counts != m_counts || maps.assets != m_assets;
        m_counts = std::move(maps.counts);
        m_assets = std::move(maps.assets);
        m_urlsByRootID = std::move(maps.urlsByRootID);
        ++m_finishedScans;
        // With a list pending the flag stays set, so a refresh arriving before the next startScan
        // is queued and does not start a second scan beside it.
        pending = std::exchange(m_pendingFolders, std::nullopt);
        if (!pending)
            m_scanning = false;
    }
    // Posted after the lock is released: the mutex is not recursive, and an observer that queried
    // the index during the post would block on it.
    if (changed)
        QHNotificationCenter::defaultCenter().post(changedNotification());
    if (pending)
        startScan(*pending);
}

std::optional<QHBikeTaskCount> QHBikeOutlineIndex::count(const QString &path) const
{
    const QMutexLocker locker(&m_lock);
    const auto it = m_counts.constFind(QHBikeTaskScanner::standardisedPath(path));
    if (it == m_counts.cend())
        return std::nullopt;
    // Taken at each call, so a task becomes overdue at midnight without a new scan. One due on 4
    // March is not overdue on that day but is on the 5th.
    const QDate today = QDate::currentDate();
    const qint64 overdue = std::count_if(
        it->activeDues.cbegin(), it->activeDues.cend(), [&](const QDate &due) { return due < today; });
    return QHBikeTaskCount { it->active, it->done, overdue };
}

QStringList QHBikeOutlineIndex::imageAssets(const QString &path) const
{
    const QMutexLocker locker(&m_lock);
    return m_assets.value(QHBikeTaskScanner::standardisedPath(path));
}

QStringList QHBikeOutlineIndex::materialisedImageAssets(const QString &path) const
{
    QStringList here;
    // imageAssets returns a copy and has released the lock by now, so the file checks hold up no
    // other caller.
    for (const QString &asset : imageAssets(path)) {
        if (QFileInfo::exists(asset))
            here.append(asset);
    }
    return here;
}

std::optional<QString> QHBikeOutlineIndex::url(const QString &rootID) const
{
    const QMutexLocker locker(&m_lock);
    const auto it = m_urlsByRootID.constFind(rootID);
    return it == m_urlsByRootID.cend() ? std::nullopt : std::optional(*it);
}

std::optional<QString> QHBikeOutlineIndex::urlForLinkHost(const QString &host) const
{
    const QMutexLocker locker(&m_lock);
    if (const auto exact = m_urlsByRootID.constFind(host); exact != m_urlsByRootID.cend())
        return *exact;
    std::optional<QString> found;
    for (auto it = m_urlsByRootID.cbegin(); it != m_urlsByRootID.cend(); ++it) {
        if (it.key().compare(host, Qt::CaseInsensitive) == 0) {
            // Two ids that differ only in case make the host ambiguous. With "AbC" and "ABC"
            // stored, "abc" resolves to nothing instead of to whichever the hash yields first.
            if (found)
                return std::nullopt;
            found = it.value();
        }
    }
    return found;
}

std::optional<QString> QHBikeOutlineIndex::rootID(const QString &path) const
{
    const QString key = QHBikeTaskScanner::standardisedPath(path);
    const QMutexLocker locker(&m_lock);
    // A search through all ids, as the map runs the other way. An outline that lost its id to
    // another file in a collision has none here.
    for (auto it = m_urlsByRootID.cbegin(); it != m_urlsByRootID.cend(); ++it) {
        if (*it == key)
            return it.key();
    }
    return std::nullopt;
}

bool QHBikeOutlineIndex::isScanning() const
{
    // Stays true from the refresh call, before the worker starts, until a scan ends with no list
    // pending.
    const QMutexLocker locker(&m_lock);
    return m_scanning;
}

qint64 QHBikeOutlineIndex::finishedScans() const
{
    const QMutexLocker locker(&m_lock);
    return m_finishedScans;
}
