/*
 * Keeps the record list and the active id in memory: the constructor fills them through load(),
 * and readers get copies. A method that changes them does so under m_lock, releases it and then
 * calls save(), which takes m_writeLock and, inside it, m_lock for a snapshot. QMutex is not
 * recursive, so calling save() with m_lock still held would deadlock. When load() meets a file it
 * cannot fully read, it sets m_fileNeedsKeeping, and save() then replaces the file only once a
 * copy is kept. In the intents helper save() returns at once, so changes there stay in memory.
 */
#include "QHCollectionStore.h"

#include "QHCore/Collections/QHProcess.h"
#include "QHCore/Collections/QHSearchServices.h"
#include "QHCore/Collections/QHSharedContainer.h"
#include "QHPlatform/QHDamagedFile.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHXdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

const QLoggingCategory &qhCollectionsLog()
{
    // The QtInfoMsg threshold keeps this category's qCDebug traces silent unless logging rules
    // enable them; warnings get through.
    static const QLoggingCategory category("com.quillhive.Collections", QtInfoMsg);
    return category;
}

namespace {

// Replaces the file in one step; the error's description on failure.
std::optional<QString> writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // A short write counts as a failure. Without commit() QSaveFile discards its temporary file on
    // destruction, so the old file stays whole after any error here.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

QString applicationDataDirectory()
{
    const QString folder = QHXdgFolders::applicationDataDirectory();
    // A failure shows up as a failed read or write of the file inside.
    QDir().mkpath(folder);
    return folder;
}

} // namespace

QHCollectionStore &QHCollectionStore::shared()
{
    // Deliberately not deleted, so it stays usable while other static objects are destroyed at
    // exit. The first caller pays for the load.
    static QHCollectionStore *store = new QHCollectionStore;
    return *store;
}

QHCollectionStore::QHCollectionStore()
{
    // No lock is needed: no other thread can know the object before its constructor returns.
    load();
}

QString QHCollectionStore::registryFilePath()
{
    return applicationDataDirectory() + QStringLiteral("/collections.json");
}

QString QHCollectionStore::cachesDirectory()
{
    const QString folder = applicationDataDirectory() + QStringLiteral("/caches");
    QDir().mkpath(folder);
    return folder;
}

QString QHCollectionStore::cacheStoreURL(const QUuid &id)
{
    // QUuid::toString() gives lower-case digits, so an id starting "0a1b" gets a file starting
    // "0A1B". The case matters on Linux file systems, and remove() builds its file names from this
    // one.
    return cachesDirectory() + u'/' + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".store");
}

void QHCollectionStore::load()
{
    const bool helper = QHProcess::isAppExtension();
    QString path;
    if (helper) {
        const std::optional<QString> container = QHSharedContainer::containerURLResolvingNow();
        if (!container) {
            qCWarning(qhCollectionsLog()) << "GROUPREAD: extension got NO container URL";
            return;
        }
        path = *container + u'/' + groupMirrorFileName();
        qCDebug(qhCollectionsLog()).noquote()
            << QStringLiteral("GROUPREAD: extension reading %1 exists=%2")
                   .arg(path, QFileInfo::exists(path) ? QStringLiteral("true") : QStringLiteral("false"));
    } else {
        path = registryFilePath();
    }

    QFile file(path);
    // An absent file is a normal first start: the registry stays empty and the keeping flag stays
    // off, so the first save() simply creates the file.
    if (!file.exists()) {
        if (helper)
            qCWarning(qhCollectionsLog()) << "GROUPREAD: file does not exist";
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (helper)
            qCWarning(qhCollectionsLog()) << "GROUPREAD: read returned nil";
        // What we cannot read we must not replace unseen.
        m_fileNeedsKeeping = true;
        return;
    }
    const RegistryWrapper::Decoded decoded = RegistryWrapper::decode(file.readAll());
    if (!decoded.readable) {
        qCWarning(qhCollectionsLog()).noquote() << QStringLiteral("GROUPREAD: decode FAILED from %1").arg(path);
        m_fileNeedsKeeping = true;
        return;
    }
    // A partly readable file is still used. With five records of which one is damaged, four are
    // loaded and the next save() writes those four; the fifth then survives only in the copy that
    // the flag makes save() keep first.
    if (!decoded.isComplete()) {
        qCWarning(qhCollectionsLog()).noquote()
            << QStringLiteral("GROUPREAD: %1 unreadable records%2 left out from %3")
                   .arg(decoded.droppedRecords)
                   .arg(decoded.droppedActiveID ? QStringLiteral(" and the active id") : QString())
                   .arg(path);
        m_fileNeedsKeeping = true;
    }
    if (helper)
        qCDebug(qhCollectionsLog()).noquote()
            << QStringLiteral("GROUPREAD: decoded %1 collections").arg(decoded.registry.collections.size());
    m_collections = decoded.registry.collections;
    m_activeCollectionID = decoded.registry.activeCollectionID;
}

RegistryWrapper QHCollectionStore::snapshot() const
{
    // One lock covers both values, so the active id always belongs to the same moment as the list.
    const QMutexLocker locker(&m_lock);
    return { m_collections, m_activeCollectionID };
}

void QHCollectionStore::save()
{
    // The intents helper reads the registry and never writes it: the application owns the file.
    if (QHProcess::isAppExtension())
        return;
    // Writes happen in the order of their snapshots, so an older registry never lands last.
    const QMutexLocker writing(&m_writeLock);
    const QByteArray bytes = snapshot().encoded();
    const QString path = registryFilePath();
    // The flag needs no m_lock: load() sets it during construction, and afterwards it is used only
    // here, under m_writeLock.
    if (m_fileNeedsKeeping) {
        const std::optional<QString> copy = QHDamagedFile::keepCopy(path);
        // The flag stays set on this return, so the next save() tries again. Until a copy
        // succeeds, changes live in memory only and the group copy is not written either.
        if (!copy) {
            qCWarning(qhCollectionsLog()).noquote()
                << QStringLiteral("the unreadable registry %1 could not be kept aside; it is not replaced").arg(path);
            return;
        }
        if (*copy != path)
            qCWarning(qhCollectionsLog()).noquote()
                << QStringLiteral("the unreadable registry was kept as %1").arg(*copy);
        m_fileNeedsKeeping = false;
    }
    writeAtomically(path, bytes);
    // The group copy gets the same bytes as the main file, from one snapshot.
    if (const std::optional<QString> container = QHSharedContainer::containerURL())
        writeAtomically(*container + u'/' + groupMirrorFileName(), bytes);
}

void QHCollectionStore::writeGroupMirror()
{
    if (QHProcess::isAppExtension())
        return;
    const std::optional<QString> container = QHSharedContainer::containerURL();
    if (!container) {
        qCDebug(qhCollectionsLog()) << "GROUPMIRROR: no container URL — nothing written";
        return;
    }
    // save() writes this same file, so both share the lock; otherwise an older snapshot could land
    // after a newer one.
    const QMutexLocker writing(&m_writeLock);
    const RegistryWrapper registry = snapshot();
    const QString path = *container + u'/' + groupMirrorFileName();
    if (const std::optional<QString> error = writeAtomically(path, registry.encoded()))
        qCWarning(qhCollectionsLog()).noquote() << QStringLiteral("GROUPMIRROR: write FAILED %1").arg(*error);
    else
        qCDebug(qhCollectionsLog()).noquote()
            << QStringLiteral("GROUPMIRROR: wrote %1 collections to %2").arg(registry.collections.size()).arg(path);
}

QList<QHCollectionRecord> QHCollectionStore::collections() const
{
    const QMutexLocker locker(&m_lock);
    return m_collections;
}

std::optional<QUuid> QHCollectionStore::activeCollectionID() const
{
    const QMutexLocker locker(&m_lock);
    return m_activeCollectionID;
}

std::optional<QHCollectionRecord> QHCollectionStore::activeCollection() const
{
    const QMutexLocker locker(&m_lock);
    if (!m_activeCollectionID)
        return std::nullopt;
    // The active id may have no record, since setActive() accepts unregistered ids; the search
    // then ends with none.
    for (const QHCollectionRecord &record : m_collections) {
        if (record.id == *m_activeCollectionID)
            return record;
    }
    return std::nullopt;
}

bool QHCollectionStore::isActiveCollectionWritable() const
{
    const std::optional<QHCollectionRecord> active = activeCollection();
    // No active record counts as writable, so callers that need a collection must check for one
    // separately.
    return !active || active->mode != QHCollectionMode::readOnly;
}

void QHCollectionStore::setActive(const QUuid &id)
{
    {
        // The inner block ends before save() so that m_lock is free again when the snapshot is
        // taken.
        const QMutexLocker locker(&m_lock);
        m_activeCollectionID = id;
        for (QHCollectionRecord &record : m_collections) {
            if (record.id == id) {
                record.lastOpenedDate = QDateTime::currentDateTimeUtc();
                break;
            }
        }
    }
    save();
}

QHCollectionRecord QHCollectionStore::registerCollection(const QString &name,
    const std::optional<QString> &collectionDescription, const QString &path, std::optional<bool> isCloudSynced,
    QHCollectionMode mode, const std::optional<QByteArray> &bookmarkData, bool userAcceptedRisk, bool isDefault)
{
    // One folder, one collection: "/Notes", "/Notes/" and a link to it name the same folder.
    const QString folder = QHPath::resolvingSymlinks(path);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QHCollectionRecord record {
        .id = QUuid::createUuid(),
        .name = name,
        .collectionDescription = collectionDescription,
        .path = path,
        .isCloudSynced = isCloudSynced.value_or(detectCloudSync(path)),
        .mode = mode,
        .iconName = std::nullopt,
        .tintColorHex = std::nullopt,
        .createdDate = now,
        .lastOpenedDate = now,
        .noteCount = 0,
        .bookmarkData = bookmarkData,
        .userAcceptedRisk = userAcceptedRisk,
        .isDefault = isDefault,
    };
    {
        const QMutexLocker locker(&m_lock);
        // Search and append share one lock, so two threads registering the same folder cannot both
        // add it. The existing record comes back unchanged: the name, mode and flags passed in are
        // ignored, and nothing is saved.
        for (const QHCollectionRecord &existing : std::as_const(m_collections)) {
            if (existing.path == path || QHPath::resolvingSymlinks(existing.path) == folder)
                return existing;
        }
        m_collections.append(record);
    }
    save();
    return record;
}

void QHCollectionStore::update(const QHCollectionRecord &record)
{
    {
        const QMutexLocker locker(&m_lock);
        // The whole record is replaced, not merged. A caller holding an old copy would undo
        // changes made since, such as a newer note count, so it should start from a fresh one.
        const auto it = std::find_if(m_collections.begin(), m_collections.end(),
            [&](const QHCollectionRecord &existing) { return existing.id == record.id; });
        if (it == m_collections.end())
            return;
        *it = record;
    }
    save();
}

void QHCollectionStore::setNoteCount(const QUuid &id, qint64 count)
{
    {
        const QMutexLocker locker(&m_lock);
        const auto it = std::find_if(m_collections.begin(), m_collections.end(),
            [&](const QHCollectionRecord &existing) { return existing.id == id; });
        // Leaving on an equal count spares a rewrite of the file when a recount finds nothing new.
        if (it == m_collections.end() || it->noteCount == count)
            return;
        it->noteCount = count;
    }
    save();
}

void QHCollectionStore::remove(const QUuid &id)
{
    {
        const QMutexLocker locker(&m_lock);
        // The record must go before the active id is chosen, or first() could return the one being
        // removed. From A, B, C with A active, removing A activates B, while removing B leaves A
        // active. Removing the last one leaves no active id.
        m_collections.removeIf([&](const QHCollectionRecord &record) { return record.id == id; });
        if (m_activeCollectionID == id)
            m_activeCollectionID = m_collections.isEmpty() ? std::nullopt : std::optional(m_collections.first().id);
    }
    // The helper shares the application's index stores and search index: removing a collection
    // there changes only what this process sees, as it does for the registry itself.
    if (QHProcess::isAppExtension())
        return;
    const QString store = cacheStoreURL(id);
    // "-shm" and "-wal" are the suffixes SQLite gives the files beside a database in write-ahead
    // mode. A file that does not exist just makes remove() return false, which is ignored.
    for (const QString &file : { store, store + QStringLiteral("-shm"), store + QStringLiteral("-wal") })
        QFile::remove(file);
    QHSearchServices::current().deindexCollection(id);
    save();
}

void QHCollectionStore::ensureDefaultCollection()
{
    if (!collections().isEmpty())
        return;
    const QString folder = QDir::cleanPath(QHXdgFolders::documentsDirectory() + QStringLiteral("/Quillhive"));
    QDir().mkpath(folder);
    // Checking the folder itself covers one that was already there, a failed mkpath() and a plain
    // file of the same name.
    if (!QFileInfo(folder).isDir()) {
        qCWarning(qhCollectionsLog()).noquote()
            << QStringLiteral("the default collection folder %1 cannot be created").arg(folder);
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QHCollectionRecord record {
        .id = QUuid::createUuid(),
        .name = QStringLiteral("Quillhive"),
        .collectionDescription = std::nullopt,
        .path = folder,
        .isCloudSynced = false,
        .mode = QHCollectionMode::quillhive,
        .iconName = std::nullopt,
        .tintColorHex = std::nullopt,
        .createdDate = now,
        .lastOpenedDate = now,
        .noteCount = 0,
        .bookmarkData = std::nullopt,
        .userAcceptedRisk = false,
        .isDefault = true,
    };
    {
        // The folder was made without the lock, so another thread may have registered a collection
        // since the first check. That one then stands, and no default is added or activated.
        const QMutexLocker locker(&m_lock);
        if (!m_collections.isEmpty())
            return;
        m_collections.append(record);
    }
    save();
    // Must come after the append, so that setActive() finds the record and stamps it as opened. It
    // also saves the registry again, now with the active id.
    setActive(record.id);
}

bool QHCollectionStore::detectCloudSync(const QString &)
{
    return false;
}

bool QHCollectionStore::isURLInsideAnyCollection(const QString &path) const
{
    const QString target = QHPath::resolvingSymlinks(path);
    // The loop runs over a copy, so m_lock is not held while links are resolved on the disk.
    for (const QHCollectionRecord &record : collections()) {
        if (QHPath::isSameOrInside(target, QHPath::resolvingSymlinks(record.path)))
            return true;
    }
    return false;
}

std::optional<QHCollectionRecord> QHCollectionStore::collectionContaining(const QString &path) const
{
    const QString target = QHPath::standardized(path);
    QList<std::pair<QString, QHCollectionRecord>> roots;
    for (const QHCollectionRecord &record : collections())
        roots.append({ QHPath::standardized(record.path), record });
    // Longest root first, so the inner of two nested folders is tested before the outer. For
    // "/n/work/a.md" the roots "/n" (2 characters) and "/n/work" (7) both match, and "/n/work"
    // wins. The stable sort keeps registration order between equal paths.
    std::stable_sort(
        roots.begin(), roots.end(), [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    for (const auto &[root, record] : std::as_const(roots)) {
        if (QHPath::isSameOrInside(target, root))
            return record;
    }
    return std::nullopt;
}
