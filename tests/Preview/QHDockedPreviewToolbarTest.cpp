// The main window's toolbar following its docked preview: the preview's items come and go with it.

#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/MainWindow/QHMainMenu.h"
#include "Quillhive/Preview/QHEditorPreviewController.h"
#include "Quillhive/Preview/QHNotePreviewWindowController.h"
#include "Quillhive/Preview/QHPreviewPaneViewController.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorControllerPane.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/MainWindow/QHToolbarModel.h"
#include "tests/Launch/QHEventWait.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace ids = QHToolbarIdentifiers;

TEST(Preview, TheToolbarShowsThePreviewItemsWhileTheDockShowsThePreview)
{
    // The standard defaults outlive the window, so the key is removed before the window is built
    // and again at the end. A value left by another test could otherwise change what the dock
    // starts with, and the first expectation needs a toolbar without Detach.
    QHUserDefaults::standard().removeObject(QHEditorPreviewSplitViewController::shownKey);
    QHDocumentWindowController window(nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
    window.resize(1400, 800);
    window.show();
    QHEventWait::wait(50);
    auto *pane = qobject_cast<QHEditorControllerPane *>(window.rootSplitView()->editorVC());
    ASSERT_NE(pane, nullptr);
    QHEditorPreviewSplitViewController &dock = *pane->previewDock();
    // A reference to the live model, not a copy: the polling lambdas below see the items change
    // without fetching it again.
    const QHToolbarModel &model = *window.editorToolbar()->model();
    EXPECT_FALSE(model.contains(ids::previewDetach));

    dock.setPreviewShown(true);
    // The toolbar may follow the dock later, through the event loop, so the model is polled for up
    // to 2000 ms. The assertion stops the test here because the position checks below need the
    // items in place.
    ASSERT_TRUE(QHEventWait::until([&] { return model.contains(ids::previewDetach); }, 2000));
    // Its separator, the pane's own Theme, Zoom, Content and Export, and Detach, packed together.
    const qsizetype separator = model.indexOf(ids::previewTrackingSeparator);
    ASSERT_GE(separator, 0);
    // With the separator at index 5 this takes items 5 to 11. The seventh, the inspector's
    // separator, shows that nothing stands between Detach and the next section; a list that ends
    // early gives a shorter slice and fails too.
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
    // Checked without a second wait, so Detach must have left by the time the separator is gone.
    EXPECT_FALSE(model.contains(ids::previewDetach));
    QHUserDefaults::standard().removeObject(QHEditorPreviewSplitViewController::shownKey);
}

TEST(Preview, FileExportNoteListsTheDockedPreviewsExportsAndWritesThePage)
{
    QHUserDefaults::standard().removeObject(QHEditorPreviewSplitViewController::shownKey);
    // The filler is a static setting rather than one of this window's, so it is set before the
    // window is built and emptied again at the end.
    QHMainMenu::setExportMenuFiller(&QHEditorPreviewController::fillExportNoteMenu);
    QHDocumentWindowController window(nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
    window.resize(1400, 800);
    window.show();
    QHEventWait::wait(50);
    auto *pane = qobject_cast<QHEditorControllerPane *>(window.rootSplitView()->editorVC());
    ASSERT_NE(pane, nullptr);
    QMenu *exportNote = nullptr;
    if (QAction *item = QHMainMenu::of(&window)->itemWithID("exportNote"))
        exportNote = item->menu();
    ASSERT_TRUE(exportNote);
    // The menu is not opened. Invoking the signal by name emits it, which runs the filling as
    // opening would, and the actions can be read on the next line.
    QMetaObject::invokeMethod(exportNote, "aboutToShow");
    ASSERT_EQ(exportNote->actions().size(), 1);
    EXPECT_EQ(exportNote->actions().first()->text(), "Open the Preview to Export");

    pane->previewDock()->setPreviewShown(true);
    QHPreviewPaneViewController *preview = pane->previewDock()->previewPane();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(QHEventWait::until([&] { return preview->isVisible(); }, 5000));
    // The dock's state has changed since the last filling, so the signal is emitted again to have
    // the entries built anew.
    QMetaObject::invokeMethod(exportNote, "aboutToShow");
    ASSERT_GT(exportNote->actions().size(), 3);
    EXPECT_EQ(exportNote->actions().at(0)->text(), "Content\u2026");
    QAction *html = nullptr;
    for (QAction *item : exportNote->actions())
        if (item->text() == "Export as HTML\u2026")
            html = item;
    ASSERT_TRUE(html);

    QTemporaryDir folder;
    // savePanel() gives a reference to one shared function. The replacement below holds the local
    // folder by reference, so the real panel is put back before the folder goes out of scope.
    const auto realPanel = QHPreviewPaneViewController::savePanel();
    QHPreviewPaneViewController::savePanel()
        = [&](QWidget *, const auto &request, auto done) { done(folder.filePath(request.proposedName)); };
    html->trigger();
    EXPECT_TRUE(QHEventWait::until([&] { return QFileInfo::exists(folder.filePath("Note.html")); }, 10000))
        << QDir(folder.path()).entryList().join(", ").toStdString();
    QHPreviewPaneViewController::savePanel() = realPanel;
    QHMainMenu::setExportMenuFiller({});
    pane->previewDock()->setPreviewShown(false);
    QHUserDefaults::standard().removeObject(QHEditorPreviewSplitViewController::shownKey);
}
