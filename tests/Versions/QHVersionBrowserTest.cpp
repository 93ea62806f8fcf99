// The version history window over versions in a temporary folder: the folded list and its texts,
// the pills and keys, the pages in a real web view, and the four actions with their alerts.

#include "Quillhive/Versions/QHVersionBrowserWindowController.h"

#include "QHCore/Sync/QHConflictManager.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Versions/QHDiffPageView.h"
#include "Quillhive/Versions/QHSnapshotNames.h"
#include "Quillhive/Versions/QHVersionList.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHTextPrompt.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace {

// Opens the version history window on files in a temporary folder and follows it from the listing
// to pills, pages and actions. Versions replaces the window's store functions with ones over its
// own lists, so a test decides what the window finds by changing those lists before it opens or
// reloads, and sees there what was deleted. Listing is asynchronous, so pills are read once
// isLoading is false, and pages are awaited by the text they show. Alerts and prompts are answered
// by presenters that the tests install.
const QString noteBody = QStringLiteral("Plan\n\nStep one\n");

// Local time, because the pills show dates by the user's clock.
QDateTime at(int day, int hour, int minute)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), Qt::LocalTime);
}

// Versions kept as files in a folder of their own, listed by a stand-in for the version store.
struct Versions {
    QTemporaryDir folder;
    // What the window gets from otherVersions. A removal takes the entry out of this list, so the
    // next reload shows the result.
    QList<QHFileVersion> listed;
    QList<QHFileVersion> conflicts;
    int removedConflictCalls = 0;
    // Makes remove report failure and leave the list alone.
    bool refuseRemoval = false;
    // Member initialisers run before the constructor's body, so this still holds the functions
    // that the body is about to replace.
    QHVersionBrowserWindowController::VersionStore saved = QHVersionBrowserWindowController::versionStore();

    Versions()
    {
        // Pins the wording of dates, such as "Today 2:05 PM", whatever locale the machine uses.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QHVersionBrowserWindowController::VersionStore &store = QHVersionBrowserWindowController::versionStore();
        // These functions ignore the path they are given, as a fixture stands for the versions of
        // one note. They capture this, so they must not outlive it.
        store.otherVersions = [this](const QString &) { return listed; };
        store.unresolvedConflictVersions = [this](const QString &) { return conflicts; };
        store.setResolved = [](const QHFileVersion &) {};
        store.remove = [this](const QHFileVersion &version) {
            if (refuseRemoval)
                return false;
            // The path identifies a version, since each one is written to a file of its own.
            listed.removeIf([&](const QHFileVersion &v) { return v.path == version.path; });
            return true;
        };
        store.removeConflictVersions = [this](const QString &) { ++removedConflictCalls; };
        // Names are kept in the standard defaults, which outlast a fixture, so they are cleared
        // both here and in the destructor.
        QHUserDefaults::standard().removeObject(QHSnapshotNames::defaultsKey);
    }
    ~Versions()
    {
        // Windows go first, while the store functions they may call still belong to a living
        // fixture. Only then are the former functions put back.
        for (QHVersionBrowserWindowController *browser : QHVersionBrowserWindowController::openBrowsers())
            delete browser;
        QHVersionBrowserWindowController::versionStore() = saved;
        QHConflictManager::shared().clearAll();
        // An empty function takes out the presenter a test installed, whose captured locals end
        // with that test.
        QHAlert::setPresenter({});
        QHTextPrompt::setPresenter({});
        QHUserDefaults::standard().removeObject(QHSnapshotNames::defaultsKey);
    }

    QString file() const { return folder.filePath(QStringLiteral("Plan.md")); }

    // A version whose file holds the bytes, saved at the date (none: undated) on the computer.
    QHFileVersion add(const QByteArray &bytes, const std::optional<QDateTime> &date,
        const std::optional<QString> &device = std::nullopt)
    {
        QHFileVersion version;
        version.kind = QHFileVersion::Kind::stored;
        version.itemPath = file();
        // Numbered by the current length of the list. Once a test clears the list the numbers
        // start again, and the earlier files are overwritten.
        version.path = folder.filePath(QStringLiteral("v%1.md").arg(listed.size()));
        version.modificationDate = date;
        version.localizedNameOfSavingComputer = device;
        QFile out(version.path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        listed.append(version);
        return version;
    }
    // Puts a fixed id and title in front of the body. Extra front matter has to end with its own
    // line break, because the closing dashes follow it directly.
    QHFileVersion addBody(const QString &body, const std::optional<QDateTime> &date,
        const QString &extraFrontMatter = QString())
    {
        return add(("---\nid: 3C0A0000-0000-4000-8000-0000000000AB\ntitle: Plan\n" + extraFrontMatter + "---\n" + body)
                       .toUtf8(),
            date);
    }

    QHVersionBrowserWindowController *open(QWidget *parent = nullptr, std::optional<QString> owner = std::nullopt,
        QHVersionHistoryRequest::RestoreHandler onRestore = {})
    {
        QHVersionHistoryRequest request;
        request.fileURL = file();
        // Differs from noteBody in its last line, "Step two" against "Step one", so comparing with
        // that version has a change to show.
        request.currentText = QStringLiteral("Plan\n\nStep two\n");
        request.currentFrontMatter.title = QStringLiteral("Plan");
        request.noteTitle = QStringLiteral("Plan");
        request.externalOwner = owner;
        request.parentWindow = parent;
        request.onRestore = std::move(onRestore);
        QHVersionBrowserWindowController *browser = QHVersionBrowserWindowController::show(request);
        // The list is complete on return, so callers can read pills at once. The page may still be
        // loading, which is why pageShows exists.
        EXPECT_TRUE(QHEventWait::until([&] { return !browser->isLoading(); }, 10000));
        return browser;
    }
};

QVariant evaluate(QHVersionBrowserWindowController *browser, const QString &script)
{
    // Stays unset until the page answers, so a script that returns null still ends the wait.
    std::optional<QVariant> result;
    browser->webView()->page()->runJavaScript(script, [&](const QVariant &value) { result = value; });
    // A timeout yields an invalid value, which reads as empty text. pageShows then just asks
    // again.
    QHEventWait::until([&] { return result.has_value(); }, 10000);
    return result.value_or(QVariant());
}

// The page's text, once it holds the expected words.
bool pageShows(QHVersionBrowserWindowController *browser, const QString &words)
{
    // The script allows for a document without a body, as may happen while one page replaces
    // another. innerText leaves out hidden elements, so the words must really be on view.
    return QHEventWait::until(
        [&] { return evaluate(browser, QStringLiteral("document.body ? document.body.innerText : ''")).toString().contains(words); },
        20000);
}

QStringList pillTexts(const QHVersionBrowserWindowController *browser)
{
    QStringList texts;
    for (const QHVersionPillButton *pill : browser->pills())
        texts.append(pill->text());
    return texts;
}

} // namespace

TEST(VersionBrowser, RunsOfUnchangedSavesFoldAndNamedOrUnreadableVersionsStandAlone)
{
    // Each case lists bodies and the names given to them, and expects one badge for each pill: the
    // number of saves that pill stands for. The badges add up to the total in the count text.
    struct Case {
        const char *name;
        QStringList bodies;  // newest first; "!" is a file that is not UTF-8
        QList<int> named;    // indexes with a snapshot name
        QList<int> badges;
        QString count;
    };
    // The same word in two Unicode forms, with é as one character and as e plus a combining
    // accent. Their bytes differ, but they must fold into one pill.
    const QString composed = QStringLiteral("Caf\u00e9\n");
    const QString decomposed = QStringLiteral("Cafe\u0301\n");
    // Only neighbours fold: a, b, a stays three pills, while a, a, b, b, b becomes two with badges
    // 2 and 3, counted as "2 of 5 versions". A named or unreadable version also parts its equal
    // neighbours, since it joins no run.
    const QList<Case> cases {
        { "three equal saves", { "a", "a", "a" }, {}, { 3 }, "1 of 3 versions" },
        { "the middle one named", { "a", "a", "a" }, { 1 }, { 1, 1, 1 }, "3 versions" },
        { "equal but not neighbours", { "a", "b", "a" }, {}, { 1, 1, 1 }, "3 versions" },
        { "composed and decomposed", { composed, decomposed }, {}, { 2 }, "1 of 2 versions" },
        { "an unreadable one between", { "a", "!", "a" }, {}, { 1, 1, 1 }, "3 versions" },
        { "a run then another", { "a", "a", "b", "b", "b" }, {}, { 2, 3 }, "2 of 5 versions" },
        { "one", { "a" }, {}, { 1 }, "1 version" },
        { "none", {}, {}, {}, "No versions" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Versions versions;
        QHVersionList::Names names;
        // Index 0 is the newest. With three bodies the dates come out as 9:03, 9:02 and 9:01.
        for (int i = 0; i < c.bodies.size(); ++i) {
            // Listed oldest first, as the store lists them.
            const QDateTime date = at(10, 9, 0).addSecs(60 * (c.bodies.size() - i));
            // The bytes FF and FE cannot occur in UTF-8, so this file exists but cannot be read as
            // text.
            if (c.bodies[i] == u"!")
                versions.add(QByteArray("---\nid: x\n---\n\xff\xfe"), date);
            else
                versions.addBody(c.bodies[i], date);
            // A name is tied to its version by the date alone, which is why each body here gets a
            // minute of its own.
            if (c.named.contains(i))
                names.insert(QHVersionList::nameKey(date), QStringLiteral("Named"));
        }
        // build therefore has to do the sorting itself; it cannot count on the order it is given.
        std::reverse(versions.listed.begin(), versions.listed.end());
        const QHVersionListing listing = QHVersionList::build(versions.listed, names);
        EXPECT_EQ(listing.badges, c.badges);
        EXPECT_EQ(QHVersionList::countText(int(listing.versions.size()), listing.total), c.count);
        if (!listing.versions.isEmpty()) {
            // The version kept for a run is its newest save, so the first entry has the latest
            // date of the case.
            EXPECT_EQ(listing.versions.first().modificationDate, at(10, 9, 0).addSecs(60 * c.bodies.size()));
        }
    }
}

TEST(VersionBrowser, SavesThatDifferOnlyInFrontMatterFoldAndUndatedVersionsGoLast)
{
    Versions versions;
    // Three equal bodies, of which one lacks a date and one has an extra front matter line.
    // Neither difference may split the run.
    versions.addBody(noteBody, std::nullopt);
    versions.addBody(noteBody, at(10, 9, 0), QStringLiteral("qh-cursor: 4\n"));
    versions.addBody(noteBody, at(10, 9, 30));
    const QHVersionListing listing = QHVersionList::build(versions.listed, {});
    ASSERT_EQ(listing.versions.size(), 1);
    EXPECT_EQ(listing.badges, QList<int> { 3 });
    // The undated save sorts to the end, so the newest dated one heads the run and lends it its
    // date.
    EXPECT_EQ(listing.versions[0].modificationDate, at(10, 9, 30));

    // Sorted again without folding, since a single folded entry cannot show where the undated save
    // ended up.
    const QList<QHFileVersion> sorted = QHVersionList::sortedNewestFirst(versions.listed);
    EXPECT_FALSE(sorted.last().modificationDate);
}

TEST(VersionBrowser, PillsShowTheirDatesNamesCountsAndToolTips)
{
    Versions versions;
    versions.addBody(noteBody, at(10, 9, 0), {});
    versions.addBody(noteBody, at(10, 9, 20));
    // addBody takes no computer name, so it is set on the entry just added.
    versions.listed.last().localizedNameOfSavingComputer = QStringLiteral("Office Mac");
    versions.addBody(noteBody, at(10, 9, 40));
    versions.listed.last().localizedNameOfSavingComputer = QStringLiteral("Office Mac");
    QHVersionBrowserWindowController *browser = versions.open();
    ASSERT_EQ(browser->pills().size(), 1);
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("Version History \u2014 Plan"));
    // One pill stands for three saves. Its text counts all 3, while its tool tip counts the 2 that
    // are hidden behind it.
    EXPECT_TRUE(pillTexts(browser)[0].endsWith(QStringLiteral("  \u00d73")));
    EXPECT_TRUE(browser->pills()[0]->toolTip().endsWith(QStringLiteral(" \u2014 Office Mac \u2014 2 identical saves hidden")))
        << browser->pills()[0]->toolTip().toStdString();
    EXPECT_EQ(browser->countLabel()->text(), QStringLiteral("1 of 3 versions"));

    // A named version of today (as it would read standing for two saves) and an undated one.
    const QDateTime today(QDate::currentDate(), QTime(14, 5), Qt::LocalTime);
    // The window stays open and gets a different list, so the reload has to replace the pills it
    // already shows.
    versions.listed.clear();
    versions.addBody(QStringLiteral("named\n"), today);
    versions.addBody(QStringLiteral("undated\n"), std::nullopt);
    // Named before the reload, because the name is looked up while the list is loaded.
    QHSnapshotNames::shared().setName(QStringLiteral("Outline"), versions.file(), today);
    browser->reloadVersions();
    ASSERT_TRUE(QHEventWait::until([&] { return !browser->isLoading(); }, 10000));
    ASSERT_EQ(browser->versions.size(), 2);
    // The count is an argument, so the wording for two saves can be tried on a pill that stands
    // for one.
    EXPECT_EQ(browser->pillLabel(0, 2), QStringLiteral("Outline \u2014 Today 2:05 PM  \u00d72"));
    // Without a date the label is the bare word, and the count of 3 is left out too.
    EXPECT_EQ(browser->pillLabel(1, 3), QStringLiteral("Unknown"));
    // No computer is recorded here, so the tip begins with the count. Two saves hide one, which
    // takes the singular.
    EXPECT_EQ(browser->pillToolTip(1, 2), QStringLiteral("1 identical save hidden"));
    EXPECT_EQ(browser->pillDateText(today.addDays(-1)), QStringLiteral("Yesterday 2:05 PM"));
    EXPECT_EQ(browser->countLabel()->text(), QStringLiteral("2 versions"));
}

TEST(VersionBrowser, TheFirstPillIsOnAfterAReloadAndTheArrowsStopAtTheEnds)
{
    Versions versions;
    versions.addBody(QStringLiteral("one\n"), at(10, 9, 0));
    versions.addBody(QStringLiteral("two\n"), at(10, 10, 0));
    versions.addBody(QStringLiteral("three\n"), at(10, 11, 0));
    QHVersionBrowserWindowController *browser = versions.open();
    ASSERT_EQ(browser->pills().size(), 3);
    EXPECT_EQ(browser->countLabel()->text(), QStringLiteral("3 versions"));
    EXPECT_EQ(browser->selectedPillIndex, 0);
    EXPECT_TRUE(browser->pills()[0]->isOn());
    EXPECT_FALSE(browser->pills()[1]->isOn());
    // White text marks the pill that is on.
    EXPECT_EQ(browser->pills()[0]->textColor(), QColor(Qt::white));
    EXPECT_EQ(browser->selectedVersion->modificationDate, at(10, 11, 0));

    // Left at the first pill has nowhere to go and must not wrap round to the last.
    QTest::keyClick(browser, Qt::Key_Left);
    EXPECT_EQ(browser->selectedPillIndex, 0);
    QTest::keyClick(browser, Qt::Key_Right);
    QTest::keyClick(browser, Qt::Key_Right);
    // Two steps to the right of 0, which is the last of three pills. The press after this one
    // changes nothing.
    EXPECT_EQ(browser->selectedPillIndex, 2);
    QTest::keyClick(browser, Qt::Key_Right);
    EXPECT_EQ(browser->selectedPillIndex, 2);
    EXPECT_TRUE(browser->pills()[2]->isOn());
    EXPECT_FALSE(browser->pills()[0]->isOn());
    // Pill 2 is the oldest version. Its text has to appear although the pill between was selected
    // just before, so the last selection wins.
    ASSERT_TRUE(pageShows(browser, QStringLiteral("one")));

    // A click selects; a reload selects the newest again.
    QTest::mouseClick(browser->pills()[1], Qt::LeftButton);
    EXPECT_EQ(browser->selectedPillIndex, 1);
    browser->reloadVersions();
    ASSERT_TRUE(QHEventWait::until([&] { return !browser->isLoading(); }, 10000));
    EXPECT_EQ(browser->selectedPillIndex, 0);
}

TEST(VersionBrowser, OpensBesideItsParentOnceForEveryShow)
{
    Versions versions;
    QWidget parent;
    parent.setGeometry(100, 100, 800, 600);
    parent.show();
    QHVersionBrowserWindowController *first = versions.open(&parent);
    QHVersionBrowserWindowController *second = versions.open(&parent);
    // Showing the same note twice gives two windows; an open one is not reused.
    EXPECT_NE(first, second);
    EXPECT_EQ(QHVersionBrowserWindowController::openBrowsers().size(), 2);
    // Measured between the frames' corners, so the parent's own position drops out.
    EXPECT_EQ(first->frameGeometry().topLeft() - parent.frameGeometry().topLeft(), QPoint(30, 30));
    EXPECT_EQ(first->size(), QSize(1000, 650));
    EXPECT_EQ(first->minimumSize(), QSize(600, 400));
    first->finish();
    // finish takes the window off the list at once, with no event loop between.
    EXPECT_EQ(QHVersionBrowserWindowController::openBrowsers().size(), 1);
}

TEST(VersionBrowser, PagesForNoVersionsAnUnreadableOneAndTheLayoutSwitch)
{
    Versions versions;
    // Fixes the shared theme, because the colours checked below are those of the light pages.
    QHTheme::shared().setTheme(QHMacThemeName::dynamic);
    {
        QHVersionBrowserWindowController *browser = versions.open();
        EXPECT_EQ(browser->countLabel()->text(), QStringLiteral("No versions"));
        EXPECT_TRUE(browser->pills().isEmpty());
        // -1 stands for no selection, as there is no pill to point at.
        EXPECT_EQ(browser->selectedPillIndex, -1);
        ASSERT_TRUE(pageShows(browser, QStringLiteral("No saved versions found for this note.")));
        // getComputedStyle gives colours as rgb() whatever notation the style sheet uses, so they
        // can be compared as text.
        EXPECT_EQ(evaluate(browser, QStringLiteral("getComputedStyle(document.body).color")).toString(),
            QStringLiteral("rgb(107, 114, 128)"));
        browser->finish();
    }
    // The front matter is sound and the body holds the byte FF, which is not valid UTF-8. The
    // version is listed, but its page can only report the failure.
    versions.add(QByteArray("---\nid: x\n---\nA \xff\n"), at(10, 9, 0));
    QHVersionBrowserWindowController *browser = versions.open();
    ASSERT_TRUE(pageShows(browser, QStringLiteral("Could not read version file")));
    EXPECT_EQ(evaluate(browser, QStringLiteral("getComputedStyle(document.body).color")).toString(),
        QStringLiteral("rgb(185, 28, 28)"));
    EXPECT_EQ(evaluate(browser, QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString(),
        QStringLiteral("rgb(255, 255, 255)"));

    // The layout item names the layout a click switches to; without a selection only it changes.
    QAction *toggle = browser->toolbarItem(QStringLiteral("vbToggleView"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), QStringLiteral("Inline"));
    // Two clicks go from side by side, the layout the window opens in, to unified and back.
    browser->toggleViewMode();
    EXPECT_EQ(browser->currentViewMode, QStringLiteral("unified"));
    EXPECT_EQ(toggle->text(), QStringLiteral("Side by Side"));
    browser->toggleViewMode();
    EXPECT_EQ(browser->currentViewMode, QStringLiteral("sidebyside"));
    EXPECT_EQ(toggle->text(), QStringLiteral("Inline"));
}

TEST(VersionBrowser, PagesFollowTheThemesDarkness)
{
    Versions versions;
    // The unreadable version is the older one and becomes pill 1, so the window opens on the
    // readable comparison.
    versions.add(QByteArray("---\nid: x\n---\nA \xff\n"), at(10, 8, 0));
    versions.addBody(QStringLiteral("Plan\n\nStep one\n"), at(10, 9, 0));
    QHTheme::shared().setTheme(QHMacThemeName::nord);
    QHVersionBrowserWindowController *browser = versions.open();
    ASSERT_TRUE(pageShows(browser, QStringLiteral("Step one")));
    EXPECT_TRUE(browser->loadedPage().contains(QStringLiteral("Content-Security-Policy")));

    // A theme change draws the comparison again in the new darkness.
    const QString dark = browser->loadedPage();
    QHTheme::shared().setTheme(QHMacThemeName::dynamic);
    // Right after the change isLoading may still be false, so the wait also asks for a page that
    // differs from the dark one.
    ASSERT_TRUE(QHEventWait::until([&] { return !browser->isLoading() && browser->loadedPage() != dark; }, 10000));

    QHTheme::shared().setTheme(QHMacThemeName::nord);
    browser->selectPill(1);
    ASSERT_TRUE(pageShows(browser, QStringLiteral("Could not read version file")));
    // The dark pages show the error in a lighter red on near black, in contrast to the light
    // colours checked in the test before.
    EXPECT_EQ(evaluate(browser, QStringLiteral("getComputedStyle(document.body).color")).toString(),
        QStringLiteral("rgb(248, 113, 113)"));
    EXPECT_EQ(evaluate(browser, QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString(),
        QStringLiteral("rgb(30, 30, 30)"));
    // The theme outlives this test, so the starting one is put back.
    QHTheme::shared().setTheme(QHMacThemeName::dynamic);
}

TEST(VersionBrowser, AnOutsideFileHasNoToolbarItemsAndPointsToItsOwner)
{
    Versions versions;
    versions.addBody(noteBody, at(10, 9, 0));
    // One version does exist. Given an owner, the window lists none of it and offers no action.
    QHVersionBrowserWindowController *bike = versions.open(nullptr, QStringLiteral("Bike"));
    EXPECT_TRUE(bike->toolbar()->actions().isEmpty());
    EXPECT_TRUE(bike->pills().isEmpty());
    ASSERT_TRUE(pageShows(bike, QStringLiteral("This outline lives in your Bike folder, and its version history stays "
                                               "with the app that owns it. Browse and restore versions in Bike.")));
    QHVersionBrowserWindowController *other = versions.open(nullptr, QStringLiteral("the app that owns it"));
    // When the owner is only this general phrase, the closing sentence says "there" instead of
    // repeating it as if it were a name.
    ASSERT_TRUE(pageShows(other, QStringLiteral("Browse and restore versions there.")));
}

TEST(VersionBrowser, RestoreAsksAboutAPendingConflictAndGivesTheVersionToTheNote)
{
    Versions versions;
    versions.addBody(QStringLiteral("Older body\n"), at(10, 9, 0), QStringLiteral("status: draft\n"));
    QHConflictManager::PendingConflict conflict;
    conflict.id = QUuid::createUuid();
    conflict.fileURL = versions.file();
    conflict.noteTitle = QStringLiteral("Plan");
    conflict.theirDevice = QStringLiteral("Office Mac");
    conflict.dateDetected = QDateTime::currentDateTimeUtc();
    QHConflictManager::shared().enqueue(conflict);
    // The conflict is now known to the manager and to the store. A restore has to settle both, as
    // the end of the test checks.
    versions.conflicts = { versions.listed.first() };

    QStringList alerts;
    // The presenter returns the index of the button pressed. It reads this variable by reference,
    // so the test changes the reply between its two attempts: 1 declines, 0 goes ahead.
    int answer = 1;
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts.append(alert.informativeText);
        return answer;
    });
    QList<QString> restored;
    QHVersionBrowserWindowController *browser
        = versions.open(nullptr, std::nullopt, [&](const QString &text, const QHFileFrontMatter &) {
              restored.append(text);
              return true;
          });
    ASSERT_TRUE(pageShows(browser, QStringLiteral("Older body")));
    browser->restoreVersion();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], QStringLiteral("This note has an unresolved sync conflict from Office Mac. Restoring this "
                                        "version will discard the conflicting changes."));
    // Declining leaves all as it was: nothing goes to the note and the window stays open.
    EXPECT_TRUE(restored.isEmpty());
    EXPECT_TRUE(QHVersionBrowserWindowController::openBrowsers().contains(browser));

    answer = 0;
    browser->restoreVersion();
    // The handler gets the body without its front matter, which comes as a separate argument.
    EXPECT_EQ(restored, QList<QString> { QStringLiteral("Older body\n") });
    EXPECT_FALSE(QHConflictManager::shared().conflict(versions.file()));
    // The declined attempt did not call this, so the count is one after two tries.
    EXPECT_EQ(versions.removedConflictCalls, 1);
    EXPECT_FALSE(QHVersionBrowserWindowController::openBrowsers().contains(browser));
}

TEST(VersionBrowser, ARestoreTheNoteNoLongerTakesKeepsTheConflictAndTheWindow)
{
    Versions versions;
    versions.addBody(QStringLiteral("Older body\n"), at(10, 9, 0));
    QHConflictManager::PendingConflict conflict;
    conflict.id = QUuid::createUuid();
    conflict.fileURL = versions.file();
    conflict.dateDetected = QDateTime::currentDateTimeUtc();
    QHConflictManager::shared().enqueue(conflict);
    versions.conflicts = { versions.listed.first() };
    QStringList alerts;
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts.append(alert.messageText);
        return 0;
    });
    // The handler returning false says that the note did not take the text.
    QHVersionBrowserWindowController *browser
        = versions.open(nullptr, std::nullopt, [](const QString &, const QHFileFrontMatter &) { return false; });
    ASSERT_TRUE(pageShows(browser, QStringLiteral("Older body")));
    browser->restoreVersion();
    // The user agrees to discard the conflict first; only then does the restore fail, with an
    // alert of its own.
    EXPECT_EQ(alerts, (QStringList { QStringLiteral("Pending Sync Conflict"),
                          QStringLiteral("The note is no longer open, so this version was not restored.") }));
    // The conflict may be dropped only after the note has taken the version. In the other order
    // the conflicting changes would be lost with nothing restored.
    EXPECT_TRUE(QHConflictManager::shared().conflict(versions.file()));
    EXPECT_EQ(versions.removedConflictCalls, 0);
    EXPECT_TRUE(QHVersionBrowserWindowController::openBrowsers().contains(browser));
}

TEST(VersionBrowser, RestoreAsCopyMakesANoteBesideTheOthersUnlessTheCollectionIsReadOnly)
{
    Versions versions;
    versions.addBody(QStringLiteral("Older body\n"), at(10, 9, 0), QStringLiteral("status: draft\n"));
    QHTestCollection collection;
    // The root for copies is a replaceable function. It is put back at the end, because the
    // replacement refers to a collection that is local to this test.
    const auto savedRoot = QHVersionBrowserWindowController::copyCollectionRoot();
    QHVersionBrowserWindowController::copyCollectionRoot() = [&] { return collection.folder.path(); };
    QStringList alerts;
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts.append(alert.messageText);
        return 0;
    });
    QHVersionBrowserWindowController *browser = versions.open();
    ASSERT_TRUE(pageShows(browser, QStringLiteral("Older body")));
    browser->restoreVersionAsCopy();
    const QString copy = collection.path(QStringLiteral("Plan -copy.md"));
    ASSERT_TRUE(QFileInfo::exists(copy));
    const QString written = QString::fromUtf8(collection.bytes(QStringLiteral("Plan -copy.md")));
    // Body and properties both come from the old version; the current text ends in "Step two" and
    // has no status.
    EXPECT_TRUE(written.endsWith(QStringLiteral("Older body\n"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("status: draft"))) << written.toStdString();
    // The button itself reports success, and the window stays open, unlike after a plain restore.
    EXPECT_EQ(browser->toolbarItem(QStringLiteral("vbRestoreAsCopy"))->text(), QStringLiteral("Copy Saved \u2713"));
    EXPECT_TRUE(QHVersionBrowserWindowController::openBrowsers().contains(browser));

    collection.setMode(QHCollectionMode::readOnly);
    browser->restoreVersionAsCopy();
    // The list holds a single entry, so the first copy raised no alert and the second was stopped
    // by the collection's mode.
    EXPECT_EQ(alerts, QStringList { QStringLiteral("Collection is Read-Only") });
    QHVersionBrowserWindowController::copyCollectionRoot() = savedRoot;
}

TEST(VersionBrowser, RenameAndDeleteKeepTheNameWithItsVersion)
{
    Versions versions;
    versions.addBody(noteBody, at(10, 9, 0));
    versions.addBody(noteBody, at(10, 9, 30));
    versions.addBody(noteBody, at(10, 10, 0));
    QHVersionBrowserWindowController *browser = versions.open();
    ASSERT_EQ(browser->pills().size(), 1);

    // Naming the newest save of a run leaves the rest a pill of their own, one lower.
    QString typed = QStringLiteral("  Draft\t");
    // typed is captured by reference, so one presenter serves both renames. The spaces and the tab
    // around "Draft" test that a name is trimmed.
    QHTextPrompt::setPresenter([&](QHTextPrompt &prompt) {
        EXPECT_EQ(prompt.placeholder, QStringLiteral("Snapshot name"));
        prompt.text = typed;
        return 0;
    });
    browser->renameVersion(0);
    ASSERT_TRUE(QHEventWait::until([&] { return !browser->isLoading(); }, 10000));
    // The named 10:00 save stands alone, and the saves of 9:30 and 9:00 fold into a second pill
    // marked ×2.
    ASSERT_EQ(pillTexts(browser).size(), 2);
    EXPECT_TRUE(pillTexts(browser)[0].startsWith(QStringLiteral("Draft \u2014 ")));
    EXPECT_TRUE(pillTexts(browser)[1].endsWith(QStringLiteral("  \u00d72")));

    // Only spaces: the name goes, and that version is selected again.
    typed = QStringLiteral("   ");
    // Moves the selection away first, so that ending on the 10:00 version is the work of the
    // rename.
    browser->selectPill(1);
    browser->renameVersion(0);
    ASSERT_TRUE(QHEventWait::until([&] { return !browser->isLoading(); }, 10000));
    // Without its name the save is an ordinary neighbour again, and all three fold into one pill.
    EXPECT_EQ(pillTexts(browser).size(), 1);
    EXPECT_FALSE(QHSnapshotNames::shared().name(versions.file(), at(10, 10, 0)));
    EXPECT_EQ(browser->selectedVersion->modificationDate, at(10, 10, 0));

    // A removal that fails keeps the version and its name.
    QHSnapshotNames::shared().setName(QStringLiteral("Kept"), versions.file(), at(10, 10, 0));
    browser->reloadVersions();
    ASSERT_TRUE(QHEventWait::until([&] { return !browser->isLoading(); }, 10000));
    QStringList alerts;
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts.append(alert.messageText);
        return 0;
    });
    versions.refuseRemoval = true;
    browser->deleteVersion(0);
    // The first alert asks for confirmation and is answered with 0. The second reports the
    // failure.
    EXPECT_EQ(alerts, (QStringList { QStringLiteral("Delete Version"), QStringLiteral("Could not delete version") }));
    // The name may go only after the removal has succeeded, or a version that is still there would
    // lose it.
    EXPECT_EQ(QHSnapshotNames::shared().name(versions.file(), at(10, 10, 0)), QStringLiteral("Kept"));
    EXPECT_EQ(versions.listed.size(), 3);

    versions.refuseRemoval = false;
    browser->deleteVersion(0);
    ASSERT_TRUE(QHEventWait::until([&] { return !browser->isLoading(); }, 10000));
    // Deleting removed only the save the pill pointed to. The two older ones remain and fold
    // together below.
    EXPECT_EQ(versions.listed.size(), 2);
    EXPECT_FALSE(QHSnapshotNames::shared().name(versions.file(), at(10, 10, 0)));
    EXPECT_EQ(pillTexts(browser).size(), 1);

    // The pill's menu carries its index to both entries.
    std::unique_ptr<QMenu> menu(browser->makePillMenu(0, browser));
    QStringList entries;
    for (QAction *action : menu->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(entries, (QStringList { QStringLiteral("Rename Snapshot\u2026"), QStringLiteral("-"),
                           QStringLiteral("Delete Version") }));
}

TEST(VersionBrowser, AVersionWithAnotherApplicationsBlockComparesItsPropertiesAlone)
{
    Versions versions;
    // Written with add, because addBody would supply the id and title that this block must lack.
    versions.add(QByteArray("---\nstage: Open\n---\nPlan\n\nStep one\n"), at(10, 9, 0));
    QHVersionBrowserWindowController *browser = versions.open();
    ASSERT_TRUE(pageShows(browser, QStringLiteral("Step one")));
    // The block's own key is the one change; the title comes from the file's name on both sides.
    EXPECT_TRUE(browser->loadedPage().contains(QStringLiteral("prop-key\">\u2212 stage")));
    // Had the version counted as having no title, the current title "Plan" would be listed here as
    // an addition.
    EXPECT_FALSE(browser->loadedPage().contains(QStringLiteral("prop-key\">+ title")));
}
