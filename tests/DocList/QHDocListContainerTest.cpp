// The middle pane: lazy children, the mode switch and the flash message's place and lifetime.

#include "Quillhive/DocList/QHDocListContainerViewController.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "Quillhive/DocList/QHDocListViewController.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>

#include "tests/DocList/QHDocListTesting.h"

#include <gtest/gtest.h>

namespace {

// Reports the same card rectangle for whatever note it is asked about, so a bubble placed over a
// card has a known centre: 10 + 100 / 2 = 60 across and 20 + 40 / 2 = 40 down.
struct FakeGallery : QHNoteGalleryPane {
    using QHNoteGalleryPane::QHNoteGalleryPane;
    std::optional<QRect> cardFrame(const QUuid &, QWidget *) const override { return QRect(10, 20, 100, 40); }
    void selectNote(const QUuid &, bool) override {}
    void setSelectionDelegate(QHGallerySelectionDelegate *) override {}
    void setFilter(const QHDocListFilter &) override {}
    void setSort(QHDocSortOrder) override {}
    void setPendingAutoSelectFirst(bool) override {}
};

// Counts the stop requests, so a test can tell which mode switches end the monitoring.
struct FakeExternalList : QHExternalFileListPane {
    using QHExternalFileListPane::QHExternalFileListPane;
    int stops = 0;
    void stopMonitoring() override { ++stops; }
};

// The container is declared last and so destroyed first, while the store that the list's callback
// reads and the folder holding its file still exist. The callback captures this, so a Pane must
// stay where it was built.
struct Pane {
    QTemporaryDir folder;
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;
    QHDocListViewController *list = new QHDocListViewController(nullptr, [this] { return store; });
    QHDocListContainerViewController container { list };

    Pane()
    {
        // The factories are static, not part of one container. Setting them after the container is
        // built is early enough, because the gallery is only made when first asked for.
        QHDocListContainerViewController::setGalleryFactory([](QWidget *parent) { return new FakeGallery(parent); });
        QHDocListContainerViewController::setExternalListFactory(
            [](QWidget *parent) { return new FakeExternalList(parent); });
        // The bubble checks count on this size: 150 is the middle of the width and 500 the bottom
        // edge.
        container.resize(300, 500);
        container.show();
    }
    ~Pane()
    {
        // The factories would otherwise outlive this pane and hand fakes to later tests.
        QHDocListContainerViewController::setGalleryFactory({});
        QHDocListContainerViewController::setExternalListFactory({});
    }
};

TEST(DocListContainer, LazyChildrenAndModeSwitches)
{
    Pane pane;
    auto &c = pane.container;
    EXPECT_EQ(c.currentMode(), QHDocListContainerViewController::Mode::docList);
    EXPECT_FALSE(c.isGalleryLoaded());
    // This call creates the gallery. It must come up hidden and already fill the container, so
    // that asking for it does not disturb the list on show.
    QHNoteGalleryPane *gallery = c.galleryVC();
    ASSERT_NE(gallery, nullptr);
    EXPECT_TRUE(c.isGalleryLoaded());
    EXPECT_TRUE(gallery->isHidden());
    EXPECT_EQ(gallery->geometry(), c.rect());

    // With false as the last argument the switch is complete on return, so both panes can be
    // checked at once.
    c.setMode(QHDocListContainerViewController::Mode::gallery, gallery, false);
    EXPECT_FALSE(gallery->isHidden());
    EXPECT_TRUE(pane.list->isHidden());

    auto *external = static_cast<FakeExternalList *>(c.externalListVC());
    c.setMode(QHDocListContainerViewController::Mode::externalFiles, external, true);
    EXPECT_FALSE(external->isHidden());
    // With true the outgoing pane is hidden only later, while the incoming one is visible straight
    // away. Hence the wait here and the direct check above.
    ASSERT_TRUE(waitFor([&] { return gallery->isHidden(); }));
    // Arriving at the external list leaves its monitor alone; asking for it again or leaving it
    // stops the monitor.
    EXPECT_EQ(external->stops, 0);
    // Asking again for the list shown stops its monitor and only unhides it.
    c.setMode(QHDocListContainerViewController::Mode::externalFiles, external, true);
    EXPECT_EQ(external->stops, 1);
    EXPECT_FALSE(external->isHidden());
    c.setMode(QHDocListContainerViewController::Mode::docList, pane.list, false);
    EXPECT_EQ(external->stops, 2);
    EXPECT_TRUE(external->isHidden());
    EXPECT_FALSE(pane.list->isHidden());
}

TEST(DocListContainer, FlashMessagePlacesAndReplacesItsBubble)
{
    // The three results fit the width less 52, held between 120 and 320: 150 gives 98 and is
    // raised to 120, 500 gives 448 and is cut to 320, 300 gives 248.
    EXPECT_EQ(QHDocListContainerViewController::flashLabelWidth(150), 120);
    EXPECT_EQ(QHDocListContainerViewController::flashLabelWidth(500), 320);
    EXPECT_EQ(QHDocListContainerViewController::flashLabelWidth(300), 248);

    Pane pane;
    {
        QHModelContext context(pane.store);
        context.insert(QHNote::create(QStringLiteral("Listed")));
        context.save();
    }
    // The row must be listed before the bubble can be placed over it.
    ASSERT_TRUE(waitFor([&] { return pane.list->displayedNoteIDs().size() == 1; }));
    auto &c = pane.container;

    // Without a note: centred, its bottom 16 above the pane's bottom.
    c.flashMessage("This note was deleted or moved on another device.");
    QWidget *first = c.flashMessageView();
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->geometry().center().x(), 150, 1);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, so 1 is
    // added to get the edge, here 484.
    EXPECT_EQ(first->geometry().bottom() + 1, 500 - 16);

    // Over a visible row: centred on it; the first bubble is gone at once.
    const QUuid listed = pane.list->displayedNoteIDs().first();
    c.flashMessage("Moved.", listed);
    QWidget *second = c.flashMessageView();
    EXPECT_NE(second, first);
    EXPECT_EQ(c.findChildren<QWidget *>("flashMessage").size(), 1);
    // The row's rectangle is in the list's coordinates and the bubble's in the container's, so the
    // centre is mapped before comparing. Dereferencing needs the row to be visible.
    const QRect row = *pane.list->visibleRowRect(listed);
    EXPECT_NEAR(second->geometry().center().y(), pane.list->mapTo(&c, row.center()).y(), 1);

    // An unlisted note goes to the bottom too.
    c.flashMessage("Gone.", QUuid::createUuid());
    EXPECT_EQ(c.flashMessageView()->geometry().bottom() + 1, 500 - 16);

    // In the gallery, over the card.
    c.setMode(QHDocListContainerViewController::Mode::gallery, c.galleryVC(), false);
    c.flashMessage("Card.", listed);
    EXPECT_NEAR(c.flashMessageView()->geometry().center().x(), 60, 1);
    EXPECT_NEAR(c.flashMessageView()->geometry().center().y(), 40, 1);

    // It fades out and goes after about three seconds.
    QPointer<QWidget> last(c.flashMessageView());
    ASSERT_TRUE(waitFor([&] { return !last; }, 6000));
}

} // namespace
