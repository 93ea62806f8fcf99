/*
 * Creates temporary files, syncs them and hands over their paths, and sweeps up those that earlier
 * writes left behind. An Unsynced owns both the descriptor and the name on disk: write() fills it,
 * sync() closes the descriptor and stores the outcome, and take() gives the path away only after a
 * stored success. Dropped before that, it closes and unlinks in its destructor, which is how an
 * exception midway leaves no file. removeStale() works apart from this, going by name, file kind
 * and age.
 */
#include "QHFileTemporary.h"

#include "QHPlatform/QHError.h"

#include <QFile>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <fcntl.h>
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
    // The slash joins the name to the folder, and mkostemp() needs the six X at the very end.
    // isTemporaryName() has to accept whatever comes of these, or removeStale() would pass the
    // files over.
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
            // Read as octal: "0022" gives 022, for which newFileMode() returns 0644.
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask);
        }
    }
    return std::nullopt;
}

} // namespace

mode_t QHFileTemporary::newFileMode()
{
    if (const auto mask = umaskFromProc())
        return 0666 & ~*mask;
    static std::mutex lock;
    // Without the lock a second thread could read the 0 set by the first and put that back last,
    // leaving the process with no umask.
    std::lock_guard guard(lock);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QByteArray QHFileTemporary::make(const QString &folder, Purpose purpose, const QByteArray &data, mode_t mode,
    const QList<QHExtendedAttributes::Attribute> &attributes)
{
    Unsynced file = write(folder, purpose, data, mode, attributes);
    sync({ &file });
    return file.take();
}

QHFileTemporary::Unsynced QHFileTemporary::write(const QString &folder, Purpose purpose, const QByteArray &data,
    mode_t mode, const QList<QHExtendedAttributes::Attribute> &attributes)
{
    Unsynced file;
    file.m_path = QFile::encodeName(folder) + prefixOf(purpose);
    // mkostemp() writes the chosen name over the X in m_path and creates the file as 0600;
    // fchmod() then sets the mode exactly, as the umask does not apply to it.
    file.m_fd = ::mkostemp(file.m_path.data(), O_CLOEXEC);
    if (file.m_fd < 0) {
        // No file was created, so the destructor must find no name to unlink.
        file.m_path.clear();
        throw QHSystemError::fromErrno(errno);
    }
    // A failure leaves nothing: the file goes with `file`.
    if (::fchmod(file.m_fd, mode) != 0)
        throw QHSystemError::fromErrno(errno);
    // One call may take fewer bytes than asked: if 4 of 10 go out, the next starts at offset 4
    // with 6 left.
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

void QHFileTemporary::sync(const QList<Unsynced *> &files)
{
    const auto syncOne = [](Unsynced *file) {
        if (file->m_fd < 0 || file->m_syncError >= 0)
            return;
        file->m_syncError = ::fsync(file->m_fd) == 0 ? 0 : errno;
        if (::close(file->m_fd) != 0 && file->m_syncError == 0)
            file->m_syncError = errno;
        file->m_fd = -1;
    };
    if (files.size() <= 1) {
        for (Unsynced *file : files)
            syncOne(file);
        return;
    }
    for (Unsynced *file : files) {
        if (file->m_fd >= 0)
            ::sync_file_range(file->m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    // Each sync waits mostly for the disk: more threads than cores.
    constexpr int syncsAtOnce = 16;
    // A pool of its own, as the global one is sized by the cores by default; blockingMap() returns
    // once the files are done. 3 files get 3 threads, 40 get 16.
    QThreadPool pool;
    pool.setMaxThreadCount(int(std::min<qsizetype>(files.size(), syncsAtOnce)));
    QtConcurrent::blockingMap(&pool, files, syncOne);
}

// Emptying the source keeps its destructor from unlinking the file that now belongs here.
QHFileTemporary::Unsynced::Unsynced(Unsynced &&other) noexcept
    : m_path(std::exchange(other.m_path, {}))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_syncError(std::exchange(other.m_syncError, -1))
{
}

QHFileTemporary::Unsynced &QHFileTemporary::Unsynced::operator=(Unsynced &&other) noexcept
{
    // Moved onto itself, the object would otherwise discard its own file.
    if (this != &other) {
        discard();
        m_path = std::exchange(other.m_path, {});
        m_fd = std::exchange(other.m_fd, -1);
        m_syncError = std::exchange(other.m_syncError, -1);
    }
    return *this;
}

QHFileTemporary::Unsynced::~Unsynced()
{
    discard();
}

QByteArray QHFileTemporary::Unsynced::take()
{
    if (m_syncError != 0) {
        // Copied first, since discard() resets it; -1 has no errno to report, so a missing sync
        // becomes EINVAL.
        const int error = m_syncError < 0 ? EINVAL : m_syncError;
        discard();
        throw QHSystemError::fromErrno(error);
    }
    // With path and outcome cleared, the destructor leaves the caller's file alone and a second
    // take() throws.
    m_syncError = -1;
    return std::exchange(m_path, {});
}

void QHFileTemporary::Unsynced::discard()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_path.isEmpty())
        ::unlink(std::exchange(m_path, {}).constData());
    m_syncError = -1;
}

bool QHFileTemporary::isTemporaryName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.qh-(write|create)-[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

QStringList QHFileTemporary::removeStale(const QString &folder, const QDateTime &now)
{
    namespace fs = std::filesystem;
    QStringList removed;
    std::error_code error;
    fs::recursive_directory_iterator it(
        fs::path(QFile::encodeName(folder).toStdString()), fs::directory_options::skip_permission_denied, error);
    if (error)
        return removed;
    const qint64 cutoff = now.toSecsSinceEpoch() - staleAfterSeconds;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        const std::string name = it->path().filename().string();
        if (!name.starts_with(".qh-") || !isTemporaryName(QFile::decodeName(QByteArray::fromStdString(name))))
            continue;
        const QByteArray path = QByteArray::fromStdString(it->path().string());
        // Only a plain file of that name, never what a link points to.
        struct stat status { };
        if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // With `now` at 1000 s the cutoff is 700: a file changed at 700 stays, one changed at 699
        // goes.
        if (status.st_mtim.tv_sec >= cutoff)
            continue;
        if (::unlink(path.constData()) == 0)
            removed.append(QFile::decodeName(path));
    }
    return removed;
}
