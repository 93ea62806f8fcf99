// The Notes Database window offscreen over a small collection indexed as the launch indexes it,
// with its views in ".dbviews": the default view, the "Save Changes?" question and its answers, a
// view deleted while shown, a failed save, quick view changes, pending changes, a collection
// switch, the columns' widths, sorting by a header, the divider and column moves.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/DatabaseViews/QHDatabaseViewStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUuidText.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseViewController.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseWindowController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHTextPrompt.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Window = QHNativeDatabaseWindowController;

QUuid noteID(int i)
{
    return QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(i, 12, 10, QChar(u'0')));
}

class DatabaseWindow : public ::testing::Test {
protected:
    static inline QTemporaryDir *folder = nullptr;
    static inline QUuid collection;

    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        const QString root = QDir(folder->path()).canonicalPath();
        collection = QUuid::createUuid();
        QHModelContainer::shared().switchToCollection(collection);
        const QStringList bodies {
            "Status: done\nScore: 2\nDone: true\n---\n# Alpha\n#work #home\n- [ ] One\n",
            "Status: open\nScore: 3\nDone: True\n---\n# Beta\n#work\n",
            "Status: done\n---\n# Gamma\n- [x] Two\n",
        };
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
    QStringList asked;
    int answer = 1;

    void SetUp() override
    {
        if (QHModelContainer::shared().container() == nullptr || collection.isNull())
            GTEST_SKIP();
        QHModelContainer::shared().switchToCollection(collection);
        QHCollectionPath::setOverrideDocumentsDirectory(views.path());
        QHAlert::setPresenter([this](const QHAlert &alert) {
            asked.append(alert.messageText);
            return alert.messageText == u"Save Changes?" ? answer : 0;
        });
    }
    void TearDown() override
    {
        Window::closeShared();
        QHEventWait::wait(20);
        QHAlert::setPresenter({});
        QHTextPrompt::setPresenter({});
        Window::setNewViewPresenter({});
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }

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
    static QHDatabaseView stored(const QString &name, int hour)
    {
        const QHDatabaseView v = view(name, hour);
        QHDatabaseViewStore::shared().save(v, false);
        return v;
    }
    static QByteArray bytes(const QUuid &id)
    {
        return QHTest::readFile(QHDatabaseViewStore::shared().fileURL(id));
    }
    static Window *shown()
    {
        Window *window = Window::shared();
        EXPECT_TRUE(window);
        if (window) {
            EXPECT_TRUE(QHEventWait::until([&] { return !window->contentVC()->isComputing(); }, 10000));
        }
        return window;
    }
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
    window->contentVC()->currentView->groupByColumn = QStringLiteral("prop:Status");
    window->markChanged();

    answer = 2; // Cancel: the selector goes back to the shown view.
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
    EXPECT_EQ(bytes(first.id), before);

    // Save stores the grouping.
    window->contentVC()->currentView->groupByColumn = QStringLiteral("prop:Status");
    window->markChanged();
    answer = 0;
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
    window->contentVC()->mainTable()->horizontalHeader()->sectionClicked(1);
    window->viewSelectorChanged(1);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(QHDatabaseViewStore::shared().load(first.id)->sortColumn, "built:dateModified");

    window->contentVC()->mainTable()->horizontalHeader()->sectionClicked(1);
    // Gone without a notice yet, as a sync from another machine removes it.
    QFile::remove(QHDatabaseViewStore::shared().fileURL(second.id));
    window->viewSelectorChanged(0);
    EXPECT_FALSE(QFileInfo::exists(QHDatabaseViewStore::shared().fileURL(second.id)));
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
    Window::setNewViewPresenter([](bool offers) {
        EXPECT_FALSE(offers);
        return std::pair(QStringLiteral(" \u00a0Plan\t"), 0);
    });
    window->newView();
    ASSERT_TRUE(window->contentVC()->currentView);
    EXPECT_EQ(window->contentVC()->currentView->name, "Plan 2");
    EXPECT_FALSE(window->isNewUnsavedView());
    EXPECT_EQ(window->selectorTitles(), QStringList({ "Plan", "Plan 2" }));

    QHTextPrompt::setPresenter([](QHTextPrompt &prompt) {
        prompt.text = QStringLiteral("Plan");
        return 0;
    });
    window->renameCurrentView();
    EXPECT_EQ(window->selectorTitles(), QStringList({ "Plan", "Plan 2" }));
    QHTextPrompt::setPresenter([](QHTextPrompt &prompt) {
        prompt.text = QStringLiteral("Weekly");
        return 0;
    });
    const QUuid id = window->contentVC()->currentView->id;
    window->renameCurrentView();
    EXPECT_EQ(QHDatabaseViewStore::shared().load(id)->name, "Weekly");

    window->deleteCurrentView();
    EXPECT_EQ(asked.last(), "Delete “Weekly”?");
    EXPECT_FALSE(QFileInfo::exists(QHDatabaseViewStore::shared().fileURL(id)));
    EXPECT_EQ(window->contentVC()->currentView->name, "Plan");
    EXPECT_EQ(Window::uniqueName("A", { "A", "A 2" }), "A 3");
    EXPECT_EQ(Window::trimmedName(" \tx\n "), "x\n");
}

TEST_F(DatabaseWindow, TwoQuickViewsShowOnlyTheSecondsRows)
{
    Window::show();
    Window *window = shown();
    ASSERT_TRUE(window);
    QHDatabaseView first = view("First", 1);
    QHDatabaseView second = view("Second", 2);
    second.propertyFilterRules = { { "Status", QHPropertyFilterRule::Operator::is, "open" } };
    QHNativeDatabaseViewController *table = window->contentVC();
    QList<int> shownRows;
    const QMetaObject::Connection watch = QObject::connect(table->mainTable()->model(), &QAbstractItemModel::rowsInserted, table,
        [&](const QModelIndex &, int first, int last) { shownRows.append(last - first + 1); });
    table->display(first);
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
    table->windowIsActive = true;
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tagsChanged"));
    QHEventWait::wait(20);
    EXPECT_EQ(table->pendingChangeCount, 1);
    EXPECT_EQ(window->refreshButton()->toolTip(), "Refresh — 1 pending change");
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tagsChanged"));
    QHEventWait::wait(20);
    EXPECT_EQ(window->refreshButton()->toolTip(), "Refresh — 2 pending changes");
    window->refreshNow();
    EXPECT_EQ(window->refreshButton()->toolTip(), "Refresh — no pending changes");
    ASSERT_TRUE(QHEventWait::until([&] { return !table->isComputing(); }, 10000));
    // In the background the change is shown at once.
    table->windowIsActive = false;
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tagsChanged"));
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
    table->onViewChanged = [&](const QHDatabaseView &v) {
        ++changes;
        reported(v);
    };
    QHDatabaseView v = view("Widths", 1);
    v.columns = { { QUuid::createUuid(), B::title, std::nullopt }, { QUuid::createUuid(), B::tags, 900.0 },
        { QUuid::createUuid(), B::wordCount, std::nullopt }, { QUuid::createUuid(), B::size, std::nullopt } };
    table->display(v);
    EXPECT_EQ(table->titleTable()->horizontalHeader()->sectionSize(0), 280);
    EXPECT_EQ(table->titlePaneWidth(), 284);
    EXPECT_EQ(table->mainTable()->horizontalHeader()->sectionSize(1), 600);
    v.columns[0].width = 100;
    table->display(v);
    EXPECT_EQ(table->titleTable()->horizontalHeader()->sectionSize(0), 136);
    EXPECT_EQ(table->titlePaneWidth(), 140);
    EXPECT_EQ(changes, 0);

    QHeaderView *header = table->mainTable()->horizontalHeader();
    header->sectionClicked(2);
    EXPECT_EQ(table->currentView->sortColumn, "built:wordCount");
    EXPECT_TRUE(table->currentView->sortAscending);
    header->sectionClicked(2);
    EXPECT_FALSE(table->currentView->sortAscending);
    EXPECT_EQ(changes, 2);

    table->dragDivider(-1000);
    EXPECT_EQ(table->titlePaneWidth(), 140);
    table->dragDivider(5000);
    EXPECT_EQ(table->titlePaneWidth(), 604);
    EXPECT_EQ(*table->currentView->columns[0].width, 600);

    // The main table's last column dragged to its first place: the title column stays first.
    const QUuid sizeColumn = table->currentView->columns[3].id;
    header->moveSection(3, 1);
    EXPECT_EQ(table->currentView->columns[1].id, sizeColumn);
    EXPECT_EQ(table->currentView->columns[0].kind, QHDatabaseColumn::Kind(B::title));
    EXPECT_EQ(header->visualIndex(1), 1);
    header->resizeSection(2, 77);
    EXPECT_EQ(*table->currentView->columns[2].width, 77);
    const int before = changes;
    header->resizeSection(2, 77);
    EXPECT_EQ(changes, before);
}
