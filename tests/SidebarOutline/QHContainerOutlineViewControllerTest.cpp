// The sidebar over a real index file, with a clock the test moves, sources the test fills and a
// recount the test can hold.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHCore/Queries/QHQueryStore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"
#include "Quillhive/Themes/QHTheme.h"
#include "tests/Sidebar/QHSidebarTestSupport.h"
#include "tests/SidebarOutline/QHSidebarRows.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QFile>
#include <QScrollBar>
#include <QSemaphore>

#include <atomic>

namespace {

using Kind = SidebarItem::Kind;

// Time moves when a test calls advance, so debounced work runs inside that call, on the test's own
// thread. It holds one piece of work at a time: a second schedule replaces both the first work and
// its deadline, which is how a burst of requests shrinks to one run.
class FakeTimer : public QHSidebarTimer {
public:
    void schedule(int milliseconds, std::function<void()> work) override
    {
        // The deadline counts from the test's clock: schedule(200) at now = 200 is due at 400, so
        // a request that keeps coming keeps pushing it back.
        due = now + milliseconds;
        m_work = std::move(work);
    }
    // Dropping the deadline is enough: the old work stays stored, but advance looks at due before
    // it calls anything.
    void cancel() override { due.reset(); }
    void advance(int milliseconds)
    {
        now += milliseconds;
        if (due && *due <= now) {
            // One deadline fires once, however far the time jumps: schedule(200) then
            // advance(1000) runs the work a single time, with now already at the end of the jump.
            due.reset();
            m_work();
        }
    }
    int now = 0;
    std::optional<int> due;

private:
    std::function<void()> m_work;
};

// Answers come from public fields that a test changes at will. Nothing here announces a change, so
// a test that alters a field after loading must also post a notification or reload before it
// expects the sidebar to ask again.
class FakeSources : public QHSidebarSources {
public:
    bool sampleWhiteboardsShown() override { return false; }
    std::optional<QHSidebarTodayTasks> todayTasks() override { return today; }
    bool externalFilesEnabled() override { return externalEnabled; }
    bool updateIsAvailable() override { return update; }
    QList<QHSidebarExternalFolder> externalFolders() override { return folders; }
    // An unknown id gives an optional that holds an empty path, not nullopt, so
    // knowsExternalFolder is what tells known ids from unknown ones.
    std::optional<QString> externalFolderPath(const QUuid &id) override { return paths.value(id); }
    bool knowsExternalFolder(const QUuid &id) override { return paths.contains(id); }
    QList<QHSidebarExternalDir> externalSubfolders(const QUuid &id, const QString &relativePath) override
    {
        // Counts the questions, not the folders found, so a test can tell a remembered answer from
        // a second look at the disk.
        ++listings;
        QList<QHSidebarExternalDir> dirs;
        const QDir level(paths.value(id) + u'/' + relativePath);
        // Plain files are left out and names come sorted. The path handed back stays relative to
        // the external folder: "b" at the top level, "b/inner" one level down.
        for (const QString &name : level.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            dirs.append({ relativePath.isEmpty() ? name : relativePath + u'/' + name, name });
        return dirs;
    }

    std::optional<QHSidebarTodayTasks> today;
    bool externalEnabled = false;
    bool update = false;
    QList<QHSidebarExternalFolder> folders;
    QHash<QUuid, QString> paths;
    int listings = 0;
};

// Keeps calls in order with their repeats, so a test can tell one notification from two equal
// ones. Choosing Tasks has its own counter and leaves no entry in filters.
class RecordingDelegate : public QHContainerSelectionDelegate {
public:
    void containerDidSelect(const QHDocListFilter &filter) override { filters.append(filter); }
    void containerDidSelectExternalFolder(const QUuid &id, const QString &path, const QString &) override
    {
        external.append({ id, path });
    }
    void focusNoteList() override { ++focusRequests; }
    void containerDidSelectTasks() override { ++tasks; }

    QList<QHDocListFilter> filters;
    QList<std::pair<QUuid, QString>> external;
    int focusRequests = 0;
    int tasks = 0;
};

// Puts a real index under the sidebar and replaces its timer, its sources and its count work. A
// recount takes two steps: the clock must reach the debounce deadline, which starts the count on
// another thread, and then waitForRecounts must see it finish. Calling startRecount directly skips
// the first step.
class Sidebar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The defaults are shared, and the first test below leaves tagsFirst at true, which would
        // turn the section order round for whichever test ran next.
        QHUserDefaults::standard().setObject(QStringLiteral("tagsFirst"), QJsonValue());
        // This note carries both work and work/plans but counts once for work, so with the next
        // note the work row reads 2.
        index.addNote("One", { "work", "work/plans" });
        index.addNote("Two", { "work" });
        index.addNote("Three", { "home" });
    }

    // Made after the index is filled; loaded as its first showing would load it.
    QHContainerOutlineViewController &sidebar()
    {
        // The first call in a test decides what the initial load sees, so notes, sources and
        // stores that should be there from the start must be set up before it. Later calls return
        // the same sidebar.
        if (!m_sidebar) {
            m_sidebar = std::make_unique<QHContainerOutlineViewController>();
            m_sidebar->setSources(sources);
            auto timer = std::make_unique<FakeTimer>();
            // Taken before the move, which leaves timer null. Until sidebar() has run once, clock
            // is null too, so tests call sidebar() before they advance the time.
            clock = timer.get();
            m_sidebar->setDebounceTimer(std::move(timer));
            // Runs off the test's thread: otherwise acquire would block the very thread that later
            // releases the gate. That is why the counter and the flag are atomic, and the context
            // is made inside the work rather than shared with the test.
            m_sidebar->setCountWork([this](const std::shared_ptr<QHModelStore> &store) {
                ++countRuns;
                // The flag is read once per run, after the run has been counted. A held run uses
                // up one permit, while a run that begins after the flag is cleared passes without
                // one.
                if (holdCounts)
                    gate.acquire();
                QHModelContext context(store);
                return QHSidebarNoteCounts::compute(context);
            });
            // Set before loading, so a notification sent during the load would be recorded as
            // well.
            m_sidebar->delegate = &delegate;
            m_sidebar->resize(260, 600);
            m_sidebar->viewDidLoad();
        }
        return *m_sidebar;
    }

    // Lists visible rows only: the children of a closed row are missing until a test expands it.
    QStringList rows() { return sidebarRows(sidebar()); }

    // Goes through the selection model, as a user's choice does, so the delegate hears of it,
    // unlike with selectItem. A failed assertion here leaves this helper only, and the calling
    // test carries on.
    void select(const SidebarItem &item)
    {
        const QModelIndex index = sidebar().indexOf(item);
        ASSERT_TRUE(index.isValid()) << item.debugText().toStdString();
        sidebar().outlineView()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }

    // The argument is the total since the fixture was made, not since the last wait. Both
    // conditions are needed, because countRuns goes up when a run begins and recountRunning tells
    // when it is over.
    bool waitForRecounts(int finished)
    {
        return QHActiveIndex::waitFor([&] { return countRuns >= finished && !sidebar().recountRunning; });
    }

    QHActiveIndex index;
    std::shared_ptr<FakeSources> sources = std::make_shared<FakeSources>();
    RecordingDelegate delegate;
    FakeTimer *clock = nullptr;
    std::atomic_int countRuns = 0;
    std::atomic_bool holdCounts = false;
    QSemaphore gate;
    // Declared last and so destroyed first, while the delegate it points to and the gate, counters
    // and index its count work uses still exist.
    std::unique_ptr<QHContainerOutlineViewController> m_sidebar;
};

} // namespace

TEST_F(Sidebar, ListsLibraryRowsWithCountsAndTheTagTreeAndSelectsAllNotes)
{
    const QStringList expected { "COLLECTION", "  All Notes 3", "  Untagged", "  Favourites", "  Daily Notes",
        "  Tasks", "  Queries", "  Database Views", "  Whiteboards", "  Archived", "  Trash", "TAGS", "  home 1",
        "  work 2" };
    // A count of zero shows no number, as for Untagged. work/plans is missing because its parent
    // starts closed, and there is no external section while externalEnabled is false.
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(sidebar().libraryItems.size(), 10);
    EXPECT_EQ(sidebar().libraryItems[4], SidebarItem::simple(Kind::tasks));
    // The reload selects All Notes silently; the main window shows it on its own at launch.
    EXPECT_EQ(sidebar().selectedItem(), SidebarItem::simple(Kind::allNotes));
    EXPECT_TRUE(delegate.filters.isEmpty());

    // No reload follows: sectionItems reads the preference at the moment it is asked.
    QHUserDefaults::standard().setBool(QStringLiteral("tagsFirst"), true);
    EXPECT_EQ(sidebar().sectionItems(),
        QList<SidebarItem>(
            { SidebarItem::sectionHeader(SidebarSection::tags), SidebarItem::sectionHeader(SidebarSection::library) }));
}

TEST_F(Sidebar, SelectingRowsTellsTheDelegateTheirFiltersAndGroupClicksKeepTheSelection)
{
    sidebar();
    delegate.filters.clear();
    // work has a child and reports a prefix filter, which takes in work/plans; the leaf row
    // reports its exact tag.
    select(SidebarItem::tagNode("work", "work"));
    sidebar().outlineView()->expand(sidebar().indexOf(SidebarItem::tagNode("work", "work")));
    select(SidebarItem::tagNode("work/plans", "plans"));
    select(SidebarItem::simple(Kind::trash));
    select(SidebarItem::simple(Kind::tasks));
    // Four rows were selected but three filters arrive, since Tasks goes to its own delegate
    // method.
    EXPECT_EQ(delegate.filters,
        QList<QHDocListFilter>(
            { QHDocListFilter::tagPrefix("work"), QHDocListFilter::tag("work/plans"), QHDocListFilter::trash() }));
    EXPECT_EQ(delegate.tasks, 1);

    // A click on the database views group (no view yet) keeps the earlier row selected and tells
    // nobody.
    select(SidebarItem::simple(Kind::trash));
    delegate.filters.clear();
    const QModelIndex group = sidebar().indexOf(SidebarItem::simple(Kind::databaseViews));
    // The group is tried both as a new current row and as a click, since either could move the
    // selection away from Trash.
    sidebar().outlineView()->selectionModel()->setCurrentIndex(group, QItemSelectionModel::ClearAndSelect);
    sidebar().outlineViewClicked(group, false);
    EXPECT_EQ(sidebar().selectedItem(), SidebarItem::simple(Kind::trash));
    EXPECT_TRUE(delegate.filters.isEmpty());

    // Silent selections follow the note list's filter.
    sidebar().selectItem(QHDocListFilter::openTasks());
    // The open tasks filter lands on All Notes, not on the Tasks row.
    EXPECT_EQ(sidebar().selectedItem(), SidebarItem::simple(Kind::allNotes));
    sidebar().selectItem(QHDocListFilter::tag("work/plans"));
    EXPECT_EQ(sidebar().selectedItem(), SidebarItem::tagNode("work/plans", "plans"));
    EXPECT_TRUE(delegate.filters.isEmpty());
    EXPECT_FALSE(sidebar().isExternalSelection());

    // All Notes from elsewhere: through the selection and once more explicitly.
    sidebar().selectAllNotes();
    EXPECT_EQ(delegate.filters, QList<QHDocListFilter>({ QHDocListFilter::allNotes(), QHDocListFilter::allNotes() }));
    EXPECT_EQ(sidebar().savedSelectedItem, SidebarItem::simple(Kind::allNotes));
}

TEST_F(Sidebar, ABurstOfChangesRecountsOnceAndAnImportPutsItOff)
{
    sidebar();
    // The posts fall at 0, 100 and 200 ms and the clock stands at 300 after the loop with nothing
    // run. At 400 the count starts, so the delay is longer than 100 ms and at most 200 ms,
    // measured from the last post.
    for (int i = 0; i < 3; ++i) {
        QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tagsChanged"));
        clock->advance(100);
    }
    EXPECT_EQ(countRuns, 0);
    clock->advance(100);
    ASSERT_TRUE(waitForRecounts(1));
    EXPECT_EQ(sidebar().recountsStarted(), 1);

    QHImportActivity::begin();
    sidebar().dataDidChange();
    sidebar().dataDidChange();
    clock->advance(1000);
    // No deadline is left after 1000 ms, so the requests made during the import are neither
    // running nor waiting on the timer.
    EXPECT_FALSE(clock->due);
    // No further change is reported after this, so the second recount comes from the end of the
    // import alone. Each begin needs its end, or recounts stay put off.
    QHImportActivity::end();
    clock->advance(200);
    ASSERT_TRUE(waitForRecounts(2));
    EXPECT_EQ(sidebar().recountsStarted(), 2);

    // Requests while a recount runs make exactly one more.
    holdCounts = true;
    // The first call starts run 3, which stops at the gate. The other two fall together into one
    // pending request, which becomes run 4.
    sidebar().startRecount();
    sidebar().startRecount();
    sidebar().startRecount();
    EXPECT_TRUE(sidebar().recountPending);
    holdCounts = false;
    // Run 3 needs a permit if it already waits at the gate. Run 4 begins after the flag was
    // cleared and passes without one, so a spare permit does no harm.
    gate.release(2);
    ASSERT_TRUE(waitForRecounts(4));
    EXPECT_EQ(sidebar().recountsStarted(), 4);
    EXPECT_FALSE(sidebar().recountPending);
}

TEST_F(Sidebar, ACountOnlyChangeKeepsRowsSelectionAndScrollAndANewTagKeepsOpenTags)
{
    // A low window makes the rows overflow, so the scroll bar has a range to move in.
    sidebar().resize(260, 120);
    const SidebarItem work = SidebarItem::tagNode("work", "work");
    sidebar().outlineView()->expand(sidebar().indexOf(work));
    select(SidebarItem::tagNode("work/plans", "plans"));
    sidebar().outlineView()->verticalScrollBar()->setValue(3);
    // Read back rather than assumed to be 3, because the scroll bar clamps a value to its range.
    const int scroll = sidebar().outlineView()->verticalScrollBar()->value();
    const int reloads = sidebar().fullReloads();
    delegate.filters.clear();

    // Raises work from 2 to 3 without adding a row, so the count must change in place and
    // fullReloads must stand still.
    index.addNote("Four", { "work" });
    sidebar().startRecount();
    ASSERT_TRUE(waitForRecounts(1));
    EXPECT_EQ(sidebar().fullReloads(), reloads);
    EXPECT_TRUE(rows().contains(QStringLiteral("  work 3")));
    EXPECT_EQ(sidebar().selectedItem(), SidebarItem::tagNode("work/plans", "plans"));
    EXPECT_EQ(sidebar().outlineView()->verticalScrollBar()->value(), scroll);
    EXPECT_TRUE(delegate.filters.isEmpty());

    // A new tag needs a new row, which costs exactly one full reload. Expansion and selection have
    // to be put back afterwards without telling the delegate.
    index.addNote("Five", { "garden" });
    sidebar().startRecount();
    ASSERT_TRUE(waitForRecounts(2));
    EXPECT_EQ(sidebar().fullReloads(), reloads + 1);
    EXPECT_TRUE(sidebar().isExpanded(work));
    EXPECT_EQ(sidebar().selectedItem(), SidebarItem::tagNode("work/plans", "plans"));
    EXPECT_TRUE(delegate.filters.isEmpty());
}

TEST_F(Sidebar, ARecountOfALeftCollectionIsDropped)
{
    sidebar();
    holdCounts = true;
    sidebar().startRecount();
    // Raised by hand while the run is under way, as a collection switch would raise it, so the
    // run's result belongs to an older generation.
    ++sidebar().recountGeneration;
    // Added before the gate opens, so the held count includes this tag. Its row would appear if
    // the stale result were taken over.
    index.addNote("Late", { "late" });
    holdCounts = false;
    gate.release();
    // A dropped run still ends: recountRunning must fall, or later requests would wait behind it.
    ASSERT_TRUE(waitForRecounts(1));
    EXPECT_FALSE(rows().contains(QStringLiteral("  late 1")));
}

TEST_F(Sidebar, DeletingTheLastQueryRemovesItsRowWhileAnUnreadableFolderKeepsThem)
{
    QHSavedQuery query(QUuid::createUuid(), QStringLiteral("Open work"), QHSavedQuery::Combiner::all, {},
        QDateTime::currentDateTimeUtc());
    // Saved before the sidebar exists, so the first load already lists it.
    QHQueryStore::shared().save(query);
    sidebar().outlineView()->expand(sidebar().indexOf(SidebarItem::simple(Kind::favourites)));
    EXPECT_EQ(sidebar().savedQueryItems, QList<SidebarItem>({ SidebarItem::savedQuery(query.id, "Open work") }));
    EXPECT_TRUE(rows().contains(QStringLiteral("    Open work")));
    select(SidebarItem::savedQuery(query.id, "Open work"));
    EXPECT_EQ(delegate.filters.last(), QHDocListFilter::savedQuery(query.id));

    // A folder that cannot be listed keeps what was listed.
    const QString folder = QHQueryStore::shared().directory();
    QFile::setPermissions(folder, QFileDevice::WriteOwner);
    // Where the permission bits do not stop reading, as for the root user, the folder can still be
    // listed and this check is skipped.
    if (!QFileInfo(folder).isReadable()) {
        sidebar().reloadSidebar();
        EXPECT_EQ(sidebar().savedQueryItems.size(), 1);
    }
    // Access has to be back before the removal, and before the reload that must see an empty
    // folder rather than an unreadable one.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QHQueryStore::shared().remove(query.id);
    sidebar().reloadSidebar();
    EXPECT_TRUE(sidebar().savedQueryItems.isEmpty());
    EXPECT_FALSE(rows().contains(QStringLiteral("    Open work")));
    // The deleted query was the selected row, so the selection falls back to All Notes.
    EXPECT_EQ(sidebar().selectedItem(), SidebarItem::simple(Kind::allNotes));
}

TEST_F(Sidebar, ExternalFoldersListSubfoldersOnceAndUnreachableOnesCannotBeSelected)
{
    QTemporaryDir outside;
    // Made before "a", so the order a, b expected below has to come from sorting.
    QDir(outside.path()).mkpath(QStringLiteral("b/inner"));
    QDir(outside.path()).mkpath(QStringLiteral("a"));
    QHTest::writeFile(outside.filePath(QStringLiteral("note.md")), "text");
    const QUuid reachable = QUuid::createUuid();
    const QUuid gone = QUuid::createUuid();
    sources->externalEnabled = true;
    sources->folders = { { reachable, "Outside" }, { gone, "Gone" } };
    // The second path is known but does not exist, which turns that folder into an unavailable row
    // that keeps its place in the list.
    sources->paths = { { reachable, outside.path() }, { gone, outside.path() + "/missing" } };

    // Only while the default collection is active.
    QHCollectionStore::shared().ensureDefaultCollection();
    const auto active = QHCollectionStore::shared().activeCollection();
    ASSERT_TRUE(active && active->isDefault);
    ASSERT_TRUE(sidebar().showExternalFilesSection);

    const SidebarItem folder = SidebarItem::externalFolder(reachable, "Outside");
    EXPECT_EQ(sidebar().externalRootItems,
        QList<SidebarItem>(
            { folder, SidebarItem::externalUnavailable(gone, "Gone"), SidebarItem::simple(Kind::externalAddFolder) }));
    sidebar().outlineView()->expand(sidebar().indexOf(folder));
    EXPECT_EQ(sidebar().externalChildren(folder),
        QList<SidebarItem>(
            { SidebarItem::externalDir(reachable, "a", "a"), SidebarItem::externalDir(reachable, "b", "b") }));
    // Taken after the first listing. Asking for the same level again must leave the number as it
    // is, so the answer was remembered.
    const int listings = sources->listings;
    sidebar().externalChildren(folder);
    EXPECT_EQ(sources->listings, listings);

    EXPECT_FALSE(sidebar().shouldSelectItem(SidebarItem::externalUnavailable(gone, "Gone")));
    select(SidebarItem::externalDir(reachable, "b", "b"));
    EXPECT_EQ(delegate.external.last(), std::make_pair(reachable, QStringLiteral("b")));
    EXPECT_TRUE(sidebar().isExternalSelection());
}

TEST_F(Sidebar, CellsShowIconsCountsAndTheTasksNumber)
{
    // The Tasks cell shows the first number, 3.
    sources->today = QHSidebarTodayTasks { 3, 1 };
    const QHSidebarCellContent tag = sidebar().cellContent(SidebarItem::tagNode("work", "work"));
    EXPECT_EQ(tag.symbol, QStringLiteral("tag"));
    EXPECT_TRUE(tag.drawnIcon);
    EXPECT_TRUE(tag.mediumWeight);
    EXPECT_EQ(tag.countText, QStringLiteral("2"));
    const QHSidebarCellContent tasks = sidebar().cellContent(SidebarItem::simple(Kind::tasks));
    EXPECT_EQ(tasks.countText, QStringLiteral("3"));
    EXPECT_EQ(tasks.countColor, QColor(255, 59, 48));
    EXPECT_TRUE(sidebar().cellContent(SidebarItem::simple(Kind::favouriteNotes)).countText.isEmpty());
    EXPECT_EQ(sidebar().cellContent(SidebarItem::simple(Kind::favourites)).addButtonTitle, QStringLiteral("New Query"));
    // Written straight into the map that cellContent reads. The text carries no thousands
    // separator, so 1250 stays "1250".
    sidebar().noteCounts[SidebarItem::simple(Kind::trash)] = 1250;
    EXPECT_EQ(sidebar().cellContent(SidebarItem::simple(Kind::trash)).countText, QStringLiteral("1250"));
    EXPECT_EQ(
        sidebar().cellContent(SidebarItem::simple(Kind::externalAddFolder)).title, QStringLiteral("Add Folder\u2026"));
    // Rendering into an image runs the painting code without a window on screen.
    EXPECT_FALSE(sidebar().grab().isNull());
}

namespace {

// Delivers the event directly and returns once it is handled, so the outline needs no focus and
// the result can be checked on the next line.
void key(QWidget &widget, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, code, modifiers);
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace

TEST_F(Sidebar, RightArrowOpensATagOrHandsFocusOnAndReturnActivatesTheRow)
{
    QHContainerOutlineView &outline = *sidebar().outlineView();
    const SidebarItem work = SidebarItem::tagNode("work", "work");
    select(work);
    key(outline, Qt::Key_Right);
    EXPECT_TRUE(sidebar().isExpanded(work));
    EXPECT_EQ(delegate.focusRequests, 0);
    // The same key on an open tag has nothing left to open, so it passes the focus to the note
    // list.
    key(outline, Qt::Key_Right);
    EXPECT_EQ(delegate.focusRequests, 1);
    // With Shift the tree view's own handling moves into the open tag.
    key(outline, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(delegate.focusRequests, 1);
    // The Shift step moved into the child, so work is selected again before Return, which closes
    // it because it is open.
    select(work);
    key(outline, Qt::Key_Return);
    EXPECT_FALSE(sidebar().isExpanded(work));
}

TEST_F(Sidebar, ThePillFollowsTheUpdateManagerAndTheThemeChoosesTheAppearance)
{
    sidebar().show();
    EXPECT_TRUE(sidebar().updatePill()->isHidden());
    const QString changed = QStringLiteral("com.quillhive.updateAvailabilityChanged");
    // Changing the source alone does nothing; the notification makes the sidebar ask again.
    sources->update = true;
    QHNotificationCenter::defaultCenter().post(changed);
    EXPECT_FALSE(sidebar().updatePill()->isHidden());
    sources->update = false;
    QHNotificationCenter::defaultCenter().post(changed);
    EXPECT_TRUE(sidebar().updatePill()->isHidden());
    EXPECT_FALSE(sidebar().collectionHeaderSymbol().isEmpty());
    // The theme is shared by the whole process, so it is kept here and put back at the end.
    const QHMacThemeName before = QHTheme::shared().name();
    QHTheme::shared().setTheme(QHMacThemeName::nord);
    EXPECT_FALSE(sidebar().isLightAppearance());
    QHTheme::shared().setTheme(QHMacThemeName::seaShell);
    EXPECT_TRUE(sidebar().isLightAppearance());
    EXPECT_EQ(sidebar().palette().color(QPalette::Window), QHTheme::shared().containerBackground());
    QHTheme::shared().setTheme(before);
}

TEST_F(Sidebar, ACollectionSwitchForgetsTheChoiceAndShowsAllNotes)
{
    select(SidebarItem::tagNode("work", "work"));
    const int generation = sidebar().recountGeneration;
    delegate.filters.clear();
    // Posts the notification without changing the collection, so the tag rows stay and only the
    // sidebar's reaction is tested.
    QHNotificationCenter::defaultCenter().post(qhCollectionDidSwitch);
    // The higher generation is what makes a count begun before the switch worthless.
    EXPECT_EQ(sidebar().recountGeneration, generation + 1);
    EXPECT_EQ(sidebar().selectedItem(), SidebarItem::simple(Kind::allNotes));
    // The tag row was still selected (the same rows stayed), so the selection tells too.
    EXPECT_EQ(delegate.filters, QList<QHDocListFilter>({ QHDocListFilter::allNotes(), QHDocListFilter::allNotes() }));
    EXPECT_EQ(sidebar().savedSelectedItem, SidebarItem::simple(Kind::allNotes));
}
