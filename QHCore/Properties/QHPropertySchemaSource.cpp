/*
 * Holds the one source the whole process shares behind a mutex; callers get their own shared_ptr,
 * so a source replaced meanwhile lives on until its last user lets go.
 */
#include "QHPropertySchemaSource.h"

#include <mutex>

namespace {

class QHBuiltInSchemaOnly final : public QHPropertySchemaSource {
public:
    QList<QHPropertyDefinition> loadAll() override { return QHBuiltInProperties::all(); }
};

std::mutex &registryLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<QHPropertySchemaSource> &registeredSource()
{
    static std::shared_ptr<QHPropertySchemaSource> source = std::make_shared<QHBuiltInSchemaOnly>();
    return source;
}

} // namespace

std::shared_ptr<QHPropertySchemaSource> QHPropertySchemaSource::registered()
{
    std::lock_guard guard(registryLock());
    return registeredSource();
}

void QHPropertySchemaSource::setRegistered(std::shared_ptr<QHPropertySchemaSource> source)
{
    std::lock_guard guard(registryLock());
    // Null puts the built-ins back, so registered() never returns null.
    registeredSource() = source ? std::move(source) : std::make_shared<QHBuiltInSchemaOnly>();
}
