/*
 * Joins a zone watch's change signal to its own reset slot, at most once per process.
 */
#include "QHTimeZoneFollower.h"

#include "QHPlatform/QHTimeZoneWatch.h"

#include <QObject>

#include <atomic>

namespace {

std::atomic_bool g_following { false };

} // namespace

void QHTimeZoneFollower::start()
{
    // Returns before the system watch is asked for when following has already begun.
    if (g_following)
        return;
    start(QHTimeZoneWatch::system());
}

void QHTimeZoneFollower::start(QHTimeZoneWatch &watch)
{
    if (g_following.exchange(true))
        return;
    QObject::connect(&watch, &QHTimeZoneWatch::systemTimeZoneChanged, &watch, &QHTimeZoneWatch::resetSystemTimeZone);
}
