/*
 * Answers a sync client's questions from public fields that a test fills in. FakeUbiquity looks up
 * a path's state and notes download requests; FakeListing keeps the callbacks given to start()
 * until the test calls them itself. The mutexes cover only statuses, requested and listed, so a
 * test touching those directly while other threads run must take lock first.
 */
#pragma once
// Stand-ins for a cloud container: a listing the test drives and per-file download states.

#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/NoteFormat/QHSyncListing.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>

class FakeUbiquity : public QHUbiquity {
public:
    explicit FakeUbiquity(QString root)
        : root(std::move(root))
    {
    }
    bool isUbiquitousItem(const QString &path) const override { return path.startsWith(root); }
    std::optional<QHDownloadingStatus> downloadingStatus(const QString &path) const override
    {
        QMutexLocker locker(&lock);
        const auto found = statuses.constFind(path);
        return found == statuses.cend() ? fallback : std::optional(*found);
    }
    // Records each call, repeats included, and leaves the state as it was until the test changes
    // statuses.
    bool startDownloading(const QString &path) override
    {
        QMutexLocker locker(&lock);
        requested.append(path);
        return true;
    }
    bool hasIdentityToken() const override { return signedIn; }

    QString root;
    mutable QMutex lock;
    QHash<QString, QHDownloadingStatus> statuses;
    QStringList requested;
    bool signedIn = true;
    // The state of items without one of their own.
    std::optional<QHDownloadingStatus> fallback = QHDownloadingStatus::current;
};

class FakeListing : public QHSyncListing {
public:
    QString containerLookup() override
    {
        if (!container)
            throw QHSyncError::iCloudUnavailable();
        return *container;
    }
    void start(std::function<void(const Update &)> update, std::function<void()> gathered) override
    {
        onUpdate = std::move(update);
        onGathered = std::move(gathered);
        running = true;
    }
    // The callbacks stay set, so a test can still play an update that arrives after stopping.
    void stop() override { running = false; }
    QList<Item> items() const override
    {
        QMutexLocker locker(&lock);
        return listed;
    }
    // Replaces the whole listing without calling onUpdate; announcing the change is left to the
    // test.
    void setListed(const QStringList &paths)
    {
        QMutexLocker locker(&lock);
        listed.clear();
        for (const QString &path : paths)
            listed.append({ path, QHDownloadingStatus::current });
    }

    std::optional<QString> container;
    std::function<void(const Update &)> onUpdate;
    std::function<void()> onGathered;
    bool running = false;
    mutable QMutex lock;
    QList<Item> listed;
};
