#pragma once
// The one owner of the index stores of this process: the active collection's store, the stores of
// other collections asked for by id, and whether the active store must be rebuilt from the note
// files. A store that cannot be made leaves the process running on an in-memory store.

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelSchema.h"
#include "QHCore/Index/QHModelStore.h"

#include <QHash>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QHStoreBuild;

class QHModelContainer : public QObject {
    Q_OBJECT
public:
    using ActiveCollectionProvider = std::function<std::optional<QUuid>()>;

    // Made on first use, for the collection the registered provider names (the default store
    // when there is none).
    static QHModelContainer &shared();
    // The registry's active collection; set before the first use of shared().
    static void setActiveCollectionProvider(ActiveCollectionProvider provider);

    explicit QHModelContainer(
        std::optional<QUuid> activeCollection, int busyTimeoutMS = 5000, QObject *parent = nullptr);

    bool needsFullRebuild() const;
    void clearRebuildFlag();
    void forceRebuildOnNextSync();
    std::optional<QUuid> activeCollectionID() const;

    // Opens a fresh store for the collection and makes it active; returns its rebuild flag.
    bool switchToCollection(const QUuid &collectionID);

    // Puts a complete build in place of its live store and makes the contexts made from now on
    // use it; those made before read the old file until they go. Throws QHModelError, with the
    // live store left as it was.
    void install(QHStoreBuild &build);

    std::shared_ptr<QHModelStore> container() const;
    std::unique_ptr<QHModelContext> newContext() const;
    std::shared_ptr<QHModelStore> container(const QUuid &collectionID);
    std::unique_ptr<QHModelContext> newContext(const QUuid &collectionID);

    static const QList<const QHEntityDescription *> &modelTypes() { return QHModelSchema::entities(); }

    // The message of the last store that could not be made, which the application shows; none
    // while every store opened.
    std::optional<QString> storeFailure() const;

    // "~/.local/share/Quillhive" (following XDG_DATA_HOME).
    static QString applicationSupportFolder();
    static QString cachesFolder();
    // "<caches>/<COLLECTION-UUID>.store".
    static QString storePath(const QUuid &collectionID);
    // "Quillhive.store" in the application-support folder: the store when no collection exists.
    static QString defaultStorePath();

    // Why a store could not be opened twice: the sentence of the first matching case followed by
    // " first=<first error> retry=<retry error>". availableBytes: the home volume's free space.
    static QString diagnoseStoreFailure(
        const QString &storePath, const QString &first, const QString &retry, std::optional<qint64> availableBytes);

signals:
    // A store could not be made; the message says why. Emitted on the thread that asked.
    void storeFailed(const QString &message);

private:
    std::shared_ptr<QHModelStore> openStore(const QString &path, bool &needsRebuild);

    mutable std::mutex m_lock;
    std::shared_ptr<QHModelStore> m_active;
    bool m_needsFullRebuild = false;
    std::optional<QUuid> m_activeCollectionID;
    QHash<QUuid, std::shared_ptr<QHModelStore>> m_collectionContainers;
    std::optional<QString> m_storeFailure;
    int m_busyTimeoutMS;
};
