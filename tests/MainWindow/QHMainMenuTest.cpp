// The menu bar built from its one description: the whole tree against a golden file, its
// changing parts, the shortcuts it dispatches and the application's own commands behind them.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DocList/QHDocListView.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Editor/QHPartsOfSpeechController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/MainWindow/QHApplicationCommands.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/MainWindow/QHMainMenu.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QWidgetAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Entries are read through their menus, so this expects the bar to hold only items that open one.
QStringList topTitles(const QHMainMenu &menu)
{
    QStringList titles;
    for (QAction *item : menu.menuBar()->actions())
        titles.append(item->menu()->title());
    return titles;
}

// Separators are written as "---" and keep their place in the list, so a test can check where a
// section begins and ends as well as what it contains.
QStringList titlesOf(const QMenu *menu)
{
    QStringList titles;
    for (QAction *item : menu->actions())
        titles.append(item->isSeparator() ? QStringLiteral("---") : item->text());
    return titles;
}

// The menu asks these checks whether the default collection is active and whether it is local. The
// first answer is read from the field at each call, so a test can flip it and then announce a
// collection switch. The second stays false until a test installs another check.
struct Checks {
    bool defaultActive = false;
    Checks()
    {
        QHMainMenu::setDefaultCollectionCheck([this] { return defaultActive; });
        QHMainMenu::setDefaultCollectionLocalCheck([] { return false; });
    }
};

} // namespace

TEST(QHMainMenu, TheWholeMenuBarMatchesItsDescription)
{
    Checks checks;
    QHApplicationCommands commands;
    QMainWindow window;
    QHMainMenu *menu = QHMainMenu::install(&window);
    ASSERT_EQ(window.menuBar(), menu->menuBar());
    const QString dump = menu->dump();

    const QString golden = QHTest::fixturePath(QStringLiteral("MainWindow/mainMenu.txt"));
    // With this variable set, the current tree is written as the new golden file. The comparison
    // below still runs, but it then reads what was just written.
    if (qEnvironmentVariableIsSet("QH_WRITE_GOLDEN")) {
        // The output file belongs to this block, so it is flushed and closed before the same path
        // is opened for reading.
        QFile out(golden);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(dump.toUtf8());
    }
    QFile file(golden);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Both sides are compared as standard strings because gtest shows a line by line difference
    // for those, which makes a changed item easy to find in a long tree.
    EXPECT_EQ(dump.toStdString(), QString::fromUtf8(file.readAll()).toStdString());
}

TEST(QHMainMenu, NoTwoItemsShareAShortcut)
{
    Checks checks;
    // The Bike section is shown only for the default collection. It is switched on here so that
    // its shortcuts take part in the check as well.
    checks.defaultActive = true;
    QMainWindow window;
    QHMainMenu *menu = QHMainMenu::install(&window);
    QHash<QString, QString> owners;
    // A lambda can't call itself by name, so it is held in a std::function, which lets it descend
    // into submenus of any depth.
    std::function<void(QMenu *)> walk = [&](QMenu *submenu) {
        for (QAction *item : submenu->actions()) {
            if (item->menu())
                walk(item->menu());
            for (const QKeySequence &chord : item->shortcuts()) {
                // The portable form spells a chord the same on every platform and in every
                // language, so equal chords give equal keys.
                const QString key = chord.toString(QKeySequence::PortableText);
                EXPECT_FALSE(owners.contains(key)) << key.toStdString() << " " << item->text().toStdString() << " and "
                                                   << owners.value(key).toStdString();
                owners.insert(key, item->text());
            }
        }
    };
    for (QAction *item : menu->menuBar()->actions())
        walk(item->menu());
    // An empty or half built menu would have no clashes and pass, so a minimum number of shortcuts
    // is required as well.
    EXPECT_GT(owners.size(), 90);
}

TEST(QHMainMenu, ExperimentalMenuAndBikeSectionFollowTheirSettings)
{
    Checks checks;
    QHUserDefaults &defaults = QHUserDefaults::standard();
    // With no stored value the menu starts in its default state: Experimental is present as the
    // last of 12 titles, with a single disabled item in it.
    defaults.removeObject(QStringLiteral("qhExperimentalFeaturesEnabled"));
    QMainWindow window;
    QHMainMenu *menu = QHMainMenu::install(&window);
    EXPECT_EQ(topTitles(*menu).size(), 12);
    EXPECT_EQ(topTitles(*menu).last(), QStringLiteral("Experimental"));
    const QMenu *experimental = menu->menu(QStringLiteral("Experimental"));
    ASSERT_EQ(experimental->actions().size(), 1);
    EXPECT_FALSE(experimental->actions().first()->isEnabled());

    // The menu is told of the change by notification, and the events are processed afterwards so
    // that any queued rebuilding is done before the titles are read.
    const auto changed = [] {
        QHNotificationCenter::defaultCenter().post(QHMainMenu::experimentalFeaturesChanged);
        QApplication::processEvents();
    };
    defaults.setBool(QStringLiteral("qhExperimentalFeaturesEnabled"), false);
    changed();
    EXPECT_FALSE(topTitles(*menu).contains(QStringLiteral("Experimental")));
    defaults.setBool(QStringLiteral("qhExperimentalFeaturesEnabled"), true);
    changed();
    const QStringList titles = topTitles(*menu);
    // At the start the Experimental menu stood last. Once taken out and put back, it has to stand
    // directly before Help.
    EXPECT_EQ(titles.indexOf(QStringLiteral("Experimental")) + 1, titles.indexOf(QStringLiteral("Help")));

    // The Bike section sits between "Task Board" and "Show Properties" only for the default collection.
    const QMenu *view = menu->menu(QStringLiteral("View"));
    // Five titles are enough for the whole section: a separator, its two items, another separator
    // and "Show Properties". Without the section, "Show Properties" comes first.
    const auto afterTaskBoard = [view] {
        const QStringList items = titlesOf(view);
        return items.mid(items.indexOf(QStringLiteral("Task Board")) + 1, 5);
    };
    EXPECT_EQ(afterTaskBoard().first(), QStringLiteral("Show Properties"));
    checks.defaultActive = true;
    // Changing the check's answer does nothing by itself. The switch notification makes the menu
    // ask again.
    QHNotificationCenter::defaultCenter().post(qhCollectionDidSwitch);
    QApplication::processEvents();
    EXPECT_EQ(afterTaskBoard(),
        (QStringList { QStringLiteral("---"), QStringLiteral("Bike"), QStringLiteral("Bike Board"),
            QStringLiteral("---"), QStringLiteral("Show Properties") }));
    // Going back must take both separators away with the two items, or "Show Properties" would not
    // directly follow the task board.
    checks.defaultActive = false;
    QHNotificationCenter::defaultCenter().post(qhCollectionDidSwitch);
    QApplication::processEvents();
    EXPECT_EQ(afterTaskBoard().first(), QStringLiteral("Show Properties"));

    // The move item shows, as the File menu opens, only while the default collection is local.
    QAction *move = menu->itemWithID(QStringLiteral("moveToDocuments"));
    EXPECT_FALSE(move->isVisible());
    // The new answer takes effect when the File menu is about to open. Emitting the signal by hand
    // runs that update without popping up a menu.
    QHMainMenu::setDefaultCollectionLocalCheck([] { return true; });
    emit menu->menu(QStringLiteral("File"))->aboutToShow();
    EXPECT_TRUE(move->isVisible());
}

TEST(QHMainMenu, SortOrderGoesToARegisteredTargetThatTicksItsOrder)
{
    Checks checks;
    QMainWindow window;
    QHMainMenu *menu = QHMainMenu::install(&window);
    QObject target;
    QString current = QStringLiteral("modifiedDate");
    // The handler is a pair of functions. The first carries out the command and takes the order
    // from the item's data; the second validates, ticking the item if its order is the current one
    // and returning true to enable it.
    QHCommandRouter::registerHandler(&target, QStringLiteral("changeSortOrder:"),
        { [&current](QAction *item) { current = item->data().toString(); },
            [&current](QAction *item) {
                item->setCheckable(true);
                item->setChecked(item->data().toString() == current);
                return true;
            } });
    // The target is a plain object and not a widget in the window, so it can't be found from the
    // focus. The supplemental list offers it to the router for any window.
    QHCommandRouter::addSupplementalTargets(&target, [&target](QWidget *) { return QList<QObject *> { &target }; });

    QMenu *sortBy = nullptr;
    for (QAction *item : menu->menu(QStringLiteral("View"))->actions()) {
        if (item->menu() && item->text() == QStringLiteral("Sort By"))
            sortBy = item->menu();
    }
    ASSERT_TRUE(sortBy);
    EXPECT_EQ(sortBy->actions().size(), 11);
    QAction *titleAZ = nullptr;
    for (QAction *item : sortBy->actions()) {
        if (item->text() == QStringLiteral("Title — A–Z"))
            titleAZ = item;
    }
    ASSERT_TRUE(titleAZ);
    // Ticks are set while the menu is about to open, so the signal is sent before they are read.
    // The current order is still the modified date here, which leaves this item unticked.
    emit sortBy->aboutToShow();
    EXPECT_FALSE(titleAZ->isChecked());
    emit sortBy->aboutToHide();
    // The item is triggered with its menu closed. Its data, "titleAZ", reaches the handler, and
    // the tick follows when the menu is next about to open.
    titleAZ->trigger();
    EXPECT_EQ(current, QStringLiteral("titleAZ"));
    emit sortBy->aboutToShow();
    EXPECT_TRUE(titleAZ->isChecked());
    emit sortBy->aboutToHide();
    // The target and the string its handler changes are locals of this test, so the registration
    // is removed before they go.
    QHCommandRouter::removeSupplementalTargets(&target);
}

TEST(QHMainMenu, FontSizeShortcutsStepOncePerPress)
{
    Checks checks;
    QHApplicationCommands commands;
    QHEditorSettings &settings = QHEditorSettings::shared();
    settings.setFontSize(14);
    // A code size of 0 means that code has no size of its own and follows the body text.
    settings.setCodeFontSize(0);
    QMainWindow window;
    QHMainMenu::install(&window);
    window.show();
    // Qt dispatches menu shortcuts only in the active window, so a key pressed any earlier would
    // be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // From 14 and 0 the step leads to 15 and 15: the code size starts from the body size and is
    // stored as a size of its own from then on.
    QTest::keyClick(&window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(settings.fontSize(), 15);
    EXPECT_EQ(settings.codeFontSize(), 15);
    // Held down: the repeats change nothing.
    for (int i = 0; i < 3; ++i) {
        // The last argument marks the event as an automatic repeat, which is how a held key
        // differs from a new press.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Equal, Qt::ControlModifier, QStringLiteral("="), true);
        QApplication::sendEvent(&window, &repeat);
    }
    EXPECT_EQ(settings.fontSize(), 15);
    QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(settings.fontSize(), 14);
    // The code size was 15 after the first step, so it goes down to 14 along with the body and
    // does not return to 0.
    EXPECT_EQ(settings.codeFontSize(), 14);
}

TEST(QHApplicationCommands, FontSizesStepWithinTheirBounds)
{
    using Sizes = QHApplicationCommands::FontSizes;
    // Sizes run from 8 to 72 and the body size decides whether there is a step. At 72 and 20 going
    // up gives nothing, although the code size could still grow. Otherwise both sizes move by one
    // and are clamped separately: 9 and 8 become 8 and 8, and 71.5 and 72 become 72 and 72. A code
    // size of 0 or less takes the body's, so 12.5 and -1 become 11.5 and 11.5.
    const struct {
        Sizes from;
        int direction;
        std::optional<Sizes> to;
    } cases[] = {
        { { 14, 0 }, 1, Sizes { 15, 15 } },
        { { 15, 15 }, -1, Sizes { 14, 14 } },
        { { 14, 12 }, 1, Sizes { 15, 13 } },
        { { 72, 20 }, 1, std::nullopt },
        { { 9, 8 }, -1, Sizes { 8, 8 } },
        { { 8, 0 }, -1, std::nullopt },
        { { 71.5, 72 }, 1, Sizes { 72, 72 } },
        { { 12.5, -1 }, -1, Sizes { 11.5, 11.5 } },
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(testing::Message() << step.from.body << "/" << step.from.code << " " << step.direction);
        EXPECT_EQ(QHApplicationCommands::steppedFontSizes(step.from, step.direction), step.to);
    }
}

TEST(QHApplicationCommands, CloseIsRefusedWithoutAWindowOrForASheet)
{
    QHApplicationCommands commands;
    QAction close;
    // The action stands in for a menu item. It is given its command by hand and directed to the
    // application's own commands, so no menu bar is needed.
    QHCommandRouter::setAction(&close, QStringLiteral("closeKeyWindow:"));
    QHCommandRouter::setTargetsApplicationDelegate(&close);
    EXPECT_FALSE(QHCommandRouter::validate(&close, nullptr));

    QWidget other;
    other.setWindowTitle(QStringLiteral("Settings"));
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(QHCommandRouter::validate(&close, &other));

    QDialog sheet(&other);
    // Being window modal is what makes this dialog a sheet of the window behind it.
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QApplication::setActiveWindow(&sheet);
    ASSERT_EQ(QApplication::activeWindow(), &sheet);
    EXPECT_FALSE(QHCommandRouter::validate(&close, &sheet));
    // Sending the action has to refuse on its own account, since a command can arrive without its
    // item having been validated first. The sheet must still be open afterwards.
    EXPECT_FALSE(QHCommandRouter::sendAction(&close, &sheet));
    EXPECT_TRUE(sheet.isVisible());
    // The sheet blocks its parent while it is shown, so it goes before the parent is made active
    // and closed.
    sheet.hide();

    QApplication::setActiveWindow(&other);
    EXPECT_TRUE(QHCommandRouter::sendAction(&close, &other));
    EXPECT_FALSE(other.isVisible());
}

TEST(QHApplicationCommands, CycleThroughWindowsInTheOrderTheyWereMade)
{
    Checks checks;
    QHApplicationCommands commands;
    std::vector<std::unique_ptr<QMainWindow>> windows;
    // The windows are made one after the other, so their index is their age, and that is the order
    // in which cycling is expected to visit them.
    for (int i = 0; i < 3; ++i) {
        windows.push_back(std::make_unique<QMainWindow>());
        windows.back()->setWindowTitle(QStringLiteral("Window %1").arg(i));
        QHMainMenu::install(windows.back().get());
        windows.back()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.back().get()));
    }
    windows[2]->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(windows[2].get()));
    // Forward from the newest wraps to the oldest; then on to the second.
    for (const int expected : { 0, 1, 2, 0 }) {
        // The key goes to whichever window is active at that moment, so the wait for each
        // activation has to finish before the next press.
        QTest::keyClick(QApplication::activeWindow(), Qt::Key_QuoteLeft, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitForWindowActive(windows[expected].get())) << expected;
    }
    // With true the direction is reversed: from window 0, the oldest, it wraps round to window 2.
    QHApplicationCommands::cycleWindows(true);
    EXPECT_TRUE(QTest::qWaitForWindowActive(windows[2].get()));

    // A single window: nothing moves.
    windows[0]->hide();
    windows[1]->hide();
    QHApplicationCommands::cycleWindows(false);
    EXPECT_EQ(QHApplicationCommands::cyclableWindows(), QList<QWidget *> { windows[2].get() });
}

TEST(QHApplicationCommands, InstallLineKeepsTheToolPathOneArgument)
{
    // The path combines a single quote, spaces, a command substitution, backticks and double
    // quotes. Unquoted, each of them would split the argument or be interpreted by the shell.
    const QString folder = QStringLiteral("/opt/a'b $(x) `y` \"z\"/bin/qh");
    const QString line = QHApplicationCommands::installCommand(folder);
    ASSERT_TRUE(line.startsWith(QStringLiteral("sudo ln -sf ")));
    ASSERT_TRUE(line.endsWith(QStringLiteral(" /usr/local/bin/qh")));
    // The shell reads the same words back: printf shows each argument on a line of its own.
    QProcess shell;
    // The part that would run sudo and ln is cut off and printf is put in its place, so the shell
    // parses the real arguments but links nothing.
    const QString probe = QStringLiteral("printf '%s\\n' ") + line.mid(QStringLiteral("sudo ln -sf ").size());
    shell.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), probe });
    ASSERT_TRUE(shell.waitForFinished(10000));
    // Two lines mean two arguments: the path came back unchanged in one piece, followed by the
    // place of the link.
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), folder + QStringLiteral("\n/usr/local/bin/qh\n"));
    // This build carries no tool beside the program.
    EXPECT_FALSE(QHApplicationCommands::commandLineToolPath());
}

TEST(QHApplicationCommands, SupportMailAndHelpPages)
{
    // An empty build number is shown as a question mark. The three line breaks at the start leave
    // room for the sender's own text above the device details.
    const QString body = QHApplicationCommands::supportMailBody(
        QStringLiteral("1.2"), QString(), QStringLiteral("Debian GNU/Linux 12"));
    EXPECT_EQ(body, QStringLiteral("\n\n\n--- Device Info ---\nApp: Quillhive 1.2 (?)\nOS: Debian GNU/Linux 12"));
    // An ampersand or equals sign left as it is would be read as part of the query and cut the
    // body short, so they become %26 and %3D, and the line break becomes %0A.
    const QUrl mail
        = QHApplicationCommands::supportMailURL(QStringLiteral("help@example.org"), QStringLiteral("a&b=c\nd"));
    EXPECT_EQ(mail.toString(QUrl::FullyEncoded),
        QStringLiteral("mailto:help@example.org?subject=Quillhive%20Support&body=a%26b%3Dc%0Ad"));

    QHUserDefaults &defaults = QHUserDefaults::standard();
    defaults.removeObject(QHApplicationCommands::documentationSiteKey);
    // Without a stored address the result is an empty URL, not a bare path.
    EXPECT_TRUE(QHApplicationCommands::endpointPage(QHApplicationCommands::documentationSiteKey).isEmpty());
    defaults.setString(QHApplicationCommands::documentationSiteKey, QStringLiteral("https://docs.example.org"));
    // The path is appended to the stored address, and in the call below an empty path with a query
    // adds only the question mark and the query.
    EXPECT_EQ(QHApplicationCommands::endpointPage(
                  QHApplicationCommands::documentationSiteKey, QStringLiteral("/keyboard-shortcuts/")),
        QUrl(QStringLiteral("https://docs.example.org/keyboard-shortcuts/")));
    defaults.setString(QHApplicationCommands::newsletterKey, QStringLiteral("https://news.example.org/s"));
    EXPECT_EQ(
        QHApplicationCommands::endpointPage(QHApplicationCommands::newsletterKey, {}, QStringLiteral("tag=Linux")),
        QUrl(QStringLiteral("https://news.example.org/s?tag=Linux")));
}

TEST(QHMainMenu, TheMainWindowsShortcutsReachItsPanesAndTheListKeepsItsTrashKey)
{
    Checks checks;
    // The folder is declared before the store and the window, so it is destroyed after them and
    // its files are not removed while they are in use.
    QTemporaryDir folder;
    const std::shared_ptr<QHModelStore> store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;
    QList<QUuid> notes;
    {
        // The context is closed in its own block once both notes are saved, so the window later
        // reads them from the store.
        QHModelContext context(store);
        for (const char *title : { "First", "Second" }) {
            auto note = QHNote::create(QString::fromLatin1(title), QStringLiteral("text"));
            context.insert(note);
            notes.append(note->id());
        }
        context.save();
    }
    QHDocumentWindowController window(nullptr, nullptr, [store] { return store; });
    QHDocListViewController &list = *window.rootSplitView()->docListVC();
    QList<QUuid> trashed;
    // The replaced trasher collects the ids and returns a report with nothing in it, so the test
    // sees what would be trashed while the notes stay where they are.
    list.setTrasher([&trashed](const QList<QUuid> &ids, QWidget *) {
        trashed += ids;
        return QHNoteWriteReport(QStringLiteral("trash"));
    });
    list.setWritableCheck([] { return true; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    // The list fills after the window is shown. Its rows have to be there before one can be
    // picked.
    ASSERT_TRUE(QHEventWait::until([&] { return list.displayedNoteIDs().size() == 2; }, 10000));

    // The tag list's item answers from the split view wherever the focus is.
    QHRootSplitViewController &root = *window.rootSplitView();
    ASSERT_FALSE(root.isPaneCollapsed(QHRootSplitViewController::sidebarPane));
    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_TRUE(root.isPaneCollapsed(QHRootSplitViewController::sidebarPane));
    // Validation is what renames the item. It is run by hand here because no menu is opened, and
    // with the pane collapsed the title has to offer to show it.
    QAction *tagList = QHMainMenu::of(&window)->item(QStringLiteral("toggleContainerPane:"));
    QHCommandRouter::validate(tagList, &window);
    EXPECT_EQ(tagList->text(), QStringLiteral("Show Tag List"));

    // Ctrl+Backspace in the list trashes its selected note; no menu item takes the key.
    const QUuid target = list.displayedNoteIDs().at(1);
    list.selectNote(target);
    list.tableView()->setFocus();
    QTest::keyClick(list.tableView(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(trashed, QList<QUuid> { target });
}

TEST(QHMainMenu, PartsOfSpeechRowsShowAndChangeTheWindowsEditor)
{
    QMainWindow window;
    QHMainMenu *menu = QHMainMenu::install(&window);
    // The window takes ownership of its central widget, so the editor needs no parent and is not
    // deleted here.
    auto *editor = new QHEditorViewController;
    window.setCentralWidget(editor);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The focus is put into the text so that the menu's rows lead to this editor.
    editor->textView()->setFocus();
    QHPartsOfSpeechController *pos = editor->partsOfSpeechController();
    // Saving is turned off before the first tag is toggled, so the choices made here don't end up
    // in the stored defaults.
    pos->setPersistsToDefaults(false);
    pos->toggleTag(QHLexicalTagger::Tag::noun);

    QMenu *partsOfSpeech = nullptr;
    for (QAction *item : menu->menu(QStringLiteral("Focus"))->actions()) {
        if (item->menu() && item->text() == QStringLiteral("Parts of Speech"))
            partsOfSpeech = item->menu();
    }
    ASSERT_TRUE(partsOfSpeech);
    // The rows are widget actions with a check box inside. They are found by the action's text,
    // and a missing row gives null, which the check below turns into a clear failure.
    const auto box = [partsOfSpeech](const QString &title) -> QCheckBox * {
        for (QAction *item : partsOfSpeech->actions()) {
            if (item->text() == title)
                return qobject_cast<QCheckBox *>(qobject_cast<QWidgetAction *>(item)->defaultWidget());
        }
        return nullptr;
    };
    // The boxes take over the editor's state as the menu is about to open, so the noun tag chosen
    // beforehand is ticked only after this.
    emit partsOfSpeech->aboutToShow();
    ASSERT_TRUE(box(QStringLiteral("Nouns")) && box(QStringLiteral("Verbs")) && box(QStringLiteral("Enabled")));
    EXPECT_TRUE(box(QStringLiteral("Nouns"))->isChecked());
    EXPECT_FALSE(box(QStringLiteral("Verbs"))->isChecked());
    // Choosing a tag does not switch the highlighting on; that is a separate setting with its own
    // row.
    EXPECT_FALSE(box(QStringLiteral("Enabled"))->isChecked());

    // Both boxes are clicked while the menu counts as open. The change has to reach the editor's
    // controller at once and the tick has to stay, with no second opening in between.
    box(QStringLiteral("Verbs"))->click();
    box(QStringLiteral("Enabled"))->click();
    EXPECT_TRUE(pos->selectedTags().contains(QHLexicalTagger::Tag::verb));
    EXPECT_TRUE(pos->isEnabled());
    EXPECT_TRUE(box(QStringLiteral("Verbs"))->isChecked());
    emit partsOfSpeech->aboutToHide();
}
