// The Notes Database window offscreen over a small collection indexed as the launch indexes it,
// with its views in ".dbviews": the default view, the "Save Changes?" question and its answers, a
// view deleted while shown, a failed save, quick view changes, pending changes, a collection
// switch, the columns' widths, sorting by a header, the divider and column moves.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/DatabaseViews/QHDatabaseViewStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUuidText.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseViewController.h"
#include "Quillhive/DatabaseViews/QHComputedColumnBuilderViewController.h"
#include "Quillhive/DatabaseViews/QHDatabaseColumnsViewController.h"
#include "Quillhive/DatabaseViews/QHDatabaseFilterViewController.h"
#include "Quillhive/DatabaseViews/QHItemColumnsViewController.h"
#include "Quillhive/DatabaseViews/QHItemFilterViewController.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseWindowController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHTextPrompt.h"
#include "tests/DatabaseViews/QHEditorTestSupport.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Window = QHNativeDatabaseWindowController;

// Builds the fixed id that note i carries in its front matter. The number is padded with zeros to
// the twelve digits of the last UUID group, so note 1 ends in 000000000001 and ids stay the same
// from run to run.
QUuid noteID(int i)
{
    return QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(i, 12, 10, QChar(u'0')));
}

// The index is built once for the whole suite, because scanning and enriching is slow work that
// the tests read but do not repeat. The views belong to the single test: gtest constructs a new
// fixture for each one, so the folder, the list of alerts and the chosen answer start afresh.
class DatabaseWindow : public ::testing::Test {
protected:
    // A plain pointer rather than an object, so that the folder is created and removed by the
    // suite's set-up and tear-down and not during static initialisation and destruction.
    static inline QTemporaryDir *folder = nullptr;
    static inline QUuid collection;

    // Writes three notes and then indexes them in two steps: skeleton rows come first from the
    // scan of the folder, and enrichColdIndex then fills them from the files and calls back when
    // it is done. The skeleton rows must be inserted before the enrichment starts. The wait turns
    // the callback into a plain sequence, so no test begins with a half-filled index.
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        // A temporary folder can be reached through a symbolic link on some systems. The canonical
        // path settles on one spelling for the scan and the sync engine alike.
        const QString root = QDir(folder->path()).canonicalPath();
        collection = QUuid::createUuid();
        QHModelContainer::shared().switchToCollection(collection);
        // Each body starts inside the front matter that the loop below opens, and its "---" line
        // closes it. The differences matter to the tests: Alpha and Gamma have status done and
        // Beta has open, Gamma has no Score and no Done, and Beta writes "True" with a capital.
        const QStringList bodies {
            "Status: done\nScore: 2\nDone: true\n---\n# Alpha\n#work #home\n- [ ] One\n",
            "Status: open\nScore: 3\nDone: True\n---\n# Beta\n#work\n",
            "Status: done\n---\n# Gamma\n- [x] Two\n",
        };
        // The file names give the titles the tests expect, so Beta is looked up as "Note1" and not
        // by its heading. The creation day is i + 1, which gives 2024-01-01 to 2024-01-03.
        for (int i = 0; i < bodies.size(); ++i)
            QHTest::writeFile(root + QStringLiteral("/Note%1.md").arg(i),
                QStringLiteral("---\nid: %1\ncreated: 2024-01-0%2T00:00:00Z\n%3")
                    .arg(QHUuidText::canonical(noteID(i)))
                    .arg(i + 1)
                    .arg(bodies[i])
                    .toUtf8());
        const auto engine = std::make_shared<QHSyncEngine>(root);
        AppDelegate delegate;
        delegate.insertSkeletonRows(AppDelegate::scanMarkdownFiles(root));
        bool finished = false;
        delegate.enrichColdIndex(engine, false, [&] { finished = true; });
        ASSERT_TRUE(QHEventWait::until([&] { return finished; }, 60000));
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    QTemporaryDir views;
    // The message text of the alerts raised during the test, in order, so a test can check both
    // that a question came and that none did.
    QStringList asked;
    // The button given back for "Save Changes?": 0 saves, 1 does not save, 2 cancels. Don't Save
    // is the default, so a test that leaves changes behind does not write them unless it asks to.
    int answer = 1;

    void SetUp() override
    {
        // If the suite's set-up never got as far as a collection with a container, there is
        // nothing to show, and the tests are skipped rather than failing one by one.
        if (QHModelContainer::shared().container() == nullptr || collection.isNull())
            GTEST_SKIP();
        // One of the tests switches to a new, empty collection. Going back here keeps the tests
        // independent of the order they run in.
        QHModelContainer::shared().switchToCollection(collection);
        // Sends the view store to this test's own temporary folder, so views saved by one test do
        // not turn up in the selector of the next.
        QHCollectionPath::setOverrideDocumentsDirectory(views.path());
        // Answers alerts without showing them, since nobody is there to click. Anything other than
        // the save question gets button 0, which confirms a deletion and dismisses the report of a
        // failed save. The lambda holds this fixture, so TearDown has to take it out again.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            asked.append(alert.messageText);
            return alert.messageText == u"Save Changes?" ? answer : 0;
        });
    }
    // The window goes first and gets a moment to finish, while the presenters and the folder
    // override are still in place. Taken the other way round, a question or a write caused by the
    // closing would reach a real dialog or the real documents folder.
    void TearDown() override
    {
        Window::closeShared();
        QHEventWait::wait(20);
        QHAlert::setPresenter({});
        QHTextPrompt::setPresenter({});
        Window::setNewViewPresenter({});
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }

    // A view in memory with the default columns, sorted by title. The hour gives the views of one
    // test distinct creation dates, and each call makes a new id, so two calls with the same name
    // are still two views.
    static QHDatabaseView view(const QString &name, int hour)
    {
        QHDatabaseView view;
        view.id = QUuid::createUuid();
        view.name = name;
        view.createdDate = QDateTime(QDate(2025, 3, 1), QTime(hour, 0), Qt::UTC);
        view.columns = QHDatabaseView::defaultColumns();
        view.sortColumn = QStringLiteral("built:title");
        return view;
    }
    // Writes the view to the store and hands back the same value, whose id the test needs to find
    // the file later. Most tests call it before showing the window, so that the selector already
    // lists the view.
    static QHDatabaseView stored(const QString &name, int hour)
    {
        const QHDatabaseView v = view(name, hour);
        QHDatabaseViewStore::shared().save(v, false);
        return v;
    }
    // The raw file, for showing that a view was not rewritten at all. Comparing loaded views would
    // miss a rewrite with equal content.
    static QByteArray bytes(const QUuid &id)
    {
        return QHTest::readFile(QHDatabaseViewStore::shared().fileURL(id));
    }
    // Waits until the rows are computed, as they arrive through the event loop after the window is
    // shown. It uses EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value; it can therefore return null, and callers check the pointer before using
    // it.
    static Window *shown()
    {
        Window *window = Window::shared();
        EXPECT_TRUE(window);
        if (window) {
            EXPECT_TRUE(QHEventWait::until([&] { return !window->contentVC()->isComputing(); }, 10000));
        }
        return window;
    }
    // Reads the first column of the rows as displayed, in display order. In a grouped table the
    // group rows are counted too, so callers there have to filter the result.
    static QStringList titles(QHNativeDatabaseViewController *table)
    {
        QStringList result;
        for (int row = 0; row < table->items().size(); ++row)
            result.append(table->cell(row, 0).text);
        return result;
    }
};

} // namespace

TEST_F(DatabaseWindow, WithoutViewsItShowsAllNotesAndStoresNothing)
{
    Window::show();
    Window *window = shown();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->selectorTitles(), QStringList({ "All Notes" }));
    EXPECT_EQ(window->contentVC()->info(), "3 notes");
    EXPECT_EQ(titles(window->contentVC()).size(), 3);
    EXPECT_TRUE(window->windowTitle().endsWith("Notes Database"));
    window->close();
    // Checked after closing, since leaving a view is a moment when it may be stored. The test's
    // folder started empty, so the directory could exist only if something had been written.
    EXPECT_FALSE(QFileInfo::exists(QHDatabaseViewStore::shared().directory()));
}

TEST_F(DatabaseWindow, SwitchingAChangedViewAsksAndDontSaveLeavesItsFile)
{
    const QHDatabaseView first = stored("First", 1);
    const QHDatabaseView second = stored("Second", 2);
    const QByteArray before = bytes(first.id);
    Window::show();
    Window *window = shown();
    ASSERT_TRUE(window);
    // Writing to currentView directly neither recomputes the table nor tells the window, so
    // markChanged has to follow to make the view count as unsaved.
    window->contentVC()->currentView->groupByColumn = QStringLiteral("prop:Status");
    window->markChanged();

    answer = 2; // Cancel: the selector goes back to the shown view.
    // The index is set first, as a user's choice would, so that there is something for Cancel to
    // put back. The handler is then called directly, and both lines together must ask just once.
    window->viewSelector()->setCurrentIndex(1);
    window->viewSelectorChanged(1);
    EXPECT_EQ(asked, QStringList({ "Save Changes?" }));
    EXPECT_EQ(window->viewSelector()->currentText(), "First");
    EXPECT_TRUE(window->hasUnsavedChanges());

    answer = 1; // Don't Save.
    window->viewSelectorChanged(1);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(window->contentVC()->currentView->id, second.id);
    EXPECT_FALSE(window->hasUnsavedChanges());
    // Not saving has to leave the file byte for byte as it was, not merely leave the grouping out
    // of it.
    EXPECT_EQ(bytes(first.id), before);

    // Save stores the grouping.
    window->contentVC()->currentView->groupByColumn = QStringLiteral("prop:Status");
    window->markChanged();
    answer = 0;
    // The window now shows Second, so going to index 0 leaves Second and its file is the one that
    // receives the grouping.
    window->viewSelectorChanged(0);
    EXPECT_EQ(QHDatabaseViewStore::shared().load(second.id)->groupByColumn, QStringLiteral("prop:Status"));
}

TEST_F(DatabaseWindow, ASortIsStoredOnLeavingButAViewDeletedWhileShownIsNotWrittenBack)
{
    const QHDatabaseView first = stored("First", 1);
    const QHDatabaseView second = stored("Second", 2);
    Window::show();
    Window *window = shown();
    ASSERT_TRUE(window);
    // Emits the header's signal as a click would. Section 0 is the title, so section 1 is the
    // second default column, the modification date. Unlike a new grouping, a new sort is stored on
    // leaving without any question.
    window->contentVC()->mainTable()->horizontalHeader()->sectionClicked(1);
    window->viewSelectorChanged(1);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(QHDatabaseViewStore::shared().load(first.id)->sortColumn, "built:dateModified");

    // Gives Second a sort that is waiting to be stored. Without it, leaving the view would have
    // nothing to write and the checks below would pass for the wrong reason.
    window->contentVC()->mainTable()->horizontalHeader()->sectionClicked(1);
    // Gone without a notice yet, as a sync from another machine removes it.
    QFile::remove(QHDatabaseViewStore::shared().fileURL(second.id));
    window->viewSelectorChanged(0);
    EXPECT_FALSE(QFileInfo::exists(QHDatabaseViewStore::shared().fileURL(second.id)));
    // Closing is the second way to leave a view and could bring the file back just as switching
    // could, so the file is looked for again.
    window->close();
    EXPECT_FALSE(QFileInfo::exists(QHDatabaseViewStore::shared().fileURL(second.id)));
}

TEST_F(DatabaseWindow, AFailedSaveKeepsTheWindowAndTheChange)
{
    const QHDatabaseView first = stored("First", 1);
    Window::show();
    Window *window = shown();
    ASSERT_TRUE(window);
    // The view's file cannot be replaced: a folder stands in its place.
    QFile::remove(QHDatabaseViewStore::shared().fileURL(first.id));
    QDir().mkpath(QHDatabaseViewStore::shared().fileURL(first.id));
    window->contentVC()->currentView->groupByColumn = QStringLiteral("prop:Status");
    window->markChanged();
    answer = 0;
    window->close();
    QHEventWait::wait(50);
    // Two alerts: the question, answered with Save, and then the report that saving failed. The
    // text of the second is not checked, only that it came.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], "Save Changes?");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->hasUnsavedChanges());
    EXPECT_EQ(window->contentVC()->currentView->groupByColumn, QStringLiteral("prop:Status"));
    // Don't Save closes it, and the file stays as it was.
    answer = 1;
    window->close();
    EXPECT_TRUE(QHEventWait::until([&] { return !window->isVisible(); }, 2000));
}

TEST_F(DatabaseWindow, NewRenameAndDeleteThroughTheirSheets)
{
    stored("Plan", 1);
    Window::show();
    Window *window = shown();
    ASSERT_TRUE(window);
    // Stands in for the sheet and returns the typed name with the button pressed. The name is
    // wrapped in a space, a no-break space and a tab; trimmed it is "Plan", which is taken, so the
    // new view becomes "Plan 2".
    Window::setNewViewPresenter([](bool offers) {
        EXPECT_FALSE(offers);
        return std::pair(QStringLiteral(" \u00a0Plan\t"), 0);
    });
    window->newView();
    ASSERT_TRUE(window->contentVC()->currentView);
    EXPECT_EQ(window->contentVC()->currentView->name, "Plan 2");
    // The new view is stored at once and does not wait for a later save.
    EXPECT_FALSE(window->isNewUnsavedView());
    EXPECT_EQ(window->selectorTitles(), QStringList({ "Plan", "Plan 2" }));

    QHTextPrompt::setPresenter([](QHTextPrompt &prompt) {
        prompt.text = QStringLiteral("Plan");
        return 0;
    });
    // "Plan" already belongs to the other view, so this rename is refused and the list stays as it
    // was. A new view with a taken name gets a number instead.
    window->renameCurrentView();
    EXPECT_EQ(window->selectorTitles(), QStringList({ "Plan", "Plan 2" }));
    QHTextPrompt::setPresenter([](QHTextPrompt &prompt) {
        prompt.text = QStringLiteral("Weekly");
        return 0;
    });
    // Renaming keeps the id, so the file can be loaded by the id read beforehand.
    const QUuid id = window->contentVC()->currentView->id;
    window->renameCurrentView();
    EXPECT_EQ(QHDatabaseViewStore::shared().load(id)->name, "Weekly");

    window->deleteCurrentView();
    EXPECT_EQ(asked.last(), "Delete “Weekly”?");
    EXPECT_FALSE(QFileInfo::exists(QHDatabaseViewStore::shared().fileURL(id)));
    EXPECT_EQ(window->contentVC()->currentView->name, "Plan");
    // Counting starts at 2 and goes on to the first free number: "A" and "A 2" are taken, so "A 3"
    // is given.
    EXPECT_EQ(Window::uniqueName("A", { "A", "A 2" }), "A 3");
    // Spaces and tabs are cut from both ends but a line break is not. The last space goes, the
    // line break then stops the trimming, and "x\n" remains.
    EXPECT_EQ(Window::trimmedName(" \tx\n "), "x\n");
}

TEST_F(DatabaseWindow, TwoQuickViewsShowOnlyTheSecondsRows)
{
    Window::show();
    Window *window = shown();
    ASSERT_TRUE(window);
    QHDatabaseView first = view("First", 1);
    QHDatabaseView second = view("Second", 2);
    // Beta alone has status open, so the second view has one row where the first has three. The
    // numbers of inserted rows therefore tell which view they came from.
    second.propertyFilterRules = { { "Status", QHPropertyFilterRule::Operator::is, "open" } };
    QHNativeDatabaseViewController *table = window->contentVC();
    QList<int> shownRows;
    // Watches the model itself, because the final table would look right even if the first view's
    // rows had flashed by. The lambda writes to a local list, so it is disconnected before the
    // test ends and the window is closed.
    const QMetaObject::Connection watch = QObject::connect(table->mainTable()->model(), &QAbstractItemModel::rowsInserted, table,
        [&](const QModelIndex &, int first, int last) { shownRows.append(last - first + 1); });
    table->display(first);
    // Follows without a wait, while the first view's rows are still being computed. Their result
    // must be discarded on arrival, which leaves a single insertion of one row.
    table->display(second);
    ASSERT_TRUE(QHEventWait::until([&] { return !table->isComputing(); }, 10000));
    QObject::disconnect(watch);
    EXPECT_EQ(shownRows, QList<int>({ 1 }));
    EXPECT_EQ(table->info(), "1 note");
    EXPECT_EQ(titles(table), QStringList({ "Note1" }));
}

TEST_F(DatabaseWindow, ATagsChangeWhileActiveIsCountedAndRefreshShowsIt)
{
    Window::show();
    Window *window = shown();
    ASSERT_TRUE(window);
    QHNativeDatabaseViewController *table = window->contentVC();
    // Set by hand, as an offscreen window cannot be relied on to become active. While the window
    // is active, changes are counted and not shown, so the rows do not move under the reader.
    table->windowIsActive = true;
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tagsChanged"));
    QHEventWait::wait(20);
    EXPECT_EQ(table->pendingChangeCount, 1);
    EXPECT_EQ(window->refreshButton()->toolTip(), "Refresh — 1 pending change");
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tagsChanged"));
    QHEventWait::wait(20);
    EXPECT_EQ(window->refreshButton()->toolTip(), "Refresh — 2 pending changes");
    window->refreshNow();
    // The count goes back to zero as the refresh starts, without waiting for the new rows.
    EXPECT_EQ(window->refreshButton()->toolTip(), "Refresh — no pending changes");
    ASSERT_TRUE(QHEventWait::until([&] { return !table->isComputing(); }, 10000));
    // In the background the change is shown at once.
    table->windowIsActive = false;
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tagsChanged"));
    // Checked without a wait in between: the notification itself has to start the computation, and
    // the count stays at zero because nothing is left pending.
    EXPECT_TRUE(table->isComputing());
    EXPECT_EQ(table->pendingChangeCount, 0);
    ASSERT_TRUE(QHEventWait::until([&] { return !table->isComputing(); }, 10000));
}

TEST_F(DatabaseWindow, RowsFinishingAfterACollectionSwitchAreDropped)
{
    Window::show();
    Window *window = shown();
    ASSERT_TRUE(window);
    QHNativeDatabaseViewController *table = window->contentVC();
    table->display(view("Again", 1));
    // The switch happens while rows of the old collection are under way. They must not appear
    // under the new one, so the table stays empty and its text stays at "Loading…" even though the
    // computation has ended.
    QHModelContainer::shared().switchToCollection(QUuid::createUuid());
    ASSERT_TRUE(QHEventWait::until([&] { return !table->isComputing(); }, 10000));
    EXPECT_TRUE(table->items().isEmpty());
    EXPECT_EQ(table->info(), "Loading…");
}

TEST_F(DatabaseWindow, ColumnWidthsHeaderClicksTheDividerAndColumnMoves)
{
    using B = QHDatabaseColumn::BuiltInColumn;
    Window::show();
    Window *window = shown();
    ASSERT_TRUE(window);
    QHNativeDatabaseViewController *table = window->contentVC();
    int changes = 0;
    const auto reported = table->onViewChanged;
    // Counts the reports and passes them on to the handler the window installed, so the window
    // goes on behaving as it normally does.
    table->onViewChanged = [&](const QHDatabaseView &v) {
        ++changes;
        reported(v);
    };
    QHDatabaseView v = view("Widths", 1);
    // Two columns matter for the widths: the title without one, which takes the default, and tags
    // with 900, which is above the limit. Sections of the main header have the same numbers as the
    // view's columns, so tags is section 1.
    v.columns = { { QUuid::createUuid(), B::title, std::nullopt }, { QUuid::createUuid(), B::tags, 900.0 },
        { QUuid::createUuid(), B::wordCount, std::nullopt }, { QUuid::createUuid(), B::size, std::nullopt } };
    table->display(v);
    // The title column defaults to 280, and its pane is 4 wider than the column, hence 284. The
    // 900 stored for tags is shown as 600, the widest a column gets.
    EXPECT_EQ(table->titleTable()->horizontalHeader()->sectionSize(0), 280);
    EXPECT_EQ(table->titlePaneWidth(), 284);
    EXPECT_EQ(table->mainTable()->horizontalHeader()->sectionSize(1), 600);
    v.columns[0].width = 100;
    table->display(v);
    // A stored width of 100 is below the title's minimum and is shown as 136, so the pane is 140.
    EXPECT_EQ(table->titleTable()->horizontalHeader()->sectionSize(0), 136);
    EXPECT_EQ(table->titlePaneWidth(), 140);
    // Displaying a view, even with its widths limited, is not a change made by the user. Reporting
    // it would make merely opened views look edited.
    EXPECT_EQ(changes, 0);

    QHeaderView *header = table->mainTable()->horizontalHeader();
    // The first click on a new column sorts ascending and the second turns the direction round,
    // with one report for each click.
    header->sectionClicked(2);
    EXPECT_EQ(table->currentView->sortColumn, "built:wordCount");
    EXPECT_TRUE(table->currentView->sortAscending);
    header->sectionClicked(2);
    EXPECT_FALSE(table->currentView->sortAscending);
    EXPECT_EQ(changes, 2);

    // Far beyond either end, to reach both limits: the pane stops at 140 and at 604. The view
    // stores the width of the column without the extra 4, so 600 is kept.
    table->dragDivider(-1000);
    EXPECT_EQ(table->titlePaneWidth(), 140);
    table->dragDivider(5000);
    EXPECT_EQ(table->titlePaneWidth(), 604);
    EXPECT_EQ(*table->currentView->columns[0].width, 600);

    // The main table's last column dragged to its first place: the title column stays first.
    const QUuid sizeColumn = table->currentView->columns[3].id;
    // Moves size from the last place to the one after the title, so the order becomes title, size,
    // tags, word count.
    header->moveSection(3, 1);
    EXPECT_EQ(table->currentView->columns[1].id, sizeColumn);
    EXPECT_EQ(table->currentView->columns[0].kind, QHDatabaseColumn::Kind(B::title));
    // After a bare header move, section 1 would stand at visual place 2. It stands at 1 because
    // the new order is taken over into the columns and the header's own reordering is undone.
    // Section numbers therefore still match column numbers.
    EXPECT_EQ(header->visualIndex(1), 1);
    // Section 2 is now tags, and the width must land in the view's third column. Setting the same
    // width again below reports nothing.
    header->resizeSection(2, 77);
    EXPECT_EQ(*table->currentView->columns[2].width, 77);
    const int before = changes;
    header->resizeSection(2, 77);
    EXPECT_EQ(changes, before);
}

namespace {

// Replaces the schema with one property of each type the editors treat differently. The cache is
// dropped so that an editor built afterwards reads these properties; call it before creating the
// editor or the window.
void useSchema()
{
    QHPropertySchemaStore::shared().saveAll({ qhTestProperty("Status", QHPropertyType::singleSelect, { "open", "done" }),
        qhTestProperty("Score", QHPropertyType::number), qhTestProperty("Done", QHPropertyType::checkbox),
        qhTestProperty("Labels", QHPropertyType::multiSelect, { "red", "blue" }) });
    QHPropertySchemaStore::shared().invalidateCache();
}

// The popup at a place in a filter row: 0 is the field, 1 the operator, 2 the value. The result is
// null when the control there is not a combo box, so the rows whose value may be a plain field are
// asked through control instead.
QComboBox *popupAt(QWidget *row, int position)
{
    return qobject_cast<QComboBox *>(QHDatabaseFilterViewController::control(row, position));
}

// The keys of the group rows in display order. Rows that are notes have no group and are passed
// over, so an ungrouped table gives an empty list.
QStringList groupKeys(QHNativeDatabaseViewController *table)
{
    QStringList keys;
    for (const TableItem &item : table->items()) {
        if (const TableItem::Group *group = item.group())
            keys.append(group->key);
    }
    return keys;
}

// The folder comes from QH_ARTIFACTS_DIR, or is "artifacts" under the working directory. It is
// created here, since saving an image or copying a file does not create missing folders.
QString artifactsDir()
{
    const QString dir = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + QStringLiteral("/artifacts"));
    QDir().mkpath(dir);
    return dir;
}

// Kept for looking at; a picture of one colour shows nothing was drawn.
void keepGrab(QWidget *widget, const QString &name)
{
    const QImage image = widget->grab().toImage();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    image.save(artifactsDir() + QStringLiteral("/DatabaseViews-Editor-%1.png").arg(name));
    QSet<QRgb> colours;
    // Looks at one pixel in nine and stops at the second colour, which is enough to tell a drawn
    // widget from a blank one.
    for (int y = 0; y < image.height() && colours.size() < 2; y += 3)
        for (int x = 0; x < image.width() && colours.size() < 2; x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 1) << name.toStdString();
}

} // namespace

TEST_F(DatabaseWindow, NoteFilterRowsStartAsTheirFieldsSayAndTagPathsAreChecked)
{
    useSchema();
    QList<QHDatabaseView> applied;
    QHDatabaseFilterViewController editor(view("Filters", 1), [&](const QHDatabaseView &v) { applied.append(v); });
    EXPECT_EQ(editor.combinerPopup()->currentText(), "All");
    EXPECT_TRUE(editor.ruleRows().isEmpty() && editor.taskGroupRows().isEmpty() && editor.propertyRows().isEmpty());

    editor.addBuiltInRule();
    QWidget *row = editor.ruleRows().first();
    EXPECT_EQ(popupAt(row, 0)->currentText(), "Title");
    EXPECT_EQ(popupAt(row, 1)->currentText(), "contains");
    EXPECT_EQ(popupAt(row, 2)->currentText(), "");
    EXPECT_EQ(popupAt(row, 2)->lineEdit()->placeholderText(), "text");
    // Separators are items of a combo box too and take up index numbers, so entries are chosen by
    // their text and not by a counted position.
    EXPECT_EQ(popupAt(row, 0)->count(), 17 + 3) << "every field and three separators";
    editor.addTaskGroupRule();
    QWidget *task = editor.taskGroupRows().first();
    EXPECT_EQ(popupAt(task, 0)->currentText(), "Task Due Date");
    EXPECT_EQ(popupAt(task, 0)->count(), 6);
    EXPECT_EQ(popupAt(task, 1)->currentText(), "is overdue");
    EXPECT_FALSE(popupAt(task, 2)->isHidden());
    EXPECT_EQ(popupAt(task, 2)->lineEdit()->placeholderText(), "YYYY-MM-DD or days");

    // Favourite: "is true" and "is false", the value emptied and hidden.
    popupAt(row, 2)->setEditText("typed");
    ASSERT_TRUE(qhChoose(popupAt(row, 0), "Favourite"));
    EXPECT_EQ(popupAt(row, 1)->itemText(0), "is true");
    EXPECT_EQ(popupAt(row, 1)->itemText(1), "is false");
    EXPECT_TRUE(popupAt(row, 2)->isHidden());
    EXPECT_EQ(popupAt(row, 2)->currentText(), "");

    // Tags: another letter case and spaces only pass; a miss colours every offending field.
    ASSERT_TRUE(qhChoose(popupAt(row, 0), "Tag"));
    popupAt(row, 2)->setEditText("WORK");
    // With "WORK" in the first row this gives four tag rules: one that matches a tag in another
    // case, one of spaces only, and two unknown tags.
    for (const char *typed : { "   ", "nope", "zzz" }) {
        editor.addBuiltInRule();
        QWidget *added = editor.ruleRows().last();
        ASSERT_TRUE(qhChoose(popupAt(added, 0), "Tag"));
        popupAt(added, 2)->setEditText(typed);
    }
    // Two unknown tags hold back the whole view, so the handler is not called even though the
    // other rules are good.
    editor.applyFilters();
    EXPECT_TRUE(applied.isEmpty());
    const QList<QWidget *> rows = editor.ruleRows();
    EXPECT_FALSE(QHDatabaseFilterViewController::isMarkedNotFound(popupAt(rows[0], 2)));
    EXPECT_FALSE(QHDatabaseFilterViewController::isMarkedNotFound(popupAt(rows[1], 2)));
    EXPECT_TRUE(QHDatabaseFilterViewController::isMarkedNotFound(popupAt(rows[2], 2)));
    EXPECT_TRUE(QHDatabaseFilterViewController::isMarkedNotFound(popupAt(rows[3], 2)));
    EXPECT_EQ(popupAt(rows[3], 2)->lineEdit()->placeholderText(), "tag not found");
    EXPECT_NE(popupAt(rows[3], 2)->palette().color(QPalette::Base), popupAt(rows[0], 2)->palette().color(QPalette::Base));

    // Typing clears the colour; a path with spaces around it passes and is handed over as typed.
    popupAt(rows[2], 2)->lineEdit()->textEdited(" home ");
    popupAt(rows[2], 2)->setEditText(" home ");
    editor.valueTextChanged(popupAt(rows[2], 2));
    EXPECT_FALSE(QHDatabaseFilterViewController::isMarkedNotFound(popupAt(rows[2], 2)));
    ASSERT_TRUE(editor.tagPickerPanel());
    // The row's button removes the "zzz" rule, and the short wait lets the removal finish. Of the
    // four rows, "WORK" and " home " are then left to be handed over, the spaces-only one being
    // dropped.
    rows[3]->findChild<QToolButton *>()->click();
    QHEventWait::wait(10);
    editor.applyFilters();
    ASSERT_EQ(applied.size(), 1);
    const QList<QHQueryRule> &rules = applied.first().filterRules;
    ASSERT_EQ(rules.size(), 2) << "the spaces-only rule is dropped";
    EXPECT_EQ(rules[0].value, "WORK");
    EXPECT_EQ(rules[1].value, " home ");
    EXPECT_EQ(applied.first().taskGroup->rules.first().op, QHQueryRule::Operator::isOverdue);
    // Still pending after an apply, because the comparison is with the view the editor was opened
    // with and not with the last one applied. After Clear All it is false again, as that view had
    // no filters either.
    EXPECT_TRUE(editor.hasPendingChanges());

    // Clear All and Apply: no rules, no task group, the popover's content stays.
    editor.clearFilters();
    QHEventWait::wait(10);
    editor.applyFilters();
    ASSERT_EQ(applied.size(), 2);
    EXPECT_TRUE(applied.last().filterRules.isEmpty());
    EXPECT_FALSE(applied.last().taskGroup);
    EXPECT_TRUE(applied.last().propertyFilterRules.isEmpty());
    EXPECT_FALSE(editor.hasPendingChanges());
}

TEST_F(DatabaseWindow, PropertyFilterRowsShowTheirValuesByTypeAndStaleRulesSurviveUnchanged)
{
    useSchema();
    QHDatabaseView stored = view("Properties", 1);
    // Four cases that are awkward to show: a checkbox value in capitals, an option missing from
    // the schema, a property missing from the schema, and an operator that takes no value.
    stored.propertyFilterRules = { { "Done", QHPropertyFilterRule::Operator::is, "FALSE" },
        { "Status", QHPropertyFilterRule::Operator::is, "archived" },
        { "Gone", QHPropertyFilterRule::Operator::contains, "x" },
        { "Score", QHPropertyFilterRule::Operator::isEmpty, "" } };
    QHQueryRule noteRule;
    noteRule.field = QHQueryRule::Field::tag;
    noteRule.op = QHQueryRule::Operator::is;
    noteRule.value = "work";
    QHQueryRule scheduled;
    scheduled.field = QHQueryRule::Field::taskScheduledDate;
    scheduled.op = QHQueryRule::Operator::isNone;
    stored.taskGroup = QHTaskRuleGroup { { noteRule, scheduled } };
    QList<QHDatabaseView> applied;
    QHDatabaseFilterViewController editor(stored, [&](const QHDatabaseView &v) { applied.append(v); });
    ASSERT_EQ(editor.propertyRows().size(), 4);
    const QList<QWidget *> rows = editor.propertyRows();
    EXPECT_EQ(popupAt(rows[0], 2)->currentText(), "Unchecked");
    EXPECT_EQ(popupAt(rows[1], 2)->count(), 4) << "(no value), the options and the stored value";
    EXPECT_EQ(popupAt(rows[1], 2)->currentText(), "archived");
    EXPECT_EQ(popupAt(rows[2], 0)->currentText(), "Gone");
    EXPECT_TRUE(QHDatabaseFilterViewController::control(rows[3], 2)->isHidden());
    EXPECT_EQ(popupAt(editor.taskGroupRows()[0], 0)->currentText(), "Tag");
    EXPECT_TRUE(popupAt(editor.taskGroupRows()[1], 2)->isHidden());
    EXPECT_EQ(editor.currentEditedView().propertyFilterRules[2], stored.propertyFilterRules[2]);
    EXPECT_EQ(editor.currentEditedView().taskGroup, stored.taskGroup);
    // A rule on a property gone from the schema and a note field in the task group read back as
    // stored: nothing to report when the popover closes.
    QHDatabaseView stale = view("Stale", 2);
    // The "Done" rule is left out on purpose: its "FALSE" is written back as "false", which would
    // count as a change.
    stale.propertyFilterRules = { stored.propertyFilterRules[2] };
    stale.taskGroup = stored.taskGroup;
    EXPECT_FALSE(QHDatabaseFilterViewController(stale, {}).hasPendingChanges());

    // Applying stores the checkbox as "false"; a new checkbox rule is "true".
    editor.addPropertyRule();
    QWidget *added = editor.propertyRows().last();
    ASSERT_TRUE(qhChoose(popupAt(added, 0), "Done"));
    EXPECT_EQ(popupAt(added, 2)->currentText(), "Checked");
    // A multi-select turns "is" into "contains" and empties the value.
    editor.addPropertyRule();
    QWidget *labels = editor.propertyRows().last();
    // Choosing a multi-select property translates the operator: "is" becomes "contains", and
    // further down "is not" becomes "does not contain". This happens when the property is chosen,
    // so an "is" picked afterwards stays, as the last rule shows.
    ASSERT_TRUE(qhChoose(popupAt(labels, 0), "Labels"));
    EXPECT_EQ(popupAt(labels, 1)->currentText(), "contains");
    EXPECT_EQ(popupAt(labels, 2)->currentText(), "(no value)");
    ASSERT_TRUE(qhChoose(popupAt(labels, 1), "is not"));
    ASSERT_TRUE(qhChoose(popupAt(labels, 0), "Labels"));
    EXPECT_EQ(popupAt(labels, 1)->currentText(), "does not contain");
    ASSERT_TRUE(qhChoose(popupAt(labels, 2), "blue"));
    ASSERT_TRUE(qhChoose(popupAt(labels, 1), "is"));
    EXPECT_EQ(popupAt(labels, 2)->currentText(), "blue") << "an operator change keeps the value";
    editor.applyFilters();
    ASSERT_EQ(applied.size(), 1);
    const QList<QHPropertyFilterRule> &rules = applied.first().propertyFilterRules;
    // The four stored rules keep their places and the two added ones follow, so the positions
    // below can be relied on.
    ASSERT_EQ(rules.size(), 6);
    EXPECT_EQ(rules[0].value, "false");
    EXPECT_EQ(rules[3].value, "");
    EXPECT_EQ(rules[4], (QHPropertyFilterRule { "Done", QHPropertyFilterRule::Operator::is, "true" }));
    EXPECT_EQ(rules[5], (QHPropertyFilterRule { "Labels", QHPropertyFilterRule::Operator::is, "blue" }));
}

TEST_F(DatabaseWindow, GroupMenuOffersNoneAndEveryColumnAndRegroups)
{
    useSchema();
    QHDatabaseView v = view("Grouped", 1);
    // Score greater than 2 gives all three outcomes with these notes: Alpha has 2 and gets "No",
    // Beta has 3 and gets "Yes", and Gamma has no score to compare.
    const QHComputedColumn high { QUuid::createUuid(), "High",
        QHComputedExpression::Comparison { QHComputedExpression::Operand::property("Score"),
            QHComputedExpression::ComparisonOp::greaterThan, QHComputedExpression::Operand::constant(2) } };
    v.columns.append({ QUuid::createUuid(), high, std::nullopt });
    QHDatabaseViewStore::shared().save(v, false);
    Window::show(v);
    Window *window = shown();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->groupAction()->isEnabled());
    // The caller owns the menu that makeGroupByMenu returns, so it is held here until the test
    // ends.
    std::unique_ptr<QMenu> menu(window->makeGroupByMenu());
    QStringList entries;
    for (QAction *action : menu->actions())
        entries.append(action->isSeparator() ? "-" : action->text());
    QStringList expected { "None", "-" };
    for (const QHDatabaseColumn &column : v.columns)
        expected.append(column.headerLabel());
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(menu->actions().first()->isChecked());

    // The computed comparison groups the notes into "Yes" and "No".
    menu->actions().last()->trigger();
    ASSERT_TRUE(QHEventWait::until([&] { return !window->contentVC()->isComputing(); }, 10000));
    EXPECT_TRUE(window->hasUnsavedChanges());
    EXPECT_EQ(window->contentVC()->currentView->groupByColumn, v.columns.last().sortKey());
    QStringList keys = groupKeys(window->contentVC());
    // The order of the groups is not the subject here. Sorting by code point puts the dash after
    // the letters.
    keys.sort();
    // Gamma has no score, so no answer.
    EXPECT_EQ(keys, QStringList({ "No", "Yes", "—" }));

    // None takes the grouping away, and marks the view changed even when already chosen.
    answer = 0;
    window->setGroupBy(std::nullopt);
    ASSERT_TRUE(QHEventWait::until([&] { return !window->contentVC()->isComputing(); }, 10000));
    EXPECT_FALSE(window->contentVC()->currentView->groupByColumn);
    EXPECT_TRUE(groupKeys(window->contentVC()).isEmpty());
}

TEST_F(DatabaseWindow, TheNoteFilterShowsAtOnceMarksTheViewAtCloseAndIsSaved)
{
    useSchema();
    const QHDatabaseView v = stored("Done notes", 1);
    Window::show(v);
    Window *window = shown();
    ASSERT_TRUE(window);
    window->filterClicked();
    ASSERT_TRUE(window->editorPopover());
    auto *editor = qobject_cast<QHDatabaseFilterViewController *>(window->editorPopover()->contentWidget());
    ASSERT_TRUE(editor);
    EXPECT_EQ(window->editorPopover()->contentSize(), QSize(600, 360));
    keepGrab(editor, "NoteFilter");
    editor->addPropertyRule();
    QWidget *row = editor->propertyRows().last();
    ASSERT_TRUE(qhChoose(popupAt(row, 0), "Status"));
    ASSERT_TRUE(qhChoose(popupAt(row, 2), "done"));
    editor->applyFilters();
    ASSERT_TRUE(QHEventWait::until([&] { return !window->contentVC()->isComputing(); }, 10000));
    // The handler filters the table as soon as the rules are applied: Alpha and Gamma are done,
    // and Beta is gone.
    EXPECT_EQ(titles(window->contentVC()), QStringList({ "Note0", "Note2" }));
    EXPECT_FALSE(window->hasUnsavedChanges()) << "marked only when the popover closes";
    window->editorPopover()->close();
    QHEventWait::wait(10);
    EXPECT_TRUE(window->hasUnsavedChanges());

    // Group by Status too, then Save: the file holds the rule and the group key.
    window->setGroupBy(QStringLiteral("prop:Status"));
    ASSERT_TRUE(QHEventWait::until([&] { return !window->contentVC()->isComputing(); }, 10000));
    answer = 0;
    window->close();
    ASSERT_TRUE(QHEventWait::until([&] { return !window->isVisible(); }, 5000));
    EXPECT_EQ(asked, QStringList({ "Save Changes?" }));
    const QString file = QHDatabaseViewStore::shared().fileURL(v.id);
    const QString kept = artifactsDir() + QStringLiteral("/DatabaseViews-saved-view.json");
    // QFile::copy does not overwrite, so a copy kept from an earlier run has to go first.
    QFile::remove(kept);
    ASSERT_TRUE(QFile::copy(file, kept));
    QProcess tool;
    // A second parser reads the file, so a mistake shared by the program's writer and Qt's reader
    // would still show. It needs python3 on the path.
    tool.start(QStringLiteral("python3"), { QStringLiteral("-m"), QStringLiteral("json.tool"), kept });
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QJsonObject json = QJsonDocument::fromJson(QHTest::readFile(file)).object();
    EXPECT_EQ(json.value("groupByColumn").toString(), "prop:Status");
    const QJsonObject rule = json.value("propertyFilterRules").toArray().first().toObject();
    EXPECT_EQ(rule.value("propertyName").toString(), "Status");
    EXPECT_EQ(rule.value("value").toString(), "done");

    Window::show(*QHDatabaseViewStore::shared().load(v.id));
    Window *again = shown();
    ASSERT_TRUE(again);
    // The saved view is grouped, so its group rows have texts of their own in the first column.
    // The pattern leaves just the notes.
    EXPECT_EQ(titles(again->contentVC()).filter(QRegularExpression("^Note")), QStringList({ "Note0", "Note2" }));
    EXPECT_FALSE(again->hasUnsavedChanges());
}

TEST_F(DatabaseWindow, ClosingTheNoteFilterWithoutChangesLeavesTheViewAsItWas)
{
    const QHDatabaseView v = stored("Untouched", 1);
    Window::show(v);
    Window *window = shown();
    ASSERT_TRUE(window);
    window->filterClicked();
    ASSERT_TRUE(window->editorPopover());
    window->editorPopover()->close();
    QHEventWait::wait(10);
    EXPECT_FALSE(window->hasUnsavedChanges());

    // Clear All and closing: the view loses its filters.
    QHDatabaseView filtered = view("Filtered", 2);
    QHQueryRule rule;
    rule.field = QHQueryRule::Field::title;
    rule.op = QHQueryRule::Operator::contains;
    rule.value = "Note0";
    filtered.filterRules = { rule };
    QHDatabaseViewStore::shared().save(filtered, false);
    // The shared window is already open and switches to this view, so the pointer from above stays
    // in use. The two waits are needed in this order: before the switch, isComputing could still
    // answer for the previous view.
    Window::show(filtered);
    ASSERT_TRUE(QHEventWait::until([&] { return window->contentVC()->currentView->id == filtered.id; }, 5000));
    ASSERT_TRUE(QHEventWait::until([&] { return !window->contentVC()->isComputing(); }, 10000));
    EXPECT_EQ(titles(window->contentVC()), QStringList({ "Note0" }));
    window->filterClicked();
    auto *editor = qobject_cast<QHDatabaseFilterViewController *>(window->editorPopover()->contentWidget());
    ASSERT_TRUE(editor);
    editor->clearFilters();
    // Apply was not pressed, so closing the popover is what hands the cleared filters to the view,
    // marks it changed and has the rows computed again.
    window->editorPopover()->close();
    QHEventWait::wait(10);
    EXPECT_TRUE(window->hasUnsavedChanges());
    EXPECT_TRUE(window->contentVC()->currentView->filterRules.isEmpty());
    ASSERT_TRUE(QHEventWait::until([&] { return !window->contentVC()->isComputing(); }, 10000));
    EXPECT_EQ(titles(window->contentVC()).size(), 3);
}

TEST_F(DatabaseWindow, ColumnsOfANotesViewAndTheComputedBuilderChangeTheTable)
{
    useSchema();
    const QHDatabaseView v = stored("Columns", 1);
    Window::show(v);
    Window *window = shown();
    ASSERT_TRUE(window);
    window->columnsClicked();
    ASSERT_TRUE(window->editorPopover());
    auto *chooser = qobject_cast<QHDatabaseColumnsViewController *>(window->editorPopover()->contentWidget());
    ASSERT_TRUE(chooser);
    keepGrab(chooser, "Columns");
    chooser->addComputedColumn();
    ASSERT_TRUE(chooser->openBuilder());
    QHComputedColumnBuilderViewController *builder = chooser->openBuilder();
    ASSERT_TRUE(qhChoose(builder->typePopup(), "Compare"));
    keepGrab(builder, "ComputedBuilder");
    builder->labelField()->setText("High");
    builder->saveTapped();
    // Saving in the builder is enough: the new column goes to the end of the view and the view is
    // marked while the popover is still open.
    EXPECT_TRUE(window->hasUnsavedChanges());
    EXPECT_EQ(window->contentVC()->currentView->columns.last().headerLabel(), "High");
}

TEST_F(DatabaseWindow, ItemEditorsChangeColumnsAndRulesAndRemovingTheSortColumnClearsTheSort)
{
    QHDatabaseView v = view("Tasks", 1);
    v.source = QHItemSource::noteTasks;
    v.columns = QHDatabaseView::defaultBikeColumns();
    // Sorting by status prepares the last part of the test, where that column is taken away.
    v.sortColumn = QStringLiteral("item:built:status");
    const QHItemComputed computed { QUuid::createUuid(), "Days Until Due",
        QHItemComputedExpression::daysBetween(QHItemDateOperand::now(), QHItemDateOperand::field("built:due")) };
    v.columns.append({ QUuid::createUuid(), QHItemField(QHItemField::Case { computed }), std::nullopt });
    QHDatabaseViewStore::shared().save(v, false);
    Window::show(v);
    Window *window = shown();
    ASSERT_TRUE(window);

    // The group menu offers the view's own computed column, never a fresh preset.
    std::unique_ptr<QMenu> menu(window->makeGroupByMenu());
    QStringList computedKeys;
    for (QAction *action : menu->actions()) {
        if (action->data().toString().startsWith("item:computed:"))
            computedKeys.append(action->data().toString());
    }
    EXPECT_EQ(computedKeys, QStringList({ "item:" + QHItemField(QHItemField::Case { computed }).key() }));

    window->filterClicked();
    ASSERT_TRUE(window->editorPopover());
    auto *filter = qobject_cast<QHItemFilterViewController *>(window->editorPopover()->contentWidget());
    ASSERT_TRUE(filter);
    // A view without item rules opens with one row ready to fill in.
    EXPECT_EQ(filter->rows().size(), 1);
    keepGrab(filter, "ItemFilter");
    QHItemFilterViewController::valueTextField(filter->rows().first())->setText("One");
    filter->apply();
    // An item filter marks the view when it is applied, whereas the note filter waits for its
    // popover to close.
    EXPECT_TRUE(window->hasUnsavedChanges());
    ASSERT_TRUE(window->contentVC()->currentView->itemFilterRules);
    EXPECT_EQ(window->contentVC()->currentView->itemFilterRules->size(), 1);
    EXPECT_EQ(window->contentVC()->currentView->itemFilterCombiner, QHSavedQuery::Combiner::all);
    // Opened again to get the popover's present editor; the earlier pointer is replaced and not
    // used any further.
    window->filterClicked();
    filter = qobject_cast<QHItemFilterViewController *>(window->editorPopover()->contentWidget());
    ASSERT_TRUE(filter);
    filter->clearRules();
    // Clearing takes effect without Apply, and both settings are removed altogether rather than
    // left as an empty list with a combiner.
    EXPECT_FALSE(window->contentVC()->currentView->itemFilterRules);
    EXPECT_FALSE(window->contentVC()->currentView->itemFilterCombiner);

    window->columnsClicked();
    ASSERT_TRUE(window->editorPopover());
    auto *chooser = qobject_cast<QHItemColumnsViewController *>(window->editorPopover()->contentWidget());
    ASSERT_TRUE(chooser);
    keepGrab(chooser, "ItemColumns");
    // The row of the status field is searched for by its field, so the test does not depend on the
    // order in which the chooser lists its entries.
    for (int row = 0; row < chooser->entries().size(); ++row) {
        if (chooser->entries().at(row).field == QHItemField(QHItemField::BuiltIn::status))
            chooser->toggle(row, false);
    }
    chooser->apply();
    // A sort on a column that is no longer in the view could not be seen or changed from its
    // header, so it goes together with the column.
    EXPECT_FALSE(window->contentVC()->currentView->sortColumn);
    EXPECT_EQ(window->contentVC()->currentView->columns.first().kind,
        QHDatabaseColumn::Kind(QHItemField(QHItemField::BuiltIn::text)));
}
