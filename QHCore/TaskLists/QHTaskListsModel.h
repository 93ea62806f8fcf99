#pragma once
// The one live model of the task lists of the active collection: the task rows of its index and
// an immutable snapshot of what the lists show (each tab's sections and count, each task's marks,
// the Today count). It refreshes when the index changes, recounts when only the clock has moved
// on (5 PM, midnight, coming to the front), and keeps for a few seconds which finished repeating
// task was followed by which next one. After every new snapshot it posts
// "com.quillhive.taskListsChanged" and its readers read it again.
//
// Lives on the main thread; fetches, snapshots and the moved-on matching run on the pool with
// plain values, and only the newest refresh of the collection still active is taken in.

#include "QHCore/TaskLists/QHTaskLists.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QHModelStore;

inline const QString qhTaskListsChanged = QStringLiteral("com.quillhive.taskListsChanged");

class QHTaskListsModel : public QObject {
    Q_OBJECT
public:
    struct Snapshot {
        QDateTime made;
        std::map<QHTaskLists::Tab, QList<QHTaskLists::Section>> sections;
        // The tasks of each tab's sections that are not dimmed.
        std::map<QHTaskLists::Tab, int> counts;
        // Only tasks with at least one mark.
        QHash<QUuid, QHTaskLists::Marks> marks;
        QHTaskLists::TodayCount today;

        // Touches nothing of the model; runs on any thread.
        static Snapshot make(const QList<QHTaskListItem> &items, const QDateTime &now,
            const QHCalendar &calendar = QHCalendar::current());
    };

    // A moved-on record and the moment the model took it in.
    struct TakenMove {
        QHTaskLists::MovedOn move;
        QDateTime at;
    };

    // A one-shot timer on the main thread; scheduling again replaces what was pending.
    class Timer {
    public:
        virtual ~Timer() = default;
        virtual void schedule(qint64 milliseconds, std::function<void()> work) = 0;
        virtual void cancel() = 0;
    };

    // Where the model takes time, timers and rows from; tests stand in for each.
    struct Services {
        std::function<QDateTime()> now;
        std::function<std::unique_ptr<Timer>()> makeTimer;
        // The active collection's store; none while there is none.
        std::function<std::shared_ptr<QHModelStore>()> store;
        // Runs on the pool; throws QHModelError when the store cannot be read.
        std::function<QList<QHTaskListItem>(const QHModelStore &store)> fetch;

        // The clock, single-shot QTimers, the active index store and the direct task reader.
        static Services standard();
    };

    // Notification names besides "com.quillhive.tasksChanged" that make the model refresh, read
    // when it starts; the application sets them while launching finishes.
    static inline QStringList cacheNotifications;

    static QHTaskListsModel &shared();
    explicit QHTaskListsModel(Services services, QObject *parent = nullptr);
    ~QHTaskListsModel() override;

    // The launch sync has finished: the model starts now unless a view started it already.
    static void launchSyncFinished();
    // Starts the model once; without evenBeforeLaunchSync, only after the launch sync.
    void start(bool evenBeforeLaunchSync);

    const QList<QHTaskListItem> &items() const { return m_items; }
    // None until the first refresh has been taken in.
    const std::optional<Snapshot> &snapshot() const { return m_snapshot; }
    bool hasLoaded() const { return m_snapshot.has_value(); }
    QHTaskLists::TodayCount todayCount() const { return m_snapshot ? m_snapshot->today : QHTaskLists::TodayCount {}; }

    // The record of either task it joins while it is younger than four seconds.
    std::optional<TakenMove> movedOn(const QUuid &taskID, const QDateTime &now) const;
    // The next moment after now at which a record stops being fresh.
    std::optional<QDateTime> nextMovedOnEnd(const QDateTime &now) const;

    // One refresh, the given time after the last of a burst of calls.
    void scheduleRefresh(double seconds);
    // Fetches the rows on the pool and makes a new snapshot of them.
    void refresh();
    // A new snapshot of the rows held, for the present moment; nothing before the first one.
    void recount();

private:
    struct Refreshed;
    void applyMoves(const QList<QHTaskLists::MovedOn> &moves, const QList<QHTaskListItem> &waiting);
    void applySnapshot(Snapshot snapshot);
    // Which store rows come from: a switch of collection changes it.
    static QString storeKey(const std::shared_ptr<QHModelStore> &store);

    static inline bool s_launchSyncDone = false;

    Services m_services;
    QList<QHTaskListItem> m_items;
    std::optional<Snapshot> m_snapshot;
    QHash<QUuid, TakenMove> m_moves;
    struct Waiting {
        QHTaskListItem item;
        QDateTime since;
    };
    QList<Waiting> m_waitingForNext;
    bool m_isStarted = false;
    quint64 m_generation = 0;
    std::unique_ptr<Timer> m_pendingRefresh;
    std::unique_ptr<Timer> m_clockTimer;
};
