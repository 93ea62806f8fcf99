// The version history as the application wires it: a note of a collection shown in a main window
// and saved twice, eleven minutes apart; File ▸ Show Version History lists both saves, and
// restoring the older one puts its body into the editor.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHPlatform/QHFileVersions.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
#include "Quillhive/MainWindow/QHMainMenu.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Versions/QHVersionBrowserWindowController.h"
#include "Quillhive/Versions/QHVersionHistory.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

// One note is taken through two saves, and the menu command is then followed to the browser window
// and back into the document. The clock, the opener and the locator are process-wide hooks: they
// are set before the window opens and reset after it is gone. Each stage waits for the one before
// it to finish, because opening, saving and loading versions report back later.
TEST(VersionHistoryScenario, TwoSavesElevenMinutesApartAreListedAndTheOlderIsRestored)
{
    QHTestCollection collection;
    QHCollectionStore::shared().setActive(collection.record.id);
    QHModelContainer::shared().switchToCollection(collection.record.id);
    QHDocument::registerVersionStore();
    // The menu command ends in this opener, which is how a browser comes to be counted in
    // openBrowsers() further down.
    QHVersionHistory::setOpener(
        [](const QHVersionHistoryRequest &request) { QHVersionBrowserWindowController::show(request); });
    // Starting an hour back keeps both save times in the past: 60 minutes ago, then 49.
    QDateTime now = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const auto savedClock = QHBaseDocument::versionClock();
    // The lambda reads now by reference, so moving that variable moves the clock, and the lambda
    // must not outlive it.
    QHBaseDocument::versionClock() = [&] { return now; };

    const QString path = collection.path(QStringLiteral("Note.md"));
    QHTest::writeFile(path, "---\nid: 3C0A0000-0000-4000-8000-0000000000AC\n---\nFirst draft\n");
    QHDocumentController controller;
    {
        QHDocumentWindowController window(nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QHRootSplitViewController &root = *window.rootSplitView();
        root.openNote(path);
        ASSERT_TRUE(QHEventWait::until([&] { return root.attachedDocument() != nullptr; }, 5000));
        QHDocument *document = root.attachedDocument();

        // Saves the given text as if it had been typed, and returns once the callback has set
        // saved, a local the callback writes to by reference.
        const auto saveAs = [&](const QString &text) {
            document->documentText = text;
            // The text was assigned behind the editor's back, so its model is reloaded to hold the
            // same body.
            window.findChild<QHEditorViewController *>()->documentModel()->reloadFromDocument();
            document->updateChangeCount(QHBaseDocument::ChangeType::done);
            bool saved = false;
            document->saveDocument([&](const std::shared_ptr<const QHError> &error) {
                EXPECT_FALSE(error) << (error ? error->errorDescription().toStdString() : std::string());
                saved = true;
            });
            ASSERT_TRUE(QHEventWait::until([&] { return saved; }, 5000));
        };
        saveAs(QStringLiteral("Older body\n"));
        // Must come between the saves: 11 * 60 moves the second one 660 seconds on.
        now = now.addSecs(11 * 60);
        saveAs(QStringLiteral("Newer body\n"));
        ASSERT_EQ(QHFileVersions::otherVersions(path).size(), 2);

        root.editorVC()->focusText();
        QHEventWait::wait(50);
        QAction *history = QHMainMenu::of(&window)->item(QStringLiteral("showVersionHistory:"));
        ASSERT_TRUE(QHCommandRouter::validate(history, &window));
        ASSERT_TRUE(QHCommandRouter::sendAction(history, &window));
        ASSERT_EQ(QHVersionBrowserWindowController::openBrowsers().size(), 1);
        QHVersionBrowserWindowController *browser = *QHVersionBrowserWindowController::openBrowsers().begin();
        // The pill count is checked too, since not loading alone could also be true before the
        // list has arrived.
        ASSERT_TRUE(QHEventWait::until([&] { return !browser->isLoading() && browser->pills().size() == 2; }, 20000));
        EXPECT_EQ(browser->countLabel()->text(), QStringLiteral("2 versions"));

        browser->selectPill(1);
        // Restoring before the selected version has loaded would test the wrong moment.
        ASSERT_TRUE(QHEventWait::until([&] { return !browser->isLoading(); }, 20000));
        browser->restoreVersion();
        // The browser closes itself on restoring, so its pointer is not used from here on.
        EXPECT_TRUE(QHVersionBrowserWindowController::openBrowsers().isEmpty());
        EXPECT_EQ(document->documentText, QStringLiteral("Older body\n"));
        // Restoring counts as an edit still to be saved.
        EXPECT_TRUE(document->isDocumentEdited());
    }
    QHBaseDocument::versionClock() = savedClock;
    QHVersionHistory::setOpener({});
    QHFileVersions::setLocator({});
}
