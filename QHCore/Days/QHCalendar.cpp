#include "QHCalendar.h"

#include <QElapsedTimer>
#include <QMutex>

#include <algorithm>
#include <array>

namespace {

constexpr qint64 msPerDay = 86'400'000;
constexpr qint64 unixEpochJulianDay = 2'440'588;

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Milliseconds since the epoch of a wall-clock reading, as if it were read in UTC.
qint64 wallMilliseconds(QDate day, QTime time)
{
    return (day.toJulianDay() - unixEpochJulianDay) * msPerDay + time.msecsSinceStartOfDay();
}

} // namespace

QHCalendar QHCalendar::current()
{
    // Building a zone reads its rules, and asking for the zone's name reads the system's settings:
    // the name is asked again when TZ changes and otherwise at most once a second.
    static QMutex lock;
    static QByteArray knownId;
    static QByteArray knownTZ;
    static QTimeZone known;
    static QElapsedTimer sinceAsked;
    const QByteArray tz = qgetenv("TZ");
    QMutexLocker locker(&lock);
    if (known.isValid() && tz == knownTZ && sinceAsked.isValid() && sinceAsked.elapsed() < 1000)
        return QHCalendar(known);
    locker.unlock();
    const QByteArray id = QTimeZone::systemTimeZoneId();
    locker.relock();
    if (id != knownId || !known.isValid()) {
        known = QTimeZone::systemTimeZone();
        knownId = id;
    }
    knownTZ = tz;
    sinceAsked.start();
    return QHCalendar(known);
}

QHCalendar QHCalendar::utc()
{
    return QHCalendar(QTimeZone::utc());
}

QHCalendar::QHCalendar(const QTimeZone &zone)
    : m_zone(zone)
{
}

int QHCalendar::offsetAt(qint64 utcMilliseconds) const
{
    return m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utcMilliseconds, Qt::UTC));
}

int QHCalendar::offsetFromUtc(const QDateTime &instant) const
{
    return offsetAt(instant.toMSecsSinceEpoch());
}

QDate QHCalendar::day(const QDateTime &instant) const
{
    if (!instant.isValid())
        return {};
    const qint64 ms = instant.toMSecsSinceEpoch();
    const qint64 local = ms + qint64(offsetAt(ms)) * 1000;
    return QDate::fromJulianDay(unixEpochJulianDay + floorDiv(local, msPerDay));
}

QDateTime QHCalendar::wallClock(const QDateTime &instant) const
{
    if (!instant.isValid())
        return {};
    const qint64 ms = instant.toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(ms + qint64(offsetAt(ms)) * 1000, Qt::UTC);
}

QDateTime QHCalendar::startOfDay(QDate day) const
{
    return moment(day, QTime(0, 0)).value_or(QDateTime());
}

std::optional<QDateTime> QHCalendar::moment(QDate day, QTime time) const
{
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    const qint64 wall = wallMilliseconds(day, time);
    // Every zone's offset lies within a day of UTC, so the offsets a day either side of the
    // reading name every instant it can stand for.
    const int before = offsetAt(wall - msPerDay);
    const int after = offsetAt(wall + msPerDay);
    const std::array<qint64, 2> candidates { wall - qint64(before) * 1000, wall - qint64(after) * 1000 };

    std::optional<qint64> first;
    for (qint64 t : candidates) {
        if (wall - t == qint64(offsetAt(t)) * 1000 && (!first || t < *first))
            first = t;
    }
    if (first)
        return QDateTime::fromMSecsSinceEpoch(*first, Qt::UTC);

    // The clocks jumped over the reading: the answer is the moment they jumped, the first
    // instant whose wall-clock time is not earlier than the reading.
    qint64 low = std::min(candidates[0], candidates[1]);
    qint64 high = std::max(candidates[0], candidates[1]);
    while (low < high) {
        const qint64 mid = low + (high - low) / 2;
        if (mid + qint64(offsetAt(mid)) * 1000 >= wall)
            high = mid;
        else
            low = mid + 1;
    }
    return QDateTime::fromMSecsSinceEpoch(high, Qt::UTC);
}
