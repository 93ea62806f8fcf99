/*
 * Drives the engine that makeCloudEngine returns by hand: the listing and the download states are
 * fakes, while the notes are real files in the test's home. A test changes the files, tells the
 * listing what it now holds with setListed, fires onGathered or onUpdate, and then drains the
 * change stream with collect. Because disk and listing are changed separately, a test can make
 * them disagree. The shared ubiquity and the network override outlive a single engine, so
 * CloudCollection clears both when it goes.
 */
#include "QHPlatform/QHNetworkStatus.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "tests/support/QHSyncFakes.h"
#include "QHSyncTestSupport.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace QHSyncTest;
using Kind = QHSyncChange::Kind;

namespace {

// A cloud engine over a folder of the test's home, its listing and download states faked.
struct CloudCollection {
    QString root;
    std::shared_ptr<FakeListing> listing = std::make_shared<FakeListing>();
    std::shared_ptr<FakeUbiquity> ubiquity;
    std::unique_ptr<QHSyncEngine> engine;

    explicit CloudCollection(const QString &name, QHSyncTimings timings = {})
        : root(QHTest::homeDir() + u'/' + name)
    {
        // Notes left here by an earlier use of the same name would be listed too and upset the
        // exact counts of changes.
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        ubiquity = std::make_shared<FakeUbiquity>(root);
        // The fake ubiquity and the container are in place before the engine is made; with no
        // container the factory throws.
        QHUbiquity::setShared(ubiquity);
        listing->container = root;
        engine = QHSyncEngine::makeCloudEngine(listing, timings);
    }
    ~CloudCollection()
    {
        // Members are destroyed only after this body, so the engine is released by hand while the
        // fakes it works with are still installed.
        engine.reset();
        QHUbiquity::setShared(nullptr);
        QHNetworkStatus::shared().setHasNetworkForTesting(std::nullopt);
    }
};

} // namespace

TEST(SyncEngineCloud, WithoutAContainerNoEngineIsMade)
{
    auto listing = std::make_shared<FakeListing>();
    try {
        QHSyncEngine::makeCloudEngine(listing);
        FAIL() << "no container, no engine";
    } catch (const QHSyncError &error) {
        EXPECT_EQ(error.errorCase(), QHSyncError::Case::iCloudUnavailable);
    }
}

TEST(SyncEngineCloud, TheFirstGatheringReleasesWaitersAndAnnouncesUnknownListedFiles)
{
    CloudCollection cloud("gather");
    const QUuid id = QUuid::createUuid();
    writeNote(cloud.root + "/new.md", id, "from another device");
    // Seeded with nothing, the engine knows no note, so the listed file has to come out as added.
    cloud.engine->seedReferences({});
    cloud.engine->startMonitoring();
    EXPECT_EQ(cloud.engine->status().kind, QHSyncEngine::SyncStatus::Kind::syncing);
    // The file is already on disk, but only onGathered ends the gathering, so this wait runs out.
    EXPECT_FALSE(cloud.engine->waitForInitialGather(50));

    cloud.listing->setListed({ cloud.root + "/new.md" });
    cloud.listing->onGathered();
    EXPECT_TRUE(cloud.engine->waitForInitialGather(5000));
    EXPECT_EQ(cloud.engine->status().kind, QHSyncEngine::SyncStatus::Kind::idle);
    const auto changes = collect(*cloud.engine->changes(), 300);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, Kind::added);
    EXPECT_EQ(changes[0].reference.id, id);
    EXPECT_EQ(cloud.engine->downloadProgress(), std::make_pair(1, 1));
}

TEST(SyncEngineCloud, ANoteMovedToTheTrashBeforeItsDownloadIsOneModification)
{
    CloudCollection cloud("moved");
    const QUuid id = QUuid::createUuid();
    writeNote(cloud.root + "/n.md", id, "note");
    // The scan puts n.md among the known references; without it there would be nothing for the
    // trashed file to be a modification of.
    cloud.engine->discoverDocuments();
    cloud.engine->startMonitoring();

    // The note went to the trash elsewhere; here only its not-downloaded form is listed.
    QFile::remove(cloud.root + "/n.md");
    QDir().mkpath(cloud.root + "/.trash");
    // The trashed file is empty, so no id can be read from it. Its path has to lead back to the
    // note: counterpartURLs links .trash/n.md with n.md at the top level.
    QHTest::writeFile(cloud.root + "/.trash/n.md", {});
    cloud.ubiquity->statuses.insert(cloud.root + "/.trash/n.md", QHDownloadingStatus::notDownloaded);
    cloud.listing->setListed({ cloud.root + "/.trash/n.md" });
    cloud.listing->onUpdate({ { cloud.root + "/.trash/n.md" }, {}, { cloud.root + "/n.md" } });

    const auto changes = collect(*cloud.engine->changes(), 300);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, Kind::modified);
    EXPECT_EQ(changes[0].reference.fileURL, cloud.root + "/.trash/n.md");
    EXPECT_TRUE(cloud.ubiquity->requested.contains(cloud.root + "/.trash/n.md"));
}

TEST(SyncEngineCloud, AnUnlistedNoteIsRemovedOnlyOnceTheListingIsQuietAndTheNetworkUp)
{
    QHSyncTimings timings;
    // Both times lie below the 1000 waited while offline, so only the missing network can explain
    // that silence.
    timings.removalCheckInterval = 100;
    timings.listingQuiet = 600;
    CloudCollection cloud("removal", timings);
    const QUuid gone = QUuid::createUuid();
    writeNote(cloud.root + "/gone.md", gone, "gone");
    writeNote(cloud.root + "/kept.md", QUuid::createUuid(), "kept");
    cloud.engine->discoverDocuments();
    cloud.engine->startMonitoring();
    // Set before the update arrives, so that no removal check can run with the network still taken
    // as up.
    QHNetworkStatus::shared().setHasNetworkForTesting(false);

    QFile::remove(cloud.root + "/gone.md");
    cloud.listing->setListed({ cloud.root + "/kept.md" });
    cloud.listing->onUpdate({ {}, {}, { cloud.root + "/gone.md" } });
    EXPECT_TRUE(collect(*cloud.engine->changes(), 1000).isEmpty()) << "offline: the removal is held";
    EXPECT_TRUE(cloud.engine->cachedReferences().contains(gone));

    QHNetworkStatus::shared().setHasNetworkForTesting(true);
    const auto changes = collect(*cloud.engine->changes(), 1500);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], QHSyncChange::deleted(cloud.root + "/gone.md"));
    EXPECT_FALSE(cloud.engine->cachedReferences().contains(gone));
}

TEST(SyncEngineCloud, AHeldRemovalWithAPlaceholderIsDropped)
{
    QHSyncTimings timings;
    timings.removalCheckInterval = 100;
    timings.listingQuiet = 200;
    CloudCollection cloud("placeholder", timings);
    const QUuid id = QUuid::createUuid();
    writeNote(cloud.root + "/away.md", id, "away");
    writeNote(cloud.root + "/kept.md", QUuid::createUuid(), "kept");
    cloud.engine->discoverDocuments();
    cloud.engine->startMonitoring();
    QHNetworkStatus::shared().setHasNetworkForTesting(true);

    QFile::remove(cloud.root + "/away.md");
    // The placeholder carries the note's name between a dot and .icloud. The listing names neither
    // form, so the file on disk is the only sign that the note still exists.
    QHTest::writeFile(cloud.root + "/.away.md.icloud", "placeholder");
    cloud.listing->setListed({ cloud.root + "/kept.md" });
    cloud.listing->onUpdate({ {}, {}, { cloud.root + "/away.md" } });
    EXPECT_TRUE(collect(*cloud.engine->changes(), 1000).isEmpty());
    EXPECT_TRUE(cloud.engine->cachedReferences().contains(id));
}
