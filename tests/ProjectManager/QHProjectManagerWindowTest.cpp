// The project manager window offscreen, over a collection folder standing in for the active one.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/Projects/QHProjectTermsFile.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/ProjectManager/QHProjectDetailPaneViewController.h"
#include "Quillhive/ProjectManager/QHProjectManagerViewController.h"
#include "Quillhive/ProjectManager/QHProjectManagerWindowController.h"
#include "Quillhive/ProjectManager/QHProjectTreeItemModel.h"
#include "tests/support/QHTestSupport.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QEventLoop>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Runs the manager on an empty temporary folder, with the project words read through a source made
// for the test. The waiting helpers run a nested event loop, since reloads end later than the call
// that starts them.
class ProjectManagerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QHCollectionPath::setOverrideDocumentsDirectory(root.path());
        QHProjectStore::shared().invalidateCache();
        // Set after the override, so that the words' file is looked up while the temporary folder
        // is the documents directory.
        QHProjectTerms::shared().setSource(std::make_shared<QHProjectTermsFile>());
    }
    void TearDown() override
    {
        // Taken away first, while the override still stands, so the shared words keep no source
        // from this test.
        QHProjectTerms::shared().setSource(nullptr);
        QHProjectStore::shared().invalidateCache();
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }
    // Returns true if a reload ends within 5 s. It hears only signals sent after it connects: a
    // reload that has already ended is missed, and the call then waits out the time and returns
    // false. Call it right after whatever starts the reload.
    static bool waitForReload(QHProjectManagerViewController &manager)
    {
        bool reloaded = false;
        QEventLoop loop;
        const QMetaObject::Connection done
            = QObject::connect(&manager, &QHProjectManagerViewController::reloaded, &loop, [&] {
                  reloaded = true;
                  loop.quit();
              });
        // The loop is the timer's context object, so a timer still pending when the loop goes out
        // of scope is dropped with it.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(done);
        return reloaded;
    }
    // Lets time pass with events running; a sleep would hold up the manager's own timers and
    // nothing could reload.
    static void wait(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Lists the outline's first column depth first, a parent before its children: Home beside Work
    // with the child Beta gives Home, Work, Beta.
    static QStringList shownNames(QHProjectManagerViewController &manager)
    {
        QStringList names;
        QAbstractItemModel *model = manager.outline()->model();
        // A lambda can't call itself by name, so it is handed to itself as the second argument.
        // The recursion also needs the return type written out.
        const auto walk = [&](const QModelIndex &parent, const auto &self) -> void {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                names.append(index.data().toString());
                self(index, self);
            }
        };
        walk({}, walk);
        return names;
    }

    QTemporaryDir root;
};

} // namespace

TEST_F(ProjectManagerWindow, TakesItsTitlesFromTheCollectionsWords)
{
    // Changed before the window is first shown. The plural becomes the window title and the
    // singular the column header, both with a capital.
    QHProjectTerms::shared().update(QStringLiteral("area"), QStringLiteral("areas"));
    QHProjectManagerWindowController::show();
    QHProjectManagerWindowController *window = QHProjectManagerWindowController::shared();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Areas"));
    window->resize(1200, 800);
    QHProjectManagerViewController *manager = window->managerVC();
    EXPECT_EQ(manager->outline()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Area"));
    EXPECT_GE(window->minimumWidth(), 760);
    // Three quarters of the screen, rounded to the nearest whole: 1055 gives 791.25 and so 791,
    // while 1281 gives 960.75 and so 961.
    EXPECT_EQ(QHProjectManagerWindowController::firstSize({ 1920, 1055 }), QSize(1440, 791));
    EXPECT_EQ(QHProjectManagerWindowController::firstSize({ 1281, 800 }), QSize(961, 600));
    ASSERT_TRUE(waitForReload(*manager));
    EXPECT_EQ(manager->countLabel()->text(), QStringLiteral("0 projects"));
    EXPECT_EQ(manager->splitter()->sizes().value(0), QHProjectManagerViewController::firstDivider);

    window->close();
    EXPECT_FALSE(window->isVisible()) << "closing hides";
    QHProjectManagerWindowController::show();
    // Closing must not delete the window, or the pointer held here would dangle and show would
    // build another one.
    EXPECT_EQ(QHProjectManagerWindowController::shared(), window) << "the same window again";
}

TEST_F(ProjectManagerWindow, ABurstOfChangesGivesOneReload)
{
    QHProjectManagerViewController manager;
    // The first reload is over before the count is taken, so that it can't be mistaken for one of
    // the burst's.
    manager.reload();
    ASSERT_TRUE(waitForReload(manager));
    const int before = manager.reloadsStarted();
    // Posts at about 0, 100 and 200 ms. The check after the loop comes some 300 ms after the first
    // post but 100 ms after the last, so it fails unless each post starts the 0.25 s again. The
    // longer wait then lets the single reload begin.
    for (int i = 0; i < 3; ++i) {
        QHNotificationCenter::defaultCenter().post(qhProjectsChanged);
        wait(100);
    }
    EXPECT_EQ(manager.reloadsStarted(), before) << "nothing within 0.25 s of the last change";
    wait(400);
    EXPECT_EQ(manager.reloadsStarted(), before + 1);
}

TEST_F(ProjectManagerWindow, KeepsTheSelectionByNameAndEmptiesThePaneOnASwitch)
{
    QHProjectStore &store = QHProjectStore::shared();
    // Only the child is stored. "Work" shows in the outline as a made-up parent and is left out of
    // the count of 2 projects.
    store.add(QStringLiteral("Work/Beta"), QHProjectEntry::Origin::manual);
    store.add(QStringLiteral("Home"), QHProjectEntry::Origin::auto_);
    QHProjectManagerViewController manager;
    manager.reload();
    ASSERT_TRUE(waitForReload(manager));
    EXPECT_EQ(shownNames(manager), (QStringList { "Home", "Work", "Beta" }));
    EXPECT_EQ(manager.countLabel()->text(), QStringLiteral("2 projects \u2014 2 orphans"));

    // Found in spite of the lower case; the pane shows the stored spelling.
    manager.revealProject(QStringLiteral("work/beta"));
    ASSERT_TRUE(manager.selectedNode());
    // Kept to compare addresses after the reload, which builds new nodes. It must not be
    // dereferenced from then on.
    const QHProjectTree::Node *before = manager.selectedNode();
    EXPECT_EQ(manager.detailPane()->shownProject()->name, QStringLiteral("Work/Beta"));
    QAbstractItemModel *model = manager.outline()->model();
    const QModelIndex beta = manager.outline()->selectionModel()->selectedRows().first();
    // Neither project is used, yet the words differ by origin: the one added by hand was "never
    // used", the automatic one is "orphaned". Both count as orphans in the label.
    EXPECT_EQ(
        beta.siblingAtColumn(QHProjectTreeItemModel::statusColumn).data().toString(), QStringLiteral("never used"));
    EXPECT_EQ(model->index(0, QHProjectTreeItemModel::statusColumn).data().toString(), QStringLiteral("orphaned"));
    EXPECT_EQ(beta.parent().siblingAtColumn(QHProjectTreeItemModel::statusColumn).data().toString(), QString())
        << "a made-up parent shows no status";

    // Nobody calls reload here; the store's change has to bring it about. The new tree has other
    // nodes, so the selection can survive only by name.
    store.add(QStringLiteral("Alpha"), QHProjectEntry::Origin::manual);
    ASSERT_TRUE(waitForReload(manager)) << "the change reloads";
    ASSERT_TRUE(manager.selectedNode());
    EXPECT_NE(manager.selectedNode(), before);
    EXPECT_EQ(manager.selectedNode()->name, QStringLiteral("Work/Beta"));

    manager.setFilterMode(QHProjectTree::FilterMode::archived);
    // Filtering takes effect without a wait. The 3 are Work/Beta, Home and Alpha, none of them
    // archived.
    EXPECT_EQ(manager.countLabel()->text(), QStringLiteral("0 of 3 shown"));
    manager.setFilterMode(QHProjectTree::FilterMode::all);
    manager.revealProject(QStringLiteral("Alpha"));
    ASSERT_TRUE(manager.detailPane()->shownProject());
    // Checked without running the event loop, so the pane has to be emptied while the notification
    // is being delivered, ahead of the reload.
    QHNotificationCenter::defaultCenter().post(qhCollectionDidSwitch);
    EXPECT_FALSE(manager.detailPane()->shownProject()) << "the pane empties at once";
    EXPECT_FALSE(manager.selectedNode());
}
