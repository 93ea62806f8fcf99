/*
 * Keeps the process's role in one atomic, so that threads may read it without a lock.
 */
#include "QHProcess.h"

#include <atomic>

namespace {

std::atomic<QHProcess::Role> g_role { QHProcess::Role::application };

} // namespace

QHProcess::Role QHProcess::role()
{
    return g_role.load(std::memory_order_relaxed);
}

void QHProcess::setRole(Role role)
{
    g_role.store(role, std::memory_order_relaxed);
}
