// The main window's toolbar following its docked preview: the preview's items come and go with it.

#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorControllerPane.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/MainWindow/QHToolbarModel.h"
#include "tests/Launch/QHEventWait.h"

#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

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
    // Its separator, the pane's own Theme, Zoom, Content and Export, and Detach, packed together.
    const qsizetype separator = model.indexOf(ids::previewTrackingSeparator);
    ASSERT_GE(separator, 0);
    EXPECT_EQ(model.items().mid(separator, 7),
        (QStringList { ids::previewTrackingSeparator, ids::previewTheme, ids::previewZoom, ids::previewContent,
            ids::previewExport, ids::previewDetach, ids::inspectorTrackingSeparator }));
    EXPECT_EQ(model.items().count(ids::previewDetach), 1);
    QAction *theme = window.editorToolbar()->itemAction(ids::previewTheme);
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->text(), "Preview Theme");
    auto *exportItem = qobject_cast<QWidgetAction *>(window.editorToolbar()->itemAction(ids::previewExport));
    ASSERT_TRUE(exportItem);
    auto *exportButton = qobject_cast<QToolButton *>(exportItem->defaultWidget());
    ASSERT_TRUE(exportButton && exportButton->menu());
    EXPECT_EQ(exportButton->menu()->actions().last()->text(), "Copy HTML");

    dock.setPreviewShown(false);
    EXPECT_TRUE(QHEventWait::until([&] { return !model.contains(ids::previewTrackingSeparator); }, 2000));
    EXPECT_FALSE(model.contains(ids::previewDetach));
    QHUserDefaults::standard().removeObject(QHEditorPreviewSplitViewController::shownKey);
}
