#pragma once
// The clicks on a task's status circle, held before they are written: each click shows the next
// status at once and (re)starts a hold of three seconds; when a hold runs out its last status is
// written once, or nothing when the clicks came back to where the task began. A written task
// stays "leaving" until fresh tasks show its new status. One hold per view that offers the
// clicks; every hold keeps a pending note change from its first click to its end, so quitting
// waits for it.
//
// Main thread only; the timers and the commit's completion hold the hold weakly.

#include "QHCore/TaskLists/QHTaskListItem.h"
#include "QHCore/TaskLists/QHTaskListsModel.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QHTaskStatusHold {
public:
    static constexpr double duration = 3.0;

    // Writes the status and calls the completion once, on the main thread, with whether it was
    // written.
    using Commit = std::function<void(const QHTaskListItem &task, int status, std::function<void(bool ok)> done)>;
    // True when a hold starts or is extended, false when it stops running or is dropped.
    using Changed = std::function<void(const QUuid &id, bool held)>;

    struct Services {
        std::function<QDateTime()> now;
        std::function<std::unique_ptr<QHTaskListsModel::Timer>()> makeTimer;
        // The clock and single-shot timers.
        static Services standard();
    };

    struct Held {
        // The task as it was before the first click.
        QHTaskListItem item;
        // What will be written.
        int status = 0;
        // When the hold runs out; none once its commit has started.
        std::optional<QDateTime> until;
    };

    QHTaskStatusHold();
    explicit QHTaskStatusHold(Services services);
    ~QHTaskStatusHold();
    // Running holds are dropped unwritten: owners call finishAll first.
    QHTaskStatusHold(const QHTaskStatusHold &) = delete;
    QHTaskStatusHold &operator=(const QHTaskStatusHold &) = delete;

    Commit commit;
    Changed changed;

    // The status now shown for the clicked task.
    int tap(const QHTaskListItem &item);
    // Ends the task's running hold now: written, or dropped when back at the start.
    void finish(const QUuid &id);
    void finishAll();
    // Drops the leaving holds that the fresh tasks confirm (or no longer hold); their ids.
    QList<QUuid> settle(const QList<QHTaskListItem> &fresh);

    std::optional<int> status(const QUuid &id) const;
    // Time left of a running hold, never below zero; none otherwise.
    std::optional<double> remaining(const QUuid &id, const QDateTime &now) const;
    bool isLeaving(const QUuid &id) const;
    bool isEmpty() const { return m_held.isEmpty(); }
    QDateTime now() const { return m_services.now(); }

private:
    void committed(const QUuid &id, bool ok);

    Services m_services;
    QHash<QUuid, Held> m_held;
    // One per task clicked, kept while the hold lives.
    QHash<QUuid, std::shared_ptr<QHTaskListsModel::Timer>> m_timers;
    std::shared_ptr<QHTaskStatusHold *> m_self;
};
