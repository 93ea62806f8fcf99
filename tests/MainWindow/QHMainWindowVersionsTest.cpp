// The File menu's version items in a main window showing a note: they reach the editor while its
// text has the focus, and Save Snapshot from the menu keeps a version of the note.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHPlatform/QHFileVersions.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHMainMenu.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
#include "Quillhive/Versions/QHVersionHistory.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

TEST(QHMainWindowVersions, TheFileMenusVersionItemsReachTheShownNote)
{
    QHTestCollection collection;
    // The same collection is made active and put behind the shared model container before the
    // window exists, so both work on one folder.
    QHCollectionStore::shared().setActive(collection.record.id);
    QHModelContainer::shared().switchToCollection(collection.record.id);
    QHDocument::registerVersionStore();
    const QString path = collection.path(QStringLiteral("Note.md"));
    QHTest::writeFile(path, "---\nid: 3C0A0000-0000-4000-8000-0000000000AB\n---\nText\n");
    QHDocumentController controller;
    // A copy, because snapshotNamePrompt() hands out a reference to the shared prompt. A reference
    // kept here would see the replacement too, and the restore at the end would put back nothing.
    const QHEditorViewController::SnapshotNamePrompt savedPrompt = QHEditorViewController::snapshotNamePrompt();
    // Answers with a fixed name, so that no dialog waits for a user.
    QHEditorViewController::snapshotNamePrompt()
        = [](QWidget *) { return std::optional<QString>(QStringLiteral("Menu")); };
    {
        // The inner scope destroys the window before the prompt and the version locator are reset.
        QHDocumentWindowController window(nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QHRootSplitViewController &root = *window.rootSplitView();
        root.openNote(path);
        // The note opens asynchronously; the editor has no text to focus until its document is
        // attached.
        ASSERT_TRUE(QHEventWait::until([&] { return root.attachedDocument() != nullptr; }, 5000));
        root.editorVC()->focusText();
        QHEventWait::wait(50);

        QHMainMenu *menu = QHMainMenu::of(&window);
        QAction *snapshot = menu->item(QStringLiteral("saveSnapshot:"));
        QAction *compare = menu->item(QStringLiteral("compareNotes:"));
        QAction *history = menu->item(QStringLiteral("showVersionHistory:"));
        EXPECT_TRUE(QHCommandRouter::validate(snapshot, &window));
        EXPECT_TRUE(QHCommandRouter::validate(compare, &window));
        // The history item depends on an opener being set: disabled without one, enabled as soon
        // as one exists. The opener is static, so it is emptied again afterwards.
        EXPECT_FALSE(QHCommandRouter::validate(history, &window));
        QHVersionHistory::setOpener([](const QHVersionHistoryRequest &) {});
        EXPECT_TRUE(QHCommandRouter::validate(history, &window));
        QHVersionHistory::setOpener({});

        ASSERT_TRUE(QHCommandRouter::sendAction(snapshot, &window));
        // Exactly one version: validating the items must not have taken a snapshot by itself.
        EXPECT_EQ(QHFileVersions::otherVersions(path).size(), 1);
    }
    QHEditorViewController::snapshotNamePrompt() = savedPrompt;
    QHFileVersions::setLocator({});
}
