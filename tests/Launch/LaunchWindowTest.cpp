// The launch and the main windows it finds through their access: the note goes into an untouched
// placeholder only, the engine reaches every main window, and the cold build's banner counts; and
// the fallback offered when the cloud collection's engine cannot be made.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Launch/AppDelegateLaunchBanner.h"
#include "Quillhive/Launch/QHMainWindowAccess.h"
#include "QHPlatform/QHXdgFolders.h"
#include "tests/Launch/QHAlertRecorder.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHSyncFakes.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Main windows the test makes: each with a split view or not, a placeholder touched or not, and
// what was opened in it.
class FakeMainWindows : public QHMainWindowAccess {
public:
    // One fake main window together with a record of what the delegate did to it. The defaults
    // describe a window the launch may fill, so a test switches off just the flag it is about.
    struct Window {
        std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
        bool hasSplitView = true;
        bool pristine = true;
        QStringList opened;
        std::shared_ptr<QHSyncEngine> engine;
        // Counted separately because setting the same engine a second time would leave the pointer
        // above looking unchanged.
        int engineSets = 0;
        QList<QWidget *> accessories;
    };

    // The reference stays valid when more windows are added: the vector may move its pointers, but
    // each Window stays where it was allocated. The order of the calls is the order in which the
    // delegate sees the windows.
    Window &add()
    {
        windows.push_back(std::make_unique<Window>());
        return *windows.back();
    }
    // Finds the record by the widget's address. An unknown or null widget throws, so a call for a
    // window the fake does not have cannot pass unnoticed. The result can be changed although the
    // method is const, because constness stops at the unique_ptr; the const overrides depend on
    // that.
    Window &of(QWidget *widget) const
    {
        for (const auto &window : windows)
            if (window->widget.get() == widget)
                return *window;
        throw std::logic_error("no such window");
    }

    QList<QWidget *> mainWindows() const override
    {
        QList<QWidget *> list;
        for (const auto &window : windows)
            list.append(window->widget.get());
        return list;
    }
    // The window's own widget stands in for its split view, and nullptr means that the window has
    // none.
    QWidget *splitView(QWidget *window) const override { return of(window).hasSplitView ? window : nullptr; }
    bool holdsPristinePlaceholder(QWidget *window) const override { return of(window).pristine; }
    void openNote(QWidget *window, const QString &fileURL) override { of(window).opened.append(fileURL); }
    std::shared_ptr<QHSyncEngine> syncEngine(QWidget *window) const override { return of(window).engine; }
    void setSyncEngine(QWidget *window, const std::shared_ptr<QHSyncEngine> &engine) override
    {
        of(window).engine = engine;
        ++of(window).engineSets;
    }
    // Accessories are noted by address only: they are neither given a parent nor owned here, so
    // the banner's lifetime stays with the delegate.
    void addTitlebarAccessory(QWidget *window, QWidget *accessory) override
    {
        of(window).accessories.append(accessory);
    }
    void removeTitlebarAccessory(QWidget *window, QWidget *accessory) override
    {
        of(window).accessories.removeAll(accessory);
    }
    bool hasTitlebarAccessory(QWidget *window, QWidget *accessory) const override
    {
        return of(window).accessories.contains(accessory);
    }
    QWidget *sheetParent() const override { return nullptr; }

    std::vector<std::unique_ptr<Window>> windows;
};

// Registers a fresh set of fake windows for each test, shared by the fixture and the registry, so
// that a test can add or change windows while the delegate uses them. The delegate is a member and
// is therefore constructed before SetUp registers the fake and destroyed after TearDown has taken
// it away.
class LaunchWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        windows = std::make_shared<FakeMainWindows>();
        QHMainWindowAccess::setRegistered(windows);
    }
    // The registration is static and not tied to the fixture, so without this the next test in the
    // process would start with this test's windows registered.
    void TearDown() override { QHMainWindowAccess::setRegistered(nullptr); }

    std::shared_ptr<FakeMainWindows> windows;
    AppDelegate delegate;
};

} // namespace

// The result says whether the first window could be used, not whether the note was opened: a
// touched placeholder gives true and opens nothing, while a missing window or split view gives
// false. The second window is never tried in its place.
TEST_F(LaunchWindow, TheNoteGoesIntoTheFirstMainWindowOnlyWhileItsPlaceholderIsUntouched)
{
    EXPECT_FALSE(delegate.attachNoteToLaunchWindow(QStringLiteral("/notes/A.md"))) << "no main window yet";

    auto &first = windows->add();
    auto &second = windows->add();
    EXPECT_TRUE(delegate.attachNoteToLaunchWindow(QStringLiteral("/notes/A.md")));
    EXPECT_EQ(first.opened, QStringList { QStringLiteral("/notes/A.md") });
    EXPECT_TRUE(second.opened.isEmpty());

    first.pristine = false;
    EXPECT_TRUE(delegate.attachNoteToLaunchWindow(QStringLiteral("/notes/B.md"))) << "found, left as it is";
    EXPECT_EQ(first.opened.size(), 1);

    first.hasSplitView = false;
    EXPECT_FALSE(delegate.attachNoteToLaunchWindow(QStringLiteral("/notes/C.md")));
    EXPECT_TRUE(second.opened.isEmpty()) << "only the first main window decides";
}

TEST_F(LaunchWindow, TheEngineReachesEveryMainWindowWithASplitViewOnce)
{
    auto &first = windows->add();
    auto &other = windows->add();
    // Without a split view the window is passed over, so its engine must still be null at the end.
    other.hasSplitView = false;
    QTemporaryDir folder;
    const auto engine = std::make_shared<QHSyncEngine>(folder.path());
    delegate.propagateSyncEngine(engine);
    // The same engine again: the count stays at 1 only if this pass notices that the window
    // already has it.
    delegate.propagateSyncEngine(engine);
    EXPECT_EQ(first.engine, engine);
    EXPECT_EQ(first.engineSets, 1) << "a window that has the engine keeps it";
    EXPECT_EQ(other.engine, nullptr);
}

TEST_F(LaunchWindow, TheBannerCountsUnderTheFirstWindowAndRotatesItsHints)
{
    delegate.showLaunchBanner(800);
    EXPECT_FALSE(delegate.launchBanner) << "no main window, no banner";

    auto &first = windows->add();
    windows->add();
    delegate.showLaunchBanner(800);
    ASSERT_TRUE(delegate.launchBanner);
    EXPECT_EQ(first.accessories, QList<QWidget *> { delegate.launchBanner.data() });
    AppDelegate::LaunchProgressBanner &banner = *delegate.launchBanner;
    const QString hint = QStringLiteral("Loading your notes — please be patient while they download and index.");
    EXPECT_EQ(banner.text(), hint + QStringLiteral("  (0 of 800)"));
    // Changing the count alone does not change the text; refresh() builds it again from the
    // current hint, done and total.
    banner.done = 120;
    banner.refresh();
    EXPECT_EQ(banner.text(), hint + QStringLiteral("  (120 of 800)"));
    // Each tick moves on one hint and leaves the count alone: two ticks from the first hint reach
    // this tip, and the third tick below is back at the first.
    for (int tick = 0; tick < 2; ++tick)
        banner.tick();
    EXPECT_EQ(banner.text(),
        QStringLiteral("Tip: only the first launch reads every note — later launches open at once.  (120 of 800)"));
    banner.tick();
    EXPECT_TRUE(banner.text().startsWith(hint)) << "the hints come round again";

    delegate.showLaunchBanner(5);
    EXPECT_EQ(delegate.launchBanner->total, 800) << "a shown banner keeps its counts";
    delegate.hideLaunchBanner();
    EXPECT_FALSE(delegate.launchBanner);
    EXPECT_TRUE(first.accessories.isEmpty());

    AppDelegate::LaunchProgressBanner fresh;
    // A total of 0 leaves the count out altogether, where "(0 of 0)" would otherwise follow the
    // hint.
    fresh.start(0);
    EXPECT_EQ(fresh.text(), hint) << "no count without a total";
}

// The active collection is a cloud one, so the launch pipeline ends in the alert, which is
// answered with Quit. That must leave the store as it was, with the same number of collections and
// the same active one, and the delegate without an engine.
TEST(LaunchFallback, WithoutTheCloudTheUserMayQuitAndNothingIsRegistered)
{
    QHCollectionStore &collections = QHCollectionStore::shared();
    QTemporaryDir cloud;
    const QHCollectionRecord record = collections.registerCollection(QStringLiteral("Cloud"), std::nullopt,
        cloud.path(), true, QHCollectionMode::quillhive, std::nullopt, false, true);
    collections.setActive(record.id);
    // Taken after the cloud collection is registered, so an equal count at the end means that the
    // fallback added nothing.
    const qsizetype registered = collections.collections().size();
    AppDelegate::setCloudListingProvider([] { return std::make_shared<FakeListing>(); });

    // Answers with the button at index 1, which is Quit in the list checked below. It has to exist
    // before the pipeline starts, since the alert comes up during the run.
    QHAlertRecorder quit(1);
    AppDelegate delegate;
    delegate.startLaunchPipeline();
    // The pipeline runs on while events are handled here, and an empty startupTask marks its end.
    // The listing provider is static, so it is taken back only after that.
    ASSERT_TRUE(QHEventWait::until([&] { return !delegate.startupTask; }, 10000));
    AppDelegate::setCloudListingProvider({});

    ASSERT_EQ(quit.alerts.size(), 1);
    const QHAlert &alert = quit.alerts.first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Cloud Storage Not Available"));
    EXPECT_EQ(
        alert.buttons, (QStringList { QStringLiteral("Continue Without Cloud Storage"), QStringLiteral("Quit") }));
    EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("\n\n")));
    EXPECT_EQ(collections.collections().size(), registered);
    EXPECT_EQ(collections.activeCollectionID(), record.id);
    // Quitting still ends the launch in order: the fallback flag is down and links are no longer
    // held back, but the sync does not count as finished because no engine ever ran.
    EXPECT_FALSE(delegate.syncEngine);
    EXPECT_FALSE(delegate.isPerformingLocalOnlyFallback);
    EXPECT_TRUE(delegate.isReadyForDeepLinks);
    EXPECT_FALSE(delegate.launchSyncHasFinished);
}

// The same start as above, answered with button 0, Continue Without Cloud Storage: a local
// collection becomes the active one and the launch goes on to its end with an engine for it.
TEST(LaunchFallback, ContinuingStartsALocalDefaultCollectionInTheDocumentsFolder)
{
    QHCollectionStore &collections = QHCollectionStore::shared();
    QTemporaryDir cloud;
    const QHCollectionRecord record = collections.registerCollection(QStringLiteral("Cloud"), std::nullopt,
        cloud.path(), true, QHCollectionMode::quillhive, std::nullopt, false, true);
    collections.setActive(record.id);
    AppDelegate::setCloudListingProvider([] { return std::make_shared<FakeListing>(); });

    QHAlertRecorder answer(0);
    AppDelegate delegate;
    delegate.startLaunchPipeline();
    ASSERT_TRUE(QHEventWait::until([&] { return !delegate.startupTask; }, 20000));
    AppDelegate::setCloudListingProvider({});

    const std::optional<QHCollectionRecord> local = collections.activeCollection();
    ASSERT_TRUE(local);
    // Canonical paths are compared so that a symbolic link or another spelling of the same folder
    // makes no difference.
    EXPECT_EQ(QDir(local->path).canonicalPath(),
        QDir(QHXdgFolders::documentsDirectory() + QStringLiteral("/Quillhive")).canonicalPath());
    EXPECT_TRUE(local->isDefault);
    EXPECT_FALSE(local->isCloudSynced);
    EXPECT_FALSE(local->collectionDescription);
    ASSERT_TRUE(delegate.syncEngine);
    EXPECT_FALSE(delegate.syncEngine->isICloudCollection());
    EXPECT_TRUE(delegate.launchSyncHasFinished);
    EXPECT_FALSE(delegate.isPerformingLocalOnlyFallback);
}

TEST(LaunchSkeleton, RowsComeFromFileNamesWithTrashAndDailyDates)
{
    // A new random id gives this test an index of its own, which the exact row counts below rely
    // on.
    QHModelContainer::shared().switchToCollection(QUuid::createUuid());
    AppDelegate delegate;
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4), QTimeZone::utc());
    // No files are made at these paths, so everything in the rows comes from the values passed in.
    // A daily date needs the .daily folder and a name of eight digits: 20260305 gives 5 March 2026
    // at midnight UTC, while hyphens or a letter give no date. Lying under .trash marks the row as
    // trashed without costing it its date.
    delegate.insertSkeletonRows({
        { QStringLiteral("/c/Plan.md"), QStringLiteral("Plan"), when },
        { QStringLiteral("/c/.daily/20260305.md"), QStringLiteral("20260305"), when },
        { QStringLiteral("/c/.daily/2026-03-05.md"), QStringLiteral("2026-03-05"), when },
        { QStringLiteral("/c/.daily/2026030a.md"), QStringLiteral("2026030a"), when },
        { QStringLiteral("/c/.trash/.daily/20260305.md"), QStringLiteral("20260305"), when },
    });
    // A new context shows what was really stored. The rows are keyed by path because the title
    // 20260305 occurs twice, once in the trash.
    const auto context = QHModelContainer::shared().newContext();
    QHash<QString, std::shared_ptr<QHNote>> rows;
    for (const auto &note : context->fetch<QHNote>())
        rows.insert(*note->fileURL(), note);
    ASSERT_EQ(rows.size(), 5);
    const QDateTime march5(QDate(2026, 3, 5), QTime(0, 0), QTimeZone::utc());
    EXPECT_EQ(rows["/c/Plan.md"]->title(), QStringLiteral("Plan"));
    EXPECT_EQ(rows["/c/Plan.md"]->modifiedDate(), when);
    EXPECT_TRUE(rows["/c/Plan.md"]->text().isEmpty());
    EXPECT_EQ(rows["/c/.daily/20260305.md"]->dailyDate(), march5);
    EXPECT_FALSE(rows["/c/.daily/2026-03-05.md"]->dailyDate());
    EXPECT_FALSE(rows["/c/.daily/2026030a.md"]->dailyDate());
    EXPECT_TRUE(rows["/c/.trash/.daily/20260305.md"]->isTrashed());
    EXPECT_EQ(rows["/c/.trash/.daily/20260305.md"]->dailyDate(), march5);
    EXPECT_FALSE(rows["/c/.daily/20260305.md"]->isTrashed());

    // A second phase 1 replaces every row.
    delegate.insertSkeletonRows({ { QStringLiteral("/c/Only.md"), QStringLiteral("Only"), when } });
    // One row, not six: the five from the first call are gone.
    EXPECT_EQ(QHModelContainer::shared().newContext()->fetchCount<QHNote>(), 1);
}

TEST(LaunchNotice, TheMetadataNoticeNamesAtMostEightNotes)
{
    EXPECT_EQ(AppDelegate::metadataRecoveryText({ QStringLiteral("A") }),
        QStringLiteral("1 note had corrupted metadata and could not be fully recovered. New identifiers have been "
                       "assigned. Note text is intact.\n\n• A"));
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine.append(QStringLiteral("N%1").arg(i));
    // Exactly eight names still fit without a closing line. With nine, the first eight are listed
    // and the remainder, 9 - 8 = 1, is given as a number.
    const QString eight = AppDelegate::metadataRecoveryText(nine.mid(0, 8));
    EXPECT_TRUE(eight.startsWith(QStringLiteral("8 notes had")));
    EXPECT_TRUE(eight.endsWith(QStringLiteral("• N8")));
    EXPECT_TRUE(AppDelegate::metadataRecoveryText(nine).endsWith(QStringLiteral("• N8\n… and 1 more")));

    QHAlertRecorder shown;
    AppDelegate delegate;
    // The first call shows the name and empties the list; the second finds it empty and shows
    // nothing.
    delegate.quarantinedNoteNames = { QStringLiteral("Broken") };
    delegate.showMetadataRecoveryNotice();
    delegate.showMetadataRecoveryNotice();
    ASSERT_EQ(shown.alerts.size(), 1) << "each list is told once";
    EXPECT_EQ(shown.alerts.first().messageText, QStringLiteral("Note Metadata Recovery"));
    EXPECT_TRUE(delegate.quarantinedNoteNames.isEmpty());
}
