#include "QHFileTemporary.h"

#include "QHPlatform/QHError.h"

#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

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

QByteArray QHFileTemporary::make(const QString &folder, Purpose purpose, const QByteArray &data, mode_t mode,
    const QList<QHExtendedAttributes::Attribute> &attributes)
{
    QByteArray path = QFile::encodeName(folder) + prefixOf(purpose);
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        throw QHSystemError::fromErrno(errno);
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(path.constData());
        throw QHSystemError::fromErrno(error);
    };
    if (::fchmod(fd, mode) != 0)
        fail(errno);
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        written += n;
    }
    // Set before the file takes its name, so that it never appears without them.
    QHExtendedAttributes::apply(fd, attributes);
    if (::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.constData());
        throw QHSystemError::fromErrno(error);
    }
    return path;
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
        if (status.st_mtim.tv_sec >= cutoff)
            continue;
        if (::unlink(path.constData()) == 0)
            removed.append(QFile::decodeName(path));
    }
    return removed;
}
