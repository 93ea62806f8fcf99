// The sidebar's whiteboard list over a real collection folder: listings that overlap, the watcher
// of board files, and the Whiteboards row opening when the first boards appear.

#include "QHCore/Queries/QHSidebarNoteCounts.h"
#include "QHCore/Whiteboards/QHWhiteboardSamples.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"
#include "Quillhive/SidebarOutline/QHSidebarContextMenus.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/Sidebar/QHSidebarTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QMenu>
#include <QMutex>
#include <QSemaphore>

#include <atomic>

namespace {

using Kind = SidebarItem::Kind;

// Lists the folder's board files by name; the test can hold one listing until it lets it go.
class BoardSources : public QHSidebarSources {
public:
    // Runs away from the test's thread: the test goes on waiting and refreshing while one call is
    // blocked in here, which is why the members it shares with the test while listing are atomic
    // or locked.
    QList<QHSidebarWhiteboardFile> whiteboards(const QString &folder) override
    {
        // The number is kept in a local, because a later listing can raise the counter while this
        // one is still blocked. The counter rises before the wait below, so the test can see that
        // a held listing has begun.
        const int call = ++calls;
        // Calls are numbered from 1, so the initial -1 holds none of them.
        if (call == held)
            release.acquire();
        QList<QHSidebarWhiteboardFile> files;
        const QDir dir(folder);
        for (const QFileInfo &file : dir.entryInfoList({ QStringLiteral("*.canvas") }, QDir::Files, QDir::Name))
            files.append({ file.filePath(), file.completeBaseName() });
        // Locked only after the wait, so a held listing does not keep a later one from reading its
        // answer.
        QMutexLocker lock(&mutex);
        // An answer set for this call's number replaces what was found on disk; a call without one
        // returns the folder's files.
        if (const auto answer = answers.find(call); answer != answers.end())
            return *answer;
        return files;
    }
    bool externalFilesEnabled() override { return false; }
    void openWhiteboard(const QHSidebarWhiteboardFile &file) override { asked.append("open " + file.name); }
    void renameWhiteboard(const QHSidebarWhiteboardFile &file, QWidget *window) override
    {
        // The window is written as 1 or 0, so the expected text can require one without knowing
        // its address.
        asked.append(QStringLiteral("rename %1 %2 %3").arg(file.name, file.url).arg(window != nullptr));
    }
    void deleteWhiteboard(const QHSidebarWhiteboardFile &file, QWidget *window) override
    {
        asked.append(QStringLiteral("delete %1 %2 %3").arg(file.name, file.url).arg(window != nullptr));
    }
    QStringList asked;

    std::atomic<int> calls = 0;
    std::atomic<int> held = -1;
    // Starts with no permits, so the held listing sleeps until the test or the fixture's
    // destructor releases one.
    QSemaphore release;
    QMutex mutex;
    QHash<int, QList<QHSidebarWhiteboardFile>> answers;
};

// Members are destroyed in reverse order, so the sidebar goes first, while its sources and the
// index folder still exist.
struct Whiteboards : ::testing::Test {
    Whiteboards()
    {
        sidebar.setSources(sources);
        // Empty counts stand in for the real counting, which these tests do not look at.
        sidebar.setCountWork([](const std::shared_ptr<QHModelStore> &) { return QHSidebarNoteCounts(); });
        sidebar.resize(260, 600);
    }
    // A failed ASSERT leaves a test early, perhaps with a listing still blocked. The permits are
    // given before any member is destroyed, so that listing can end.
    ~Whiteboards() override { sources->release.release(4); }
    // Reads the rows the sidebar has applied, not what the sources returned, so a listing that was
    // dropped does not show here.
    QStringList boardNames() const
    {
        QStringList names;
        for (const SidebarItem &item : sidebar.whiteboardItems)
            names.append(item.name());
        return names;
    }
    // Order counts as well as content. Returns false when the wait runs out, so callers wrap it in
    // an ASSERT.
    bool waitForBoards(const QStringList &names)
    {
        return QHEventWait::until([&] { return boardNames() == names; }, 10000);
    }
    void writeBoard(const QString &name) { QHTest::writeFile(QDir(index.folder.path()).filePath(name), "{}"); }

    QHActiveIndex index;
    std::shared_ptr<BoardSources> sources = std::make_shared<BoardSources>();
    QHContainerOutlineViewController sidebar;
};

} // namespace

// Of two quick refreshes only the second listing applies, even when the first ends last.
TEST_F(Whiteboards, OnlyTheLatestRefreshApplies)
{
    sidebar.viewDidLoad();
    // Loading makes listing 1 by itself; the refreshes below must become 2 and 3 to match the
    // answers set for them.
    ASSERT_TRUE(QHEventWait::until([&] { return sources->calls == 1; }, 5000));
    // The counter shows only that listing 1 has begun; this gives its result time to arrive before
    // the overlap is set up.
    QHEventWait::wait(50);
    {
        QMutexLocker lock(&sources->mutex);
        sources->answers[2] = { { QStringLiteral("/c/Old.canvas"), QStringLiteral("Old") } };
        sources->answers[3] = { { QStringLiteral("/c/New.canvas"), QStringLiteral("New") } };
    }
    sources->held = 2;
    sidebar.refreshWhiteboards();
    // Listing 2 must have taken its number before the next refresh starts, or the two could swap
    // numbers and the wrong one would be held.
    ASSERT_TRUE(QHEventWait::until([&] { return sources->calls == 2; }, 5000));
    sidebar.refreshWhiteboards();
    ASSERT_TRUE(waitForBoards({ QStringLiteral("New") }));
    sources->release.release();
    // Listing 2 now returns Old after New has been applied. The pause gives that late result time
    // to reach the sidebar, since without it the check below would pass too early.
    QHEventWait::wait(200);
    EXPECT_EQ(boardNames(), QStringList { QStringLiteral("New") });
}

// Boards written into the folder reach the list through the watcher; the Whiteboards row opens
// for the first boards unless library sections start collapsed.
TEST_F(Whiteboards, WatcherFollowsBoardFilesAndFirstBoardsOpenTheRow)
{
    for (const bool collapse : { false, true }) {
        SCOPED_TRACE(collapse ? "sections start collapsed" : "sections start open");
        QHEditorSettings::shared().setCollapseLibrarySectionsOnLaunch(collapse);
        // Boards left from the round before would be found at loading, and Plan would no longer be
        // the first board. The names come without their folder, so each is joined to it again.
        for (const QString &name : QDir(index.folder.path()).entryList({ QStringLiteral("*.canvas") }))
            QFile::remove(QDir(index.folder.path()).filePath(name));
        // Each round loads a controller of its own after the setting is changed, since the setting
        // concerns how sections start.
        QHContainerOutlineViewController fresh;
        fresh.setSources(sources);
        fresh.setCountWork([](const std::shared_ptr<QHModelStore> &) { return QHSidebarNoteCounts(); });
        fresh.viewDidLoad();
        // Lets the listing of the empty folder finish, so that Plan arrives as a later change and
        // not as part of loading.
        QHEventWait::wait(100);
        const SidebarItem group = SidebarItem::simple(Kind::whiteboards);
        EXPECT_FALSE(fresh.isExpanded(group));

        writeBoard(QStringLiteral("Plan.canvas"));
        ASSERT_TRUE(QHEventWait::until([&] { return fresh.whiteboardItems.size() == 1; }, 10000));
        EXPECT_EQ(fresh.whiteboardItems.first().name(), QStringLiteral("Plan"));
        // Plan opens the row in the first round, where collapse is false, and leaves it closed in
        // the second.
        EXPECT_EQ(fresh.isExpanded(group), !collapse);

        // More boards leave the row as it is.
        writeBoard(QStringLiteral("Sketch.canvas"));
        ASSERT_TRUE(QHEventWait::until([&] { return fresh.whiteboardItems.size() == 2; }, 10000));
        EXPECT_EQ(fresh.isExpanded(group), !collapse);
    }
}

// A board's row menu opens, renames and trashes that board, with the window to ask in.
TEST_F(Whiteboards, ABoardsRowMenuOpensRenamesAndDeletesThatBoard)
{
    // The registration is static and would outlast this test, so it is taken back below. Only
    // EXPECT checks stand in between, so a failed check cannot skip that.
    QHSidebarSources::setRegistered(sources);
    const QString path = QDir(index.folder.path()).filePath(QStringLiteral("Plan.canvas"));
    QMenu menu;
    // No such file is written: the sources only record what they are asked, so the path just has
    // to come back unchanged.
    QHSidebarContextMenus::fill(menu, SidebarItem::whiteboard(path, QStringLiteral("Plan")), &sidebar);
    QStringList titles;
    for (QAction *action : menu.actions()) {
        titles.append(action->text());
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        // Nothing runs the event loop before the record is compared, so each action has to reach
        // the sources during its trigger, in menu order.
        action->trigger();
    }
    QHSidebarSources::setRegistered(nullptr);
    EXPECT_EQ(titles, QStringList({ "Open", "Rename\u2026", "Delete\u2026" }));
    EXPECT_EQ(sources->asked, QStringList({ "open Plan", "rename Plan " + path + " 1", "delete Plan " + path + " 1" }));
}

// The samples, answered as the application answers them, follow the settings window's switch:
// hidden once it is off and the boards' change is posted, listed again once it is on; a sample's
// row opens that sample's board file.
TEST_F(Whiteboards, TheSamplesFollowTheSwitchAndTheirRowsOpenTheirBoards)
{
    // Board listings still come from the base class; only the sample answers and the opening of a
    // board differ.
    struct SampleSources : BoardSources {
        bool sampleWhiteboardsShown() override { return QHWhiteboardSamples::isShown(); }
        QStringList sampleWhiteboardNames() override { return QHWhiteboardSamples::names(); }
        std::optional<QHSidebarWhiteboardFile> sampleWhiteboard(const QString &name) override
        {
            // A name without a sample file is passed on as no value, not as a board with an empty
            // path.
            const std::optional<QHWhiteboardFile> file = QHWhiteboardSamples::file(name);
            return file ? std::optional<QHSidebarWhiteboardFile>({ file->path(), file->name }) : std::nullopt;
        }
        QStringList opened;
        void openWhiteboard(const QHSidebarWhiteboardFile &file) override { opened.append(file.url); }
    };
    QHUserDefaults &defaults = QHUserDefaults::standard();
    // Without a stored value the switch takes its default, which the first wait below expects to
    // be on.
    defaults.removeObject(QHWhiteboardSamples::showKey);
    auto samples = std::make_shared<SampleSources>();
    QHContainerOutlineViewController fresh;
    fresh.setSources(samples);
    fresh.setCountWork([](const std::shared_ptr<QHModelStore> &) { return QHSidebarNoteCounts(); });
    fresh.viewDidLoad();
    const SidebarItem group = SidebarItem::simple(Kind::whiteboards);
    const SidebarItem samplesGroup = SidebarItem::simple(Kind::sampleWhiteboards);
    // Asks for the children anew on each call, so the same check serves for the group appearing
    // and for it going away.
    const auto listed = [&] { return fresh.children(group).contains(samplesGroup); };
    ASSERT_TRUE(QHEventWait::until(listed, 5000));
    const QList<SidebarItem> rows = fresh.children(samplesGroup);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.first().name(), QStringLiteral("Try a Whiteboard"));
    fresh.activate(rows.first(), false);
    EXPECT_EQ(samples->opened, QStringList { QHWhiteboardSamples::file(QStringLiteral("Try a Whiteboard"))->path() });

    // The samples are listed at this point, so off comes first and each round has a real change to
    // wait for.
    for (const bool shown : { false, true }) {
        SCOPED_TRACE(shown ? "switched on" : "switched off");
        // Stored before the post, so that a refresh started by the notification reads the new
        // value.
        defaults.setBool(QHWhiteboardSamples::showKey, shown);
        QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.whiteboardsChanged"));
        EXPECT_TRUE(QHEventWait::until([&] { return listed() == shown; }, 5000));
    }
    // Puts the switch back to its default for whatever reads these shared defaults next.
    defaults.removeObject(QHWhiteboardSamples::showKey);
}
