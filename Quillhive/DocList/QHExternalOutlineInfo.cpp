/*
 * Holds the one registered index in a function-local static shared pointer, which is built on
 * first use and starts null.
 */
#include "QHExternalOutlineInfo.h"

namespace {
std::shared_ptr<QHExternalOutlineInfo> &slot()
{
    static std::shared_ptr<QHExternalOutlineInfo> info;
    return info;
}
} // namespace

std::shared_ptr<QHExternalOutlineInfo> QHExternalOutlineInfo::registered()
{
    return slot();
}

void QHExternalOutlineInfo::setRegistered(std::shared_ptr<QHExternalOutlineInfo> info)
{
    slot() = std::move(info);
}
