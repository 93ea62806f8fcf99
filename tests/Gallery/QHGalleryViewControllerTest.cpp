// The gallery over the fixture collection, offscreen: when refreshes run and which results apply,
// how a picked card reaches the main window, the menu's titles, drops in a hand-ordered tag,
// pictures of the cards at two sizes, and drawings on cards in a dark theme.

#include "QHCore/Attachments/QHDrawingAttachment.h"
#include "QHCore/Drawings/QHInkDrawing.h"
#include "QHCore/Index/QHRankComparator.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHCore/NoteFiles/QHNoteDrag.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DocList/QHDocListCommands.h"
#include "Quillhive/DocList/QHFilterBar.h"
#include "Quillhive/DocList/QHGallerySnapshotRenderer.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Gallery/QHGalleryViewController.h"
#include "Quillhive/Sidebar/QHIconPickerPopover.h"
#include "Quillhive/Themes/QHTheme.h"
#include "tests/Gallery/QHGalleryFixture.h"
#include "tests/Launch/QHEventWait.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Pages only know the scheme when it is registered before the application object exists.
const bool schemeRegistered = (QHAttachmentSchemeHandler::registerScheme(), true);

// Plays the main window for the controller: what it is told is appended to a list or counted, and
// what it is asked is answered from fields a test can set. Nothing reacts, so a test sees just the
// calls the controller made, in their order.
class Window : public QHGallerySelectionDelegate {
public:
    void noteSelected(const QUuid &noteID) override { opened.append(noteID); }
    bool isSidebarCollapsed() const override { return sidebarCollapsed; }
    void focusSidebar() override { ++sidebarFocus; }
    void focusEditor() override { ++editorFocus; }
    void showEmptyEditor(const QString &message) override { emptyMessages.append(message); }
    void showEmptyStatePrompt() override { ++prompts; }
    void selectAllNotes() override { ++allNotes; }
    std::optional<QUuid> editorNoteID() const override { return shown; }
    void skipAutosaveOnNextDetach() override { ++skips; }
    // Calls that close editor windows leave no trace here, so no test can check them through this
    // class.
    void closeEditorWindows(const QList<QUuid> &) override { }

    // One entry per hand-over, repeats included. Handing over the same card twice gives size 2,
    // which is how the tests tell "opened again" from "left alone".
    QList<QUuid> opened;
    QStringList emptyMessages;
    bool sidebarCollapsed = false;
    int sidebarFocus = 0;
    int editorFocus = 0;
    int prompts = 0;
    int allNotes = 0;
    int skips = 0;
    // The note the controller is told the editor holds. Empty means none; the trash test fills it
    // so that the controller sees the trashed note as the open one.
    std::optional<QUuid> shown;
};

// A shown controller wired to a recording window and the fixture collection. The store is declared
// before the controller because members are built in that order and the controller's callback
// reads it.
struct Gallery {
    std::shared_ptr<QHModelStore> store = QHGalleryTest::store();
    // The callback looks at the member each time it is called, so assigning another store to it
    // switches the collection under a living controller.
    QHGalleryViewController controller { nullptr, [this] { return store; } };
    Window window;

    // Leaves the controller visible with its first result awaited. Pictures are off by default;
    // the tests that look at rendered cards pass true and then wait for each picture on their own.
    explicit Gallery(bool pictures = false)
    {
        controller.setRendersSnapshots(pictures);
        controller.setSelectionDelegate(&window);
        // At the default card size this width gives more than one column, which the arrow key and
        // drop tests need.
        controller.resize(900, 700);
        controller.show();
        waitForCards();
    }

    // Until a result newer than the current count is applied.
    bool waitForCards(int after = -1)
    {
        // Without an argument the threshold is 0, so the first applied result ends the wait. With
        // 3 it takes a fourth.
        const int before = after >= 0 ? after : 0;
        return QHEventWait::until([&] { return controller.appliedCount() > before; }, 10000);
    }
    // Switches sort and filter and returns once the new cards are in place. It also works with the
    // filter already shown, because setting the same filter still leads to a new applied result.
    void show(const QHDocListFilter &filter, QHDocSortOrder sort = QHDocSortOrder::titleAZ)
    {
        // Read before either setter, so that a result caused by them is counted as new no matter
        // how soon it arrives.
        const int before = controller.appliedCount();
        controller.setSort(sort);
        controller.setFilter(filter);
        // Waiting for the hand-off too means a card selected by the refresh has already reached
        // the window when this returns. A failed assertion here leaves only this helper, not the
        // calling test.
        ASSERT_TRUE(QHEventWait::until(
            [&] { return controller.appliedCount() > before && !controller.isSelectionHandOffPending(); }, 10000));
        // Lets events still queued after the result run before a test reads cards or positions.
        QHEventWait::wait(50);
    }
    // Titles in card order, looked up by ID in the controller's note cache.
    QStringList titles() const
    {
        QStringList shown;
        for (const QUuid &id : controller.cardIDs())
            shown.append(controller.noteCache().value(id).displayTitle);
        return shown;
    }
    // In viewport coordinates, so the point can be given directly to a simulated click on the
    // viewport.
    QPoint centreOf(int row) const
    {
        return controller.collectionView()
            ->visualRect(controller.collectionView()->galleryModel()->index(row))
            .center();
    }
    QWidget *viewport() const { return controller.collectionView()->viewport(); }
    // Fills a new menu on each call, so the answer follows the selection and right-clicked row of
    // that moment. Separators become "-", which lets one list comparison check the grouping as
    // well.
    QStringList menuTitles()
    {
        QMenu menu;
        controller.fillContextMenu(&menu);
        QStringList titles;
        for (const QAction *item : menu.actions())
            titles.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        return titles;
    }
    // Uses a fresh menu as well, so check marks reflect the roles at the time of the call.
    QStringList checkedTitles()
    {
        QMenu menu;
        controller.fillContextMenu(&menu);
        QStringList titles;
        for (const QAction *item : menu.actions()) {
            if (item->isChecked())
                titles.append(item->text());
        }
        return titles;
    }
};

// A clock the test turns by hand.
struct Clock {
    qint64 ms = 100000;
    void install(QHGalleryViewController &controller)
    {
        // The time is read at every call, so adding to the field takes effect without installing
        // the clock again. Between such additions time stands still for the controller, while the
        // event loop runs on real time.
        controller.setClock([this] { return ms; });
    }
};

} // namespace

// Works through one controller in sequence: each step needs the previous refresh to have run,
// since the delay depends on when the last one happened and what it cost.
TEST(GalleryViewController, ChangeDrivenRefreshesAreSpacedAndHeldBackByImports)
{
    QHGalleryTest::ensureIndexed();
    Gallery g;
    Clock clock;
    clock.install(g.controller);
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();

    // The first one waits half a second; a second change meanwhile adds nothing.
    center.post(QHDocument::tagsChangedNotification);
    EXPECT_EQ(g.controller.changeDrivenRefreshDelayMS(), 500);
    center.post(QHDocument::noteRenamedNotification);
    EXPECT_EQ(g.controller.changeDrivenRefreshDelayMS(), 500);
    // The two changes above must end in a single refresh, so the generation may grow by one and no
    // more.
    const qint64 before = g.controller.refreshGeneration();
    ASSERT_TRUE(QHEventWait::until([&] { return !g.controller.isChangeDrivenRefreshScheduled(); }, 3000));
    EXPECT_EQ(g.controller.refreshGeneration(), before + 1);

    // Then at least max(3 × cost, 1 s) after the last one: 0.2 s later the next waits 0.8 s.
    clock.ms += 200;
    // The cost is 0.1 s, so max(0.3, 1) = 1 s, less the 0.2 s already gone, leaves 0.8 s.
    EXPECT_DOUBLE_EQ(QHGalleryViewController::changeDrivenDelay(0.1, 0.2), 0.8);
    // Here the cost decides: max(6, 1) = 6 s, less 1 s gone, leaves 5 s.
    EXPECT_DOUBLE_EQ(QHGalleryViewController::changeDrivenDelay(2.0, 1.0), 5.0);
    // After 30 s the spacing is long over and the difference is negative, so the half second
    // minimum applies.
    EXPECT_DOUBLE_EQ(QHGalleryViewController::changeDrivenDelay(0.1, 30), 0.5);
    center.post(QHDocument::tagsChangedNotification);
    // The real cost differs from run to run, so the expected delay is worked out from the measured
    // one. A cost of 0.1 s gives 800 ms, a cost of 0.5 s gives 1500 - 200 = 1300 ms.
    const int expected
        = int(std::lround(QHGalleryViewController::changeDrivenDelay(g.controller.lastRefreshCost(), 0.2) * 1000));
    EXPECT_EQ(g.controller.changeDrivenRefreshDelayMS(), expected);
    ASSERT_TRUE(QHEventWait::until([&] { return !g.controller.isChangeDrivenRefreshScheduled(); }, 5000));

    // Editor settings matter only to daily notes.
    center.post(qhEditorSettingsChanged);
    EXPECT_FALSE(g.controller.isChangeDrivenRefreshScheduled());

    // During an import a change is only noted; the import's end schedules it.
    QHImportActivity::begin();
    // The import is begun and ended through static functions, not on this controller, so the two
    // calls must stay paired or later tests in the same process would still find an import
    // running.
    center.post(QHDocument::tagsChangedNotification);
    EXPECT_FALSE(g.controller.isChangeDrivenRefreshScheduled());
    EXPECT_TRUE(g.controller.refreshDeferredByImport());
    QHImportActivity::end();
    EXPECT_TRUE(g.controller.isChangeDrivenRefreshScheduled());
    // The note of the held-back change is cleared once it has been turned into a scheduled
    // refresh; otherwise the next import's end would schedule one for nothing.
    EXPECT_FALSE(g.controller.refreshDeferredByImport());
    ASSERT_TRUE(QHEventWait::until([&] { return !g.controller.isChangeDrivenRefreshScheduled(); }, 5000));
    // An import that deferred nothing schedules nothing.
    center.post(QHImportActivity::didFinishNotification);
    EXPECT_FALSE(g.controller.isChangeDrivenRefreshScheduled());
}

// Both halves race a running refresh against a switch. The order of the lines matters: nothing
// between starting the refresh and switching may run the event loop, or the result could be
// applied first.
TEST(GalleryViewController, ResultsOfAnotherCollectionOrFilterChangeNothing)
{
    QHGalleryTest::ensureIndexed();
    Gallery g;
    g.show(QHDocListFilter::favourites());
    ASSERT_EQ(g.titles(), QStringList { "Favourite" });

    // A refresh started before a switch to another collection (an empty one) and finished after it.
    QTemporaryDir other;
    // A separate store in a temporary folder, so it differs from the fixture's store and holds no
    // notes.
    const std::shared_ptr<QHModelStore> empty = QHStoreOpener::open(other.filePath(QStringLiteral("i.store"))).store;
    const int applied = g.controller.appliedCount();
    g.controller.setFilter(QHDocListFilter::allNotes());
    // The refresh just started belongs to the fixture's store. When it finishes, the callback
    // returns this one instead, and the result has to be dropped.
    g.store = empty;
    // That something does not happen can only be seen by giving it time; 400 ms is the chance for
    // the stale result to arrive.
    QHEventWait::wait(400);
    EXPECT_EQ(g.controller.appliedCount(), applied);
    EXPECT_EQ(g.titles(), QStringList { "Favourite" });
    g.store = QHGalleryTest::store();

    // A refresh started before a filter change: only the later filter's cards show.
    g.controller.setFilter(QHDocListFilter::allNotes());
    g.controller.setFilter(QHDocListFilter::trash());
    // The count is still the one read before the store switch, since the dropped result did not
    // raise it.
    ASSERT_TRUE(QHEventWait::until([&] { return g.controller.appliedCount() > applied; }, 10000));
    // Time for the result of the All Notes refresh to turn up late. Had it been applied, the count
    // would be two higher and other titles would show.
    QHEventWait::wait(200);
    EXPECT_EQ(g.controller.appliedCount(), applied + 1);
    EXPECT_EQ(g.titles(), QStringList { "Gone" });
    EXPECT_TRUE(g.controller.emptyLabel()->isHidden());
    // An empty result is applied like any other, which is why waiting for the count works here,
    // and it brings up the label.
    g.show(QHDocListFilter::tag(QStringLiteral("nothing-has-this")));
    EXPECT_FALSE(g.controller.emptyLabel()->isHidden());
}

TEST(GalleryViewController, FirstCardOfANewChoiceOpensAndASelectedCardStaysSelected)
{
    QHGalleryTest::ensureIndexed();
    Gallery g;
    // Must be set before the filter changes, as the next result uses it up. The second refresh in
    // this test opens nothing because the request is gone by then.
    g.controller.setPendingAutoSelectFirst(true);
    g.show(QHDocListFilter::tagPrefix(QStringLiteral("a")));
    EXPECT_EQ(g.window.opened, QList<QUuid> { QHGalleryTest::noteID(9) });
    EXPECT_EQ(g.controller.collectionView()->selectedRows(), QList<int> { 0 });

    // A refresh that still lists the selected card selects it again without opening it.
    g.controller.selectNote(QHGalleryTest::noteID(11), false);
    g.show(QHDocListFilter::tagPrefix(QStringLiteral("a")));
    EXPECT_EQ(g.window.opened.size(), 1);
    EXPECT_EQ(g.controller.collectionView()->selectedRows(), QList<int> { 1 });

    // A note without a card is only remembered.
    g.controller.selectNote(QHGalleryTest::noteID(4));
    EXPECT_EQ(g.controller.selectedNoteID(), QHGalleryTest::noteID(4));
    EXPECT_EQ(g.window.opened.size(), 1);

    // A choice with no notes asks for the start-typing prompt.
    g.controller.setPendingAutoSelectFirst(true);
    g.show(QHDocListFilter::tag(QStringLiteral("nothing-has-this")));
    EXPECT_EQ(g.window.emptyMessages, QStringList { "Start typing to create a note" });
    // The remembered note 4 is let go as well, so the empty choice does not keep a selection from
    // the one before.
    EXPECT_FALSE(g.controller.selectedNoteID());
}

// Plain clicks are handed over after a short wait, keys at once, and extending clicks not at all.
// Where a check follows an action directly, with no event loop in between, it proves the hand-over
// was immediate.
TEST(GalleryViewController, AClickHandsItsNoteOverLaterArrowsAtOnceExtendingNever)
{
    QHGalleryTest::ensureIndexed();
    Gallery g;
    g.show(QHDocListFilter::tagPrefix(QStringLiteral("a")));
    QWidget *viewport = g.viewport();

    QTest::mouseClick(viewport, Qt::LeftButton, {}, g.centreOf(0));
    EXPECT_TRUE(g.window.opened.isEmpty());
    EXPECT_TRUE(g.controller.isSelectionHandOffPending());
    // A second click within the wait replaces the first.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, g.centreOf(1));
    ASSERT_TRUE(QHEventWait::until([&] { return !g.window.opened.isEmpty(); }, 2000));
    // Stays past the wait to show that the first click's note does not follow later; only the
    // second card may be listed.
    QHEventWait::wait(300);
    EXPECT_EQ(g.window.opened, QList<QUuid> { QHGalleryTest::noteID(11) });

    // Clicking the only selected card hands it over again at once.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, g.centreOf(1));
    EXPECT_EQ(g.window.opened.size(), 2);

    // Shift and Ctrl extend the selection and open nothing.
    g.window.opened.clear();
    // The anchor is row 1 from the click before, so this selects rows 0 and 1, and the card
    // clicked last becomes the selected note.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, g.centreOf(0));
    QHEventWait::wait(300);
    EXPECT_TRUE(g.window.opened.isEmpty());
    EXPECT_EQ(g.controller.collectionView()->selectedRows().size(), 2);
    EXPECT_EQ(g.controller.selectedNoteID(), QHGalleryTest::noteID(9));

    // Arrow keys open at once.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, g.centreOf(0));
    QHEventWait::wait(300);
    g.window.opened.clear();
    g.controller.collectionView()->setFocus();
    const int columns = g.controller.collectionView()->columnCount();
    // With a single column the Right key leaves the gallery instead of moving to the next card, so
    // the step below needs at least two.
    ASSERT_GT(columns, 1);
    QTest::keyClick(g.controller.collectionView(), Qt::Key_Right);
    EXPECT_EQ(g.window.opened, QList<QUuid> { QHGalleryTest::noteID(11) });

    // Return hands the selection over; Escape clears it.
    QTest::keyClick(g.controller.collectionView(), Qt::Key_Return);
    // The arrow key's entry is still in the list; Return adds the second one for the same card.
    EXPECT_EQ(g.window.opened.size(), 2);
    QTest::keyClick(g.controller.collectionView(), Qt::Key_Escape);
    EXPECT_TRUE(g.controller.collectionView()->selectedRows().isEmpty());
}

TEST(GalleryViewController, OneColumnLeftAndRightLeaveTheGallery)
{
    QHGalleryTest::ensureIndexed();
    Gallery g;
    // Columns are at least 260 wide at the default card size, so 300 leaves room for one but not
    // for two.
    g.controller.resize(300, 700);
    g.show(QHDocListFilter::tagPrefix(QStringLiteral("a")));
    ASSERT_EQ(g.controller.collectionView()->columnCount(), 1);
    g.controller.collectionView()->setFocus();
    QTest::keyClick(g.controller.collectionView(), Qt::Key_Left);
    EXPECT_EQ(g.window.sidebarFocus, 1);
    // Nothing is selected yet, so there is no note to go to and the editor does not get the focus.
    // Once a card is selected, the same key moves there.
    QTest::keyClick(g.controller.collectionView(), Qt::Key_Right);
    EXPECT_EQ(g.window.editorFocus, 0);
    g.controller.selectNote(QHGalleryTest::noteID(9), false);
    QTest::keyClick(g.controller.collectionView(), Qt::Key_Right);
    EXPECT_EQ(g.window.editorFocus, 1);
}

TEST(GalleryViewController, MenuTitlesFollowTheTargetsAndTheList)
{
    QHGalleryTest::ensureIndexed();
    Gallery g;
    QHGalleryCollectionView *view = g.controller.collectionView();

    g.show(QHDocListFilter::trash());
    // With no selection, the right-clicked card alone is the target, hence titles without a count.
    view->setRightClickedRow(0);
    EXPECT_EQ(g.menuTitles(), (QStringList { "Restore", "Delete Permanently", "-", "Select All", "Empty Trash…" }));

    g.show(QHDocListFilter::allNotes());
    // Row 1 lies inside the selection, so all three cards are targets and the titles carry the
    // count. Both directions of favourite and archive are offered, and the items for a single note
    // are left out.
    view->selectRowsQuietly({ 0, 1, 2 }, false);
    view->setRightClickedRow(1);
    EXPECT_EQ(g.menuTitles(),
        (QStringList { "Add to Favourites (3)", "Remove from Favourites (3)", "-", "Archive (3)", "Unarchive (3)", "-",
            "Move to Trash (3)", "Select All" }));
    // A card outside the selection is the only target.
    view->setRightClickedRow(5);
    EXPECT_EQ(g.menuTitles().first(), QStringLiteral("Open in New Window"));
    // Empty space with nothing selected gives no items.
    view->selectRowsQuietly({}, false);
    // No row stands for empty space. The selection then decides the targets, and here it is empty
    // too.
    view->setRightClickedRow(std::nullopt);
    EXPECT_TRUE(g.menuTitles().isEmpty());

    // The favourite's single menu; the roles only for a tag in manual order.
    g.show(QHDocListFilter::tag(QStringLiteral("work")), QHDocSortOrder::titleAZ);
    // The row is looked up by ID, as the note's place depends on the filter and the sort.
    const int favourite = int(g.controller.cardIDs().indexOf(QHGalleryTest::noteID(4)));
    view->selectRowsQuietly({ favourite }, false);
    view->setRightClickedRow(favourite);
    EXPECT_EQ(g.menuTitles(),
        (QStringList { "Open in New Window", "Copy Link", "-", "Remove from Favourites", "Mark as Book", "Archive", "-",
            "Move to Trash" }));
    g.show(QHDocListFilter::tag(QStringLiteral("work")), QHDocSortOrder::manual);
    view->selectRowsQuietly({ int(g.controller.cardIDs().indexOf(QHGalleryTest::noteID(4))) }, false);
    // No card is right-clicked, but one is selected, so the selection is the target.
    view->setRightClickedRow(std::nullopt);
    const QStringList roles { "-", "Assign Manuscript Role", "-", "Chapter", "Scene", "Part", "Title Page",
        "Front Matter", "End Matter", "Skip", "-", "None (Remove Role)" };
    // The first eight entries, separators included, are the single-note menu compared above; the
    // role section comes after them.
    EXPECT_EQ(g.menuTitles().mid(8), roles);
    g.show(QHDocListFilter::tagPrefix(QStringLiteral("work")), QHDocSortOrder::manual);
    view->selectRowsQuietly({ 0 }, false);
    // A prefix can cover several tags, so even in manual order the menu ends after its eight usual
    // entries.
    EXPECT_EQ(g.menuTitles().size(), 8);
}

TEST(GalleryViewController, SelectAllAndTheCardAfterARemoval)
{
    QHGalleryTest::ensureIndexed();
    Gallery g;
    g.show(QHDocListFilter::tagPrefix(QStringLiteral("a")));
    const QUuid first = QHGalleryTest::noteID(9);
    const QUuid second = QHGalleryTest::noteID(11);
    ASSERT_EQ(g.controller.cardIDs(), (QList<QUuid> { first, second }));
    // The neighbour to go to when the given notes leave: normally the card after them, or the one
    // before when the last card goes. With no card left, or for a note that has no card, there is
    // none.
    EXPECT_EQ(g.controller.nextNoteID({ first }), second);
    EXPECT_EQ(g.controller.nextNoteID({ second }), first);
    EXPECT_EQ(g.controller.nextNoteID({ first, second }), std::nullopt);
    EXPECT_EQ(g.controller.nextNoteID({ QHGalleryTest::noteID(4) }), std::nullopt);

    // Given a note, it selects the card and hands it over without the wait that clicks have, so
    // the window can be checked on the next line.
    g.controller.selectAfterRemoval(second);
    EXPECT_EQ(g.window.opened, QList<QUuid> { second });
    EXPECT_EQ(g.controller.collectionView()->selectedRows(), QList<int> { 1 });
    // Nothing left: a tag view asks for the prompt, another view for All Notes.
    g.controller.selectAfterRemoval(std::nullopt);
    EXPECT_EQ(g.window.prompts, 1);
    g.show(QHDocListFilter::favourites());
    g.controller.selectAfterRemoval(std::nullopt);
    EXPECT_EQ(g.window.allNotes, 1);

    // Select All selects every card and opens none.
    g.show(QHDocListFilter::allNotes());
    g.window.opened.clear();
    g.controller.collectionView()->selectRowsQuietly({ 0 }, false);
    g.controller.collectionView()->setRightClickedRow(0);
    QMenu menu;
    g.controller.fillContextMenu(&menu);
    // The single-note menu in this kind of list has no Select All, so a second card is selected
    // and the menu filled again.
    g.controller.collectionView()->selectRowsQuietly({ 0, 1 }, false);
    g.controller.collectionView()->setRightClickedRow(0);
    g.controller.fillContextMenu(&menu);
    const QList<QAction *> items = menu.actions();
    const auto selectAll
        = std::find_if(items.cbegin(), items.cend(), [](QAction *item) { return item->text() == "Select All"; });
    // Stops the test before the iterator is dereferenced if the item was not found.
    ASSERT_NE(selectAll, items.cend());
    (*selectAll)->trigger();
    // The number of cards the fixture collection shows under All Notes; it has to change when
    // notes are added there.
    EXPECT_EQ(g.controller.collectionView()->selectedRows().size(), 10);
    // Longer than a click's hand-over takes in these tests, so a delayed opening would show.
    QHEventWait::wait(300);
    EXPECT_TRUE(g.window.opened.isEmpty());
}

TEST(GalleryViewController, TrashLetsGoOfTheOpenNoteOnlyWhenItWasMoved)
{
    QHGalleryTest::ensureIndexed();
    Gallery g;
    g.show(QHDocListFilter::tagPrefix(QStringLiteral("a")));
    const QUuid open = QHGalleryTest::noteID(9);
    // Makes the trashed note the one open in the editor; the checks below are about what then
    // happens to that editor.
    g.window.shown = open;
    // The services are shared by the whole process, so the previous ones are kept and put back at
    // the end. Only EXPECT checks stand in between: an ASSERT would return early and leave behind
    // a service that refers to this test's dead locals.
    const QHDocListCommands::NoteServices saved = QHDocListCommands::noteServices();
    QHDocListCommands::NoteServices services;
    bool refuse = true;
    QList<QList<QUuid>> asked;
    // Takes the place of the real trash operation and moves nothing, so the fixture's files stay
    // as they are. The flag is captured by reference, which lets the same service refuse first and
    // succeed later.
    services.trash = [&](const QList<QUuid> &ids) {
        asked.append(ids);
        QHNoteWriteReport report(QStringLiteral("move to the trash"));
        for (const QUuid &id : ids) {
            // The answer is given for each note in a report, and the controller has to go by that
            // rather than by the fact that the call returned.
            if (refuse)
                report.fail(id, QStringLiteral("Prefix a"), QStringLiteral("The collection is read-only."));
            else
                report.succeed(id);
        }
        return report;
    };
    QHDocListCommands::setNoteServices(services);

    // Goes through the real menu item, so the whole path from target to service to window is
    // covered. The title has no count because one card is the target.
    const auto trashFromMenu = [&] {
        g.controller.collectionView()->selectRowsQuietly({ 0 }, false);
        g.controller.collectionView()->setRightClickedRow(0);
        QMenu menu;
        g.controller.fillContextMenu(&menu);
        for (QAction *item : menu.actions()) {
            if (item->text() == QStringLiteral("Move to Trash"))
                item->trigger();
        }
    };
    // A read-only collection refuses: the editor keeps the note.
    trashFromMenu();
    EXPECT_EQ(asked, QList<QList<QUuid>> { { open } });
    EXPECT_EQ(g.window.skips, 0);
    EXPECT_TRUE(g.window.emptyMessages.isEmpty());
    // Moved: the editor closes it without saving and shows the prompt.
    refuse = false;
    trashFromMenu();
    EXPECT_EQ(g.window.skips, 1);
    EXPECT_EQ(g.window.emptyMessages, QStringList { "Start typing to create a note" });
    QHDocListCommands::setNoteServices(saved);
}

TEST(GalleryViewController, RoleItemsShowTheTargetsRolesAndSetThemInTheFiles)
{
    QHGalleryTest::ensureIndexed();
    Gallery g;
    const QUuid prefixA = QHGalleryTest::noteID(9);
    const QUuid prefixAbc = QHGalleryTest::noteID(11);
    // Prefix a becomes a chapter, written with capitals: it counts as "chapter".
    const QHNoteWriteReport report = QHGalleryViewController::setManuscriptRole(QStringLiteral("Chapter"), { prefixA });
    EXPECT_EQ(report.succeeded(), QList<QUuid> { prefixA });
    EXPECT_TRUE(QHTest::readFile(QHGalleryTest::collectionRoot() + QStringLiteral("/Prefix a.md")).contains("Chapter"));
    // The second note has no role and adds nothing to the set, so one chapter and one note without
    // a role give a single entry.
    EXPECT_EQ(g.controller.manuscriptRoles({ prefixA, prefixAbc }), QSet<QString> { QStringLiteral("chapter") });

    // The role items exist only for a single tag in manual order, so this filter is needed before
    // the menu can show a check mark.
    g.show(QHDocListFilter::tag(QStringLiteral("a")), QHDocSortOrder::manual);
    g.controller.collectionView()->selectRowsQuietly({ 0 }, false);
    EXPECT_EQ(g.checkedTitles(), QStringList { "Chapter" });
    EXPECT_TRUE(g.menuTitles().contains(QStringLiteral("Assign Manuscript Role")));

    // Chapter and none: Chapter is on; chapter and scene: nothing is on.
    EXPECT_EQ(g.controller.manuscriptRoles({ prefixA, prefixAbc }).size(), 1);
    QHGalleryViewController::setManuscriptRole(QStringLiteral("scene"), { prefixAbc });
    EXPECT_EQ(g.controller.manuscriptRoles({ prefixA, prefixAbc }),
        (QSet<QString> { QStringLiteral("chapter"), QStringLiteral("scene") }));
    // An unknown value counts as no role; clearing removes the property.
    QHGalleryViewController::setManuscriptRole(QStringLiteral("villain"), { prefixAbc });
    // The word is written to the file all the same; it is the reading side that ignores values it
    // does not know.
    EXPECT_EQ(g.controller.manuscriptRoles({ prefixAbc }), QSet<QString> {});
    // No value removes the property rather than writing an empty one. It also takes the roles out
    // of the fixture's files again for the tests that follow.
    QHGalleryViewController::setManuscriptRole(std::nullopt, { prefixA, prefixAbc });
    EXPECT_TRUE(g.controller.manuscriptRoles({ prefixA, prefixAbc }).isEmpty());
    EXPECT_FALSE(
        QHTest::readFile(QHGalleryTest::collectionRoot() + QStringLiteral("/Prefix a.md")).contains("manuscript-role"));
}

TEST(GalleryViewController, ADropInAHandOrderedTagReordersItsRanks)
{
    QHGalleryTest::ensureIndexed();
    Gallery g;
    g.show(QHDocListFilter::tag(QStringLiteral("caf\u00e9")), QHDocSortOrder::manual);
    const QList<QUuid> before = g.controller.cardIDs();
    ASSERT_EQ(before.size(), 2);

    QMimeData data;
    // The data names the dragged note and the tag it was dragged from; the same data is used for
    // all checks below, so only the circumstances differ.
    data.setData(QHNoteDrag::mimeType, QHNoteDrag::encode({ { before.first() }, QStringLiteral("caf\u00e9"), false }));
    // Another program's drag (no source in this process) is refused, and so is a drop into a tag
    // prefix or another order.
    const QPoint end(g.viewport()->width() - 5, g.viewport()->height() - 5);
    EXPECT_FALSE(g.controller.acceptDrop(&data, false, end));
    QDragEnterEvent outside(end, Qt::MoveAction, &data, Qt::LeftButton, {});
    // Delivered before the call returns, so the event can be asked right away. Built by hand, it
    // has no source widget and counts as coming from outside.
    QCoreApplication::sendEvent(g.viewport(), &outside);
    EXPECT_FALSE(outside.isAccepted());
    EXPECT_TRUE(g.controller.canDrop(&data, true));

    // Where a drop goes: before a card left of its middle, after it right of the middle, beside
    // the nearest card in the gap between two, last far from every card.
    const QRect firstCard
        = g.controller.collectionView()->visualRect(g.controller.collectionView()->galleryModel()->index(0));
    const QRect secondCard
        = g.controller.collectionView()->visualRect(g.controller.collectionView()->galleryModel()->index(1));
    // The positions below need the two cards side by side with a gap between them.
    ASSERT_LT(firstCard.right(), secondCard.left());
    const auto target = [&](const QPoint &point) {
        // The row is where the note would be inserted, the anchor the card the drop is judged
        // against. Right of card 0's middle and just left of card 1 both give row 1, but with
        // anchors 0 and 1; far away the row is 2, after both cards, with no anchor.
        const QHGalleryViewController::DropTarget t = g.controller.dropTarget(point);
        return std::pair { t.row, t.anchor };
    };
    EXPECT_EQ(target(firstCard.center() - QPoint(10, 0)), (std::pair { 0, std::optional<int>(0) }));
    EXPECT_EQ(target(firstCard.center() + QPoint(10, 0)), (std::pair { 1, std::optional<int>(0) }));
    EXPECT_EQ(target(QPoint(secondCard.left() - 3, secondCard.center().y())), (std::pair { 1, std::optional<int>(1) }));
    EXPECT_EQ(target(end), (std::pair { 2, std::optional<int>() }));
    EXPECT_TRUE(g.controller.validateDrop(&data, true, firstCard.center() + QPoint(10, 0)));
    ASSERT_TRUE(g.controller.collectionView()->dropIndicator());
    // The indicator stands beside the anchor card, 2 past its right edge and 4 wide: for an edge
    // at 300 it covers 302 to 306.
    EXPECT_DOUBLE_EQ(g.controller.collectionView()->dropIndicator()->left(),
        g.controller.collectionView()->contentFrame(0)->right() + 2);
    EXPECT_DOUBLE_EQ(g.controller.collectionView()->dropIndicator()->width(), 4);
    g.controller.dropLeft();
    EXPECT_FALSE(g.controller.collectionView()->dropIndicator());

    // Dropped past the last card, the first note goes to the end.
    const int applied = g.controller.appliedCount();
    EXPECT_TRUE(g.controller.acceptDrop(&data, true, end));
    // The drop returns before the cards change. The new order comes with a later refresh, so the
    // count was read beforehand.
    ASSERT_TRUE(QHEventWait::until([&] { return g.controller.appliedCount() > applied; }, 10000));
    EXPECT_EQ(g.controller.cardIDs(), (QList<QUuid> { before.at(1), before.at(0) }));
    const std::shared_ptr<QHNote> moved = QHGalleryTest::note(before.first());
    ASSERT_TRUE(moved);
    // The hand-made order is stored with the note itself, as ranks for its tags, and not just in
    // the list.
    EXPECT_FALSE(moved->tagRanksJSON().isEmpty());

    g.show(QHDocListFilter::tagPrefix(QStringLiteral("caf\u00e9")), QHDocSortOrder::manual);
    EXPECT_FALSE(g.controller.canDrop(&data, true));
    g.show(QHDocListFilter::tag(QStringLiteral("caf\u00e9")), QHDocSortOrder::titleAZ);
    EXPECT_FALSE(g.controller.canDrop(&data, true));
}

TEST(GalleryViewController, CardSizeChangesTheColumnsAndIsKept)
{
    QHGalleryTest::ensureIndexed();
    // A size saved earlier would be picked up by the new controller, so the key is cleared before
    // it is built.
    QHUserDefaults::standard().removeObject(QHGallery::cardScaleIndexKey);
    Gallery g;
    EXPECT_DOUBLE_EQ(g.controller.collectionView()->waterfall().minimumColumnWidth, 260);
    g.controller.selectCardSize(5);
    // The base width of 260 times the scale: 260 × 1.2 = 312 for index 5, and 260 × 0.5 = 130 for
    // index 0.
    EXPECT_DOUBLE_EQ(g.controller.collectionView()->waterfall().minimumColumnWidth, 312);
    EXPECT_EQ(QHGallery::cardScaleIndex(), 5);
    g.controller.selectCardSize(0);
    EXPECT_DOUBLE_EQ(g.controller.collectionView()->waterfall().minimumColumnWidth, 130);
    // The pictures are rendered at the same scale as the columns, so text in a card shrinks along
    // with it.
    EXPECT_DOUBLE_EQ(g.controller.snapshotRenderer()->pageZoom, 0.5);
    // The caller owns the returned menu.
    std::unique_ptr<QMenu> menu(g.controller.makeCardSizeMenu());
    QStringList checked;
    for (const QAction *item : menu->actions()) {
        if (item->isChecked())
            checked.append(item->text());
    }
    EXPECT_EQ(checked, QStringList { "50%" });
    // Takes the saved size away again, so later tests start from the default width.
    QHUserDefaults::standard().removeObject(QHGallery::cardScaleIndexKey);
}

TEST(GalleryViewController, TheSearchWaitsForTypingToPause)
{
    QHGalleryTest::ensureIndexed();
    Gallery g;
    g.show(QHDocListFilter::allNotes());
    EXPECT_EQ(g.controller.filterBar()->substringPlaceholder(), QHGalleryViewController::filterPlaceholder);
    const qint64 generation = g.controller.refreshGeneration();
    g.controller.scheduleSearch(QStringLiteral("quar"));
    // Typing again within the pause replaces the waiting text. One refresh follows, for "quarter"
    // only, which the generation check after the wait confirms.
    g.controller.scheduleSearch(QStringLiteral("quarter"));
    EXPECT_TRUE(g.controller.isSearchDebouncing());
    EXPECT_EQ(g.controller.refreshGeneration(), generation);
    ASSERT_TRUE(QHEventWait::until([&] { return g.titles() == QStringList { "Picture" }; }, 5000));
    EXPECT_EQ(g.controller.refreshGeneration(), generation + 1);
    // The same text again fetches nothing; a new filter empties the search.
    g.controller.applySearchQuery(QStringLiteral("quarter"));
    EXPECT_EQ(g.controller.refreshGeneration(), generation + 1);
    // Even the filter already shown empties the search text.
    g.controller.setFilter(QHDocListFilter::allNotes());
    EXPECT_TRUE(g.controller.searchQuery().isEmpty());
    // An invalid pattern marks the field.
    g.controller.filterBar()->setMode(QHFilterBar::Mode::regex);
    // The bracket is never closed, so the pattern cannot compile. The mode must be regex first,
    // since as plain text the same characters are valid, as the switch back shows.
    g.controller.applySearchQuery(QStringLiteral("[x"));
    EXPECT_TRUE(g.controller.filterBar()->hasInvalidRegex());
    g.controller.filterBar()->setMode(QHFilterBar::Mode::substring);
    EXPECT_FALSE(g.controller.filterBar()->hasInvalidRegex());
}

namespace {

// Counts the pixels a matcher accepts. A null image has no pixels and gives 0, so a check for
// "none of this colour" means something only after the picture is known to exist.
int countPixels(const QImage &image, const std::function<bool(QRgb)> &match)
{
    int found = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (match(image.pixel(x, y)))
                ++found;
        }
    }
    return found;
}

} // namespace

TEST(GalleryViewController, GrabsShowCardsWithPillsRingAndPicture)
{
    QHGalleryTest::ensureIndexed();
    QHTheme::shared().setTheme(QHMacThemeName::light);
    const QString artifacts = qEnvironmentVariableIsSet("QH_ARTIFACTS_DIR")
        ? qEnvironmentVariable("QH_ARTIFACTS_DIR")
        : QDir::current().filePath(QStringLiteral("artifacts"));
    QDir().mkpath(artifacts);
    // Converted to RGB because the matchers compare red, green and blue one by one.
    const QColor overdue = QHTheme::shared().taskCircleOverdue().toRgb();
    for (const auto &[index, name] : { std::pair { 0, "0.5" }, std::pair { 5, "1.2" } }) {
        // Saved before the gallery is built, so the cards are laid out and rendered at this scale
        // from the start.
        QHUserDefaults::standard().setInteger(QHGallery::cardScaleIndexKey, index);
        Gallery g(true);
        g.show(QHDocListFilter::allNotes(), QHDocSortOrder::creationDate);
        // The picture note comes first; its picture holds the red chart once it is rendered.
        const QUuid picture = QHGalleryTest::noteID(5);
        ASSERT_EQ(g.controller.cardIDs().first(), picture);
        // Pictures arrive later than the card list, so each one needed is awaited by itself before
        // the grab.
        ASSERT_TRUE(QHEventWait::until([&] { return !g.controller.cardImage(picture).isNull(); }, 60000)) << name;
        ASSERT_TRUE(
            QHEventWait::until([&] { return !g.controller.cardImage(QHGalleryTest::noteID(1)).isNull(); }, 60000))
            << name;
        QHEventWait::wait(100);
        const QImage grab = g.controller.grab().toImage();
        EXPECT_TRUE(grab.save(QDir(artifacts).filePath(QStringLiteral("Gallery-%1.png").arg(name))));
        // Asks for more than 40 nearly pure red pixels instead of an exact number, because scaling
        // blends the chart's edges differently at each size.
        EXPECT_GT(countPixels(grab, [](QRgb p) { return qRed(p) > 230 && qGreen(p) < 30 && qBlue(p) < 30; }), 40)
            << name;
        // The ring of the note with an overdue task.
        EXPECT_GT(countPixels(grab,
                      [&](QRgb p) {
                          return std::abs(qRed(p) - overdue.red()) < 12 && std::abs(qGreen(p) - overdue.green()) < 12
                              && std::abs(qBlue(p) - overdue.blue()) < 12;
                      }),
            10)
            << name;
        // Pills are drawn in the tags' tints: the green of café.
        const QColor green = QHIconPickerPopover::tintColor(QStringLiteral("green"))->toRgb();
        EXPECT_GT(countPixels(grab,
                      [&](QRgb p) {
                          return std::abs(qRed(p) - green.red()) < 12 && std::abs(qGreen(p) - green.green()) < 12
                              && std::abs(qBlue(p) - green.blue()) < 12;
                      }),
            5)
            << name;
    }
    QHUserDefaults::standard().removeObject(QHGallery::cardScaleIndexKey);
}

TEST(GalleryViewController, ADrawingsCardIsDarkenedInADarkThemeAndRedoneWhenItsThemeOrFilesChange)
{
    QHGalleryTest::ensureIndexed();
    // A stroke file of ours beside the chart makes it a drawing.
    const QString attachments = QHGalleryTest::collectionRoot() + QStringLiteral("/.attachments");
    const QString strokes = attachments + u'/' + QHDrawingAttachment::paperKitName(QStringLiteral("chart.png"));
    QHInkDrawing ink;
    ink.strokes.append({ QStringLiteral("pen"), qRgba(255, 0, 0, 255), 4, { { 0, 0, 1 }, { 60, 30, 1 } } });
    // Written before the gallery exists, so that the first picture is already made with the chart
    // counted as a drawing.
    QHTest::writeFile(strokes, ink.write());
    const auto red = [](QRgb p) { return qRed(p) > 230 && qGreen(p) < 30 && qBlue(p) < 30; };
    // Pure red on the dark side: (255, 103, 103).
    const auto darkRed
        = [](QRgb p) { return qRed(p) > 235 && std::abs(qGreen(p) - 103) < 12 && std::abs(qBlue(p) - 103) < 12; };
    const QUuid picture = QHGalleryTest::noteID(5);

    QHTheme::shared().setTheme(QHMacThemeName::dark);
    Gallery g(true);
    g.show(QHDocListFilter::allNotes(), QHDocSortOrder::creationDate);
    ASSERT_TRUE(QHEventWait::until([&] { return !g.controller.cardImage(picture).isNull(); }, 60000));
    EXPECT_EQ(countPixels(g.controller.cardImage(picture), red), 0);
    EXPECT_GT(countPixels(g.controller.cardImage(picture), darkRed), 40);

    // A light theme shows the drawing as it is stored.
    QHTheme::shared().setTheme(QHMacThemeName::light);
    // The theme change has to drop the old picture at once: the wait ends at the first image that
    // is not null, and the colour checks after it would fail on the dark one.
    ASSERT_TRUE(QHEventWait::until([&] { return !g.controller.cardImage(picture).isNull(); }, 60000));
    EXPECT_GT(countPixels(g.controller.cardImage(picture), red), 40);
    EXPECT_EQ(countPixels(g.controller.cardImage(picture), darkRed), 0);

    // Dark again, the stroke file goes: no longer a drawing, the chart is redone in its own colours.
    QHTheme::shared().setTheme(QHMacThemeName::dark);
    // Waits for the colour itself, so the darkened picture is certain to be in place before the
    // stroke file goes.
    ASSERT_TRUE(QHEventWait::until([&] { return countPixels(g.controller.cardImage(picture), darkRed) > 40; }, 60000));
    ASSERT_TRUE(QFile::remove(strokes));
    // Sent after the file is gone, because the redone picture must find no strokes. It names the
    // picture, not the stroke file, and that is how the cards showing it are found.
    QHNotificationCenter::defaultCenter().post(QHDrawingAttachment::drawingUpdatedNotification, nullptr,
        { { QStringLiteral("filename"), QStringLiteral("chart.png") } });
    // Only the darkened drawing could satisfy a wait for any image, so this one looks for the
    // chart's own red.
    ASSERT_TRUE(QHEventWait::until([&] { return countPixels(g.controller.cardImage(picture), red) > 40; }, 60000));
    EXPECT_EQ(countPixels(g.controller.cardImage(picture), darkRed), 0);
    // The theme is shared by the process, so it is set back to light for whatever runs next.
    QHTheme::shared().setTheme(QHMacThemeName::light);
}
