/*
 * Opens index stores and hands out shared pointers to them, with one mutex guarding the active
 * store, its rebuild flag, its collection and the stores kept by collection id. A store that fails
 * to open is replaced by one in memory and the reason is kept for storeFailure(). Replacing a
 * store swaps the pointer only: a context holds its own share, so contexts already made go on with
 * the store they started on. openStore() takes the mutex itself and must be called without it.
 */
#include "QHModelContainer.h"

#include "QHCore/Collections/QHCollectionStore.h"

#include "QHCore/Index/QHStoreBuild.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/NoteFormat/QHStorageModeLog.h"
#include "QHPlatform/QHXdgFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <sqlite3.h>

namespace {

// A function-local static is made on first use, so a provider can be set at any point of program
// start.
QHModelContainer::ActiveCollectionProvider &provider()
{
    static QHModelContainer::ActiveCollectionProvider function;
    return function;
}

} // namespace

QHModelContainer &QHModelContainer::shared()
{
    // Allocated and not deleted, so the container stays usable while other statics are destroyed
    // at exit.
    static QHModelContainer *instance = new QHModelContainer(provider() ? provider()() : std::optional<QUuid>());
    return *instance;
}

void QHModelContainer::setActiveCollectionProvider(ActiveCollectionProvider function)
{
    provider() = std::move(function);
}

QHModelContainer::QHModelContainer(std::optional<QUuid> activeCollection, int busyTimeoutMS, QObject *parent)
    : QObject(parent)
    , m_busyTimeoutMS(busyTimeoutMS)
{
    if (activeCollection) {
        // No other thread can know the object yet, so the rebuild flag is handed over without the
        // lock.
        m_active = openStore(storePath(*activeCollection), m_needsFullRebuild);
        m_activeCollectionID = activeCollection;
    } else {
        QDir().mkpath(applicationSupportFolder());
        m_active = openStore(defaultStorePath(), m_needsFullRebuild);
        qCInfo(qhStorageModeLog())
            << "cache store: the single default store (no collection registered when it was chosen)";
    }
}

QString QHModelContainer::applicationSupportFolder()
{
    return QHXdgFolders::applicationDataDirectory();
}

QString QHModelContainer::cachesFolder()
{
    return QHCollectionStore::cachesDirectory();
}

QString QHModelContainer::storePath(const QUuid &collectionID)
{
    return QHCollectionStore::cacheStoreURL(collectionID);
}

QString QHModelContainer::defaultStorePath()
{
    return applicationSupportFolder() + QStringLiteral("/Quillhive.store");
}

QString QHModelContainer::diagnoseStoreFailure(
    const QString &path, const QString &first, const QString &retry, std::optional<qint64> availableBytes)
{
    QString sentence;
    const QString folder = QFileInfo(path).absolutePath();
    const QFileInfo folderInfo(folder);
    // The limit is just under 10 MB: 9,999,999 free bytes count as full, 10,000,000 do not. An
    // unknown amount skips this case.
    if (availableBytes && *availableBytes <= 9'999'999)
        sentence = QStringLiteral("Store volume out of space.");
    else if (folderInfo.isDir())
        sentence = folderInfo.isWritable() ? QStringLiteral("Store creation failed.")
                                           : QStringLiteral("Store directory not writable.");
    else
        sentence = QDir().mkpath(folder) ? QStringLiteral("Store directory was missing.")
                                         : QStringLiteral("Store directory could not be created.");
    return sentence + QStringLiteral(" first=") + first + QStringLiteral(" retry=") + retry;
}

std::shared_ptr<QHModelStore> QHModelContainer::openStore(const QString &path, bool &needsRebuild)
{
    QHStoreOpener::Result opened = QHStoreOpener::open(path, m_busyTimeoutMS);
    if (opened.store) {
        // The flag is only ever raised here, so a caller's earlier true survives a store that
        // opens well.
        if (opened.needsRebuild)
            needsRebuild = true;
        return opened.store;
    }
    const QStorageInfo volume(QDir::homePath());
    const std::optional<qint64> available = volume.isValid() ? std::optional(volume.bytesAvailable()) : std::nullopt;
    const QString message = diagnoseStoreFailure(path, opened.firstError, opened.retryError, available);
    qCWarning(qhStorageModeLog()).noquote()
        << "⛔️ index store unavailable, working on an in-memory index:" << message;
    {
        // The guard ends before the signal goes out: a slot that calls back into the container
        // would otherwise lock the same non-recursive mutex twice.
        std::lock_guard guard(m_lock);
        m_storeFailure = message;
    }
    emit storeFailed(message);
    // Nothing of the files was touched; this run indexes into memory and the next tries again.
    needsRebuild = true;
    return QHModelStore::inMemory();
}

bool QHModelContainer::needsFullRebuild() const
{
    std::lock_guard guard(m_lock);
    return m_needsFullRebuild;
}

void QHModelContainer::clearRebuildFlag()
{
    std::lock_guard guard(m_lock);
    m_needsFullRebuild = false;
}

void QHModelContainer::forceRebuildOnNextSync()
{
    std::lock_guard guard(m_lock);
    m_needsFullRebuild = true;
}

std::optional<QUuid> QHModelContainer::activeCollectionID() const
{
    std::lock_guard guard(m_lock);
    return m_activeCollectionID;
}

std::optional<QString> QHModelContainer::storeFailure() const
{
    std::lock_guard guard(m_lock);
    return m_storeFailure;
}

bool QHModelContainer::switchToCollection(const QUuid &collectionID)
{
    bool fresh = false;
    // Opened without the lock; the three fields change together under it.
    std::shared_ptr<QHModelStore> store = openStore(storePath(collectionID), fresh);
    // One critical section keeps readers from seeing the new store together with the old
    // collection or flag.
    std::lock_guard guard(m_lock);
    m_active = std::move(store);
    m_needsFullRebuild = fresh;
    m_activeCollectionID = collectionID;
    return fresh;
}

void QHModelContainer::install(QHStoreBuild &build)
{
    // The file is put in place before it is opened, so the store opened below reads the new build.
    build.install();
    const QString path = build.livePath();
    QHStoreOpener::Result opened = QHStoreOpener::open(path, m_busyTimeoutMS);
    if (!opened.store)
        throw QHModelError(SQLITE_CANTOPEN, opened.retryError);
    std::lock_guard guard(m_lock);
    // Both the active store and the kept ones are matched by path, as one file can be held in
    // either place.
    if (m_active && m_active->path() == path)
        m_active = opened.store;
    for (auto &store : m_collectionContainers) {
        if (store && store->path() == path)
            store = opened.store;
    }
}

std::shared_ptr<QHModelStore> QHModelContainer::container() const
{
    std::lock_guard guard(m_lock);
    return m_active;
}

// The lock covers only the copying of the pointer; connecting to the store happens outside it.
std::unique_ptr<QHModelContext> QHModelContainer::newContext() const
{
    return std::make_unique<QHModelContext>(container());
}

std::shared_ptr<QHModelStore> QHModelContainer::container(const QUuid &collectionID)
{
    std::lock_guard guard(m_lock);
    // The active collection is answered first, so that its id does not open a second store on the
    // same file.
    if (m_activeCollectionID == collectionID)
        return m_active;
    if (auto found = m_collectionContainers.value(collectionID))
        return found;
    // Opened under the lock, so that two threads asking for one collection share one store.
    QHStoreOpener::Result opened = QHStoreOpener::open(storePath(collectionID), m_busyTimeoutMS);
    std::shared_ptr<QHModelStore> store = opened.store;
    // The failure is handled here and not through openStore(), which would lock the mutex already
    // held.
    if (!store) {
        const QString message = diagnoseStoreFailure(storePath(collectionID), opened.firstError, opened.retryError,
            QStorageInfo(QDir::homePath()).bytesAvailable());
        qCWarning(qhStorageModeLog()).noquote()
            << "⛔️ index store unavailable, working on an in-memory index:" << message;
        m_storeFailure = message;
        store = QHModelStore::inMemory();
    }
    // An in-memory substitute is kept as well, so later calls for this collection share it and do
    // not try the file again.
    m_collectionContainers.insert(collectionID, store);
    return store;
}

std::unique_ptr<QHModelContext> QHModelContainer::newContext(const QUuid &collectionID)
{
    return std::make_unique<QHModelContext>(container(collectionID));
}
