/*
 * Keeps the one registered project registry behind a lock and hands out a do-nothing substitute
 * while there is none, so callers need no null check.
 */
#include "QHProjectRegistry.h"

#include <mutex>

namespace {

class NoRegistry final : public QHProjectRegistry {
public:
    void ensureExists(const QSet<QString> &) override { }
};

std::mutex registryLock;
std::shared_ptr<QHProjectRegistry> registeredRegistry;

} // namespace

std::shared_ptr<QHProjectRegistry> QHProjectRegistry::registered()
{
    std::lock_guard lock(registryLock);
    if (!registeredRegistry)
        return std::make_shared<NoRegistry>();
    // The shared pointer keeps the registry alive for the caller even if another is registered
    // meanwhile.
    return registeredRegistry;
}

void QHProjectRegistry::setRegistered(std::shared_ptr<QHProjectRegistry> registry)
{
    std::lock_guard lock(registryLock);
    registeredRegistry = std::move(registry);
}
