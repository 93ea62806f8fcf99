/*
 * Finds the group folder and keeps the answer in a Resolver, whose mutex guards the folder, the
 * started flag and the hook. prepare() looks it up on the thread pool, containerURLResolvingNow()
 * on the caller's thread, and containerURL() reads what either stored.
 */
#include "QHSharedContainer.h"

#include "QHPlatform/QHXdgFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

QHSharedContainer::Resolver::Resolver(Lookup lookup)
    : m_lookup(std::move(lookup))
{
}

std::optional<QString> QHSharedContainer::Resolver::containerURL() const
{
    const QMutexLocker locker(&m_lock);
    return m_folder;
}

std::optional<QString> QHSharedContainer::Resolver::containerURLResolvingNow()
{
    {
        const QMutexLocker locker(&m_lock);
        if (m_folder)
            return m_folder;
    }
    // Looked up outside the lock: a background lookup may run at the same time, and whichever
    // finishes last stores its answer.
    const std::optional<QString> folder = m_lookup();
    const QMutexLocker locker(&m_lock);
    m_folder = folder;
    m_started = true;
    return folder;
}

void QHSharedContainer::Resolver::prepare()
{
    {
        // Test and set happen under one lock, so two threads calling together cannot both start a
        // lookup.
        const QMutexLocker locker(&m_lock);
        if (m_started)
            return;
        m_started = true;
    }
    // The task uses this resolver later, so the resolver must outlive it.
    QThreadPool::globalInstance()->start([this] {
        const std::optional<QString> folder = m_lookup();
        {
            const QMutexLocker locker(&m_lock);
            m_folder = folder;
        }
        // The hook is copied out and run with the lock released; it may therefore call
        // containerURL(), which takes the same non-recursive mutex.
        if (const Handler handler = didResolveHandler())
            handler();
    });
}

QHSharedContainer::Handler QHSharedContainer::Resolver::didResolveHandler() const
{
    const QMutexLocker locker(&m_lock);
    return m_handler;
}

void QHSharedContainer::Resolver::setDidResolveHandler(Handler handler)
{
    const QMutexLocker locker(&m_lock);
    m_handler = std::move(handler);
}

QHSharedContainer::Resolver &QHSharedContainer::processResolver()
{
    // Never destroyed: a lookup may still be running on the pool while the process exits.
    static auto *resolver = new Resolver(&QHSharedContainer::lookUpGroupFolder);
    return *resolver;
}

std::optional<QString> QHSharedContainer::lookUpGroupFolder()
{
    const QString folder = QHXdgFolders::groupDirectory();
    QDir().mkpath(folder);
    // Checks the outcome rather than the result of mkpath, which also catches a plain file
    // standing at that path.
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}
