/*
 * Reads and sets a file's modification time through stat and utimensat. The QDateTime functions
 * work through the QHFileTime ones and carry milliseconds only, while the QHFileTime pair keeps
 * nanoseconds.
 */
#include "QHFileDates.h"

#include <QFile>

#include <sys/stat.h>
#include <fcntl.h>

QDateTime QHFileTime::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, Qt::UTC);
}

std::optional<QHFileTime> qhContentModificationTime(const QString &path)
{
    struct stat status { };
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return QHFileTime { qint64(status.st_mtim.tv_sec), qint32(status.st_mtim.tv_nsec) };
}

void qhSetContentModificationTime(const QString &path, const QHFileTime &time)
{
    struct timespec times[2];
    // With UTIME_OMIT the access time stays as it is and tv_sec is ignored.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(time.seconds);
    times[1].tv_nsec = static_cast<long>(time.nanoseconds);
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

std::optional<QDateTime> qhContentModificationDate(const QString &path)
{
    const auto time = qhContentModificationTime(path);
    if (!time)
        return std::nullopt;
    return time->toDateTime();
}

void qhSetContentModificationDate(const QString &path, const QDateTime &date)
{
    if (!date.isValid())
        return;
    const qint64 msecs = date.toMSecsSinceEpoch();
    qint64 seconds = msecs / 1000;
    qint64 remainder = msecs % 1000;
    // Division rounds toward zero, but tv_nsec must not be negative: -1 ms gives second 0 and
    // remainder -1, which becomes second -1 and 999 ms.
    if (remainder < 0) {
        remainder += 1000;
        --seconds;
    }
    qhSetContentModificationTime(path, QHFileTime { seconds, static_cast<qint32>(remainder * 1000000) });
}

QDateTime qhTruncatedToWholeSecond(const QDateTime &date)
{
    const qint64 msecs = date.toMSecsSinceEpoch();
    qint64 seconds = msecs / 1000;
    // -1500 ms divides to -1 with remainder -500, so the earlier second is -2; -2000 ms leaves no
    // remainder and stays at -2.
    if (msecs % 1000 < 0)
        --seconds;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}
