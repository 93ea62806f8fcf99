/*
 * Reads a whole file after checking twice that it is a plain one: by path before opening, then on
 * the open descriptor. The second check governs the read, because the item at the path may have
 * been replaced in between. Failures leave as QHSystemError, and once the descriptor is open they
 * go through one helper that closes it first.
 */
#include "QHRegularFile.h"

#include "QHError.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

QHSystemError notAFile(mode_t mode)
{
    // A folder gets the code the system itself uses for it; pipes, sockets and devices share the
    // general "invalid argument".
    const int code = S_ISDIR(mode) ? EISDIR : EINVAL;
    return QHSystemError(QStringLiteral("POSIX"), code,
        QStringLiteral("This is ") + QHRegularFile::kindName(mode) + QStringLiteral(", not a file."));
}

} // namespace

QString QHRegularFile::kindName(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    return QStringLiteral("a file");
}

QByteArray QHRegularFile::readAll(const QString &path)
{
    struct stat status { };
    return readAll(path, status);
}

QByteArray QHRegularFile::readAll(const QString &path, struct stat &status)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a device may act on it.
    if (::stat(name.constData(), &status) != 0)
        throw QHSystemError::fromErrno(errno);
    if (!S_ISREG(status.st_mode))
        throw notAFile(status.st_mode);
    // Without blocking, in case a pipe took the file's place in the meantime.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw QHSystemError::fromErrno(errno);
    // The error is built from errno before this runs, so the close cannot overwrite the cause. It
    // always throws, so no code after a call to it runs.
    const auto fail = [fd](const QHSystemError &error) {
        ::close(fd);
        throw error;
    };
    if (::fstat(fd, &status) != 0)
        fail(QHSystemError::fromErrno(errno));
    if (!S_ISREG(status.st_mode))
        fail(notAFile(status.st_mode));

    QByteArray data;
    // The size is only a hint for the allocation; the loop reads until end of file, so a file that
    // grew or shrank since is still read to its actual end.
    data.reserve(qsizetype(status.st_size) + 1);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QHSystemError::fromErrno(errno));
        }
        data.append(buffer, n);
    }
    ::close(fd);
    return data;
}
