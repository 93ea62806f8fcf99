/*
 * Keeps one process-wide reconciler behind a mutex, so that registering and asking may happen on
 * different threads. Callers always get an object to call, never null.
 */
#include "QHTaskNotificationReconciler.h"

#include <mutex>

namespace {

class NoReconcile final : public QHTaskNotificationReconciler {
public:
    void reconcile() override { }
};

std::mutex registryLock;
std::shared_ptr<QHTaskNotificationReconciler> registeredReconciler;

} // namespace

std::shared_ptr<QHTaskNotificationReconciler> QHTaskNotificationReconciler::registered()
{
    std::lock_guard lock(registryLock);
    if (!registeredReconciler)
        return std::make_shared<NoReconcile>();
    // The returned copy shares ownership, so a reconciler replaced meanwhile lives on until its
    // caller has finished; reconcile() itself runs outside the lock.
    return registeredReconciler;
}

void QHTaskNotificationReconciler::setRegistered(std::shared_ptr<QHTaskNotificationReconciler> reconciler)
{
    std::lock_guard lock(registryLock);
    registeredReconciler = std::move(reconciler);
}
