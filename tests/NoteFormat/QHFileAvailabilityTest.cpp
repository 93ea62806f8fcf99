/*
 * Checks what the availability functions answer for plain files and for files in a cloud folder,
 * with a fake ubiquity service in place of the real one. A test changes the fake's download
 * states, its sign-in flag or the forced network state, then calls the static functions, which
 * look the service up as a shared object. Since the service and the network state are shared by
 * the whole process, the fixture puts both back when the test ends.
 */
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHPlatform/QHNetworkStatus.h"
#include "tests/support/QHSyncFakes.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using Wait = QHFileAvailability::DownloadWait;
using namespace std::chrono_literals;

namespace {

// The members are built in this order: the fake takes root, so root has to be declared before it.
struct CloudFolder {
    QString root = QHTest::homeDir() + "/cloud";
    std::shared_ptr<FakeUbiquity> ubiquity = std::make_shared<FakeUbiquity>(root);

    CloudFolder()
    {
        QDir().mkpath(root + "/sub");
        // The last row of the download state table needs paths that have no state at all, so the
        // fake gets no fallback.
        ubiquity->fallback = std::nullopt;
        QHUbiquity::setShared(ubiquity);
    }
    ~CloudFolder()
    {
        // Both settings outlive this object; left in place, they would reach the next test in the
        // process.
        QHUbiquity::setShared(nullptr);
        QHNetworkStatus::shared().setHasNetworkForTesting(std::nullopt);
    }
};

} // namespace

TEST(FileAvailability, OutsideACloudContainerEveryExistingFileIsHere)
{
    const QString path = QHTest::homeDir() + "/plain/a.md";
    QHTest::writeFile(path, "x");
    EXPECT_TRUE(QHFileAvailability::isSafeToReadNow(path));
    EXPECT_TRUE(QHFileAvailability::isHere(path));
    EXPECT_EQ(QHFileAvailability::dataIfSafeToReadNow(path), QByteArray("x"));
    // A file that is already here wins over the limit, so even a wait of 0 ms ends with here and
    // not with timedOut.
    EXPECT_EQ(QHFileAvailability::waitForDownload(path, 0ms), Wait::here);
    EXPECT_FALSE(QHFileAvailability::isAtItsPlace(QHTest::homeDir() + "/plain/missing.md"));
    EXPECT_EQ(QHFileAvailability::placeholderPath("/a/Plan.md"), "/a/.Plan.md.icloud");
}

TEST(FileAvailability, DownloadStatesDecideWhetherACloudFileIsSafeToRead)
{
    CloudFolder cloud;
    const QString file = cloud.root + "/sub/n.md";
    QHTest::writeFile(file, "x");
    struct Case {
        std::optional<QHDownloadingStatus> own;
        std::optional<QHDownloadingStatus> folder;
        bool safe;
    };
    const QList<Case> cases {
        { QHDownloadingStatus::notDownloaded, {}, false },
        { QHDownloadingStatus::downloaded, {}, true },
        { QHDownloadingStatus::current, {}, true },
        { {}, QHDownloadingStatus::current, true },
        { {}, QHDownloadingStatus::notDownloaded, false },
        // No state on the file nor on any enclosing cloud folder.
        { {}, {}, false },
    };
    for (const Case &c : cases) {
        // States of the row before must go: the file's current from row three would otherwise
        // still stand in row five, where only the folder's notDownloaded may decide.
        cloud.ubiquity->statuses.clear();
        if (c.own)
            cloud.ubiquity->statuses.insert(file, *c.own);
        if (c.folder)
            cloud.ubiquity->statuses.insert(cloud.root + "/sub", *c.folder);
        EXPECT_EQ(QHFileAvailability::isSafeToReadNow(file), c.safe);
    }
}

TEST(FileAvailability, OnlyAPlaceholderIsAtItsPlaceButNotHereAndIsAskedFor)
{
    CloudFolder cloud;
    const QString file = cloud.root + "/Plan.md";
    QHTest::writeFile(cloud.root + "/.Plan.md.icloud", "placeholder");
    EXPECT_TRUE(QHFileAvailability::isAtItsPlace(file));
    EXPECT_FALSE(QHFileAvailability::isHere(file));
    // The answer is still false, but the call has a side effect: the fake records a request under
    // the real path, not under the placeholder's.
    EXPECT_FALSE(QHFileAvailability::isHereOrAskForIt(file));
    EXPECT_TRUE(cloud.ubiquity->requested.contains(file));
}

TEST(FileAvailability, WaitsEndWithTheReasonTheFileDidNotArrive)
{
    CloudFolder cloud;
    const QString file = cloud.root + "/late.md";
    QHTest::writeFile(cloud.root + "/.late.md.icloud", "placeholder");

    EXPECT_EQ(QHFileAvailability::waitForDownload(file, 0ms), Wait::timedOut);
    cloud.ubiquity->signedIn = false;
    EXPECT_EQ(QHFileAvailability::waitForDownload(file, 1000ms), Wait::signedOut);
    // Signing in again leaves the missing network as the only reason the next wait can report.
    cloud.ubiquity->signedIn = true;
    QHNetworkStatus::shared().setHasNetworkForTesting(false);
    EXPECT_EQ(QHFileAvailability::waitForDownload(file, 1000ms), Wait::offline);
    QHNetworkStatus::shared().setHasNetworkForTesting(true);

    // The flag is set before the wait starts. A cancelled wait has no result of its own and ends
    // as timedOut.
    const std::atomic_bool cancelled = true;
    EXPECT_EQ(QHFileAvailability::waitForDownload(file, 10000ms, &cancelled), Wait::timedOut);

    const QString arrives = cloud.root + "/arrives.md";
    QHTest::writeFile(arrives, "x");
    cloud.ubiquity->statuses.insert(arrives, QHDownloadingStatus::notDownloaded);
    // The waiting thread may read the states while this one writes them, hence the lock. The 300
    // ms lie well inside the limit of 1200 ms.
    std::thread download([&] {
        std::this_thread::sleep_for(300ms);
        QMutexLocker locker(&cloud.ubiquity->lock);
        cloud.ubiquity->statuses.insert(arrives, QHDownloadingStatus::current);
    });
    // The result holds only files that did not arrive, keyed by path, so the file listed twice
    // gives one entry.
    const auto missing = QHFileAvailability::waitForDownloads({ arrives, file, file }, 1200ms);
    // The thread uses locals by reference, and destroying a std::thread that was not joined ends
    // the process.
    download.join();
    EXPECT_EQ(missing, (QHash<QString, Wait> { { file, Wait::timedOut } }));
    EXPECT_TRUE(QHFileAvailability::waitUntilHere(QStringList {}, 0ms).isEmpty());
}
