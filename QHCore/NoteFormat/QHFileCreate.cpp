/*
 * Puts a file under a name only while that name is free. New contents go into a temporary file
 * first, which is then renamed into place. Creating and moving share one rename routine that
 * returns an errno, which the callers turn into false, an exception or a plain return value.
 */
#include "QHFileCreate.h"

#include "QHCore/NoteFormat/QHOwnFileContent.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHFileTemporary.h"

#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace {

int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    const long result
        = ::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (result == 0)
        return 0;
    // Kept because the lstat below may overwrite errno, and a folder returns this first error.
    const int error = errno;
    // File systems without the flag: a hard link fails on an existing name just the same.
    if (error != EINVAL && error != ENOSYS)
        return error;
    struct stat info { };
    if (::lstat(from.constData(), &info) != 0)
        return errno;
    // Folders cannot be hard linked, so they get the EINVAL or ENOSYS from above. A symbolic link
    // to a folder is not a folder to lstat and goes on to link.
    if (S_ISDIR(info.st_mode))
        return error;
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

} // namespace

bool QHFileCreate::exclusively(const QByteArray &data, const QString &path)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // Made in the target's own folder, because a rename cannot cross file systems.
    QHFileTemporary::File temporary = QHFileTemporary::make(
        info.absolutePath(), QHFileTemporary::Purpose::create, data, QHFileTemporary::newFileMode());

    // Recorded before the name appears, so that a watcher woken by it already knows the bytes.
    QHOwnFileContent::record(data, path);
    if (const int error = renameNoReplace(temporary.syncedPath(), target)) {
        temporary.remove();
        if (error == EEXIST)
            return false;
        throw QHSystemError::fromErrno(error);
    }
    temporary.placed();
    return true;
}

int QHFileCreate::renameWithoutReplacing(const QByteArray &source, const QByteArray &destination)
{
    return renameNoReplace(source, destination);
}

void QHFileCreate::moveWithoutReplacing(const QString &source, const QString &destination)
{
    if (const int error = renameNoReplace(QFile::encodeName(source), QFile::encodeName(destination)))
        throw QHSystemError::fromErrno(error);
}
