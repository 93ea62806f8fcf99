// The sidebar of a small collection, started as the application starts it: the default
// collection in a temporary home, the index built from its files, the main window shown
// offscreen. The window is grabbed to a PNG kept under artifacts/ (or $QH_ARTIFACTS_DIR).

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Queries/QHTagIconStore.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/DocList/QHDocListFetch.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"
#include "tests/Sidebar/QHSidebarTestSupport.h"
#include "tests/SidebarOutline/QHSidebarRows.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Keeps the chosen filters in order, so the last one belongs to the newest selection. The other
// choices are ignored because the test makes no claim about them.
class Choices : public QHContainerSelectionDelegate {
public:
    void containerDidSelect(const QHDocListFilter &filter) override { filters.append(filter); }
    void containerDidSelectExternalFolder(const QUuid &, const QString &, const QString &) override { }
    void focusNoteList() override { }
    void containerDidSelectTasks() override { }
    QList<QHDocListFilter> filters;
};

} // namespace

TEST(SidebarFixture, TheCollectionsRowsCountsAndFolderShowAndWorkListsItsThreeNotes)
{
    // The notes are copied to the place where the default collection is looked for, and before the
    // index is built, since the index holds only what the build finds there.
    const QString root = QHTest::homeDir() + QStringLiteral("/Documents/Quillhive");
    QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("Sidebar/collection")), root);
    // The folder outside the collection, registered as the sidebar's "Add Folder…" registers it.
    QHSidebarSources::setRegistered(nullptr);
    // The returned id is needed later, to find the folder's row and to remove the folder again.
    const std::optional<QHExternalFolder> outside = QHExternalFoldersStore::shared().addFolder(
        QHTest::fixturePath(QStringLiteral("Sidebar/outside")), QStringLiteral("outside"));
    ASSERT_TRUE(outside);

    // The steps of the application's start that the sidebar depends on.
    QHTagIconSource::setRegistered(QHTagIconStore::sharedPointer());
    QHCollectionStore &collections = QHCollectionStore::shared();
    // Must come before the active collection is asked for, so that a fresh home has one to return.
    collections.ensureDefaultCollection();
    const std::optional<QHCollectionRecord> active = collections.activeCollection();
    // The root above is written out by hand, so the test holds only if the active collection is
    // the default one.
    ASSERT_TRUE(active && active->isDefault);
    // The container is switched before the rebuild, so that the index is filled for the collection
    // the window will read.
    QHModelContainer::shared().switchToCollection(active->id);
    AppDelegate delegate;
    // canonicalPath resolves symbolic links and returns an empty string for a folder that does not
    // exist, so the copy above has to come first.
    QHSyncEngine engine(QDir(root).canonicalPath());
    delegate.rebuildCache(engine);
    // Queries and groups open, as a user who keeps them open sees them.
    QHEditorSettings::shared().setCollapseLibrarySectionsOnLaunch(false);

    // Created after the index is complete: the rows are compared below without any wait.
    QHDocumentWindowController window;
    Choices choices;
    window.rootSplitView()->containerVC()->delegate = &choices;
    window.show();
    QHContainerOutlineViewController &sidebar = *window.rootSplitView()->containerVC();

    // Two spaces mark each level, and a count follows the name where the row shows one. The
    // children of work and outside are missing because those rows start closed; they are expanded
    // below.
    const QStringList expected { "COLLECTION", "  All Notes 4", "  Untagged", "  Favourites 1", "  Daily Notes 2",
        "  Tasks", "  Queries", "    Work favourites", "  Database Views", "  Whiteboards", "  Archived 1", "  Trash 1",
        "TAGS", "  home 1", "  work 3", "EXTERNAL FILES", "  outside", "  Add Folder\u2026" };
    const QStringList rows = sidebarRows(sidebar);
    EXPECT_EQ(rows, expected) << rows.join(u'\n').toStdString();
    sidebar.outlineView()->expand(sidebar.indexOf(SidebarItem::tagNode("work", "work")));
    EXPECT_TRUE(sidebarRows(sidebar).contains(QStringLiteral("    plans 1")));
    sidebar.outlineView()->expand(sidebar.indexOf(SidebarItem::externalFolder(outside->id, "outside")));
    EXPECT_TRUE(sidebarRows(sidebar).contains(QStringLiteral("    Projects")));

    const QModelIndex work = sidebar.indexOf(SidebarItem::tagNode("work", "work"));
    // ClearAndSelect moves the selection together with the current row. The delegate must hear of
    // it during this call, as the next line already reads its filters.
    sidebar.outlineView()->selectionModel()->setCurrentIndex(work, QItemSelectionModel::ClearAndSelect);
    ASSERT_FALSE(choices.filters.isEmpty());
    // The work tag has the child plans, so its row selects by prefix and takes in notes tagged
    // below it.
    EXPECT_EQ(choices.filters.last(), QHDocListFilter::tagPrefix("work"));
    QHDocListFetchParams params;
    // The filter the sidebar handed out is used as it is, so the three notes fetched also confirm
    // the count in the row "work 3".
    params.filter = choices.filters.last();
    const QHDocListRows notes = QHDocListFetch::fetchRows(params, QHModelContainer::shared().container());
    EXPECT_EQ(notes.ids.size(), 3);

    const QString artifacts
        = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + QStringLiteral("/artifacts"));
    // Saving an image does not create folders. mkpath makes the missing ones and also succeeds
    // when the path is already there.
    QDir().mkpath(artifacts);
    const QImage grabbed = window.grab().toImage();
    EXPECT_FALSE(grabbed.isNull());
    EXPECT_TRUE(grabbed.save(artifacts + QStringLiteral("/Sidebar-collection.png")));
    // The store is shared and not tied to this window, so the folder is taken out again.
    QHExternalFoldersStore::shared().removeFolder(outside->id);
}
