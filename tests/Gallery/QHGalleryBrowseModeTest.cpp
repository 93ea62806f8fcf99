// Browse mode in the main window: the gallery in place of the note list and back, its pane hidden
// and shown again, the menu's titles, the key that keeps it across launches, and the external
// file list where it is refused.

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DocList/QHDocListContainerViewController.h"
#include "Quillhive/Gallery/QHGalleryViewController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "tests/Gallery/QHGalleryFixture.h"
#include "tests/MainWindow/QHShownMainWindow.h"

namespace {

using Root = QHRootSplitViewController;
using Mode = QHDocListContainerViewController::Mode;

struct GalleryFactory {
    GalleryFactory()
    {
        QHDocListContainerViewController::setGalleryFactory([](QWidget *parent) -> QHNoteGalleryPane * {
            auto *gallery = new QHGalleryViewController(parent, [] { return QHGalleryTest::store(); });
            gallery->setRendersSnapshots(false);
            return gallery;
        });
    }
    ~GalleryFactory() { QHDocListContainerViewController::setGalleryFactory({}); }
};

} // namespace

TEST(GalleryBrowseMode, ShowGalleryHideGalleryAndBackToTheNoteList)
{
    QHGalleryTest::ensureIndexed();
    GalleryFactory factory;
    QHUserDefaults::standard().removeObject(Root::inlineGalleryWasLastModeKey);
    const auto window = makeShownMainWindow();
    window->resize(1280, 800);
    Root &root = *window->rootSplitView();
    QHDocListContainerViewController &middle = *root.docListContainerVC();
    EXPECT_FALSE(middle.isGalleryLoaded());
    EXPECT_EQ(root.browseModeTitle(), QStringLiteral("Show Gallery"));
    EXPECT_EQ(root.docListPaneTitle(), QStringLiteral("Hide Note List"));

    root.toggleBrowseMode();
    EXPECT_EQ(middle.currentMode(), Mode::gallery);
    auto *gallery = qobject_cast<QHGalleryViewController *>(middle.galleryVC());
    ASSERT_TRUE(gallery);
    EXPECT_EQ(gallery->selectionDelegate(), static_cast<QHGallerySelectionDelegate *>(&root));
    EXPECT_EQ(gallery->currentFilter(), root.docListVC()->currentFilter());
    EXPECT_TRUE(QHUserDefaults::standard().boolForKey(Root::inlineGalleryWasLastModeKey));
    EXPECT_EQ(root.browseModeTitle(), QStringLiteral("Hide Gallery"));
    EXPECT_EQ(root.docListPaneTitle(), QStringLiteral("Show Note List"));
    EXPECT_GT(middle.maximumWidth(), Root::paneWidths(Root::middlePane).maximum);

    // In browse mode the command hides and shows the gallery's pane, staying in browse mode.
    root.toggleBrowseMode();
    EXPECT_TRUE(root.isPaneCollapsed(Root::middlePane));
    EXPECT_EQ(middle.currentMode(), Mode::gallery);
    EXPECT_EQ(root.browseModeTitle(), QStringLiteral("Show Gallery"));
    root.toggleBrowseMode();
    EXPECT_FALSE(root.isPaneCollapsed(Root::middlePane));

    // A filter chosen in the sidebar reaches the gallery too.
    root.applyFilter(QHDocListFilter::favourites());
    EXPECT_EQ(gallery->currentFilter(), QHDocListFilter::favourites());
    EXPECT_TRUE(gallery->pendingAutoSelectFirst());
    root.applySortOrder(QHDocSortOrder::titleZA);
    EXPECT_EQ(gallery->currentSort(), QHDocSortOrder::titleZA);

    // Show Note List goes back, never hiding the pane, and forgets browse mode.
    root.toggleDocListPane();
    EXPECT_EQ(middle.currentMode(), Mode::docList);
    EXPECT_FALSE(root.isPaneCollapsed(Root::middlePane));
    EXPECT_EQ(middle.maximumWidth(), Root::paneWidths(Root::middlePane).maximum);
    EXPECT_FALSE(QHUserDefaults::standard().boolForKey(Root::inlineGalleryWasLastModeKey));

    // The external file list refuses the gallery.
    middle.setMode(Mode::externalFiles, nullptr, false);
    EXPECT_FALSE(root.canToggleBrowseMode());
    root.toggleBrowseMode();
    EXPECT_EQ(middle.currentMode(), Mode::externalFiles);
}

TEST(GalleryBrowseMode, TheLastModeComesBackAtTheNextStart)
{
    QHGalleryTest::ensureIndexed();
    GalleryFactory factory;
    QHUserDefaults::standard().setBool(Root::inlineGalleryWasLastModeKey, true);
    const auto window = makeShownMainWindow();
    Root &root = *window->rootSplitView();
    root.restoreBrowseMode();
    EXPECT_EQ(root.docListContainerVC()->currentMode(), Mode::gallery);
    QHUserDefaults::standard().setBool(Root::inlineGalleryWasLastModeKey, false);
    const auto next = makeShownMainWindow();
    next->rootSplitView()->restoreBrowseMode();
    EXPECT_EQ(next->rootSplitView()->docListContainerVC()->currentMode(), Mode::docList);
}
