/*
 * Keeps the process's one registered access object in a function-local static, which starts out
 * null until setRegistered() fills it.
 */
#include "QHMainWindowAccess.h"

namespace {

std::shared_ptr<QHMainWindowAccess> &theAccess()
{
    static std::shared_ptr<QHMainWindowAccess> access;
    return access;
}

} // namespace

std::shared_ptr<QHMainWindowAccess> QHMainWindowAccess::registered()
{
    return theAccess();
}

void QHMainWindowAccess::setRegistered(std::shared_ptr<QHMainWindowAccess> access)
{
    theAccess() = std::move(access);
}
