// The main window's roads for notes named by index rows: a note still to be downloaded, a note of
// the trash, requests posted by the rest of the application, the clicks of empty-list messages,
// the history calls, and the inspector opened on the shown note.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Inspector/QHInspectorViewController.h"
#include "Quillhive/Inspector/QHOutlineViewController.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorControllerPane.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/MainWindow/QHNavigationHistory.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/MainWindow/QHMainWindowFixture.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Root = QHRootSplitViewController;

using Window = QHMainWindowFixture;

// Notes down the calls the root makes on its history instead of keeping entries to go back to. It
// is handed over through setNavigationHistory, and the test keeps its own shared pointer to read
// the fields afterwards.
class RecordingHistory : public QHNavigationHistory {
public:
    // Folds two flags into one: the stored value is true only for a visit that is both committed
    // at once and not external. An external visit with commitNow set is therefore stored as false,
    // just like an uncommitted one. The title is dropped.
    void recordNavigation(const QUuid &noteID, const QString &, bool isExternal, bool commitNow) override
    {
        visits.append({ noteID, commitNow && !isExternal });
    }
    void captureOutgoingPosition() override { ++captures; }
    void removeNavigationEntries(const QUuid &noteID) override { forgotten.append(noteID); }
    bool isNavigating() const override { return navigating; }
    void setNavigating(bool value) override { navigating = value; }

    // Kept in call order, so one comparison of the whole list also proves that no further visit
    // was recorded.
    QList<std::pair<QUuid, bool>> visits;
    QList<QUuid> forgotten;
    int captures = 0;
    bool navigating = false;
};

} // namespace

TEST(QHRootSplitRequests, ANoteStillToDownloadShowsTheIndexTextAndOpensOnceItArrives)
{
    Window window;
    const QUuid id = window.writeNote(QStringLiteral("Cloud.md"), QStringLiteral("# Cloud\nArrived text\n"));
    bool downloaded = false;
    QStringList asked;
    // The first callback tells whether a path is still to be downloaded, the second asks for its
    // download. The first reads the local flag by reference, so setting it later changes the
    // answer the next poll gets.
    window.root().setFileAvailability({ [&](const QString &) { return !downloaded; },
        [&](const QString &path) { asked.append(QFileInfo(path).fileName()); } });

    // The row carries other words than the file on disk ("Cached text from the index" against
    // "Arrived text"), so the label's text shows which of the two the preview was made from.
    auto row = QHNote::create(QStringLiteral("Cloud"), QStringLiteral("Cached text from the index"));
    row->setId(id);
    row->setFileURL(window.collection.path(QStringLiteral("Cloud.md")));
    window.root().openDocumentForNote(*row, true);
    // Comparing the whole list makes a second request for the same file fail here as well as a
    // missing one.
    EXPECT_EQ(asked, QStringList { QStringLiteral("Cloud.md") });
    EXPECT_EQ(window.editor().datalessPreviewFileURL(), window.collection.path(QStringLiteral("Cloud.md")));
    auto *preview = window.editor().findChild<QLabel *>(QStringLiteral("downloadPreviewText"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text(), QStringLiteral("Cached text from the index"));
    // Waiting for a download does not count as loading: the list is told that the note has
    // settled, although no document is attached.
    EXPECT_FALSE(window.root().docListVC()->noteIsLoading());
    EXPECT_TRUE(window.root().showsNoNote());
    EXPECT_EQ(window.window->editorToolbar()->titleButton()->text(), QStringLiteral("Cloud"));

    // Still downloading after a few polls; then it arrives and the window opens it by itself.
    QHEventWait::wait(Root::datalessPollMilliseconds * 2 + 100);
    EXPECT_TRUE(window.root().showsNoNote());
    downloaded = true;
    // Nothing is called here to open the note. The poll has to notice the changed answer, which is
    // why the test waits for up to five seconds.
    ASSERT_TRUE(QHEventWait::until([&] { return window.root().attachedDocument() != nullptr; }, 5000));
    EXPECT_EQ(window.root().editorNoteID(), id);
    EXPECT_FALSE(window.editor().datalessPreviewFileURL());
}

// A poll that outlived its preview would open the downloaded note over whatever the user has moved
// on to.
TEST(QHRootSplitRequests, MovingOnFromTheDownloadPreviewEndsItsPoll)
{
    Window window;
    const QUuid cloud = window.writeNote(QStringLiteral("Cloud.md"), QStringLiteral("cloud\n"));
    const QUuid local = window.writeNote(QStringLiteral("Local.md"), QStringLiteral("local\n"));
    bool downloaded = false;
    // Only Cloud.md is reported as missing, so Local.md opens as an ordinary file while the other
    // note's download is pending.
    window.root().setFileAvailability(
        { [&](const QString &path) { return !downloaded && path.endsWith(QStringLiteral("Cloud.md")); },
            [](const QString &) {} });
    auto row = QHNote::create(QStringLiteral("Cloud"), QStringLiteral("cached"));
    row->setId(cloud);
    row->setFileURL(window.collection.path(QStringLiteral("Cloud.md")));
    window.root().openDocumentForNote(*row);
    window.root().openNoteWithID(local);
    // The other note has to be on screen before the download is said to be finished, or its
    // arrival would not come after moving on.
    ASSERT_TRUE(QHEventWait::until([&] { return window.root().editorNoteID() == local; }, 5000));
    downloaded = true;
    // Two poll intervals and some slack: a poll still running would have seen the file arrive by
    // now and changed the editor's note.
    QHEventWait::wait(Root::datalessPollMilliseconds * 2 + 100);
    EXPECT_EQ(window.root().editorNoteID(), local);
}

// The row never gets a file URL, so the page can only be made from the text the row itself holds.
TEST(QHRootSplitRequests, ANoteChosenInTheTrashShowsItsIndexTextEvenWithoutAFile)
{
    Window window;
    // The test sets nothing on the row to mark it as trashed; what it sets up beforehand is the
    // list's filter.
    window.root().applyFilter(QHDocListFilter::trash());
    auto row = QHNote::create(QStringLiteral("Old"), QStringLiteral("# Old\nthrown away\n"));
    window.root().openSelectedNote(row);
    EXPECT_EQ(window.root().trashedNotePageNoteID(), row->id());
    EXPECT_NE(window.editor().trashedNotePage(), nullptr);
    EXPECT_TRUE(window.editor().isShowingTrashedNote());
    EXPECT_EQ(window.root().docListVC()->activeNoteID(), row->id());

    // Another view's empty message takes the page away.
    window.root().showEmptyStatePrompt();
    EXPECT_EQ(window.root().trashedNotePageNoteID(), std::nullopt);
    EXPECT_FALSE(window.editor().isShowingTrashedNote());
}

TEST(QHRootSplitRequests, EmptyListMessagesAskForTheirNotesWhenClicked)
{
    Window window;
    QStringList asked;
    // Both signals write into the same list, so the comparison at the end covers their order,
    // their arguments and the absence of a third request.
    QObject::connect(
        &window.root(), &Root::newNoteRequested, [&](const QString &text) { asked.append("new:" + text); });
    QObject::connect(&window.root(), &Root::dailyNoteRequested,
        [&](const QDate &day) { asked.append(day == QDate::currentDate() ? "daily:today" : "daily:other"); });
    // The count is 0 in all three calls of this test, so the filter alone decides what a click
    // asks for.
    window.root().showEmptyListMessage(0, QHDocListFilter::tag(QStringLiteral("work")));
    EXPECT_EQ(window.root().editorVC()->emptyStateMessage(),
        QStringLiteral("No notes with this tag. Press Ctrl+N or click here for a new note."));
    window.editor().emptyStatePlaceholderClicked();
    window.root().showEmptyListMessage(0, QHDocListFilter::dailyNotes());
    window.editor().emptyStatePlaceholderClicked();
    // A list with notes shows no message, and the start-typing prompt has no click.
    window.root().showEmptyListMessage(0, QHDocListFilter::allNotes());
    window.editor().emptyStatePlaceholderClicked();
    // Three clicks leave two entries. Nothing follows the colon of "new:" because the note is
    // requested with an empty text.
    EXPECT_EQ(asked, QStringList({ "new:", "daily:today" }));
}

// Requests come in through the notification center and not through a call on the root, and the
// test goes on only with an active window. It then checks what the history was told about each
// opened note.
TEST(QHRootSplitRequests, OpenNoteRequestsOpenTheNoteAndFeedTheHistory)
{
    Window window;
    auto history = std::make_shared<RecordingHistory>();
    window.root().setNavigationHistory(history);
    const QUuid first = window.writeNote(QStringLiteral("First.md"), QStringLiteral("first\n"));
    const QUuid second = window.writeNote(QStringLiteral("Second.md"), QStringLiteral("second\n"));
    window.window->activateWindow();
    // The result is not looked at here because the next line asks again and skips the test where
    // no focus can be had.
    QHEventWait::until([&] { return window.window->isActiveWindow(); }, 2000);
    if (!window.window->isActiveWindow())
        GTEST_SKIP() << "the platform gives no window the focus";

    QHNotificationCenter::defaultCenter().post(QStringLiteral("qhOpenNoteRequested"), nullptr,
        { { QStringLiteral("noteID"), QVariant::fromValue(first) }, { QStringLiteral("editMode"), false } });
    // The first note must be shown before the next request is posted, so that the order of the
    // recorded visits is settled.
    ASSERT_TRUE(QHEventWait::until([&] { return window.root().editorNoteID() == first; }, 5000));
    // A request without a usable id is ignored.
    QHNotificationCenter::defaultCenter().post(
        QStringLiteral("qhOpenNoteRequested"), nullptr, { { QStringLiteral("noteID"), 42 } });
    QHNotificationCenter::defaultCenter().post(
        QStringLiteral("qhOpenNoteRequested"), nullptr, { { QStringLiteral("noteID"), QVariant::fromValue(second) } });
    ASSERT_TRUE(QHEventWait::until([&] { return window.root().editorNoteID() == second; }, 5000));

    // The request with 42 as its id left no visit between the two. The requests that worked also
    // differ: the first carries editMode as false, the second leaves it out.
    EXPECT_EQ(history->visits, (QList<std::pair<QUuid, bool>> { { first, false }, { second, true } }));
    // One capture for each of the two notes opened; the ignored request adds none.
    EXPECT_EQ(history->captures, 2);
    window.root().forgetNavigation(first);
    EXPECT_EQ(history->forgotten, QList<QUuid> { first });
}

TEST(QHRootSplitRequests, TheInspectorToggleOpensTheInspectorOnTheShownNote)
{
    Window window;
    // Two headings make two outline items, and "Steps" is the second, at index 1.
    const QUuid id = window.writeNote(QStringLiteral("Plan.md"), QStringLiteral("# Plan\n\n## Steps\n"));
    window.root().openNoteWithID(id);
    ASSERT_TRUE(QHEventWait::until([&] { return window.root().editorNoteID() == id; }, 5000));
    EXPECT_FALSE(window.window->isInspectorShown());
    window.window->toggleInspectorPane();
    EXPECT_TRUE(window.window->isInspectorShown());
    QHInspectorViewController *inspector = window.root().inspectorVC();
    EXPECT_EQ(inspector->editor(), &window.editor());
    // The cast gives null if the inspector shows something other than the outline when it opens,
    // and the assertion then stops the test before the pointer is used.
    auto *outline = qobject_cast<QHOutlineViewController *>(inspector->shownController());
    ASSERT_NE(outline, nullptr);
    // The outline may fill in after the pane has opened, so its items are waited for.
    ASSERT_TRUE(QHEventWait::until([&] { return outline->items().size() == 2; }, 2000));
    EXPECT_EQ(outline->items()[1].text, QStringLiteral("Steps"));
    // Its close button asks the window to close it.
    emit inspector->closeRequested();
    EXPECT_FALSE(window.window->isInspectorShown());
}

TEST(QHRootSplitRequests, OutsideFilesOpenAsPlainFilesAndCollectionFilesAreRefused)
{
    Window window;
    QStringList alerts;
    // Alerts are caught here instead of being shown, and 0 is given back as the answer. The
    // presenter holds a reference to the local list, so it has to be taken out before the list
    // goes.
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts.append(alert.messageText);
        return 0;
    });
    QTemporaryDir outside;
    QHTest::writeFile(outside.filePath(QStringLiteral("Plain.md")), "# Plain\n\nJust text\n");
    window.root().openExternalFile(outside.filePath(QStringLiteral("Plain.md")));
    ASSERT_TRUE(QHEventWait::until([&] { return window.root().attachedDocument() != nullptr; }, 5000));
    QHDocument *shown = window.root().attachedDocument();
    EXPECT_TRUE(shown->isExternalPlain);
    // The flag is static, shared by all documents, so it must be down again once this file is
    // open. The failed opening below is held to the same rule.
    EXPECT_FALSE(QHDocument::openNextAsPlainExternal);
    // The inspector offers the three tabs of an outside file.
    window.window->toggleInspectorPane();
    EXPECT_EQ(window.root().inspectorVC()->visibleTabs().size(), 3);

    window.writeNote(QStringLiteral("Inside.md"), QStringLiteral("inside\n"));
    window.root().openExternalFile(window.collection.path(QStringLiteral("Inside.md")));
    // A refusal leaves no later event to wait for, so a short pause gives a wrongly started
    // opening time to show itself.
    QHEventWait::wait(100);
    EXPECT_EQ(alerts, QStringList { QStringLiteral("That file is inside a Quillhive collection") });
    EXPECT_EQ(window.root().attachedDocument(), shown);

    // An outside file that cannot be read is reported and the editor keeps its note.
    window.root().openExternalFile(outside.filePath(QStringLiteral("Gone.md")));
    // A failed reading may be reported later than the call, so the second alert is waited for
    // before its text is compared.
    ASSERT_TRUE(QHEventWait::until([&] { return alerts.size() == 2; }, 5000));
    EXPECT_EQ(alerts.last(), QStringLiteral("Couldn't open the file"));
    EXPECT_EQ(window.root().attachedDocument(), shown);
    EXPECT_FALSE(QHDocument::openNextAsPlainExternal);
    // Takes out the presenter, whose reference to the alerts list would otherwise outlive this
    // test.
    QHAlert::setPresenter({});
}
