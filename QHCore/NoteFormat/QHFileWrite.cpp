/*
 * Replaces a file by renaming a finished temporary file over it, so that a reader sees either the
 * old bytes or the new. Both write functions run through Replacement in a fixed order: the
 * constructor checks the target and writes the temporary file, sync() takes it to disk, and
 * finish() compares the digest, if given one, and renames. Comparison and rename share one
 * FolderTurn. None of these steps calls ensureLandsInside(), so keeping a write within a folder is
 * up to the caller.
 */
#include "QHFileWrite.h"

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHOwnFileContent.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHFileTemporary.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHRegularFile.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Our writers of one folder take turns for the last step of a write, across processes: flock on
// the folder itself, which every process reaches by the same inode. Where the file system has no
// such lock the write goes on without it.
class FolderTurn {
public:
    explicit FolderTurn(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        int result;
        // flock() sleeps until the folder is free, and a signal can cut that short. A second turn
        // on the same folder, taken by the thread that holds one, would wait for itself.
        do {
            result = ::flock(m_fd, LOCK_EX);
        } while (result != 0 && errno == EINTR);
    }
    ~FolderTurn()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor, and the first to go would end the turn of both.
    FolderTurn(const FolderTurn &) = delete;
    FolderTurn &operator=(const FolderTurn &) = delete;

private:
    int m_fd;
};

QString digestOnDisk(const QString &path)
{
    try {
        return QHFileFrontMatter::computeRawDigest(QHRegularFile::readAll(path));
    } catch (const QHSystemError &) {
        // A file that is gone or unreadable thus matches no real digest, and finish() takes it as
        // changed.
        return QString();
    }
}

} // namespace

QString QHFileWrite::resolvedTarget(const QString &path)
{
    QFileInfo info(path);
    // A bounded walk: a loop of links ends where it started and is written there.
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    // A link to a missing file resolves to that file's path, so the write creates it there.
    return info.isSymLink() ? path : info.absoluteFilePath();
}

bool QHFileWrite::landsInside(const QString &path, const QString &folder)
{
    // Both sides are resolved, so that a folder itself reached through a link still compares as
    // the same.
    const QString target = QHPath::resolvingSymlinks(resolvedTarget(QHPath::standardized(path)));
    return QHPath::isSameOrInside(target, QHPath::resolvingSymlinks(folder));
}

void QHFileWrite::ensureLandsInside(const QString &path, const QString &collectionFolder)
{
    if (!landsInside(path, collectionFolder))
        throw QHSyncError::writeFailed(path,
            QHSystemError(QStringLiteral("POSIX"), EXDEV,
                QStringLiteral("The note is a link to a file outside its collection, which is left unchanged.")));
}

void QHFileWrite::atomically(const QByteArray &data, const QString &path)
{
    replace(data, path, nullptr);
}

void QHFileWrite::atomicallyIfUnchanged(const QByteArray &data, const QString &path, const QString &digestRead)
{
    replace(data, path, &digestRead);
}

void QHFileWrite::replace(const QByteArray &data, const QString &path, const QString *digestRead)
{
    Replacement replacement(data, path);
    Replacement::sync({ &replacement });
    replacement.finish(digestRead);
}

QHFileWrite::Replacement::Replacement(const QByteArray &data, const QString &path)
    : m_path(path)
    , m_target(resolvedTarget(path))
{
    // Recorded before the bytes land, so that a watcher woken by the rename already knows them.
    QHOwnFileContent::record(data, path);

    const QByteArray targetName = QFile::encodeName(m_target);
    struct stat status { };
    mode_t mode = 0;
    if (::stat(targetName.constData(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            throw QHSystemError(QStringLiteral("POSIX"), S_ISDIR(status.st_mode) ? EISDIR : EINVAL,
                QStringLiteral("This is ") + QHRegularFile::kindName(status.st_mode) + QStringLiteral(", not a file."));
        // rename() asks for write permission on the folder only and would replace a read-only
        // file.
        if (::access(targetName.constData(), W_OK) != 0)
            throw QHSystemError::fromErrno(errno);
        // Keeps the nine permission bits, so 0100640 becomes 0640.
        mode = status.st_mode & 0777;
    } else {
        mode = QHFileTemporary::newFileMode();
    }
    // Made in the target's own folder, as rename() cannot cross file systems.
    m_temporary = QHFileTemporary::write(QFileInfo(m_target).absolutePath(), QHFileTemporary::Purpose::write, data,
        mode, QHExtendedAttributes::savePreserved(m_target));
}

void QHFileWrite::Replacement::sync(const QList<Replacement *> &replacements)
{
    QList<QHFileTemporary::File *> files;
    files.reserve(replacements.size());
    for (Replacement *replacement : replacements)
        files.append(&replacement->m_temporary);
    QHFileTemporary::sync(files);
}

void QHFileWrite::Replacement::finish(const QString *digestRead)
{
    const QByteArray &temporary = m_temporary.syncedPath();
    // Held until the return, so that no other writer taking turns can rename between the digest
    // test and the rename below.
    const FolderTurn turn(QFileInfo(m_target).absolutePath());
    if (digestRead && digestOnDisk(m_target) != *digestRead) {
        m_temporary.remove();
        throw QHSyncError::changedOnDisk(m_path);
    }
    if (::rename(temporary.constData(), QFile::encodeName(m_target).constData()) != 0) {
        // Saved before remove(), whose own calls may overwrite errno.
        const int error = errno;
        m_temporary.remove();
        throw QHSystemError::fromErrno(error);
    }
    m_temporary.placed();
}
