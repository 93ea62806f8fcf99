#pragma once
// What the task index asks of the due-task notifications after it changed: bring them in line
// with the task rows. The notification scheduler registers itself; until it does, nothing happens.

#include <memory>

class QHTaskNotificationReconciler {
public:
    virtual ~QHTaskNotificationReconciler() = default;
    virtual void reconcile() = 0;

    // The registered reconciler; one that does nothing when none is registered.
    static std::shared_ptr<QHTaskNotificationReconciler> registered();
    static void setRegistered(std::shared_ptr<QHTaskNotificationReconciler> reconciler);
};
