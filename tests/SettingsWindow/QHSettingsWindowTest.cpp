/*
 * Drives the settings window and its General, Notes and Editor panes through their own controls,
 * then checks the stored keys, the posted notifications and the texts shown. The window test goes
 * through the static controller, while the other tests run on the SettingsPane fixture with a
 * settings file in a temporary folder. There a pane comes from make<>, its controls are found by
 * label, and a click or an emitted signal passes through the settings to the file, the
 * notification center and back to the controls. The lists in `written` and PostedNames grow while
 * they are connected, so a test clears or creates them just before the action it measures. The
 * font dialog and the updater are reached through static functions and are shared between panes.
 */
#include "Quillhive/SettingsWindow/QHEditorSettingsPane.h"
#include "Quillhive/SettingsWindow/QHGeneralSettingsPane.h"
#include "Quillhive/SettingsWindow/QHNotesSettingsPane.h"
#include "Quillhive/SettingsWindow/QHPreferencesWindowController.h"
#include "tests/SettingsWindow/QHSettingsPaneFixture.h"

#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

// The steps build on each other: the Notes tab picked from the toolbar is the state that closing,
// reopening and asking for a tab without a pane must all preserve.
TEST(SettingsWindow, OpensOnGeneralKeepsTheLastTabAndStaysFixedInSize)
{
    QHEditorSettings::registerDefaults();
    EXPECT_EQ(QHPreferencesWindowController::visibleTabs(),
        (QList<QHPreferencesTab> { QHPreferencesTab::general, QHPreferencesTab::notes, QHPreferencesTab::editor }));
    // The first show() builds the window, so this holds only while nothing earlier in the same
    // process has opened it.
    ASSERT_FALSE(QHPreferencesWindowController::window());
    QHPreferencesWindowController::show();
    QHPreferencesWindow *window = QHPreferencesWindowController::window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("General"));
    EXPECT_EQ(window->selectedTab(), QHPreferencesTab::general);

    // The toolbar's Notes tab, then closing and opening again.
    QList<QAction *> tabs = window->toolBar()->actions();
    // Fatal on a mismatch because the lines below index into the list. The actions follow the
    // order of visibleTabs(), which makes index 1 the Notes tab.
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs.at(1)->text(), QStringLiteral("Notes"));
    // Taken before the tab is switched, so the later comparison covers the switch as well as the
    // closing and reopening.
    QWidget *notesPane = window->pane(QHPreferencesTab::notes);
    tabs.at(1)->trigger();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Notes"));
    EXPECT_TRUE(tabs.at(1)->isChecked());
    // Closing has to hide the window without deleting it, since the same pointer is used right
    // after and through the rest of the test.
    window->close();
    EXPECT_FALSE(window->isVisible());
    QHPreferencesWindowController::show();
    EXPECT_EQ(QHPreferencesWindowController::window(), window) << "built once for the run";
    EXPECT_EQ(window->pane(QHPreferencesTab::notes), notesPane) << "panes are not made again";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Notes"));
    EXPECT_EQ(window->selectedTab(), QHPreferencesTab::notes);

    // A tab without a pane changes nothing, and the window is still shown.
    window->close();
    // The appearance tab is not in visibleTabs(), so the request falls back to the tab already
    // selected, here Notes.
    QHPreferencesWindowController::show(QHPreferencesTab::appearance);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Notes"));
    EXPECT_EQ(window->selectedTab(), QHPreferencesTab::notes);

    // The size is checked again after each switch, since the panes differ in content and the
    // window must not grow or shrink with them. Equal minimum and maximum sizes are what stops the
    // user from resizing it.
    for (QHPreferencesTab tab : window->tabs()) {
        QHPreferencesWindowController::show(tab);
        EXPECT_EQ(window->windowTitle(), QHPreferencesTabs::title(tab));
        EXPECT_EQ(window->size(), QSize(680, 620));
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    }
    window->close();
}

// Nothing is stored in the new file, so the values seen here come from registerDefaults(). A
// changed default has to be changed here too.
TEST_F(SettingsPane, FreshSettingsShowTheDefaults)
{
    QWidget *general = make<QHGeneralSettingsPane>();
    for (const char *label : { "Reopen last note on launch", "Return to last edited position",
             "Highlight restored position", "Start Queries and Database Views collapsed", "Show sample whiteboards",
             "Enable External Files", "Show experimental features" })
        EXPECT_TRUE(switchNamed(general, QString::fromUtf8(label))->isChecked()) << label;
    EXPECT_FALSE(switchNamed(general, QStringLiteral("Notify me about task due dates"))->isChecked());
    // The test never shows the pane, so isVisible() would be false for its children in any case;
    // isHidden() tells whether a widget was hidden explicitly. It is the row around the menu that
    // gets hidden, hence parentWidget().
    EXPECT_TRUE(findNamed<QComboBox>(general, QStringLiteral("Remind me"))->parentWidget()->isHidden());
    // A hidden row still holds its value, and findNamed() reaches it because findChildren()
    // ignores visibility.
    EXPECT_EQ(findNamed<QComboBox>(general, QStringLiteral("Remind me"))->currentText(),
        QStringLiteral("Morning of due date (9 AM)"));

    QWidget *notes = make<QHNotesSettingsPane>();
    EXPECT_EQ(segmentsNamed(notes, QStringLiteral("List text size"))->selected(), 0);
    EXPECT_FALSE(switchNamed(notes, QStringLiteral("Default to gallery view for notes listing"))->isChecked());
    EXPECT_TRUE(switchNamed(notes, QStringLiteral("Daily Notes always newest first"))->isChecked());
    EXPECT_EQ(findNamed<QComboBox>(notes, QStringLiteral("New daily notes start with"))->currentText(),
        QStringLiteral("Blank"));
    EXPECT_FALSE(switchNamed(notes, QStringLiteral("Create backlinked notes without confirming"))->isChecked());
    EXPECT_TRUE(switchNamed(notes, QStringLiteral("Auto-tag new notes with the current tag"))->isChecked());

    QWidget *editor = make<QHEditorSettingsPane>();
    // Pairs of a label and its expected state. The label is streamed into the failure message, as
    // the line number alone would not tell which pair failed.
    const QList<std::pair<const char *, bool>> switches { { "Show Markdown", false },
        { "Strikethrough completed tasks", true }, { "Show task counts on parent paragraphs", true },
        { "Colour headings by level", false }, { "Show indent guides", true },
        { "Show images and attachments in the editor", true }, { "Always show paragraph drag buttons", false },
        { "Load images from the web", false }, { "Show Notes to Search and Assistant Commands", true },
        { "Keep Comments Private", true }, { "Show previews of web links on boards", true },
        { "Animate fold and unfold", true }, { "Prefer Zen Mode", false },
        { "Show bottom toolbar in Zen Mode", false } };
    for (const auto &[label, on] : switches)
        EXPECT_EQ(switchNamed(editor, QString::fromUtf8(label))->isChecked(), on) << label;
    // Segments count from 0, so 2 is the third one, and the text checked next is the hint
    // belonging to that width.
    EXPECT_EQ(segmentsNamed(editor, QStringLiteral("Line Width"))->selected(), 2);
    EXPECT_TRUE(showsText(editor, QStringLiteral("~95 characters")));
    EXPECT_EQ(segmentsNamed(editor, QStringLiteral("Zen intensity"))->selected(), 1);
    // The fixture connects `written` after registering the defaults, so the list covers the making
    // of all three panes but not the registration.
    EXPECT_TRUE(written.isEmpty()) << "opening writes nothing";
}

// Table driven: each row is clicked once, and that click may write one key only. Switches that
// need more than this, such as Show Markdown, have tests of their own below.
TEST_F(SettingsPane, EachSwitchWritesItsKeyAndPostsItsNotificationOnce)
{
    // The key is spelled out as it stands in the settings file, so a renamed key, which would lose
    // stored choices, fails here. An empty notification means that the click must not post
    // qhEditorSettingsChanged.
    struct Case {
        const char *label;
        QString key;
        QString notification;
    };
    const QList<Case> general {
        { "Reopen last note on launch", QStringLiteral("reopenLastDocument"), {} },
        { "Start Queries and Database Views collapsed", QStringLiteral("collapseLibrarySectionsOnLaunch"),
            qhEditorSettingsChanged },
        { "Show sample whiteboards", QStringLiteral("QHShowSampleWhiteboards"),
            QStringLiteral("com.quillhive.whiteboardsChanged") },
        { "Enable External Files", QStringLiteral("qhExternalFilesEnabled"),
            QStringLiteral("qhExternalFilesEnabledChanged") },
        { "Show experimental features", QStringLiteral("qhExperimentalFeaturesEnabled"),
            QStringLiteral("com.quillhive.experimentalFeaturesChanged") },
    };
    const QList<Case> notes {
        { "Default to gallery view for notes listing", QStringLiteral("defaultToGalleryView"), {} },
        { "Daily Notes always newest first", QStringLiteral("dailyNotesNewestFirst"), qhEditorSettingsChanged },
        { "Create backlinked notes without confirming", QStringLiteral("autoCreateBacklinkNotes"),
            qhEditorSettingsChanged },
        { "Auto-tag new notes with the current tag", QStringLiteral("autoTagNewNotes"), {} },
    };
    const QList<Case> editor {
        { "Strikethrough completed tasks", QStringLiteral("strikethroughTasks"), qhEditorSettingsChanged },
        { "Colour headings by level", QStringLiteral("coloredHeadings"), qhEditorSettingsChanged },
        { "Load images from the web", QStringLiteral("showExternalImages"), qhEditorSettingsChanged },
        { "Keep Comments Private", QStringLiteral("keepCommentsPrivate"), qhKeepCommentsPrivateChanged },
        { "Show previews of web links on boards", QStringLiteral("QHWhiteboardLinkPreviews"), {} },
        { "Animate fold and unfold", QStringLiteral("FoldAnimationEnabled"), {} },
        { "Prefer Zen Mode", QStringLiteral("preferZenMode"), qhEditorSettingsChanged },
    };
    // A missing switch makes ASSERT_TRUE return from this lambda only: the remaining rows of that
    // pane are skipped, and the next pane is still checked.
    const auto check = [this](QWidget *pane, const QList<Case> &cases) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.label);
            QCheckBox *box = switchNamed(pane, QString::fromUtf8(c.label));
            ASSERT_TRUE(box);
            // Reading the state first lets one table serve both kinds of default. "Reopen last
            // note on launch" starts on, so its click must store false; "Colour headings by level"
            // starts off and must store true.
            const bool before = box->isChecked();
            written.clear();
            // Made anew for each row and disconnected at the end of it, so that the counts of one
            // click do not run into the next.
            PostedNames posted;
            box->click();
            EXPECT_EQ(box->isChecked(), !before);
            // Compares the whole list, so a second key written by the same click, or the same key
            // written twice, fails as well.
            EXPECT_EQ(written, QStringList { c.key });
            // Read from the defaults by the literal key and not through the settings object, which
            // would hide a wrong key.
            EXPECT_EQ(defaults.boolForKey(c.key), !before);
            if (!c.notification.isEmpty())
                EXPECT_EQ(posted.count(c.notification), 1) << posted.names.join(u',').toStdString();
            else
                EXPECT_EQ(posted.count(qhEditorSettingsChanged), 0);
        }
    };
    // The panes made here stay alive in the fixture until the test ends. The later clicks
    // therefore also show that several open panes do not multiply a write or a notification.
    check(make<QHGeneralSettingsPane>(), general);
    check(make<QHNotesSettingsPane>(), notes);
    check(make<QHEditorSettingsPane>(), editor);
}

TEST_F(SettingsPane, ChoicesStoreTheirValuesAndTheShownOneChosenAgainWritesNothing)
{
    // The stored 5 goes in behind the back of the fixture's settings object, which is then built
    // again to start from it. This has to come before the first make<>, because a pane is handed
    // *settings and would be left with the replaced object.
    defaults.setInteger(QStringLiteral("dailyNoteSeed"), 5);
    settings = std::make_unique<QHEditorSettings>(defaults);
    QWidget *notes = make<QHNotesSettingsPane>();
    auto *seed = findNamed<QComboBox>(notes, QStringLiteral("New daily notes start with"));
    // A stored 5 shows as Blank, the same item a fresh file shows.
    EXPECT_EQ(seed->currentText(), QStringLiteral("Blank"));
    written.clear();
    PostedNames posted;
    // The shown segment and menu item chosen again.
    segmentsNamed(notes, QStringLiteral("List text size"))->button(0)->click();
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the test
    // emits it itself. Since choosing the shown item writes nothing, the stored 5 survives as
    // well.
    emit seed->activated(seed->currentIndex());
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(posted.names.isEmpty());
    // The index of the segment is the stored value: the third button stores 2.
    segmentsNamed(notes, QStringLiteral("List text size"))->button(2)->click();
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("docListTextSize")), 2);
    // The recorder has been running since before the repeated choices, so a count of 1 belongs to
    // this click alone.
    EXPECT_EQ(posted.count(qhEditorSettingsChanged), 1);

    QWidget *general = make<QHGeneralSettingsPane>();
    auto *timing = findNamed<QComboBox>(general, QStringLiteral("Remind me"));
    // Moves the menu to the item first, then emits activated as a user's choice would. The row is
    // hidden while reminders are off, which does not keep the menu from working.
    timing->setCurrentIndex(timing->findText(QStringLiteral("Day before (9 AM)")));
    emit timing->activated(timing->currentIndex());
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("taskNotificationTiming")), 3);

    QWidget *editor = make<QHEditorSettingsPane>();
    auto *width = segmentsNamed(editor, QStringLiteral("Line Width"));
    width->button(0)->click();
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("editorDocumentWidth")), 0);
    EXPECT_TRUE(showsText(editor, QStringLiteral("Edge to edge")));
    // Set through the settings and not by a click: the open pane has to follow, and with no
    // matching segment it reports -1 instead of showing the nearest one.
    settings->setZenIntensity(7);
    EXPECT_EQ(segmentsNamed(editor, QStringLiteral("Zen intensity"))->selected(), -1) << "no segment for 7";
    // With no segment selected, a click still has to count as a change and replace the 7.
    segmentsNamed(editor, QStringLiteral("Zen intensity"))->button(2)->click();
    EXPECT_EQ(settings->zenIntensity(), 2);
}

// The highlight switch depends on the other one for being enabled, not for its value.
TEST_F(SettingsPane, ReturnToLastPositionOffDisablesTheHighlightAndKeepsItsValue)
{
    QWidget *general = make<QHGeneralSettingsPane>();
    QCheckBox *highlight = switchNamed(general, QStringLiteral("Highlight restored position"));
    switchNamed(general, QStringLiteral("Return to last edited position"))->click();
    EXPECT_FALSE(settings->gotoLastEditedPosition());
    EXPECT_FALSE(highlight->isEnabled());
    // Unchecking the box along with disabling it could store false and lose the user's choice, so
    // it stays checked.
    EXPECT_TRUE(highlight->isChecked());
    EXPECT_TRUE(settings->flashRestoredPosition());
    // The true read above comes from the registered default: disabling the switch has written
    // nothing under its key.
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("flashRestoredPosition")));
    switchNamed(general, QStringLiteral("Return to last edited position"))->click();
    EXPECT_TRUE(highlight->isEnabled());
}

TEST_F(SettingsPane, FontSectionsShowSizesResetsAndCustomFaces)
{
    using Role = QHEditorSettingsPane::FontRole;
    // The section references are taken once and read to the end of the test, so the pane has to
    // update these same widgets when a font changes.
    auto *editor = make<QHEditorSettingsPane>();
    const auto &body = editor->fontSection(Role::body);
    const auto &heading = editor->fontSection(Role::heading);
    const auto &code = editor->fontSection(Role::code);
    const auto &comment = editor->fontSection(Role::comment);
    EXPECT_EQ(body.title->text(), QStringLiteral("System Font"));
    EXPECT_EQ(body.size->text(), QStringLiteral("15 pt"));
    EXPECT_EQ(heading.title->text(), QStringLiteral("Body Font (bold)"));
    // The heading has no size of its own, so a text takes the place of a point size.
    EXPECT_EQ(heading.size->text(), QStringLiteral("Scales with body size"));
    EXPECT_EQ(code.title->text(), QStringLiteral("Monospaced System Font"));
    EXPECT_EQ(comment.title->text(), QStringLiteral("Body Font"));
    EXPECT_TRUE(heading.reset->isHidden() && code.reset->isHidden() && comment.reset->isHidden());
    // The three designs on offer. A custom item joins them only while the stored name is none of
    // these, as with "mono" further down.
    EXPECT_EQ(body.design->count(), 3);

    // The heading's dialog starts one step above the body, rounded: 15 gives 17, 18 gives 20.
    EXPECT_EQ(QHEditorSettingsPane::presetFont(*settings, Role::heading).pointSizeF(), 17);
    settings->setFontSize(18);
    EXPECT_EQ(QHEditorSettingsPane::presetFont(*settings, Role::heading).pointSizeF(), 20);
    editor->openFontDialog(Role::heading);
    // The dialog is shared, so opening it for a role has to load that role's preset, here the 20
    // worked out from a body of 18.
    EXPECT_EQ(QHEditorSettingsPane::fontDialog()->currentFont().pointSizeF(), 20);
    // The heading's title says bold, yet the dialog starts from the plain face.
    EXPECT_FALSE(QHEditorSettingsPane::fontDialog()->currentFont().bold());

    // A size the dialog allows beyond the slider's range.
    settings->setFontSize(48);
    EXPECT_EQ(body.size->text(), QStringLiteral("48 pt"));
    EXPECT_EQ(body.slider->number()->text(), QStringLiteral("48"));
    // The slider stops at 36 while both labels show the stored 48. Moving the slider to its end
    // must not write 36 back; the comment size at the end of the test still reads 48 pt.
    EXPECT_EQ(body.slider->slider()->value(), 36);

    // A code size alone offers no Reset; a code face does, and Reset clears both.
    code.slider->slider()->setValue(12);
    // QSlider emits valueChanged for setValue() too, so this stores the size just as dragging
    // would.
    EXPECT_EQ(settings->codeFontSize(), 12);
    EXPECT_EQ(code.size->text(), QStringLiteral("12 pt"));
    EXPECT_TRUE(code.reset->isHidden());
    settings->setCodeFontName(QStringLiteral("DejaVu Sans Mono"));
    EXPECT_FALSE(code.reset->isHidden());
    code.reset->click();
    EXPECT_EQ(settings->codeFontName(), QString());
    EXPECT_EQ(settings->codeFontSize(), 0);

    // The comment's Reset shows for a size alone and clears face and size.
    comment.slider->slider()->setValue(10);
    EXPECT_FALSE(comment.reset->isHidden());
    comment.reset->click();
    EXPECT_EQ(settings->commentFontName(), QString());
    // A size of 0 means that the comment has none of its own, which is why its label goes back to
    // the body's 48 pt.
    EXPECT_EQ(settings->commentFontSize(), 0);
    EXPECT_EQ(comment.title->text(), QStringLiteral("Body Font"));
    EXPECT_EQ(comment.size->text(), QStringLiteral("48 pt"));

    // Serif from the menu; a token the menu does not offer shows as the custom item.
    body.design->setCurrentIndex(body.design->findData(QStringLiteral("serif")));
    emit body.design->activated(body.design->currentIndex());
    // What gets stored is the item's data, the token "serif", and not the "Serif" shown in the
    // menu.
    EXPECT_EQ(settings->fontName(), QStringLiteral("serif"));
    EXPECT_EQ(body.title->text(), QStringLiteral("Serif"));
    settings->setFontName(QStringLiteral("mono"));
    EXPECT_EQ(body.design->currentText(), QStringLiteral("Custom: System Monospace"));
    written.clear();
    emit body.design->activated(body.design->currentIndex());
    EXPECT_TRUE(written.isEmpty()) << "the custom item writes nothing";
}

// The roles share one dialog, so a font picked in it must reach the role opened last and no role
// opened earlier.
TEST_F(SettingsPane, FontDialogWritesTheWholeFontToTheRoleThatOpenedItLast)
{
    using Role = QHEditorSettingsPane::FontRole;
    auto *editor = make<QHEditorSettingsPane>();
    // QFont keeps the family name it was given whether or not the face is installed, so the name
    // can be compared on any machine.
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSizeF(21);
    editor->openFontDialog(Role::body);
    editor->openFontDialog(Role::comment);
    // Emitting the signal stands in for a user's pick; the font it carries supplies both the face
    // and the size.
    emit QHEditorSettingsPane::fontDialog()->currentFontChanged(chosen);
    EXPECT_EQ(settings->commentFontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(settings->commentFontSize(), 21);
    EXPECT_EQ(settings->fontName(), QString()) << "only the role that opened it last";
    EXPECT_EQ(settings->fontSize(), 15);
    editor->openFontDialog(Role::heading);
    // The heading takes the face and drops the 21. Stored as the body's size, it would resize the
    // whole text.
    emit QHEditorSettingsPane::fontDialog()->currentFontChanged(chosen);
    EXPECT_EQ(settings->headingFontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(settings->fontSize(), 15) << "the heading takes no size";
    // The dialog does not belong to the fixture's panes, so it is hidden here instead of staying
    // open into later tests.
    QHEditorSettingsPane::fontDialog()->hide();
}

TEST_F(SettingsPane, ShowMarkdownPostsOnEachChangeAndNotOnOpening)
{
    // Starts before the pane is made, since a post during the making is the very thing being
    // checked.
    PostedNames posted;
    QWidget *editor = make<QHEditorSettingsPane>();
    EXPECT_EQ(posted.count(QHHiddenMarkdown::showMarkdownChangedNotification()), 0);
    QCheckBox *showMarkdown = switchNamed(editor, QStringLiteral("Show Markdown"));
    // Off by default, so the two clicks store true and then false, and the recorder adds both up
    // to 2.
    showMarkdown->click();
    EXPECT_TRUE(defaults.boolForKey(QHHiddenMarkdown::showMarkdownKey()));
    showMarkdown->click();
    EXPECT_FALSE(defaults.boolForKey(QHHiddenMarkdown::showMarkdownKey()));
    EXPECT_EQ(posted.count(QHHiddenMarkdown::showMarkdownChangedNotification()), 2);
}

TEST_F(SettingsPane, ThePanesFollowChangesMadeElsewhere)
{
    QWidget *notes = make<QHNotesSettingsPane>();
    settings->setDailyNotesNewestFirst(false);
    // The Auto-tag switch posts no qhEditorSettingsChanged, as the table above expects, so a pane
    // that listened for that notification alone would miss this change.
    settings->setAutoTagNewNotes(false);
    EXPECT_FALSE(switchNamed(notes, QStringLiteral("Daily Notes always newest first"))->isChecked());
    EXPECT_FALSE(switchNamed(notes, QStringLiteral("Auto-tag new notes with the current tag"))->isChecked());
}

TEST_F(SettingsPane, UpdateRowsWorkTheRegisteredUpdaterAndAreDisabledWithoutOne)
{
    // updates() hands out a reference to shared state, so a copy is kept for the end, and the
    // updater is cleared before the first pane is made.
    const std::optional<QHGeneralSettingsPane::Updates> saved = QHGeneralSettingsPane::updates();
    QHGeneralSettingsPane::updates().reset();
    QWidget *without = make<QHGeneralSettingsPane>();
    EXPECT_FALSE(switchNamed(without, QStringLiteral("Automatically check for updates"))->isEnabled());
    EXPECT_FALSE(findNamed<QPushButton>(without, QStringLiteral("Check Now…"))->isEnabled());

    // The functions registered below capture these locals by reference, so the saved updater has
    // to be back in place before the test returns.
    bool automatic = true;
    int checks = 0;
    QHGeneralSettingsPane::updates() = QHGeneralSettingsPane::Updates {
        [&] { return automatic; }, [&](bool on) { automatic = on; }, [&] { ++checks; } };
    QWidget *with = make<QHGeneralSettingsPane>();
    QCheckBox *automaticSwitch = switchNamed(with, QStringLiteral("Automatically check for updates"));
    EXPECT_TRUE(automaticSwitch->isChecked());
    // The switch reads its state through the first function and hands a click to the second, which
    // turns the local from true to false.
    automaticSwitch->click();
    EXPECT_FALSE(automatic);
    findNamed<QPushButton>(with, QStringLiteral("Check Now…"))->click();
    EXPECT_EQ(checks, 1);
    QHGeneralSettingsPane::updates() = saved;
}
