/*
 * Counts the writes under way for each resolved path, in a map guarded by one mutex. Each begin()
 * needs a matching end() or endPathKey(), and settled() polls until the path's entry is gone.
 */
#include "QHOwnFileWrites.h"

#include "QHPlatform/QHPath.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <mutex>

namespace {

constexpr int kPollIntervalMs = 20;

std::mutex g_lock;
QHash<QString, int> g_inFlight;

bool isKeyInFlight(const QString &key)
{
    std::lock_guard guard(g_lock);
    return g_inFlight.contains(key);
}

} // namespace

QString QHOwnFileWrites::pathKey(const QString &path)
{
    return QHPath::resolvingSymlinks(QFileInfo(path).absoluteFilePath());
}

void QHOwnFileWrites::begin(const QString &path)
{
    const QString key = pathKey(path);
    std::lock_guard guard(g_lock);
    ++g_inFlight[key];
}

void QHOwnFileWrites::end(const QString &path)
{
    // The path is resolved again here. If its links may have changed since begin(), the key from
    // that time must go to endPathKey() instead.
    endPathKey(pathKey(path));
}

void QHOwnFileWrites::endPathKey(const QString &key)
{
    std::lock_guard guard(g_lock);
    const auto found = g_inFlight.find(key);
    if (found == g_inFlight.end())
        return;
    // The last write erases the entry, since isKeyInFlight() asks whether the key exists, not
    // whether its count is above zero.
    if (*found > 1)
        --*found;
    else
        g_inFlight.erase(found);
}

bool QHOwnFileWrites::isInFlight(const QString &path)
{
    return isKeyInFlight(pathKey(path));
}

void QHOwnFileWrites::settled(const QString &path, double timeout)
{
    if (!isInFlight(path))
        return;
    QElapsedTimer clock;
    clock.start();
    const qint64 deadlineMs = qint64(timeout * 1000);
    const QString key = pathKey(path);
    while (isKeyInFlight(key) && clock.elapsed() < deadlineMs)
        QThread::msleep(kPollIntervalMs);
}
