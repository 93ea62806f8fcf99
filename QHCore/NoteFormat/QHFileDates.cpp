#include "QHFileDates.h"

#include <QFile>

#include <sys/stat.h>
#include <fcntl.h>

std::optional<QDateTime> qhContentModificationDate(const QString &path)
{
    struct stat status { };
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    const qint64 msecs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

void qhSetContentModificationDate(const QString &path, const QDateTime &date)
{
    if (!date.isValid())
        return;
    const qint64 msecs = date.toMSecsSinceEpoch();
    qint64 seconds = msecs / 1000;
    qint64 remainder = msecs % 1000;
    if (remainder < 0) {
        remainder += 1000;
        --seconds;
    }
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(remainder * 1000000);
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

QDateTime qhTruncatedToWholeSecond(const QDateTime &date)
{
    const qint64 msecs = date.toMSecsSinceEpoch();
    qint64 seconds = msecs / 1000;
    if (msecs % 1000 < 0)
        --seconds;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}
