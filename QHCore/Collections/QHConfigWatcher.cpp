/*
 * Turns file system events into cache reloads, using one worker thread that owns the watching
 * state, so that state needs no lock. start() and stop() only post work to that thread. Each start
 * or watcher event leads to resultPass(), which lists the settings files of all watched roots,
 * lets decide() pick the active folder's files whose date differs from the one last passed on, and
 * posts reload() for them to the application's thread. The events carry no detail here: every pass
 * looks at the files afresh, so a missed or doubled event does no harm.
 */
#include "QHConfigWatcher.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/Properties/QHTagIconSource.h"
#include "QHPlatform/QHFileWatcher.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

const QString kProjects = QStringLiteral("projects.json");
const QString kTerminology = QStringLiteral("terminology.json");
const QString kTagIcons = QStringLiteral("tag-icons.json");
const QString kConfigFolder = QStringLiteral(".config");

// Stands for a file whose modification date cannot be read, so that it is passed on once.
QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

} // namespace

const QSet<QString> &QHConfigWatcher::fileNames()
{
    static const QSet<QString> names { kProjects, kTerminology, kTagIcons };
    return names;
}

QHConfigWatcher &QHConfigWatcher::shared()
{
    static QHConfigWatcher *watcher = new QHConfigWatcher;
    return *watcher;
}

QHConfigWatcher::QHConfigWatcher()
{
    m_thread = new QThread;
    m_thread->setObjectName(queueName());
    // An empty object that serves as an address: calls invoked on it run on m_thread, one at a
    // time and in the order posted.
    m_queue = new QObject;
    m_queue->moveToThread(m_thread);
    m_thread->start();
}

QHConfigWatcher::~QHConfigWatcher()
{
    // The file watcher's notifier belongs to the queue's thread and must go there.
    QMetaObject::invokeMethod(
        m_queue,
        [this] {
            delete m_watcher;
            m_watcher = nullptr;
        },
        Qt::BlockingQueuedConnection);
    // The thread must have finished before the objects are deleted: destroying a running QThread
    // aborts the program, and m_queue belongs to that thread.
    m_thread->quit();
    m_thread->wait();
    delete m_queue;
    delete m_thread;
}

void QHConfigWatcher::start(const QString &directory)
{
    // Links are resolved and the registry is read on the caller's thread; the queue gets copies
    // and does not touch the store.
    const QString watchedPath = QHPath::resolvingSymlinks(QDir(directory).filePath(kConfigFolder));
    QStringList others;
    for (const QHCollectionRecord &record : QHCollectionStore::shared().collections())
        others.append(record.path);
    QMetaObject::invokeMethod(
        m_queue, [this, watchedPath, directory, others] { startOnQueue(watchedPath, directory, others); },
        Qt::QueuedConnection);
}

void QHConfigWatcher::stop()
{
    QMetaObject::invokeMethod(
        m_queue, [this] { stopOnQueue(); }, Qt::QueuedConnection);
}

void QHConfigWatcher::waitUntilIdle()
{
    // A blocking call from the queue's own thread would wait for itself forever. Reloads already
    // posted to the application's thread are not waited for.
    if (QThread::currentThread() == m_thread)
        return;
    QMetaObject::invokeMethod(
        m_queue, [] {}, Qt::BlockingQueuedConnection);
}

void QHConfigWatcher::startOnQueue(
    const QString &watchedPath, const QString &directory, const QStringList &otherCollections)
{
    // Dates are remembered by file name alone, so those of another folder would hide files that
    // happen to carry the same date.
    if (m_folder != watchedPath)
        m_passedOn.clear();
    m_folder = watchedPath;

    // A collection whose folder is gone (an unmounted drive) has nothing to watch.
    if (!QFileInfo(directory).isDir()) {
        stopOnQueue();
        return;
    }

    if (!m_watcher) {
        m_watcher = new QHFileWatcher;
        // Below a collection folder only its ".config" is watched, and nothing below that.
        m_watcher->setFolderFilter([this](const QString &folder) {
            const QFileInfo info(folder);
            return info.fileName() == kConfigFolder && m_roots.contains(QDir::cleanPath(info.path()));
        });
        // With the watcher itself as context, the passes run on its thread, the queue's, and the
        // connections end when it is deleted.
        QObject::connect(m_watcher, &QHFileWatcher::eventsReady, m_watcher, [this] { resultPass(); });
        QObject::connect(m_watcher, &QHFileWatcher::overflowed, m_watcher, [this] { resultPass(); });
    }

    QSet<QString> wanted;
    wanted.insert(QDir::cleanPath(QFileInfo(directory).absoluteFilePath()));
    for (const QString &other : otherCollections)
        if (QFileInfo(other).isDir())
            wanted.insert(QDir::cleanPath(QFileInfo(other).absoluteFilePath()));
    // Only the difference is applied. Going from roots A, B to B, C removes A, adds C and leaves B
    // watched without a gap.
    for (const QString &root : std::as_const(m_roots))
        if (!wanted.contains(root))
            m_watcher->removeRoot(root);
    const QSet<QString> added = wanted - m_roots;
    // The filter consults the roots while the new ones are added.
    m_roots = wanted;
    for (const QString &root : added)
        if (!m_watcher->addRoot(root, true))
            m_roots.remove(root);

    // Files may have changed while nothing was watched, so a pass runs at once instead of waiting
    // for an event.
    resultPass();
}

void QHConfigWatcher::stopOnQueue()
{
    delete m_watcher;
    m_watcher = nullptr;
    m_roots.clear();
}

QList<QHConfigWatcher::Listed> QHConfigWatcher::listing() const
{
    QStringList roots(m_roots.cbegin(), m_roots.cend());
    roots.sort();
    QStringList names(fileNames().cbegin(), fileNames().cend());
    names.sort();
    QList<Listed> listed;
    for (const QString &root : std::as_const(roots)) {
        const QDir config(QDir(root).filePath(kConfigFolder));
        for (const QString &name : std::as_const(names)) {
            const QFileInfo info(config.filePath(name));
            if (!info.isFile())
                continue;
            const QDateTime modified = info.lastModified();
            listed.append(
                { info.absoluteFilePath(), true, modified.isValid() ? std::optional(modified.toUTC()) : std::nullopt });
        }
    }
    return listed;
}

void QHConfigWatcher::resultPass()
{
    if (!m_folder || !m_watcher)
        return;
    const Decision decision = decide(listing(), m_folder, m_passedOn);
    // Files on the disk are always current, so there is never anything to download here.
    if (decision.namesToPassOn.isEmpty())
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [names = decision.namesToPassOn] {
            for (const QString &name : names)
                reload(name);
        },
        Qt::QueuedConnection);
}

QHConfigWatcher::Decision QHConfigWatcher::decide(
    const QList<Listed> &listed, const std::optional<QString> &folder, QHash<QString, QDateTime> &passedOn)
{
    Decision decision;
    for (const Listed &item : listed) {
        const QFileInfo info(item.url);
        const QString name = info.fileName();
        if (!fileNames().contains(name))
            continue;
        // Other collections' files are listed too but dropped here. Both sides have links
        // resolved, so a root reached through a link still matches.
        if (!folder || QHPath::resolvingSymlinks(info.path()) != *folder)
            continue;
        if (!item.isCurrent) {
            decision.downloads.append(item.url);
            continue;
        }
        const QDateTime date = item.changed.value_or(distantPast());
        // Any different date counts, even an older one, as when a backup is restored. A file first
        // seen at 10:00 is passed on, a second pass at 10:00 skips it, and a date of 09:00 passes
        // it on again.
        const auto known = passedOn.constFind(name);
        if (known != passedOn.cend() && *known == date)
            continue;
        passedOn.insert(name, date);
        if (!decision.namesToPassOn.contains(name))
            decision.namesToPassOn.append(name);
    }
    decision.namesToPassOn.sort();
    return decision;
}

void QHConfigWatcher::reload(const QString &fileNamed)
{
    if (fileNamed == kProjects) {
        // The cache goes before the notification, so that observers reading the projects in
        // response do not get the old list.
        QHProjectRegistry::registered()->invalidateCache();
        QHNotificationCenter::defaultCenter().post(qhProjectsChanged);
    } else if (fileNamed == kTerminology) {
        // The terms announce a change themselves, and only when the words differ.
        QHProjectTerms::shared().invalidateCache();
    } else if (fileNamed == kTagIcons) {
        QHTagIconSource::registered()->invalidateCache();
        QHNotificationCenter::defaultCenter().post(qhTagIconsChanged);
    }
}
