// The main window's panes, their widths and what is kept of them from one start to the next, the
// messages of empty lists, the effective sort order, and opening notes into the editor.

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DocList/QHDocListContainerViewController.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Inspector/QHInspectorViewController.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/MainWindow/QHShownMainWindow.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QSplitterHandle>

#include <gtest/gtest.h>

namespace {

using Root = QHRootSplitViewController;

// A window whose note list reads no store.
std::unique_ptr<QHDocumentWindowController> makeWindow()
{
    return makeShownMainWindow();
}

} // namespace

TEST(QHDocumentWindow, FourPanesWithTheirWidthsAndTheInspectorClosedAtEveryStart)
{
    QHUserDefaults &defaults = QHUserDefaults::standard();
    // A stored false says that the inspector was open. The window has to drop this value as it
    // starts; checking for a stored value, and not for what it reads as, tells a removed key from
    // one that holds false.
    defaults.setBool(Root::inspectorCollapsedKey, false);
    const auto window = makeWindow();
    Root &root = *window->rootSplitView();
    EXPECT_FALSE(defaults.hasStoredValue(Root::inspectorCollapsedKey));
    ASSERT_EQ(root.count(), 4);
    // The pane names double as splitter indexes, so the order of the widgets is part of what the
    // rest of the window relies on.
    EXPECT_EQ(root.widget(Root::sidebarPane), root.containerVC());
    EXPECT_EQ(root.widget(Root::middlePane), root.docListContainerVC());
    EXPECT_EQ(root.widget(Root::editorPane), root.editorVC());
    EXPECT_EQ(root.widget(Root::inspectorPane), root.inspectorVC());
    EXPECT_EQ(root.handleWidth(), 1);
    EXPECT_EQ(root.orientation(), Qt::Horizontal);

    // Sidebar, note list and inspector have narrow ranges, while the editor has only a lower
    // bound: QWIDGETSIZE_MAX is Qt's value for no maximum. The editor therefore takes up the space
    // that the other panes leave.
    const struct {
        Root::Pane pane;
        int minimum;
        int maximum;
    } limits[] = { { Root::sidebarPane, 210, 300 }, { Root::middlePane, 280, 300 },
        { Root::editorPane, 500, QWIDGETSIZE_MAX }, { Root::inspectorPane, 280, 350 } };
    for (const auto &limit : limits) {
        SCOPED_TRACE(int(limit.pane));
        EXPECT_EQ(root.widget(limit.pane)->minimumWidth(), limit.minimum);
        EXPECT_EQ(root.widget(limit.pane)->maximumWidth(), limit.maximum);
        // Only the editor is expected to refuse collapsing; the comparison yields true for the
        // other three panes.
        EXPECT_EQ(root.isCollapsible(limit.pane), limit.pane != Root::editorPane);
    }
    EXPECT_TRUE(root.isPaneCollapsed(Root::inspectorPane));
    EXPECT_FALSE(root.isPaneCollapsed(Root::sidebarPane));
    EXPECT_FALSE(root.isPaneCollapsed(Root::middlePane));
    // The minimum must hold in the actual layout of the shown window too, not just as a property
    // of the widget.
    EXPECT_GE(root.sizes()[Root::editorPane], 500);

    root.toggleInspector();
    EXPECT_FALSE(root.isPaneCollapsed(Root::inspectorPane));
    // A collapsed splitter pane has size 0, so opening it has to give it at least its minimum of
    // 280 again.
    EXPECT_GE(root.sizes()[Root::inspectorPane], 280);
    root.toggleInspector();
    EXPECT_TRUE(root.isPaneCollapsed(Root::inspectorPane));
    // The editor never collapses.
    root.setPaneCollapsed(Root::editorPane, true);
    EXPECT_FALSE(root.isPaneCollapsed(Root::editorPane));
}

TEST(QHDocumentWindow, ARestartRestoresThePanesAndTheWindowsGeometry)
{
    QHUserDefaults &defaults = QHUserDefaults::standard();
    {
        // The first window lives in a block of its own and is gone before the second is made. What
        // the second one shows can then come only from the stored defaults.
        const auto window = makeWindow();
        window->resize(1400, 900);
        // Pending resize events are handled before the panes are toggled, so the toggles work on
        // the 1400 by 900 layout.
        QHEventWait::wait(50);
        // Both toggles start from the standard layout: the note list goes from open to collapsed,
        // the inspector from closed to open. The sidebar is left alone as the control case.
        window->rootSplitView()->toggleNoteList();
        window->rootSplitView()->toggleInspector();
        window->close();
    }
    EXPECT_TRUE(defaults.hasStoredValue(Root::splitViewStateKey));
    EXPECT_TRUE(defaults.boolForKey(Root::docListCollapsedKey));
    // The sidebar was not toggled, so its flag has to read false while the note list's reads true.
    // That shows the panes are stored separately.
    EXPECT_FALSE(defaults.boolForKey(Root::sidebarCollapsedKey));
    EXPECT_TRUE(defaults.hasStoredValue(QHDocumentWindowController::windowGeometryKey));

    const auto again = makeWindow();
    const Root &root = *again->rootSplitView();
    EXPECT_EQ(again->size(), QSize(1400, 900));
    EXPECT_TRUE(root.isPaneCollapsed(Root::middlePane));
    EXPECT_FALSE(root.isPaneCollapsed(Root::sidebarPane));
    // The inspector was open when the window closed; it starts closed all the same.
    EXPECT_TRUE(root.isPaneCollapsed(Root::inspectorPane));
    // The standard defaults outlive a window. The list is opened again first and the keys are
    // removed after it, so whatever the toggle stores goes with them and later tests start from
    // the standard layout.
    again->rootSplitView()->toggleNoteList();
    defaults.removeObject(Root::splitViewStateKey);
    defaults.removeObject(Root::docListCollapsedKey);
    defaults.removeObject(QHDocumentWindowController::windowGeometryKey);
}

TEST(QHDocumentWindow, EmptyListsShowTheirFiltersMessage)
{
    const QString tag = QStringLiteral("No notes with this tag. Press Ctrl+N or click here for a new note.");
    const QString view = QStringLiteral("This view is empty. Press Ctrl+N or click here for a new note.");
    const QString daily
        = QStringLiteral("No daily notes yet. Press Ctrl+D or click here to create today's daily note.");
    const QString prompt = QStringLiteral("Start typing to create a note");
    // The message depends on the kind of filter alone. A tag and a tag prefix share one text, and
    // the saved query gets a fresh random id that belongs to no query, yet still shows the text
    // for views.
    const struct {
        QHDocListFilter filter;
        QString shown;
    } cases[] = { { QHDocListFilter::tag(QStringLiteral("work")), tag },
        { QHDocListFilter::tagPrefix(QStringLiteral("work")), tag },
        { QHDocListFilter::savedQuery(QUuid::createUuid()), view }, { QHDocListFilter::archived(), view },
        { QHDocListFilter::trash(), view }, { QHDocListFilter::openTasks(), view },
        { QHDocListFilter::dailyNotes(), daily }, { QHDocListFilter::allNotes(), prompt },
        { QHDocListFilter::untagged(), prompt }, { QHDocListFilter::favourites(), prompt },
        { QHDocListFilter::lastSevenDays(), prompt } };
    const auto window = makeWindow();
    Root &root = *window->rootSplitView();
    for (const auto &test : cases) {
        SCOPED_TRACE(test.shown.toStdString());
        // The text "before" is set again for each case. Neighbouring cases expect the same
        // message, so without it a call that did nothing would pass on what the previous case
        // left.
        root.showEmptyEditor(QStringLiteral("before"));
        // A list with two notes must leave the editor's message alone; only the count of 0 below
        // replaces it.
        root.showEmptyListMessage(2, test.filter);
        EXPECT_EQ(root.editorVC()->emptyStateMessage(), QStringLiteral("before"));
        root.showEmptyListMessage(0, test.filter);
        EXPECT_EQ(root.editorVC()->emptyStateMessage(), test.shown);
    }
}

TEST(QHDocumentWindow, TheEffectiveSortOrderAllowsManualOnlyInATag)
{
    const auto window = makeWindow();
    Root &root = *window->rootSplitView();
    // The expected state holds the order in effect and two flags. Manual order survives only under
    // an exact tag, where the first flag is also true. Under a tag prefix or in all notes, a
    // stored manual order gives way to the modified date, while title and due date pass through
    // unchanged.
    const struct {
        QHDocListFilter filter;
        QHDocSortOrder stored;
        Root::SortState expected;
    } cases[] = {
        { QHDocListFilter::tag(QStringLiteral("work")), QHDocSortOrder::manual, { QHDocSortOrder::manual, true, false } },
        { QHDocListFilter::tagPrefix(QStringLiteral("work")), QHDocSortOrder::manual,
            { QHDocSortOrder::modifiedDate, false, false } },
        { QHDocListFilter::allNotes(), QHDocSortOrder::manual, { QHDocSortOrder::modifiedDate, false, false } },
        { QHDocListFilter::allNotes(), QHDocSortOrder::titleAZ, { QHDocSortOrder::titleAZ, false, false } },
        { QHDocListFilter::allNotes(), QHDocSortOrder::dueDate, { QHDocSortOrder::dueDate, false, false } },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(int(test.stored));
        // The effective order is worked out from the filter and the stored order together, so both
        // are applied before it is read.
        root.applyFilter(test.filter);
        root.applySortOrder(test.stored);
        EXPECT_TRUE(root.effectiveSortState() == test.expected);
    }
    EXPECT_TRUE(root.isViewingTrash() == false);
    root.applyFilter(QHDocListFilter::trash());
    EXPECT_TRUE(root.isViewingTrash());
    // Archived notes and the trash are told apart by separate questions: moving from one to the
    // other must turn the first answer off and the second on.
    root.applyFilter(QHDocListFilter::archived());
    EXPECT_FALSE(root.isViewingTrash());
    EXPECT_TRUE(root.isViewingArchived());
    // The last case left the order at due date, so the test puts it back to the modified date
    // before it ends.
    root.applySortOrder(QHDocSortOrder::modifiedDate);
}

TEST(QHDocumentWindow, ANoteOpenedTwiceKeepsOneDocumentAndAMissingOneIsReported)
{
    QHTestCollection collection;
    const QString path = collection.path(QStringLiteral("Note.md"));
    // The id in the front matter becomes the note's identity in the editor, which is what the
    // comparison with editorNoteID further down relies on.
    QHTest::writeFile(path, "---\nid: 3C0A0000-0000-4000-8000-0000000000AA\n---\n# Note\nText\n");
    // Creating a controller makes it the shared one, so it has to exist before the window opens
    // notes. It is declared outside the window's block and so outlives the window.
    QHDocumentController controller;
    ASSERT_EQ(QHDocumentController::shared(), &controller);
    QStringList alerts;
    // The presenter takes the place of the alert dialog. It notes the message and answers 0 at
    // once, so a failed open can't hold up the test waiting for a click.
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts.append(alert.messageText);
        return 0;
    });
    {
        const auto window = makeWindow();
        Root &root = *window->rootSplitView();
        EXPECT_TRUE(root.showsNoNote());
        root.openNote(path);
        // Opening ends after the call has returned, so the document is waited for before its
        // pointer is kept.
        ASSERT_TRUE(QHEventWait::until([&] { return root.attachedDocument() != nullptr; }, 5000));
        QHDocument *first = root.attachedDocument();
        EXPECT_EQ(root.editorNoteID(), QUuid(QStringLiteral("3C0A0000-0000-4000-8000-0000000000AA")));
        root.openNote(path);
        // The second open should change nothing that could be polled for. The pause gives a second
        // document the time to turn up if one were made.
        QHEventWait::wait(100);
        EXPECT_EQ(root.attachedDocument(), first);
        EXPECT_EQ(controller.documents().size(), 1);

        root.openNote(collection.path(QStringLiteral("Gone.md")));
        // A missing file is also reported after the call returns. Exactly one alert is expected,
        // and the document from before must still be attached.
        ASSERT_TRUE(QHEventWait::until([&] { return !alerts.isEmpty(); }, 5000));
        EXPECT_EQ(alerts, QStringList { QStringLiteral("Couldn't open the file") });
        // The editor keeps the note it showed.
        EXPECT_EQ(root.attachedDocument(), first);

        // Without a note the document is saved and closed.
        root.showEmptyStatePrompt();
        EXPECT_TRUE(root.showsNoNote());
        // The note leaves the editor at once, but its document stays with the controller until it
        // is saved and closed, so the empty list is waited for.
        ASSERT_TRUE(QHEventWait::until([&] { return controller.documents().isEmpty(); }, 5000));
    }
    // The presenter refers to the local list of alerts, so it is taken away before that list goes.
    QHAlert::setPresenter({});
}
