/*
 * Runs an accessor while its file is locked twice: by a reader/writer lock inside the process and
 * by flock on a lock file across processes. Both come from one key, the absolute path with its
 * links resolved, so that different spellings of a path meet at the same locks. The in-process
 * lock is taken first, and the destructors let go in reverse order. Neither step is recursive: an
 * accessor that coordinates the same file again can block itself.
 */
#include "QHFileCoordinator.h"

#include "QHPath.h"
#include "QHXdgFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace {

// Inside this process a reader/writer lock per path, across processes flock on a lock file per
// path under the runtime folder. An entry of the table lives while someone holds or awaits it.
struct PathLock {
    std::shared_mutex lock;
    // Holders and waiters together; read and changed only under g_tableLock.
    int users = 0;
};

std::mutex g_tableLock;
QHash<QString, std::shared_ptr<PathLock>> g_table;

std::shared_ptr<PathLock> acquireEntry(const QString &key)
{
    std::lock_guard guard(g_tableLock);
    auto &entry = g_table[key];
    if (!entry)
        entry = std::make_shared<PathLock>();
    // Counted before the caller waits for the lock. Otherwise the entry could leave the table
    // during the wait, and a newcomer would get a second lock for the same path.
    ++entry->users;
    return entry;
}

void releaseEntry(const QString &key, const std::shared_ptr<PathLock> &entry)
{
    std::lock_guard guard(g_tableLock);
    if (--entry->users == 0)
        g_table.remove(key);
}

class InProcessHold {
public:
    InProcessHold(const QString &key, bool exclusive)
        : m_key(key)
        , m_entry(acquireEntry(key))
        , m_exclusive(exclusive)
    {
        if (m_exclusive)
            m_entry->lock.lock();
        else
            m_entry->lock.lock_shared();
    }
    ~InProcessHold()
    {
        if (m_exclusive)
            m_entry->lock.unlock();
        else
            m_entry->lock.unlock_shared();
        // Comes after the unlock, as the last user takes the entry out of the table.
        releaseEntry(m_key, m_entry);
    }
    InProcessHold(const InProcessHold &) = delete;
    InProcessHold &operator=(const InProcessHold &) = delete;

private:
    QString m_key;
    std::shared_ptr<PathLock> m_entry;
    bool m_exclusive;
};

class FileLockHold {
public:
    explicit FileLockHold(int fd)
        : m_fd(fd)
    {
    }
    ~FileLockHold()
    {
        if (m_fd >= 0) {
            flock(m_fd, LOCK_UN);
            close(m_fd);
        }
    }
    FileLockHold(const FileLockHold &) = delete;
    FileLockHold &operator=(const FileLockHold &) = delete;

private:
    int m_fd;
};

// The same folder for every process of the user, whatever its environment: two processes that
// locked in different folders would not keep each other out.
QString lockFolder()
{
    return QHXdgFolders::runtimeDirectory() + QStringLiteral("/Quillhive/coordination");
}

QString lockFileName(const QString &key)
{
    // A hash gives any path, however long, a file name without slashes: 32 hex digits and ".lock".
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(digest.left(32)) + QStringLiteral(".lock");
}

} // namespace

QString QHFileCoordinator::coordinationKey(const QString &path)
{
    return QHPath::resolvingSymlinks(QFileInfo(path).absoluteFilePath());
}

QString QHFileCoordinator::lockFilePath(const QString &key)
{
    return lockFolder() + u'/' + lockFileName(key);
}

std::optional<QHSystemError> QHFileCoordinator::coordinateReading(const QString &path, const Accessor &accessor)
{
    return coordinate(path, false, accessor);
}

std::optional<QHSystemError> QHFileCoordinator::coordinateWriting(const QString &path, const Accessor &accessor)
{
    return coordinate(path, true, accessor);
}

std::optional<QHSystemError> QHFileCoordinator::coordinate(
    const QString &path, bool exclusive, const Accessor &accessor)
{
    const QString key = coordinationKey(path);
    InProcessHold held(key, exclusive);

    // The lock folder is private to the user: another account must not hold our notes hostage.
    const QString folder = lockFolder();
    if (!QDir().mkpath(folder))
        return QHSystemError::fromErrno(EACCES);
    // mkpath leaves the mode to the umask, and the folder may be there already with a wider one.
    chmod(QFile::encodeName(folder).constData(), S_IRWXU);

    // The lock file stays after use. Were it removed, one process could hold the old file while
    // another locks a new one of the same name.
    const QByteArray lockPath = QFile::encodeName(folder + u'/' + lockFileName(key));
    const int fd = open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return QHSystemError::fromErrno(errno);
    // From here every way out closes the descriptor, an exception from the accessor included.
    FileLockHold fileLock(fd);
    int result;
    do {
        result = flock(fd, exclusive ? LOCK_EX : LOCK_SH);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return QHSystemError::fromErrno(errno);

    accessor(path);
    return std::nullopt;
}
