/*
 * Answers whether a file can be read now by combining what is on disk with what the shared cloud
 * provider reports, and requests the download when it cannot. The waits request a file once, then
 * poll the same check until it arrives, the network or account rules it out, the limit passes or
 * the caller cancels. Waiting for several files runs the single wait on one thread per distinct
 * path.
 */
#include "QHFileAvailability.h"

#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNetworkStatus.h"
#include "QHPlatform/QHRegularFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

#include <thread>
#include <vector>

#include <algorithm>

namespace {

// Guards the pointer, not the provider's own calls. Callers get a shared_ptr copy, so a provider
// replaced meanwhile lives on until they finish with it.
QMutex providerLock;
std::shared_ptr<QHUbiquity> provider;

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

bool signedOutFor(const QHUbiquity &ubiquity, const QString &path)
{
    return !ubiquity.hasIdentityToken() && ubiquity.isUbiquitousItem(path);
}

} // namespace

void QHUbiquity::setShared(std::shared_ptr<QHUbiquity> newProvider)
{
    QMutexLocker locker(&providerLock);
    provider = std::move(newProvider);
}

std::shared_ptr<QHUbiquity> QHUbiquity::shared()
{
    QMutexLocker locker(&providerLock);
    return provider;
}

QString QHFileAvailability::placeholderPath(const QString &path)
{
    const QFileInfo info(path);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".icloud");
}

bool QHFileAvailability::isAtItsPlace(const QString &path)
{
    return exists(path) || exists(placeholderPath(path));
}

bool QHFileAvailability::isLocalForTesting(QHDownloadingStatus status)
{
    // Any status other than notDownloaded counts as local, so a copy that is present but out of
    // date can be read.
    return status != QHDownloadingStatus::notDownloaded;
}

bool QHFileAvailability::isSafeToReadNow(const QString &path)
{
    const auto ubiquity = QHUbiquity::shared();
    // With no provider set, or for a path outside the container, there is no download to wait for.
    if (!ubiquity || !ubiquity->isUbiquitousItem(path))
        return true;
    if (const auto status = ubiquity->downloadingStatus(path))
        return isLocalForTesting(*status);
    // A file the container has not described yet takes the state of its nearest described folder.
    QString folder = path;
    // Looks at up to three parents: for /c/a/b/n.md these are /c/a/b, /c/a and /c. Leaving the
    // container, or finding no status by then, counts as not safe.
    for (int level = 0; level < 3; ++level) {
        folder = parentOf(folder);
        if (!ubiquity->isUbiquitousItem(folder))
            return false;
        if (const auto status = ubiquity->downloadingStatus(folder))
            return isLocalForTesting(*status);
    }
    return false;
}

void QHFileAvailability::startDownloading(const QString &path)
{
    if (const auto ubiquity = QHUbiquity::shared())
        ubiquity->startDownloading(path);
}

std::optional<QByteArray> QHFileAvailability::dataIfSafeToReadNow(const QString &path)
{
    if (!isSafeToReadNow(path)) {
        startDownloading(path);
        return std::nullopt;
    }
    try {
        // The file can vanish or become unreadable after the check, so a failed read also gives no
        // bytes.
        return QHRegularFile::readAll(path);
    } catch (const QHSystemError &) {
        return std::nullopt;
    }
}

bool QHFileAvailability::isHere(const QString &path)
{
    const QString filePath = QFileInfo(path).absoluteFilePath();
    // A placeholder without the real file settles the answer before the provider is asked.
    if (!exists(filePath) && exists(placeholderPath(filePath)))
        return false;
    return isSafeToReadNow(filePath);
}

bool QHFileAvailability::isHereOrAskForIt(const QString &path)
{
    const bool here = isHere(path);
    if (!here)
        startDownloading(QFileInfo(path).absoluteFilePath());
    return here;
}

QHFileAvailability::DownloadWait QHFileAvailability::waitForDownload(
    const QString &path, std::chrono::milliseconds limit, const std::atomic_bool *cancelled)
{
    if (isHere(path))
        return DownloadWait::here;
    const QString filePath = QFileInfo(path).absoluteFilePath();
    startDownloading(filePath);
    const auto ubiquity = QHUbiquity::shared();
    // Offline is tested before signed out, so it is the reason given when both hold. Both come
    // after the request, which has then already been made.
    if (QHNetworkStatus::shared().isOffline())
        return DownloadWait::offline;
    if (ubiquity && signedOutFor(*ubiquity, filePath))
        return DownloadWait::signedOut;

    const QDeadlineTimer deadline(limit, Qt::PreciseTimer);
    // A limit of zero thus requests the file and returns without sleeping.
    if (deadline.hasExpired())
        return DownloadWait::timedOut;
    for (;;) {
        const qint64 left = deadline.remainingTime();
        // The state is checked again at least every half second or so: with 1200 ms left the steps
        // are about 500, 500 and 200 ms.
        const qint64 step = std::min<qint64>(500, std::max<qint64>(left, 0));
        // Sleep in short slices so that a cancel ends the wait promptly.
        const QDeadlineTimer slice(step, Qt::PreciseTimer);
        while (!slice.hasExpired() && !(cancelled && cancelled->load()))
            QThread::msleep(std::min<qint64>(20, std::max<qint64>(slice.remainingTime(), 1)));
        // Cancelling is tested first, so it gives timedOut even if the file has just arrived.
        if (cancelled && cancelled->load())
            return DownloadWait::timedOut;
        // Tested before the deadline, so a file that arrives during the last step still counts as
        // here.
        if (isHere(path))
            return DownloadWait::here;
        if (QHNetworkStatus::shared().isOffline())
            return DownloadWait::offline;
        if (ubiquity && signedOutFor(*ubiquity, filePath))
            return DownloadWait::signedOut;
        if (deadline.hasExpired())
            return DownloadWait::timedOut;
    }
}

bool QHFileAvailability::waitUntilHere(
    const QString &path, std::chrono::milliseconds limit, const std::atomic_bool *cancelled)
{
    return waitForDownload(path, limit, cancelled) == DownloadWait::here;
}

QHash<QString, QHFileAvailability::DownloadWait> QHFileAvailability::waitForDownloads(
    const QStringList &paths, std::chrono::milliseconds limit, const std::atomic_bool *cancelled)
{
    QStringList unique = paths;
    unique.removeDuplicates();
    QHash<QString, DownloadWait> result;
    if (unique.isEmpty())
        return result;
    // Every wait runs at once, one thread each, so that one slow file delays no other.
    std::vector<DownloadWait> outcomes(unique.size(), DownloadWait::timedOut);
    // Each thread writes only the element at its own index, and the vector is never resized, so no
    // lock is needed. The results are read after all the joins. The limits run side by side: three
    // files with 10 seconds each take about 10 seconds, not 30.
    std::vector<std::thread> waits;
    waits.reserve(unique.size());
    for (qsizetype i = 0; i < unique.size(); ++i)
        waits.emplace_back([&, i] { outcomes[i] = waitForDownload(unique[i], limit, cancelled); });
    for (auto &wait : waits)
        wait.join();
    for (qsizetype i = 0; i < unique.size(); ++i) {
        if (outcomes[i] != DownloadWait::here)
            result.insert(unique[i], outcomes[i]);
    }
    return result;
}

QSet<QString> QHFileAvailability::waitUntilHere(
    const QStringList &paths, std::chrono::milliseconds limit, const std::atomic_bool *cancelled)
{
    const auto missing = waitForDownloads(paths, limit, cancelled);
    return QSet<QString>(missing.keyBegin(), missing.keyEnd());
}
