/*
 * Holds the current scheduler in an atomic pointer that starts at a do-nothing object.
 */
#include "QHTaskNotificationScheduling.h"

#include <atomic>

namespace {

class NoScheduler final : public QHTaskNotificationScheduling {
public:
    void requestAuthorization() override { }
    void reconcile() override { }
    void removeAllTaskNotifications() override { }
};

NoScheduler g_none;
// Never null, since install() swaps null for g_none; current() can therefore dereference it
// without a check. An installed scheduler must outlive its use here.
std::atomic<QHTaskNotificationScheduling *> g_installed { &g_none };

} // namespace

QHTaskNotificationScheduling &QHTaskNotificationScheduling::current()
{
    return *g_installed.load();
}

void QHTaskNotificationScheduling::install(QHTaskNotificationScheduling *scheduler)
{
    g_installed.store(scheduler ? scheduler : &g_none);
}
