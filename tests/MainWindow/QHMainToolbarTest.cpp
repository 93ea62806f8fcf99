// The main window toolbar: the saved layout and its migrations, task mode, the pane buttons, the
// theme menu and renaming a note from its title.

#include "QHPlatform/QHAppearancePortal.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/MainWindow/QHNoteRenamePopover.h"
#include "Quillhive/MainWindow/QHToolbarModel.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"
#include "tests/QHPlatform/QHFakeDesktopPortal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace ids = QHToolbarIdentifiers;

namespace {

// Members are destroyed in reverse order, so the defaults go before the temporary directory they
// were given a path in. Every Store is a profile with nothing saved yet.
struct Store {
    QTemporaryDir dir;
    QHUserDefaults defaults { dir.filePath(QStringLiteral("settings.json")) };
};

// An item's text as the menu shows it: "&&" is an ampersand, a single "&" marks the mnemonic.
QString shownText(const QString &text)
{
    // "A&&B" gives "A&B": at the first "&" the index steps on and the second one is appended.
    // "&Dark" gives "Dark" the same way. A lone "&" at the very end has nothing after it, so the
    // bound check lets it through as it is.
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        shown.append(text.at(i));
    }
    return shown;
}

// Hidden items are left out and separators become "---", so one list comparison pins the texts,
// their order and the place of the separators together.
QStringList visibleTitles(QMenu *menu)
{
    QStringList titles;
    for (QAction *item : menu->actions()) {
        if (item->isVisible())
            titles.append(item->isSeparator() ? QStringLiteral("---") : shownText(item->text()));
    }
    return titles;
}

} // namespace

TEST(QHToolbarModel, AFreshProfileGetsTheDefaultsAndOldLayoutsMoveForward)
{
    {
        Store store;
        QHToolbarModel model(ids::toolbar, store.defaults);
        // Nothing is saved here, so the call must leave the list equal to the defaults and still
        // set its flag.
        model.addNewTaskItemIfNeeded();
        EXPECT_EQ(model.items(), ids::defaultList());
        EXPECT_EQ(model.count(), 20);
        EXPECT_TRUE(store.defaults.boolForKey(QHToolbarModel::newTaskAddedKey));
    }
    struct Case {
        QStringList saved;
        QStringList expected;
    };
    // New Task lands directly before Theme in all three cases. In the last one Theme comes first,
    // so the new item takes index 0.
    const QList<Case> cases {
        { { ids::toggleSidebar, ids::search, ids::theme }, { ids::toggleSidebar, ids::search, ids::newTask, ids::theme } },
        { { ids::search, ids::newNote, ids::theme }, { ids::search, ids::newNote, ids::newTask, ids::theme } },
        { { ids::theme, ids::preview }, { ids::newTask, ids::theme, ids::preview } },
    };
    for (const Case &c : cases) {
        Store store;
        // The old layout is stored before the model is built, as a profile from an earlier run
        // would have it.
        store.defaults.setStringList(ids::toolbar, c.saved);
        QHToolbarModel model(ids::toolbar, store.defaults);
        model.addNewTaskItemIfNeeded();
        EXPECT_EQ(model.items(), c.expected);
        model.addNewTaskItemIfNeeded();
        EXPECT_EQ(model.items(), c.expected) << "the migration runs once";
        // A second model on the same defaults can only show the new layout if the first one wrote
        // it back.
        EXPECT_EQ(QHToolbarModel(ids::toolbar, store.defaults).items(), c.expected) << "the layout is saved";
    }
}

TEST(QHToolbarModel, ALostListSeparatorComesBackBeforeTheListButton)
{
    Store store;
    store.defaults.setStringList(ids::toolbar, { ids::newTask, ids::toggleDocList, ids::theme });
    store.defaults.setBool(QHToolbarModel::docListSeparatorTakenKey, true);
    QHToolbarModel model(ids::toolbar, store.defaults);
    model.restoreDocListSeparatorIfNeeded();
    EXPECT_EQ(model.items(), (QStringList { ids::newTask, ids::docListTrackingSeparator, ids::toggleDocList, ids::theme }));
    // The flag is removed altogether, not stored as false. That is what makes the next call below
    // leave the list alone.
    EXPECT_FALSE(store.defaults.hasStoredValue(QHToolbarModel::docListSeparatorTakenKey));

    // Without the List button it goes after New Task; without the flag nothing happens.
    model.setItems({ ids::newTask, ids::theme });
    model.restoreDocListSeparatorIfNeeded();
    EXPECT_EQ(model.items(), (QStringList { ids::newTask, ids::theme }));
    // The same list as before, now with the flag: New Task is at index 0, so the separator goes in
    // at index 1.
    store.defaults.setBool(QHToolbarModel::docListSeparatorTakenKey, true);
    model.restoreDocListSeparatorIfNeeded();
    EXPECT_EQ(model.items(), (QStringList { ids::newTask, ids::docListTrackingSeparator, ids::theme }));
}

TEST(QHMainToolbar, TaskModeHidesTheNoteItemsOnceAndTitlesTheWindowTasks)
{
    // The provider returns a null store, so the toolbar is exercised with no notes behind it.
    QHDocumentWindowController window(nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
    QHMainToolbar *toolbar = window.editorToolbar();
    ASSERT_NE(toolbar, nullptr);
    // Set before task mode starts, so that the end of the test can see this title come back in
    // place of "Tasks".
    toolbar->setNoteTitle(QStringLiteral("Plan"), false);
    int changes = 0;
    // Only removals from the model are counted. An action that is merely hidden does not raise the
    // number.
    QObject::connect(toolbar->model(), &QHToolbarModel::itemRemoved, [&] { ++changes; });
    toolbar->setShowingTasks(true);
    toolbar->setShowingTasks(true);
    EXPECT_EQ(changes, 1) << "only the List separator leaves, once";
    EXPECT_FALSE(toolbar->model()->contains(ids::docListTrackingSeparator));
    // Unlike the separator, these items are hidden through their actions and are not removed, as
    // the single counted removal shows.
    for (const QString &identifier : ids::hiddenInTaskMode())
        EXPECT_FALSE(toolbar->itemAction(identifier)->isVisible()) << identifier.toStdString();
    EXPECT_TRUE(toolbar->itemAction(ids::newTask)->isVisible());
    EXPECT_EQ(toolbar->titleButton()->text(), QStringLiteral("Tasks"));
    EXPECT_EQ(toolbar->searchButton()->toolTip(), QStringLiteral("Find in tasks (Ctrl+F)"));

    toolbar->setShowingTasks(false);
    EXPECT_EQ(toolbar->titleButton()->text(), QStringLiteral("Plan"));
    EXPECT_TRUE(toolbar->itemAction(ids::preview)->isVisible());
    // The separator has to return to its old place, not to the end: with the List button at index
    // 5 it must be at 4.
    EXPECT_EQ(toolbar->model()->indexOf(ids::docListTrackingSeparator), toolbar->model()->indexOf(ids::toggleDocList) - 1);
    // The toolbar holds one action for each model item, so a leftover or missing action shows up
    // as a difference here.
    EXPECT_EQ(toolbar->toolbar()->actions().size(), toolbar->model()->count());
}

TEST(QHMainToolbar, PreviewItemsGoBeforeTheInspectorSeparatorOnce)
{
    QHDocumentWindowController window(nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
    QHMainToolbar *toolbar = window.editorToolbar();
    toolbar->setPreviewItemsShown(true);
    toolbar->setPreviewItemsShown(true);
    const QStringList &items = toolbar->model()->items();
    // The count comes first because a missing item would give index -1, and the comparison of
    // neighbours below means something only when the item is there.
    EXPECT_EQ(items.count(ids::previewDetach), 1);
    EXPECT_EQ(items.indexOf(ids::previewDetach) + 1, items.indexOf(ids::inspectorTrackingSeparator));
    toolbar->setPreviewItemsShown(false);
    EXPECT_FALSE(toolbar->model()->contains(ids::previewDetach));
}

TEST(QHMainToolbar, PaneButtonsShowTheirTitleOnlyWhileThePaneIsClosed)
{
    QHDocumentWindowController window(nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
    QHMainToolbar *toolbar = window.editorToolbar();
    toolbar->updatePaneButtons(true, true, false);
    EXPECT_EQ(toolbar->sidebarButton()->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(toolbar->sidebarButton()->toolTip(), QStringLiteral("Tag List"));
    EXPECT_TRUE(toolbar->sidebarButton()->text().isEmpty());
    // Only the first argument changes, and the sidebar button follows it. Its name sits in the
    // tooltip while the pane is open and in the text while it is closed, never in both.
    toolbar->updatePaneButtons(false, true, false);
    EXPECT_EQ(toolbar->sidebarButton()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(toolbar->sidebarButton()->text(), QStringLiteral("Tag List"));
    EXPECT_TRUE(toolbar->sidebarButton()->toolTip().isEmpty());
}

TEST(QHMainToolbar, TheThemeMenuFollowingADarkDesktopOffersTheDarkThemes)
{
    QHDocumentWindowController window(nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
    QHMainToolbar *toolbar = window.editorToolbar();
    // A dark desktop: the portal's answer on a private bus.
    QHFakeDesktopPortal desktop;
    ASSERT_TRUE(desktop.isRunning()) << "dbus-daemon did not start";
    // The value is published before the portal client is created, and the client learns of it
    // through the bus, hence the wait for prefersDark() before the menu is filled.
    ASSERT_TRUE(desktop.publish(1));
    QHAppearancePortal portal(desktop.clientConnection());
    ASSERT_TRUE(qhWaitFor([&] { return portal.prefersDark(); }, 5000));
    QHEditorSettings::shared().setFollowSystemAppearance(true);
    // The callback holds a reference to the portal, which is destroyed before the window declared
    // above it. It is therefore cleared at the end of the test.
    toolbar->systemIsDark = [&portal] { return portal.prefersDark(); };
    std::unique_ptr<QMenu> menu(toolbar->makeThemeMenu());
    toolbar->menuNeedsUpdate(menu.get());
    EXPECT_EQ(visibleTitles(menu.get()),
        (QStringList { QStringLiteral("Dark themes — following system"), QStringLiteral("Solarized Dark"),
            QStringLiteral("Dark"), QStringLiteral("Slate"), QStringLiteral("Mocha"), QStringLiteral("Nord"),
            QStringLiteral("Catppuccin Mocha"), QStringLiteral("Dracula"), QStringLiteral("---"),
            QStringLiteral("Your pick becomes your dark theme"), QStringLiteral("Set Light & Dark Themes…") }));

    // The same menu object is updated again, not made anew. It must now show 13 entries,
    // separators counted, against the 11 listed above.
    QHEditorSettings::shared().setFollowSystemAppearance(false);
    toolbar->menuNeedsUpdate(menu.get());
    EXPECT_EQ(visibleTitles(menu.get()).size(), 13);
    toolbar->systemIsDark = {};
}

TEST(QHNoteRenamePopover, TypingDropsIllegalCharactersAndTakenNamesGetANumber)
{
    QTemporaryDir dir;
    // Opening for writing creates the empty file, and the QFile closes it when the lambda returns.
    // Only the name on disk matters to the checks below.
    const auto touch = [&](const QString &name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly);
    };
    ASSERT_TRUE(touch(QStringLiteral("Plan.md")));
    ASSERT_TRUE(touch(QStringLiteral("Note.md")));
    const QString note = dir.filePath(QStringLiteral("Note.md"));
    EXPECT_EQ(QHNoteRenamePopover::freeName(dir.path(), QStringLiteral("Plan"), QStringLiteral("md"), note),
        QStringLiteral("Plan 2"));
    // With "Plan" and "Plan 2" both taken, the search has to go on to the next number instead of
    // stopping at 2.
    ASSERT_TRUE(touch(QStringLiteral("Plan 2.md")));
    EXPECT_EQ(QHNoteRenamePopover::freeName(dir.path(), QStringLiteral("Plan"), QStringLiteral("md"), note),
        QStringLiteral("Plan 3"));
    EXPECT_EQ(QHNoteRenamePopover::freeName(dir.path(), QStringLiteral("Note"), QStringLiteral("md"), note),
        QStringLiteral("Note")) << "the note's own name is free for it";

    // The anchor is declared before the popover and so outlives it.
    QWidget anchor;
    anchor.resize(200, 30);
    anchor.show();
    QHNoteRenamePopover popover;
    popover.show(nullptr, anchor.rect(), &anchor, Qt::BottomEdge);
    ASSERT_NE(popover.nameField(), nullptr);
    // Whatever the field starts with is cleared, so the final text comes from the typed keys
    // alone.
    popover.nameField()->clear();
    // Real key events are sent, since the rule under test concerns typing. Of the five characters,
    // "/" and ":" are dropped and "abc" is left.
    QTest::keyClicks(popover.nameField(), QStringLiteral("a/b:c"));
    EXPECT_EQ(popover.nameField()->text(), QStringLiteral("abc"));
}
