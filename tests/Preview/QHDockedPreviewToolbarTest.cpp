// The main window's toolbar following its docked preview: the preview's items come and go with it.

#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorControllerPane.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/MainWindow/QHToolbarModel.h"
#include "tests/Launch/QHEventWait.h"

#include <gtest/gtest.h>

namespace ids = QHToolbarIdentifiers;

TEST(Preview, TheToolbarShowsThePreviewItemsWhileTheDockShowsThePreview)
{
    QHUserDefaults::standard().removeObject(QHEditorPreviewSplitViewController::shownKey);
    QHDocumentWindowController window(nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
    window.resize(1400, 800);
    window.show();
    QHEventWait::wait(50);
    auto *pane = qobject_cast<QHEditorControllerPane *>(window.rootSplitView()->editorVC());
    ASSERT_NE(pane, nullptr);
    QHEditorPreviewSplitViewController &dock = *pane->previewDock();
    const QHToolbarModel &model = *window.editorToolbar()->model();
    EXPECT_FALSE(model.contains(ids::previewDetach));

    dock.setPreviewShown(true);
    ASSERT_TRUE(QHEventWait::until([&] { return model.contains(ids::previewDetach); }, 2000));
    // Until the preview pane makes its own items, its separator and Detach, packed together.
    const qsizetype separator = model.indexOf(ids::previewTrackingSeparator);
    ASSERT_GE(separator, 0);
    EXPECT_EQ(model.indexOf(ids::previewDetach), separator + 1);
    EXPECT_EQ(model.indexOf(ids::inspectorTrackingSeparator), separator + 2);
    EXPECT_EQ(model.items().count(ids::previewDetach), 1);

    dock.setPreviewShown(false);
    EXPECT_TRUE(QHEventWait::until([&] { return !model.contains(ids::previewTrackingSeparator); }, 2000));
    EXPECT_FALSE(model.contains(ids::previewDetach));
    QHUserDefaults::standard().removeObject(QHEditorPreviewSplitViewController::shownKey);
}
