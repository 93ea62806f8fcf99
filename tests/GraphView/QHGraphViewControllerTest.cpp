// The graph view controller offscreen with a builder of canned snapshots: its texts, the capped
// notice in en_US, which choices rebuild and which only highlight, the link-rows notification,
// and builds dropped because a newer one started or the collection changed.

#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/GraphView/QHGraphViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Runs the controller on canned snapshots instead of a store's notes. The controller takes the
// store from its source, hands it to the builder away from the test's thread, and emits
// snapshotShown once it has displayed the result. A test therefore sets the snapshot first,
// triggers the build and then lets the event loop run until the signal or the build count arrives.
// The totals are free of the node count, so a snapshot can claim 5,000 notes and hold no nodes.
// Holding the builder keeps a build running while the test changes something under it.
QHGraphSnapshot snapshotOf(qsizetype nodeCount, qint64 totalNotes, bool isCapped, qsizetype edgeCount = 0)
{
    QHGraphSnapshot snapshot;
    for (qsizetype i = 0; i < nodeCount; ++i)
        snapshot.nodes.append(GraphNode(QUuid::createUuid(), QStringLiteral("N%1").arg(i), false, 0, -1, 0, {}));
    for (qsizetype i = 0; i + 1 < nodeCount && i < edgeCount; ++i)
        snapshot.edges.append({ snapshot.nodes[i].id, snapshot.nodes[i + 1].id });
    snapshot.totalNotes = totalNotes;
    snapshot.isCapped = isCapped;
    snapshot.tags = { QStringLiteral("work") };
    return snapshot;
}

// Answers every build with the snapshot it holds, counting the builds and what they asked for;
// while held, builds wait until released.
struct FakeBuilder {
    QHGraphSnapshot snapshot;
    // Atomic because a build raises it on another thread while the tests poll it.
    std::atomic<int> builds = 0;
    std::optional<QString> lastTag;
    std::shared_ptr<QHModelStore> lastStore;
    // One permit lets one held build go on, so a test releases as many as it expects to run.
    QSemaphore gate;
    bool held = false;

    QHGraphViewController::SnapshotBuilder function()
    {
        return [this](const std::shared_ptr<QHModelStore> &store, GraphScope, const std::optional<QString> &tag,
                   const std::optional<QUuid> &) {
            if (held)
                gate.acquire();
            lastTag = tag;
            lastStore = store;
            // Raised after the tag and the store are written, so a test that has seen the new
            // count can read both.
            ++builds;
            return snapshot;
        };
    }
};

class GraphViewControllerTest : public ::testing::Test {
protected:
    FakeBuilder builder;
    std::shared_ptr<QHModelStore> store = QHModelStore::inMemory();
    std::unique_ptr<QHGraphViewController> controller = std::make_unique<QHGraphViewController>();
    // Default construction takes the default locale of that moment, before SetUp replaces it, so
    // TearDown can put it back.
    QLocale previousLocale;

    void SetUp() override
    {
        // Fixes the digit grouping: the capped notice is compared with "2,000" and "5,321", commas
        // included.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        controller->setSnapshotBuilder(builder.function());
        // Reads the member at the time of the call, so assigning another store to it is how a test
        // switches the collection.
        controller->setStoreSource([this] { return store; });
        controller->resize(600, 400);
    }
    void TearDown() override
    {
        // Order matters: builds that are still waiting get permits before the controller goes, so
        // none stays blocked on the gate. Ten is more than a test here holds at once.
        builder.held = false;
        builder.gate.release(10);
        controller.reset();
        QLocale::setDefault(previousLocale);
    }
    // Shows the controller (which builds) and waits for that build to be shown.
    void showAndWait(int shownBefore = 0)
    {
        // The spy is in place before show(), so a snapshot shown right away is not missed.
        QSignalSpy shown(controller.get(), &QHGraphViewController::snapshotShown);
        controller->show();
        // wait() looks for a further signal, so one that arrived during show() has to be
        // recognised by the count.
        ASSERT_TRUE(shown.count() > shownBefore || shown.wait(5000));
    }
    // Takes the change as a function so that the spy is listening before the build starts. A
    // failed assertion here ends this helper, not the test that called it.
    void rebuildAndWait(const std::function<void()> &change)
    {
        QSignalSpy shown(controller.get(), &QHGraphViewController::snapshotShown);
        change();
        ASSERT_TRUE(shown.wait(5000));
    }
};

} // namespace

TEST_F(GraphViewControllerTest, LocalGraphTexts)
{
    controller->show();
    EXPECT_EQ(controller->emptyLabel()->text(), QStringLiteral("No note selected"));
    EXPECT_TRUE(controller->emptyLabel()->isVisible());
    EXPECT_FALSE(controller->graphView()->isVisible());
    // Without a note the local graph has nothing to centre on, so showing the view starts no
    // build.
    EXPECT_EQ(builder.builds, 0);
    // Plain text keeps Qt from reading the label's content as markup.
    EXPECT_EQ(controller->emptyLabel()->textFormat(), Qt::PlainText);

    // A graph of the note alone counts as empty, although it has a node.
    builder.snapshot = snapshotOf(1, 1, false);
    rebuildAndWait([&] { controller->setCurrentNote(QUuid::createUuid()); });
    EXPECT_EQ(controller->emptyLabel()->text(), QStringLiteral("No Backlinks\nAdd [[links]] to connect notes"));
    // Two nodes with an edge are a graph.
    builder.snapshot = snapshotOf(2, 2, false, 1);
    rebuildAndWait([&] { controller->rebuildGraph(); });
    EXPECT_FALSE(controller->emptyLabel()->isVisible());
    EXPECT_TRUE(controller->graphView()->isVisible());
    EXPECT_EQ(controller->graphView()->nodes().size(), 2);
}

// A build still running when the note is cleared is dropped.
TEST_F(GraphViewControllerTest, ClearedNoteDropsTheRunningBuild)
{
    builder.snapshot = snapshotOf(2, 2, false, 1);
    // The build stops at the gate, which leaves time to clear the note while it is running.
    builder.held = true;
    controller->setCurrentNote(QUuid::createUuid());
    controller->show();
    controller->setCurrentNote(std::nullopt);
    builder.gate.release();
    // The count proves that the build did finish, and that clearing the note did not start
    // another.
    ASSERT_TRUE(QTest::qWaitFor([&] { return builder.builds.load() == 1; }, 5000));
    // Lets the event loop deliver the late result, so that the checks below show it was ignored
    // and not just still on its way.
    QTest::qWait(50);
    EXPECT_EQ(controller->emptyLabel()->text(), QStringLiteral("No note selected"));
    EXPECT_TRUE(controller->graphView()->nodes().isEmpty());
}

TEST_F(GraphViewControllerTest, GlobalTextsAndTheCappedNotice)
{
    controller->setScope(GraphScope::global);
    ASSERT_TRUE(controller->filterBar());
    // An empty string in either text column means that the label must be hidden.
    const struct {
        QHGraphSnapshot snapshot;
        QString empty;
        QString notice;
    } cases[] = {
        { snapshotOf(0, 0, false), QStringLiteral("No Notes\nCreate a note to get started"), QString() },
        { snapshotOf(0, 5000, true),
            QStringLiteral("No Linked Notes\nNone of these 5,000 notes links to another. Pick a tag to see its notes."),
            QString() },
        { snapshotOf(2000, 5321, true), QString(),
            QStringLiteral("Showing the 2,000 most-linked of 5,321 notes. Pick a tag to see its notes.") },
    };
    bool first = true;
    for (const auto &c : cases) {
        builder.snapshot = c.snapshot;
        // The first round shows the controller, which builds by itself; later rounds have to ask
        // for a rebuild.
        if (std::exchange(first, false))
            showAndWait();
        else
            rebuildAndWait([&] { controller->rebuildGraph(); });
        EXPECT_EQ(controller->emptyLabel()->isVisible(), !c.empty.isEmpty());
        if (!c.empty.isEmpty()) {
            EXPECT_EQ(controller->emptyLabel()->text(), c.empty);
        }
        // Capped alone does not bring up the notice: the second case has no nodes, and the empty
        // label already names the 5,000 notes.
        EXPECT_EQ(controller->noticeLabel()->isVisible(), !c.notice.isEmpty());
        EXPECT_EQ(controller->noticeText(), c.notice);
        // The toggle for notes without links can be used only when the snapshot holds the whole
        // collection.
        EXPECT_EQ(controller->filterBar()->orphanToggle()->isEnabled(), !c.snapshot.isCapped);
    }
}

TEST_F(GraphViewControllerTest, UncappedTagChoiceHighlightsAndCappedOneRebuilds)
{
    controller->setScope(GraphScope::global);
    builder.snapshot = snapshotOf(3, 3, false, 2);
    showAndWait();
    const int builds = builder.builds;
    // Calls the delegate method directly, as the filter bar would, without going through its menu.
    controller->graphFilterBarDidSelectTag(controller->filterBar(), QStringLiteral("work"));
    EXPECT_EQ(controller->graphView()->filteredTagName(), QStringLiteral("work"));
    controller->graphFilterBarDidSelectTag(controller->filterBar(), std::nullopt);
    EXPECT_FALSE(controller->graphView()->filteredTagName());
    // A build started by mistake would run in another thread, so it gets time to show up in the
    // count.
    QTest::qWait(50);
    EXPECT_EQ(builder.builds, builds);

    // From here the graph is capped, so notes with the tag may lie outside it. Highlighting is no
    // longer enough, and the tag has to reach the builder.
    builder.snapshot = snapshotOf(2000, 5321, true, 2);
    rebuildAndWait([&] { controller->rebuildGraph(); });
    builder.snapshot = snapshotOf(0, 0, false);
    rebuildAndWait([&] { controller->graphFilterBarDidSelectTag(controller->filterBar(), QStringLiteral("work")); });
    EXPECT_EQ(builder.lastTag, QStringLiteral("work"));
    // The snapshot is already limited to the tag, so nothing is highlighted as well.
    EXPECT_FALSE(controller->graphView()->filteredTagName());
    EXPECT_EQ(controller->emptyLabel()->text(), QStringLiteral("No Notes\nNo notes with this tag"));

    // Still capped with the tag: the notice names it.
    builder.snapshot = snapshotOf(2000, 2400, true, 2);
    // A plain rebuild keeps the chosen tag, which the notice below then names.
    rebuildAndWait([&] { controller->rebuildGraph(); });
    EXPECT_EQ(controller->noticeText(), QStringLiteral("Showing the 2,000 most-linked of 2,400 notes tagged work."));

    // Reset with a build tag rebuilds without it; without one it does not rebuild.
    rebuildAndWait([&] { controller->graphFilterBarDidReset(controller->filterBar()); });
    EXPECT_FALSE(controller->graphTag());
    EXPECT_FALSE(builder.lastTag);
    const int afterReset = builder.builds;
    controller->graphFilterBarDidReset(controller->filterBar());
    QTest::qWait(50);
    // With no tag to drop, the graph on show is still right and Reset leaves it alone.
    EXPECT_EQ(builder.builds, afterReset);
}

TEST_F(GraphViewControllerTest, LinkRowsRebuildTheLocalGraphOnlyWhenTheyConcernItsNote)
{
    const QUuid current = QUuid::createUuid();
    builder.snapshot = snapshotOf(2, 2, false, 1);
    controller->setCurrentNote(current);
    showAndWait();
    const auto post = [](const QVariantMap &userInfo) {
        QHNotificationCenter::defaultCenter().post(qhLinkRowsChanged, nullptr, userInfo);
    };
    const QVariantList aboutOthers { QVariant(QUuid::createUuid()) };
    const QVariantList aboutCurrent { QVariant(current) };
    // linksChanged set to false settles it, even for the current note. Otherwise a rebuild follows
    // when noteID is the current note, when the targets contain it, or when the targets cannot be
    // read as a list.
    const struct {
        QVariantMap userInfo;
        bool rebuilds;
    } cases[] = {
        { { { QStringLiteral("linksChanged"), false }, { QStringLiteral("noteID"), QVariant(current) } }, false },
        { { { QStringLiteral("noteID"), QVariant(QUuid::createUuid()) }, { QStringLiteral("targets"), aboutOthers } },
            false },
        { { { QStringLiteral("noteID"), QVariant(current) }, { QStringLiteral("targets"), aboutOthers } }, true },
        { { { QStringLiteral("noteID"), QVariant(QUuid::createUuid()) }, { QStringLiteral("targets"), aboutCurrent } },
            true },
        // No list of targets, or one of another type: anything may have changed.
        { { { QStringLiteral("noteID"), QVariant(QUuid::createUuid()) } }, true },
        { { { QStringLiteral("linksChanged"), QStringLiteral("no") }, { QStringLiteral("targets"), 3 } }, true },
    };
    for (const auto &c : cases) {
        // Taken anew for each case, because the builds of earlier cases add up.
        const int before = builder.builds;
        post(c.userInfo);
        if (c.rebuilds) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return builder.builds.load() == before + 1; }, 5000));
        }
        // Runs after the expected build too, so a second build for the same notification would be
        // caught by the exact count.
        QTest::qWait(30);
        EXPECT_EQ(builder.builds, before + (c.rebuilds ? 1 : 0)) << qPrintable(c.userInfo.keys().join(u','));
    }
    // The global graph does not follow link rows.
    const int local = builder.builds;
    // Changing the scope builds once by itself; waiting for that build keeps it apart from the
    // effect of the notification.
    controller->setScope(GraphScope::global);
    ASSERT_TRUE(QTest::qWaitFor([&] { return builder.builds.load() == local + 1; }, 5000));
    // An empty map has no list of targets, which in the local graph would have forced a rebuild.
    post({});
    QTest::qWait(50);
    EXPECT_EQ(builder.builds, local + 1);
}

TEST_F(GraphViewControllerTest, CollectionSwitchDropsTheBuildAndBuildsAgain)
{
    controller->setScope(GraphScope::global);
    builder.snapshot = snapshotOf(3, 3, false, 2);
    builder.held = true;
    controller->show();
    const std::shared_ptr<QHModelStore> first = store;
    // Replaces what the store source returns while the first build, made for the old store, waits
    // at the gate.
    store = QHModelStore::inMemory();
    QSignalSpy shown(controller.get(), &QHGraphViewController::snapshotShown);
    // Two permits: one for the build that will be dropped and one for the build that replaces it.
    builder.gate.release(2);
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_EQ(builder.builds, 2);
    // The second build must have asked for the store again instead of reusing the one the first
    // was given.
    EXPECT_EQ(builder.lastStore, store);
    EXPECT_NE(store, first);
}

TEST_F(GraphViewControllerTest, SameScopeAgainDoesNothing)
{
    controller->setScope(GraphScope::global);
    builder.snapshot = snapshotOf(0, 0, false);
    showAndWait();
    // The generation shows a restarted build at once, without waiting for one to finish.
    const qint64 generation = controller->buildGeneration();
    controller->setScope(GraphScope::global);
    EXPECT_EQ(controller->buildGeneration(), generation);
    controller->setScope(GraphScope::local);
    // The filter bar belongs to the global graph and goes away with it; without a current note the
    // local text returns.
    EXPECT_FALSE(controller->filterBar());
    EXPECT_EQ(controller->emptyLabel()->text(), QStringLiteral("No note selected"));
}

// The inspector's graph tells the main window that the editor is left before the note opens, in
// a later turn; the collection graph's click does not.
TEST_F(GraphViewControllerTest, ClickedNoteOpensInTheMainWindowAfterTheEditorIsLeft)
{
    QWidget mainWindow;
    QStringList events;
    // The opening functions are static and shared by all controllers, and they capture locals of
    // this test by reference.
    QHGraphViewController::setNoteOpening({ [&] { return &mainWindow; },
        [&](QWidget *window, const QUuid &id) {
            EXPECT_EQ(window, &mainWindow);
            events.append(QStringLiteral("open ") + id.toString());
        } });
    const auto observer = QHNotificationCenter::defaultCenter().addObserver(
        QStringLiteral("com.quillhive.editorEngaged"), nullptr, QHNotificationCenter::Delivery::postingThread,
        [&](const QHNotification &) { events.append(QStringLiteral("engaged")); });
    const QUuid id = QUuid::createUuid();
    controller->graphViewDidClickNode(id);
    // Checked before the event loop runs: the notification has arrived within the click, while the
    // opening is still to come.
    EXPECT_EQ(events, QStringList({ QStringLiteral("engaged") }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 5000));
    EXPECT_EQ(events[1], QStringLiteral("open ") + id.toString());

    events.clear();
    controller->setScope(GraphScope::global);
    controller->graphViewDidClickNode(id);
    // Waits for the opening itself, so an "engaged" sent before it would already be in the list
    // and fail the comparison.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.isEmpty() && events.last().startsWith(u"open"); }, 5000));
    EXPECT_EQ(events, QStringList({ QStringLiteral("open ") + id.toString() }));
    QHNotificationCenter::defaultCenter().removeObserver(observer);
    // Cleared because the functions refer to the window and the list, which end with this test.
    QHGraphViewController::setNoteOpening({});
}
