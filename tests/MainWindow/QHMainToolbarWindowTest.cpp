// The toolbar following its window on screen: the panes and the middle pane's mode, the shown
// note's title and its colour, renaming from the title, the sort menu's state, task mode, and a
// customised layout kept from one start to the next.

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DocList/QHDocListContainerViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Commands/QHMenuText.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/MainWindow/QHNoteRenamePopover.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/MainWindow/QHToolbarModel.h"
#include "tests/Launch/QHAlertRecorder.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/MainWindow/QHMainWindowFixture.h"
#include "tests/MainWindow/QHShownMainWindow.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHImageColours.h"
#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace ids = QHToolbarIdentifiers;
using Root = QHRootSplitViewController;
using Mode = QHDocListContainerViewController::Mode;

namespace {

// The fixed size gives every test the same room for the toolbar, and the short wait lets the event
// loop handle the resize before anything is measured.
std::unique_ptr<QHDocumentWindowController> makeWindow()
{
    auto window = makeShownMainWindow();
    window->resize(1280, 800);
    QHEventWait::wait(20);
    return window;
}

// The widget is rendered to an image and the colour looked for there, so the tests check what is
// painted and not what a property claims.
bool drawsColour(QWidget *widget, const QColor &colour)
{
    return qhImageHasColour(widget->grab().toImage(), colour, 30);
}

} // namespace

TEST(QHMainToolbar, PanesAndTheMiddlePaneReachTheToolbarOnTheirOwn)
{
    const auto window = makeWindow();
    Root &root = *window->rootSplitView();
    QHMainToolbar &toolbar = *window->editorToolbar();
    QHDocListContainerViewController &middle = *root.docListContainerVC();
    // The toolbar may catch up with a change only after some events have run, so conditions are
    // polled for up to two seconds instead of being read at once.
    const auto settle = [&](auto condition) { return QHEventWait::until(condition, 2000); };

    // The test changes the split view and the middle pane, and never tells the toolbar. Each
    // expectation below therefore depends on the connection between them.
    root.setPaneCollapsed(Root::sidebarPane, true);
    EXPECT_TRUE(settle([&] { return toolbar.sidebarButton()->text() == QStringLiteral("Tag List"); }));
    root.setPaneCollapsed(Root::sidebarPane, false);
    EXPECT_TRUE(settle([&] { return toolbar.sidebarButton()->text().isEmpty(); }));
    EXPECT_EQ(toolbar.sidebarButton()->toolTip(), QStringLiteral("Tag List"));

    // A collapsed list in list mode takes the Gallery item out; in gallery mode the List item.
    root.setPaneCollapsed(Root::middlePane, true);
    // The wait is for the item that leaves. Once it is gone, the one that stays can be checked
    // directly.
    EXPECT_TRUE(settle([&] { return !toolbar.model()->contains(ids::toggleGallery); }));
    EXPECT_TRUE(toolbar.model()->contains(ids::toggleDocList));
    // The pane is still collapsed here, so changing the mode alone has to swap the two items:
    // Gallery comes back and List goes.
    middle.setMode(Mode::gallery, nullptr, false);
    EXPECT_TRUE(settle([&] { return !toolbar.model()->contains(ids::toggleDocList); }));
    EXPECT_TRUE(toolbar.model()->contains(ids::toggleGallery));
    // With the pane open both items are present again, and List must return directly before
    // Gallery, not at the end of the toolbar.
    root.setPaneCollapsed(Root::middlePane, false);
    EXPECT_TRUE(settle([&] { return toolbar.model()->contains(ids::toggleDocList); }));
    EXPECT_EQ(toolbar.model()->indexOf(ids::toggleDocList) + 1, toolbar.model()->indexOf(ids::toggleGallery));
    EXPECT_EQ(toolbar.galleryButton()->text(), QString()) << "gallery mode with the list open: compact";
    EXPECT_EQ(toolbar.galleryButton()->toolTip(), QStringLiteral("Gallery"));

    // An external folder's files: no gallery until a library filter comes back.
    middle.setMode(Mode::externalFiles, nullptr, false);
    // A plain pause, after which both the disabled state and the tooltip that explains it are
    // read.
    QHEventWait::wait(50);
    EXPECT_FALSE(toolbar.galleryButton()->isEnabled());
    EXPECT_EQ(toolbar.galleryButton()->toolTip(), QStringLiteral("Gallery isn't available for External Files"));
    // Nothing waits after this call, so the button has to be enabled again by the time setMode
    // returns.
    middle.setMode(Mode::docList, nullptr, false);
    EXPECT_TRUE(toolbar.galleryButton()->isEnabled());

    root.setPaneCollapsed(Root::inspectorPane, false);
    EXPECT_TRUE(settle([&] { return toolbar.inspectorButton()->text().isEmpty(); }));
    root.setPaneCollapsed(Root::inspectorPane, true);
    EXPECT_TRUE(settle([&] { return toolbar.inspectorButton()->text() == QStringLiteral("Inspector"); }));
}

TEST(QHMainToolbar, TheTitleFollowsTheShownNoteAndRenamesIt)
{
    QHTestCollection collection;
    const QString untitled = collection.path(QStringLiteral("Untitled.md"));
    QHTest::writeFile(untitled, "---\nid: 3C0A0000-0000-4000-8000-0000000000B1\n---\nSome text\n");
    // This note is there to occupy the name "Plan", so that the rename below has to settle for
    // "Plan 2".
    QHTest::writeFile(collection.path(QStringLiteral("Plan.md")), "# Plan\n");
    QHDocumentController controller;
    // The recorder lives outside the inner block, so alerts raised while the window is being
    // destroyed are counted as well.
    QHAlertRecorder alerts;
    {
        const auto window = makeWindow();
        Root &root = *window->rootSplitView();
        QHMainToolbar &toolbar = *window->editorToolbar();
        QPushButton *title = toolbar.titleButton();
        ASSERT_NE(title, nullptr);

        root.openNote(untitled);
        // The document is attached some time after openNote. The test stops here if it never
        // comes, because later lines dereference it.
        ASSERT_TRUE(QHEventWait::until([&] { return root.attachedDocument() != nullptr; }, 5000));
        EXPECT_EQ(title->text(), QStringLiteral("Untitled"));
        // The title's text is already right, but its colour is read from a rendered image, so the
        // pending style and paint work gets a moment to run.
        QHEventWait::wait(50);
        EXPECT_TRUE(drawsColour(title, QHEditorColors::systemOrange())) << "an untitled note's title is orange";

        // Renaming from the title: reserved names stay in the field, a taken one gets a number.
        toolbar.titleClicked();
        QHNoteRenamePopover &rename = *toolbar.renamePopover();
        ASSERT_NE(rename.nameField(), nullptr);
        // One name carries a number and the other is in lower case, so the reserved check cannot
        // be an exact comparison with "Untitled".
        for (const QString &reserved : { QStringLiteral("Untitled 4"), QStringLiteral("untitled") }) {
            rename.nameField()->setText(reserved);
            rename.renameConfirmed();
            // A refused name must leave the popover open, while an accepted one closes it, as the
            // null check after the loop shows.
            EXPECT_NE(rename.popover(), nullptr) << reserved.toStdString();
            // The field has to be emptied for the reason to be seen, since a line edit shows its
            // placeholder only while it has no text.
            EXPECT_TRUE(rename.nameField()->text().isEmpty());
            EXPECT_EQ(rename.nameField()->placeholderText(), QStringLiteral("\"Untitled\" is reserved"));
        }
        rename.nameField()->setText(QStringLiteral("Plan"));
        rename.renameConfirmed();
        EXPECT_EQ(rename.popover(), nullptr);
        // Confirming closes the popover at once, but the move finishes later. The new title is the
        // sign that the files on disk can be checked.
        ASSERT_TRUE(QHEventWait::until([&] { return title->text() == QStringLiteral("Plan 2"); }, 5000));
        EXPECT_TRUE(QFile::exists(collection.path(QStringLiteral("Plan 2.md"))));
        EXPECT_FALSE(QFile::exists(untitled));
        // A name chosen by hand locks the note's name. The next test checks that a failed rename
        // does not.
        EXPECT_TRUE(root.attachedDocument()->nameLocked);
        EXPECT_FALSE(drawsColour(title, QHEditorColors::systemOrange()));

        // No note shown: no title.
        root.editorVC()->showEmptyState(QStringLiteral("No notes"));
        // Without a note the title is empty and there is no rename target either, so the title has
        // nothing to act on.
        EXPECT_EQ(title->text(), QString());
        EXPECT_EQ(toolbar.renameTarget(), nullptr);
    }
    // The message after "<<" is evaluated only when the expectation fails, so first() is not
    // called on an empty list.
    EXPECT_TRUE(alerts.alerts.isEmpty()) << alerts.alerts.first().messageText.toStdString();
}

TEST(QHMainToolbar, ARenameWhoseMoveFailsSaysWhyAndLeavesTheNameUnlocked)
{
    QHTestCollection collection;
    const QString path = collection.path(QStringLiteral("Idea.md"));
    QHTest::writeFile(path, "---\nid: 3C0A0000-0000-4000-8000-0000000000B2\n---\nSome text\n");
    QHDocumentController controller;
    QHAlertRecorder alerts;
    const auto window = makeWindow();
    Root &root = *window->rootSplitView();
    QHMainToolbar &toolbar = *window->editorToolbar();
    root.openNote(path);
    ASSERT_TRUE(QHEventWait::until([&] { return root.attachedDocument() != nullptr; }, 5000));
    QHDocument *document = root.attachedDocument();
    // This is the starting point for the check after the failure: the name must be unlocked
    // beforehand for "still unlocked" to mean anything.
    ASSERT_FALSE(document->nameLocked);

    // The file went away behind the note's back: the move cannot happen.
    ASSERT_TRUE(QFile::remove(path));
    // The popover is opened through renameNote here, not by a click on the title. The steps after
    // it are the same.
    toolbar.renameNote();
    ASSERT_NE(toolbar.renamePopover()->nameField(), nullptr);
    toolbar.renamePopover()->nameField()->setText(QStringLiteral("Other"));
    toolbar.renamePopover()->renameConfirmed();
    // The failure is reported later, through the event loop. The assertion also guards the calls
    // to first() below.
    ASSERT_TRUE(QHEventWait::until([&] { return !alerts.alerts.isEmpty(); }, 5000));
    EXPECT_EQ(alerts.alerts.first().messageText, QStringLiteral("The note couldn't be renamed"));
    EXPECT_FALSE(alerts.alerts.first().informativeText.isEmpty());
    EXPECT_FALSE(document->nameLocked);
    EXPECT_FALSE(QFile::exists(collection.path(QStringLiteral("Other.md"))));
    // After the failure the title, the lock and the folder must all look as if no rename had been
    // tried.
    EXPECT_EQ(toolbar.titleButton()->text(), QStringLiteral("Idea"));
}

TEST(QHMainToolbar, TheSortMenuOffersWhatTheListCanShow)
{
    const auto window = makeWindow();
    Root &root = *window->rootSplitView();
    QHMainToolbar &toolbar = *window->editorToolbar();
    // One menu serves all the cases, so each update has to overwrite the ticks, the visibility and
    // the enabled state left by the case before.
    std::unique_ptr<QMenu> menu(toolbar.makeSortMenu());
    const QString manual = QStringLiteral("Manual");
    const QString newest = QStringLiteral("Date Modified — Newest first");
    // Each case puts the list in a state, applies an order and names the tick it expects. That
    // tick can differ from the order: a saved query given Manual, or external files given Due
    // Date, ticks Date Modified with the newest first, because the order asked for is not on offer
    // there.
    const struct {
        const char *name;
        std::function<void()> show;
        QHDocSortOrder stored;
        bool manualShown;
        QString ticked;
        bool dueDateEnabled;
    } cases[] = {
        { "tag", [&] { root.applyFilter(QHDocListFilter::tag(QStringLiteral("work"))); }, QHDocSortOrder::manual, true,
            manual, true },
        { "saved query", [&] { root.applyFilter(QHDocListFilter::savedQuery(QUuid::createUuid())); },
            QHDocSortOrder::manual, false, newest, true },
        { "external files", [&] { root.docListContainerVC()->setMode(Mode::externalFiles, nullptr, false); },
            QHDocSortOrder::dueDate, false, newest, false },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        // The list is switched first, then the order applied, then the menu updated, because the
        // menu has to reflect both.
        test.show();
        root.applySortOrder(test.stored);
        toolbar.menuNeedsUpdate(menu.get());
        const QList<QAction *> items = menu->actions();
        // Manual and its separator are hidden, not removed, so they keep indexes 0 and 1 in every
        // case.
        ASSERT_EQ(items.at(0)->text(), manual);
        EXPECT_EQ(items.at(0)->isVisible(), test.manualShown);
        EXPECT_EQ(items.at(1)->isVisible(), test.manualShown) << "the separator goes with Manual";
        QStringList ticked;
        for (QAction *item : items) {
            if (item->isChecked())
                ticked.append(item->text());
            if (item->text() == QStringLiteral("Due Date")) {
                EXPECT_EQ(item->isEnabled(), test.dueDateEnabled);
            }
        }
        // Hidden items are looked at too, so this also fails if Manual keeps its tick while out of
        // sight.
        EXPECT_EQ(ticked, QStringList { test.ticked });
    }
    // The last case leaves the list on external files with the due date order, and both are
    // changed back here.
    root.docListContainerVC()->setMode(Mode::docList, nullptr, false);
    root.applySortOrder(QHDocSortOrder::modifiedDate);
}

TEST(QHMainToolbar, TaskModeCentresTheTitleAndSearchFindsInTheTasks)
{
    const auto window = makeWindow();
    QHMainToolbar &toolbar = *window->editorToolbar();
    int finds = 0;
    // The two hooks are set on the class, not on this toolbar, and they capture local variables by
    // reference. They must be cleared before the test returns.
    QHMainToolbar::setTaskListsFind([&](Root *splitView) {
        EXPECT_EQ(splitView, window->rootSplitView());
        ++finds;
        return true;
    });
    QStringList searches;
    QHMainToolbar::setSearchPopoverMaker([&](const QString &query, bool) {
        searches.append(query);
        return new QWidget;
    });

    toolbar.setShowingTasks(true);
    QWidget *title = toolbar.titleButton();
    // The title's centre is mapped into the toolbar's coordinates and compared with half its
    // width. In a toolbar 1280 wide, a centre at 642 is 2 off and still passes.
    const auto offCentre = [&] {
        return std::abs(title->mapTo(toolbar.toolbar(), title->rect().center()).x() - toolbar.toolbar()->width() / 2);
    };
    EXPECT_TRUE(QHEventWait::until([&] { return offCentre() <= 2; }, 2000)) << offCentre();
    toolbar.searchButtonClicked();
    EXPECT_EQ(finds, 1);
    EXPECT_TRUE(searches.isEmpty()) << "task mode never opens the search over all notes";

    toolbar.setShowingTasks(false);
    // In task mode the toolbar holds an action that the model does not know of, so equal counts
    // show that it has gone.
    EXPECT_EQ(toolbar.toolbar()->actions().size(), toolbar.model()->count()) << "the centring spacer leaves";
    toolbar.searchButtonClicked();
    // The expected list has one entry, an empty query: the search was opened once with nothing
    // filled in.
    EXPECT_EQ(searches, QStringList { QString() });
    EXPECT_EQ(finds, 1);
    toolbar.searchButtonClicked();
    EXPECT_EQ(toolbar.searchPopover(), nullptr) << "a second click closes it";
    QHMainToolbar::setTaskListsFind({});
    QHMainToolbar::setSearchPopoverMaker({});
}

TEST(QHMainToolbar, ACustomisedLayoutIsBackAfterARestart)
{
    QTemporaryDir dir;
    QHUserDefaults defaults(dir.filePath(QStringLiteral("settings.json")));
    const QStringList custom { ids::toggleSidebar, ids::newNote, ids::newTask, ids::bold, ids::flexibleSpace,
        ids::theme };
    {
        // The inner block plays the first run. Its toolbar and window are gone before the layout
        // is read back.
        QMainWindow window;
        QHMainToolbar toolbar(&window, nullptr, defaults);
        EXPECT_EQ(toolbar.model()->items(), ids::defaultList());
        toolbar.model()->setItems(custom);
    }
    // A second defaults object reads the same file while the first is still alive, so the layout
    // must have been written without waiting for the first one's destruction.
    QHUserDefaults reread(dir.filePath(QStringLiteral("settings.json")));
    QMainWindow window;
    QHMainToolbar toolbar(&window, nullptr, reread);
    EXPECT_EQ(toolbar.model()->items(), custom);
    // The flexible space counts as an action too, so the six items give six actions.
    EXPECT_EQ(toolbar.toolbar()->actions().size(), custom.size());
    EXPECT_EQ(toolbar.itemAction(ids::bold)->text(), QStringLiteral("Bold"));
    toolbar.resetToDefaultItems();
    // The file is read once more by a new object, so the reset must be saved at once. The optional
    // keeps a missing key apart from a stored list.
    EXPECT_EQ(QHUserDefaults(dir.filePath(QStringLiteral("settings.json"))).stringListForKey(ids::toolbar),
        std::optional<QStringList>(ids::defaultList()));
}

TEST(QHMainToolbar, TheWindowIsNamedAfterTheNoteItShows)
{
    QHMainWindowFixture window;
    // The last name tells the two titles apart: the window's keeps the plain "&", while the
    // button's text is the escaped form.
    for (const QString &name :
        { QStringLiteral("Groceries"), QStringLiteral("Reading list"), QStringLiteral("Plan & budget") }) {
        ASSERT_TRUE(window.open(window.writeNote(name + QStringLiteral(".md"), QStringLiteral("Some text\n")), false));
        EXPECT_EQ(window.window->windowTitle().toStdString(), name.toStdString());
        // The button shows an "&" of the title as itself, never as a mnemonic's mark.
        EXPECT_EQ(window.window->editorToolbar()->titleButton()->text().toStdString(),
            QHMenuText::escaped(name).toStdString());
    }
    // With no note shown, the window title falls back to the application's name.
    window.root().showEmptyEditor(QStringLiteral("Start typing to create a note"));
    EXPECT_EQ(window.window->windowTitle().toStdString(), "Quillhive");
}

TEST(QHMainToolbar, OpeningNotesLeavesTheItemsOnTheRightInPlace)
{
    QHMainWindowFixture window;
    QHMainToolbar &toolbar = *window.window->editorToolbar();
    // The button's left edge is taken in window coordinates after a short wait for the layout, so
    // a shift anywhere to its left would show up here.
    const auto rightGroupX = [&] {
        QHEventWait::wait(20);
        return toolbar.inspectorButton()->mapTo(window.window.get(), QPoint(0, 0)).x();
    };
    ASSERT_TRUE(window.open(window.writeNote(QStringLiteral("Note 0.md"), QStringLiteral("Text 0\n")), false));
    // The reference position is taken with a note already open, so the change from an empty title
    // to a filled one is not part of the comparison.
    const int first = rightGroupX();
    // The titles run from "Note 1" to "Note 20" and grow by a digit at 10, which must not push the
    // right-hand items. The assertion stops at the first note that moves them.
    for (int i = 1; i <= 20; ++i) {
        const QString name = QStringLiteral("Note %1").arg(i);
        ASSERT_TRUE(window.open(window.writeNote(name + QStringLiteral(".md"), QStringLiteral("Text\n")), false));
        ASSERT_EQ(rightGroupX(), first) << "after " << i << " notes";
    }
}
