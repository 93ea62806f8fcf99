/*
 * Keeps a process-wide count of running imports and a time-stamped record of the paths they are
 * about to write. Each begin needs one end, and the end that brings the count to zero posts the
 * notification. A record leaves when it is consumed, when a later call sweeps it as expired, or at
 * a reset.
 */
#include "QHCore/NoteFiles/QHImportActivity.h"

#include "QHCore/NoteFiles/QHPathRecords.h"
#include "QHPlatform/QHNotificationCenter.h"

namespace {

constexpr qint64 lifetimeMs = 600 * 1000;
constexpr qint64 pruneIntervalMs = 30 * 1000;

int activeCount = 0;

// When each file an import wrote was recorded.
QHPathRecords<QDateTime> &written()
{
    static QHPathRecords<QDateTime> instance;
    return instance;
}

// A record 599 seconds old is still within the lifetime; one of exactly 600 seconds is not.
void prune(const QDateTime &current)
{
    written().sweep(
        current, pruneIntervalMs, [&](const QDateTime &recorded) { return recorded.msecsTo(current) < lifetimeMs; });
}

} // namespace

void QHImportActivity::begin()
{
    ++activeCount;
}

void QHImportActivity::end()
{
    if (activeCount < 1)
        return;
    if (--activeCount == 0)
        QHNotificationCenter::defaultCenter().post(didFinishNotification);
}

bool QHImportActivity::isActive()
{
    return activeCount > 0;
}

void QHImportActivity::recordWritten(const QString &path)
{
    const QDateTime current = written().now();
    prune(current);
    written().entries.insert(written().key(path), current);
}

bool QHImportActivity::consumeImportEcho(const QString &path)
{
    prune(written().now());
    return written().entries.remove(written().key(path)) > 0;
}

void QHImportActivity::setClock(Clock clock)
{
    written().clock = std::move(clock);
}

void QHImportActivity::reset()
{
    activeCount = 0;
    written().clear();
}
