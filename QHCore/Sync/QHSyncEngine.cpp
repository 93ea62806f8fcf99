/*
 * Runs a collection's file operations and its watching for changes. The engine owns one thread
 * with an actor object living on it: deletes, moves, starting and stopping run there one at a time
 * through onActor, while reads, writes and status queries run on the caller's thread. A
 * cloud-backed engine learns of files from its listing, whose reports are queued onto the actor, a
 * local one from a QHFileSystemMonitor. State used from both sides is guarded by m_lock, and
 * m_gathered wakes those waiting for the initial gather. Changes leave through the m_changes
 * stream, which the destructor finishes after the thread has ended.
 */
#include "QHSyncEngine.h"

#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHPlatform/QHFileCoordinator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "QHCore/Sync/QHSyncLog.h"
#include <QThread>
#include <QTimer>

#include <exception>

Q_LOGGING_CATEGORY(qhSyncLog, "com.quillhive.sync", QtInfoMsg)

QHSyncEngine::QHSyncEngine(const QString &containerURL, Timings timings)
    : QHSyncEngine(false, containerURL, nullptr, timings)
{
}

QHSyncEngine::QHSyncEngine(
    bool cloud, const QString &containerURL, std::shared_ptr<QHSyncListing> listing, Timings timings)
    : m_isICloudBacked(cloud)
    , m_timings(timings)
    , m_listing(std::move(listing))
    , m_containerURL(containerURL)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("com.quillhive.sync"));
    m_actor = new QObject;
    // The actor has no parent because moveToThread() refuses an object that has one. Calls invoked
    // on it are run by the event loop of QThread's default run().
    m_actor->moveToThread(m_thread);
    m_thread->start();
}

std::unique_ptr<QHSyncEngine> QHSyncEngine::makeCloudEngine(std::shared_ptr<QHSyncListing> listing, Timings timings)
{
    if (!listing)
        throw QHSyncError::iCloudUnavailable();
    // Asked in a statement of its own: inside the call below, the move of the listing could be
    // evaluated before the lookup.
    const QString documents = listing->containerLookup();
    return std::unique_ptr<QHSyncEngine>(new QHSyncEngine(true, documents, std::move(listing), timings));
}

// Must run on a thread other than the engine's own, since the blocking calls and the wait below
// would otherwise wait for themselves. The listing is stopped first, then the actor's objects, the
// actor and the thread go, in that order.
QHSyncEngine::~QHSyncEngine()
{
    if (m_listing && m_listingRunning)
        m_listing->stop();
    // The actor's objects (monitor, timers) belong to its thread and are ended there.
    QMetaObject::invokeMethod(
        m_actor,
        [this] {
            std::lock_guard locker(m_lock);
            delete m_fileSystemMonitor;
            m_fileSystemMonitor = nullptr;
            delete m_pendingRemovalCheck;
            m_pendingRemovalCheck = nullptr;
        },
        Qt::BlockingQueuedConnection);
    // m_actor is cleared under the lock before the object is deleted, as waitForInitialGather
    // reads it there and treats a null actor as the end of gathering. The local copy is what the
    // deletion still needs.
    QObject *actor = m_actor;
    {
        std::lock_guard locker(m_lock);
        m_actor = nullptr;
    }
    QMetaObject::invokeMethod(
        actor, [actor] { delete actor; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_changes->finish();
    m_gathered.notify_all();
}

void QHSyncEngine::onActor(const std::function<void()> &work)
{
    // A blocking queued call to the current thread would deadlock, so work already on the actor's
    // thread runs directly. This lets one onActor operation call another.
    if (QThread::currentThread() == m_thread) {
        work();
        return;
    }
    // An exception must not pass through Qt's event loop, so it is caught on the actor's thread
    // and thrown again on the caller's. Capturing by reference is sound because the call blocks
    // until the work is done.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        m_actor,
        [&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void QHSyncEngine::yield(const QHSyncChange &change)
{
    m_changes->yield(change);
}

QHSyncEngine::SyncStatus QHSyncEngine::status() const
{
    std::lock_guard locker(m_lock);
    return m_status;
}

QString QHSyncEngine::containerRootURL() const
{
    std::lock_guard locker(m_lock);
    return m_containerURL.value_or(QString());
}

bool QHSyncEngine::isICloudCollection() const
{
    return m_isICloudBacked;
}

QHash<QUuid, QHDocumentReference> QHSyncEngine::cachedReferences() const
{
    std::lock_guard locker(m_lock);
    return m_cachedReferences;
}

bool QHSyncEngine::initialScanComplete() const
{
    std::lock_guard locker(m_lock);
    return m_initialScanComplete;
}

QHDocumentFile QHSyncEngine::readDocument(const QString &path) const
{
    std::unique_lock locker(m_lock);
    // The id lookup needs the lock because it reads the cached references; the lock is released
    // before parsing, so slow file reading does not hold up other users of the state.
    const QUuid id = pathID(path, urlMap(), m_cachedReferences);
    locker.unlock();
    return QHDocumentFile::parse(path, id);
}

void QHSyncEngine::writeDocument(const QHDocumentFile &document, const QString &path)
{
    // An empty root means none is set, and the containment check is skipped. Otherwise it comes
    // before the write, so a throw from it leaves both the file and the status untouched.
    if (const QString root = containerRootURL(); !root.isEmpty())
        QHFileWrite::ensureLandsInside(path, root);
    document.write(path, QHCollectionMode::quillhive, false);
    std::lock_guard locker(m_lock);
    m_status = {};
}

void QHSyncEngine::deleteDocument(const QString &path)
{
    onActor([&] {
        // Failures inside the callback are kept here and thrown after coordination has ended. A
        // refusal by the coordinator is reported ahead of them.
        std::optional<QHSystemError> trashFailure;
        const auto refused = QHFileCoordinator::coordinateWriting(path, [&](const QString &coordinated) {
            // QFileInfo::exists() follows links, so a link with a missing target is tested
            // separately and can still be moved to the trash; only a path with nothing at it gives
            // ENOENT.
            if (!QFileInfo::exists(coordinated) && !QFileInfo(coordinated).isSymLink()) {
                trashFailure = QHSystemError::fromErrno(ENOENT);
                return;
            }
            QFile file(coordinated);
            if (!file.moveToTrash())
                trashFailure = QHSystemError(QStringLiteral("QFile"), int(file.error()), file.errorString());
        });
        if (refused)
            throw QHSyncError::fileCoordinationFailed(*refused);
        if (trashFailure)
            throw QHSyncError::fileCoordinationFailed(*trashFailure);
    });
}

void QHSyncEngine::moveDocument(const QString &source, const QString &destination)
{
    onActor([&] {
        // Both files are held, always in the same order, so two opposite moves cannot deadlock.
        const QString sourceKey = QHFileCoordinator::coordinationKey(source);
        const QString destinationKey = QHFileCoordinator::coordinationKey(destination);
        const bool sourceFirst = sourceKey <= destinationKey;
        const QString &first = sourceFirst ? source : destination;
        const QString &second = sourceFirst ? destination : source;
        // Three outcomes are told apart: the first path refused, the second refused, or the move
        // itself failed. Each ends up as a fileCoordinationFailed error once both paths are
        // released.
        std::optional<QHSystemError> moveFailure;
        std::optional<QHSystemError> innerRefusal;
        const auto refused = QHFileCoordinator::coordinateWriting(first, [&](const QString &) {
            innerRefusal = QHFileCoordinator::coordinateWriting(second, [&](const QString &) {
                try {
                    const QString parent = QFileInfo(destination).absolutePath();
                    // The destination's folder is made if needed while both paths are held.
                    // mkpath() gives no reason when it fails, so EACCES is reported whatever the
                    // cause.
                    if (!QDir().mkpath(parent)) {
                        moveFailure = QHSystemError::fromErrno(EACCES);
                        return;
                    }
                    QHFileCreate::moveWithoutReplacing(source, destination);
                } catch (const QHSystemError &error) {
                    moveFailure = error;
                }
            });
        });
        if (refused)
            throw QHSyncError::fileCoordinationFailed(*refused);
        if (innerRefusal)
            throw QHSyncError::fileCoordinationFailed(*innerRefusal);
        if (moveFailure)
            throw QHSyncError::fileCoordinationFailed(*moveFailure);
    });
}

bool QHSyncEngine::waitForInitialGather(int timeoutMs)
{
    std::unique_lock locker(m_lock);
    // A local engine never counts as gathering, so a wait on one returns at once. A cloud engine
    // counts only while its status is syncing and its actor still stands.
    const auto gathering = [this] { return m_isICloudBacked && m_status.kind == SyncStatus::Kind::syncing && m_actor; };
    if (timeoutMs < 0) {
        m_gathered.wait(locker, [&] { return !gathering(); });
        return true;
    }
    // Returns the condition's final value: false only when the time ran out and gathering was
    // still under way. The wait without a limit above can only return true.
    return m_gathered.wait_for(locker, std::chrono::milliseconds(timeoutMs), [&] { return !gathering(); });
}

void QHSyncEngine::startMonitoring()
{
    onActor([this] {
        std::lock_guard locker(m_lock);
        if (!m_containerURL) {
            m_status = { SyncStatus::Kind::unavailable, {} };
            return;
        }
        if (m_isICloudBacked) {
            m_status = { SyncStatus::Kind::syncing, {} };
            QPointer<QObject> actor = m_actor;
            // Reports arrive on any thread; each is handled on the actor, never after release.
            m_listing->start(
                [this, actor](const QHSyncListing::Update &update) {
                    if (actor)
                        QMetaObject::invokeMethod(actor, [this, update] { handleQueryUpdate(update); });
                },
                [this, actor] {
                    if (actor)
                        QMetaObject::invokeMethod(actor, [this] { handleGatherFinished(); });
                });
            // Noted so that stopMonitoring and the destructor stop only a listing that was
            // started.
            m_listingRunning = true;
            return;
        }
        // A repeated start replaces the earlier monitor, so that no two report the same files. The
        // new one is created on the actor's thread with the actor as parent, which makes its
        // batches arrive there.
        delete m_fileSystemMonitor;
        m_fileSystemMonitor = new QHFileSystemMonitor(
            *m_containerURL, { QStringLiteral("md") }, QHFileSystemMonitor::noteHiddenDirs(),
            [this](const QList<QHFileSystemMonitor::FileChange> &batch) { handleFileSystemChanges(batch); }, m_actor);
        m_fileSystemMonitor->setBatchInterval(m_timings.eventBatch);
        connect(m_fileSystemMonitor, &QHFileSystemMonitor::overflowed, m_actor, [this] { handleOverflow(); });
        m_fileSystemMonitor->start();
        m_status = {};
    });
}

void QHSyncEngine::stopMonitoring()
{
    onActor([this] {
        std::lock_guard locker(m_lock);
        if (m_listing && m_listingRunning) {
            m_listing->stop();
            m_listingRunning = false;
        }
        delete m_fileSystemMonitor;
        m_fileSystemMonitor = nullptr;
        delete m_pendingRemovalCheck;
        m_pendingRemovalCheck = nullptr;
        // Removals still waiting for their check are dropped along with it, so they cannot carry
        // over into a later start.
        m_pendingRemovals.clear();
        m_status = {};
        // Comes after the status is reset, because the waiters test the status again on waking.
        m_gathered.notify_all();
    });
}

QString QHSyncEngine::documentURL(const QString &title, const QStringList &containerPath) const
{
    const std::optional<QString> root = [this] {
        std::lock_guard locker(m_lock);
        return m_containerURL;
    }();
    // With no root there is no real place for the note, so a fixed path stands for that case
    // instead of an error.
    if (!root)
        return QStringLiteral("/Unknown");
    // Builds the path piece by piece: root /c, folders Work, .. and A, and title Plan give
    // /c/Work/A/Plan.md when sanitizing leaves the names as they are. A dropped folder name
    // shortens the path rather than failing the call.
    QString path = *root;
    for (const QString &folder : containerPath) {
        // Folder names come from the caller's data: none may climb out of the collection.
        const QString name = QHNoteFilename::sanitize(folder);
        if (name.isEmpty() || name == u"." || name == u"..")
            continue;
        path += u'/' + name;
    }
    return path + u'/' + QHNoteFilename::sanitize(title) + QStringLiteral(".md");
}
