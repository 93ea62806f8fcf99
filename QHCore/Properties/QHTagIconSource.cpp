/*
 * Holds the one tag icon source of the process behind a mutex. registered() hands out a shared
 * pointer, so a caller's source stays alive even if setRegistered() replaces it meanwhile; the
 * lock does not cover calls on the source itself.
 */
#include "QHTagIconSource.h"

#include <mutex>

namespace {

class QHNoTagIcons final : public QHTagIconSource {
public:
    QHash<QString, QHTagIconEntry> loadAll() override { return {}; }
};

std::mutex &registryLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<QHTagIconSource> &registeredSource()
{
    static std::shared_ptr<QHTagIconSource> source = std::make_shared<QHNoTagIcons>();
    return source;
}

} // namespace

std::shared_ptr<QHTagIconSource> QHTagIconSource::registered()
{
    std::lock_guard guard(registryLock());
    return registeredSource();
}

void QHTagIconSource::setRegistered(std::shared_ptr<QHTagIconSource> source)
{
    std::lock_guard guard(registryLock());
    // Null puts the empty source back, so registered() never returns null.
    registeredSource() = source ? std::move(source) : std::make_shared<QHNoTagIcons>();
}
