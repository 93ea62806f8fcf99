#include "QHFileTemporary.h"

#include "QHPlatform/QHError.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

namespace {

const char *prefixOf(QHFileTemporary::Purpose purpose)
{
    return purpose == QHFileTemporary::Purpose::create ? "/.qh-create-XXXXXX" : "/.qh-write-XXXXXX";
}

// The umask is read from /proc, which leaves it in place; setting it to read it back would change
// it for a moment for every thread of the process.
std::optional<mode_t> umaskFromProc()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("Umask:")) {
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask);
        }
    }
    return std::nullopt;
}

bool namesFile(const QByteArray &path, const struct stat &file)
{
    struct stat named { };
    return ::lstat(path.constData(), &named) == 0 && named.st_dev == file.st_dev && named.st_ino == file.st_ino;
}

// Takes the lock of a file just made and tells whether the path still stands for it: a sweep that
// came between the making and the lock took it for one left behind and removed it. Where the file
// system has no such locks no sweep removes anything, so the lock's own failure does not count.
bool lockedUnderItsName(int fd, const QByteArray &path)
{
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) { }
    struct stat opened { };
    return ::fstat(fd, &opened) == 0 && namesFile(path, opened);
}

// Removes our temporary file at the path when no write holds it.
bool removeIfAbandoned(const QByteArray &path)
{
    struct stat named { };
    if (::lstat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened { };
    const bool abandoned = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && namesFile(path, opened);
    // Removed while the lock is still ours: a writer that made the file and waits for its lock
    // finds the name gone and makes another.
    const bool removed = abandoned && ::unlink(path.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

mode_t QHFileTemporary::newFileMode()
{
    if (const auto mask = umaskFromProc())
        return 0666 & ~*mask;
    static std::mutex lock;
    std::lock_guard guard(lock);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QHFileTemporary::File QHFileTemporary::make(const QString &folder, Purpose purpose, const QByteArray &data, mode_t mode,
    const QList<QHExtendedAttributes::Attribute> &attributes)
{
    File file = write(folder, purpose, data, mode, attributes);
    sync({ &file });
    file.syncedPath();
    return file;
}

QHFileTemporary::File QHFileTemporary::write(const QString &folder, Purpose purpose, const QByteArray &data,
    mode_t mode, const QList<QHExtendedAttributes::Attribute> &attributes)
{
    // A sweep comes between the making and the lock only by chance; even sweeps run back to back
    // on a loaded machine, which win about half the races, leave 64 attempts no real chance to fail.
    constexpr int attempts = 64;
    File file;
    for (int attempt = 1; file.m_fd < 0; ++attempt) {
        QByteArray path = QFile::encodeName(folder) + prefixOf(purpose);
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            throw QHSystemError::fromErrno(errno);
        if (lockedUnderItsName(fd, path)) {
            file.m_path = path;
            file.m_fd = fd;
            break;
        }
        // The name is gone, or another's now: not ours to remove.
        ::close(fd);
        if (attempt == attempts)
            throw QHSystemError::fromErrno(EAGAIN);
    }
    // A failure leaves nothing: the file goes with `file`.
    if (::fchmod(file.m_fd, mode) != 0)
        throw QHSystemError::fromErrno(errno);
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t n = ::write(file.m_fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw QHSystemError::fromErrno(errno);
        }
        written += n;
    }
    // Set before the file takes its name, so that it never appears without them.
    QHExtendedAttributes::apply(file.m_fd, attributes);
    return file;
}

void QHFileTemporary::sync(const QList<File *> &files)
{
    const auto syncOne = [](File *file) {
        if (file->m_fd < 0 || file->m_syncError >= 0)
            return;
        file->m_syncError = ::fsync(file->m_fd) == 0 ? 0 : errno;
    };
    if (files.size() <= 1) {
        for (File *file : files)
            syncOne(file);
        return;
    }
    for (File *file : files) {
        if (file->m_fd >= 0)
            ::sync_file_range(file->m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    // Each sync waits mostly for the disk: more threads than cores.
    constexpr int syncsAtOnce = 16;
    QThreadPool pool;
    pool.setMaxThreadCount(int(std::min<qsizetype>(files.size(), syncsAtOnce)));
    QtConcurrent::blockingMap(&pool, files, syncOne);
}

void QHFileTemporary::syncFileSystem(const QList<File *> &files)
{
    QHash<dev_t, QList<File *>> byDevice;
    QList<File *> oneByOne;
    for (File *file : files) {
        if (file->m_fd < 0 || file->m_syncError >= 0)
            continue;
        struct stat info { };
        if (::fstat(file->m_fd, &info) == 0)
            byDevice[info.st_dev] << file;
        else
            oneByOne << file;
    }
    for (const QList<File *> &group : std::as_const(byDevice)) {
        if (::syncfs(group.first()->m_fd) == 0) {
            for (File *file : group)
                file->m_syncError = 0;
        } else {
            oneByOne << group;
        }
    }
    sync(oneByOne);
}

QHFileTemporary::File::File(File &&other) noexcept
    : m_path(std::exchange(other.m_path, {}))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_syncError(std::exchange(other.m_syncError, -1))
{
}

QHFileTemporary::File &QHFileTemporary::File::operator=(File &&other) noexcept
{
    if (this != &other) {
        remove();
        m_path = std::exchange(other.m_path, {});
        m_fd = std::exchange(other.m_fd, -1);
        m_syncError = std::exchange(other.m_syncError, -1);
    }
    return *this;
}

QHFileTemporary::File::~File()
{
    remove();
}

const QByteArray &QHFileTemporary::File::syncedPath()
{
    if (m_syncError != 0) {
        const int error = m_syncError < 0 ? EINVAL : m_syncError;
        remove();
        throw QHSystemError::fromErrno(error);
    }
    return m_path;
}

void QHFileTemporary::File::placed()
{
    m_path.clear();
    remove();
}

void QHFileTemporary::File::remove()
{
    // The name goes before the lock does, so that no sweep takes a file of this write.
    if (!m_path.isEmpty())
        ::unlink(std::exchange(m_path, {}).constData());
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    m_syncError = -1;
}

void QHFileTemporary::replaceContents(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat status { };
    const mode_t mode = ::stat(target.constData(), &status) == 0 ? mode_t(status.st_mode & 0777) : newFileMode();
    const qsizetype slash = path.lastIndexOf(u'/');
    File temporary = make(slash > 0 ? path.left(slash) : QStringLiteral("/"), Purpose::write, bytes, mode);
    if (::rename(temporary.syncedPath().constData(), target.constData()) != 0)
        throw QHSystemError::fromErrno(errno);
    temporary.placed();
}

bool QHFileTemporary::isTemporaryName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.qh-(write|create)-[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

QStringList QHFileTemporary::removeAbandoned(const QString &folder)
{
    namespace fs = std::filesystem;
    QStringList removed;
    std::error_code error;
    fs::recursive_directory_iterator it(
        fs::path(QFile::encodeName(folder).toStdString()), fs::directory_options::skip_permission_denied, error);
    if (error)
        return removed;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        const std::string name = it->path().filename().string();
        if (!name.starts_with(".qh-") || !isTemporaryName(QFile::decodeName(QByteArray::fromStdString(name))))
            continue;
        const QByteArray path = QByteArray::fromStdString(it->path().string());
        if (removeIfAbandoned(path))
            removed.append(QFile::decodeName(path));
    }
    return removed;
}
