#pragma once
// What the sync engine needs of a cloud-synced container: the lookup of its documents folder,
// a live listing of its note files with their download states, and per-file download requests.
// Folder collections have none of this; a stand-in implements it where a cloud container exists.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The state of one item of a cloud container on this computer.
enum class QHDownloadingStatus { notDownloaded, downloaded, current };

// Per-item questions about files that may live in a cloud container. Without a registered
// provider no file is a cloud item, so every file counts as here.
class QHUbiquity {
public:
    virtual ~QHUbiquity() = default;
    virtual bool isUbiquitousItem(const QString &path) const = 0;
    // None when the item has no status or it cannot be read.
    virtual std::optional<QHDownloadingStatus> downloadingStatus(const QString &path) const = 0;
    // Asks for the item's contents; false when the request could not be made.
    virtual bool startDownloading(const QString &path) = 0;
    // Whether an account is signed in.
    virtual bool hasIdentityToken() const = 0;

    static void setShared(std::shared_ptr<QHUbiquity> provider);
    static std::shared_ptr<QHUbiquity> shared();
};

// The live listing of a cloud container's note files. Its calls may come from any thread; the
// engine serialises its own calls on it.
class QHSyncListing {
public:
    struct Update {
        QStringList added;
        QStringList changed;
        QStringList removed;
    };
    struct Item {
        QString path;
        // The item's downloading status as the listing names it; none when it has none.
        std::optional<QHDownloadingStatus> downloadingStatus;
    };

    virtual ~QHSyncListing() = default;
    // The container's documents folder, created when missing; throws QHSyncError
    // (iCloudUnavailable or containerNotFound) when there is none.
    virtual QString containerLookup() = 0;
    // Starts listing; updates and the ends of gatherings are reported on any thread.
    virtual void start(std::function<void(const Update &)> onUpdate, std::function<void()> onGatherFinished) = 0;
    virtual void stop() = 0;
    // The current results in result order.
    virtual QList<Item> items() const = 0;
};
