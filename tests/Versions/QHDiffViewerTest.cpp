// The diff viewer in a real web view: its toolbars, the page's messages over the channel and
// their checks, ending a conflict, the merge and its result preview, and a page that stays put.

#include "Quillhive/Versions/QHDiffViewerWindowController.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Versions/QHDiffPageView.h"
#include "tests/Launch/QHEventWait.h"

#include <QAction>
#include <QFileInfo>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// Drives a diff window the way its user and its page do, then checks three things: the window's
// public state, the notifications posted when a conflict ends, and the live document read back by
// script. Each test declares a Resolutions first, so listening starts before a window exists and
// the clean-up of shared state runs after the test's other locals are gone. The page answers
// asynchronously, so tests that call its functions poll until its script is there. Tests that need
// no live page hand their messages straight to handleScriptMessage and check the effect at once.
const QString flexibleSpace = QStringLiteral("NSToolbarFlexibleSpaceItem");

// The page is loaded and its script has run.
bool waitForLoad(QHDiffViewerWindowController *viewer);

// Runs a script in the page and returns its result.
QVariant evaluate(QHDiffViewerWindowController *viewer, const QString &script)
{
    // Unset means that no answer has come yet, which a script result of null or undefined could
    // not be told apart from in a bare QVariant.
    std::optional<QVariant> result;
    viewer->webView()->page()->runJavaScript(script, [&](const QVariant &value) { result = value; });
    // The answer arrives later through the event loop. After 10 seconds without one the caller
    // gets an invalid QVariant, which toBool reads as false and toString as empty text.
    QHEventWait::until([&] { return result.has_value(); }, 10000);
    return result.value_or(QVariant());
}

// Each call draws a new id, so two sides with the same title still differ in id. The test of merge
// choices relies on that to tell whose id the merged note keeps.
QHFileFrontMatter frontMatter(const std::optional<QString> &title, const QMap<QString, QString> &properties)
{
    QHFileFrontMatter fm;
    fm.id = QUuid::createUuid();
    fm.title = title;
    fm.userProperties = properties;
    return fm;
}

QHConflictManager::PendingConflict pendingConflict(const QString &mine, const QString &theirs)
{
    QHConflictManager::PendingConflict conflict;
    conflict.id = QUuid::createUuid();
    conflict.noteTitle = QStringLiteral("Plan");
    // The tests look the conflict up in the shared manager by this path. No file is created there.
    conflict.fileURL = QStringLiteral("/nowhere/Plan.md");
    conflict.myText = mine;
    conflict.theirText = theirs;
    // Both sides get the same title and no properties, so by default the conflict lies in the
    // text. A test that wants property conflicts replaces both blocks before queuing.
    conflict.myFrontMatter = frontMatter(QStringLiteral("Plan"), {});
    conflict.theirFrontMatter = frontMatter(QStringLiteral("Plan"), {});
    // Computed from the same two texts, so the lines and the summary that the conflict carries
    // agree with them.
    const QHLineDiff::Comparison lines = QHLineDiff::diff(mine, theirs);
    conflict.diffLines = lines.lines;
    conflict.diffSummary = lines.summary;
    conflict.dateDetected = QDateTime::currentDateTimeUtc();
    return conflict;
}

// Reduces the toolbar to a list in which an action without an object name reads "space", so one
// comparison covers order, wording and gaps.
QStringList toolbarItems(const QHDiffViewerWindowController *viewer)
{
    QStringList names;
    for (const QAction *action : viewer->toolbar()->actions())
        names.append(action->objectName().isEmpty() ? QStringLiteral("space") : action->text());
    return names;
}

struct Resolutions {
    Resolutions()
    {
        // With delivery on the posting thread a test can read posted right after a direct call
        // such as acceptMerge, without waiting for the event loop.
        connection = QHNotificationCenter::defaultCenter().addObserver(QHDocument::conflictResolvedNotification,
            &context, QHNotificationCenter::Delivery::postingThread,
            [this](const QHNotification &notification) { posted.append(notification.userInfo); });
    }
    ~Resolutions()
    {
        // Disconnected before the rest of the clean-up, so nothing that follows can append to a
        // list about to be destroyed.
        QObject::disconnect(connection);
        QHConflictManager::shared().clearAll();
        // Windows a test left open are deleted here, because later tests check openViewers for
        // being empty.
        for (QHDiffViewerWindowController *viewer : QHDiffViewerWindowController::openViewers())
            delete viewer;
    }
    QObject context;
    QMetaObject::Connection connection;
    // Holds one userInfo map for each notification, in posting order. Empty means that no conflict
    // was ended.
    QList<QVariantMap> posted;
};

bool waitForLoad(QHDiffViewerWindowController *viewer)
{
    // Polls for a function the page's script defines. While it is undefined, typeof gives
    // 'undefined' instead of throwing, so early polls just come back false.
    return QHEventWait::until(
        [&] { return evaluate(viewer, QStringLiteral("typeof resolveAction === 'function'")).toBool(); }, 20000);
}

} // namespace

TEST(DiffViewer, ANoteComparisonOnlyTogglesItsViewAndIgnoresKeepMessages)
{
    Resolutions resolutions;
    QHDiffViewerWindowController *viewer = QHDiffViewerWindowController::showNoteComparison(QStringLiteral("A vs B"),
        QStringLiteral("one\ntwo\n"), std::nullopt, QStringLiteral("A"), QStringLiteral("one\nthree\n"),
        frontMatter(QStringLiteral("B"), {}), QStringLiteral("B"));
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Changes in A vs B"));
    // With no conflict behind the window there is nothing to keep, merge or dismiss, so the view
    // switch is the one real item.
    EXPECT_EQ(viewer->currentToolbarIdentifiers(), (QStringList { flexibleSpace, QStringLiteral("diffToggleView") }));
    // The left side has no front matter at all, and the right has an id and a title but no
    // properties. That must count as no difference, or comparing two notes would report their
    // identity as a change.
    EXPECT_TRUE(viewer->propertyChanges.isEmpty());
    EXPECT_TRUE(viewer->propertySummary.identical);
    ASSERT_TRUE(waitForLoad(viewer));

    // The page's own buttons post through the channel; a note comparison stays open.
    evaluate(viewer, QStringLiteral("resolveAction('keepMine'); resolveAction('keepTheirs'); true"));
    // An absence cannot be polled for, so the messages get a fixed time to arrive before the
    // checks that nothing happened.
    QHEventWait::wait(200);
    EXPECT_TRUE(QHDiffViewerWindowController::openViewers().contains(viewer));
    EXPECT_TRUE(resolutions.posted.isEmpty());

    // The page's view switch is remembered without a reload; the toolbar's reloads.
    evaluate(viewer, QStringLiteral("toggleView('sidebyside'); true"));
    ASSERT_TRUE(QHEventWait::until([&] { return viewer->currentViewMode == u"sidebyside"; }, 5000));
    viewer->toggleViewMode();
    // The page had switched to side by side, so one toggle from the toolbar leads back to unified.
    EXPECT_EQ(viewer->currentViewMode, QStringLiteral("unified"));
    // The item names the layout a click leads to, not the one on view.
    EXPECT_EQ(toolbarItems(viewer).last(), QStringLiteral("Side by Side"));
}

// Follows a single message from the page through to its last effect: the notification carrying
// their text, the conflict leaving the manager, and the window's deletion.
TEST(DiffViewer, KeepTheirsFromThePageEndsTheConflict)
{
    Resolutions resolutions;
    const QHConflictManager::PendingConflict conflict = pendingConflict(QStringLiteral("a\n"), QStringLiteral("b\n"));
    // Queued in the shared manager as well as handed to the window, since the end of the test
    // checks that resolving removes it there.
    QHConflictManager::shared().enqueue(conflict);
    QHDiffViewerWindowController *viewer = QHDiffViewerWindowController::showConflict(conflict);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Changes in Plan"));
    EXPECT_EQ(toolbarItems(viewer),
        (QStringList { QStringLiteral("Keep Mine"), QStringLiteral("Keep Theirs"), QStringLiteral("Merge"),
            QStringLiteral("space"), QStringLiteral("Side by Side"), QStringLiteral("space"),
            QStringLiteral("Dismiss") }));
    EXPECT_EQ(viewer->theirsInfo.label, QStringLiteral("Theirs"));
    // Nameless actions are the spacers and need no icon. A named one without an icon fails with
    // its text in the message.
    for (const QAction *action : viewer->toolbar()->actions())
        EXPECT_TRUE(action->objectName().isEmpty() || !action->icon().isNull()) << action->text().toStdString();
    ASSERT_TRUE(waitForLoad(viewer));

    // The window deletes itself once the conflict ends, so the raw pointer must not be used after
    // the script below. The QPointer turns null at that moment and can still be asked.
    QPointer<QHDiffViewerWindowController> held(viewer);
    evaluate(viewer, QStringLiteral("resolveAction('keepTheirs'); true"));
    ASSERT_TRUE(QHEventWait::until([&] { return !resolutions.posted.isEmpty(); }, 5000));
    EXPECT_EQ(resolutions.posted.first().value(QStringLiteral("fileURL")).toString(), conflict.fileURL);
    EXPECT_EQ(resolutions.posted.first().value(QStringLiteral("resolvedText")).toString(), QStringLiteral("b\n"));
    EXPECT_FALSE(QHConflictManager::shared().hasConflict(conflict.fileURL));
    // Deletion may come later than the notification, so it gets a wait of its own.
    EXPECT_TRUE(QHEventWait::until([&] { return !held; }, 5000));
}

TEST(DiffViewer, DismissSnoozesTheConflictAndAPlainCloseLeavesIt)
{
    Resolutions resolutions;
    const QHConflictManager::PendingConflict conflict = pendingConflict(QStringLiteral("a\n"), QStringLiteral("b\n"));
    QHConflictManager::shared().enqueue(conflict);
    // Closing the window decides nothing: the conflict stays queued and unsnoozed, so it can be
    // shown again below.
    QHDiffViewerWindowController::showConflict(conflict)->close();
    EXPECT_FALSE(QHConflictManager::shared().conflict(conflict.fileURL)->isSnoozed);
    QHDiffViewerWindowController *viewer = QHDiffViewerWindowController::showConflict(conflict);
    // Handed over directly, which spares the page load and lets the effects be checked on the next
    // lines.
    viewer->handleScriptMessage(QVariantMap { { QStringLiteral("action"), QStringLiteral("dismiss") } });
    EXPECT_TRUE(QHConflictManager::shared().conflict(conflict.fileURL)->isSnoozed);
    EXPECT_TRUE(QHDiffViewerWindowController::openViewers().isEmpty());
    // Snoozing puts the conflict off without resolving it, so observers of the resolved
    // notification hear nothing.
    EXPECT_TRUE(resolutions.posted.isEmpty());
}

TEST(DiffViewer, MalformedMessagesChangeNothing)
{
    Resolutions resolutions;
    // The first lines differ and the second are equal, which gives the merge one conflict, at
    // index 0.
    const QHConflictManager::PendingConflict conflict
        = pendingConflict(QStringLiteral("a\nsame\n"), QStringLiteral("b\nsame\n"));
    QHConflictManager::shared().enqueue(conflict);
    QHDiffViewerWindowController *viewer = QHDiffViewerWindowController::showConflict(conflict);
    // Merging starts before the bad messages, so the same window can take a good choice at the
    // end. That shows the earlier ones were turned down for their form.
    viewer->performMerge();
    // Each entry breaks one rule: the message is a map, the action a known string, the mode a
    // known string, the index a whole number, the choice present, the key a string. The text "0"
    // is not converted and 0.5 is not cut to 0; either would otherwise pick theirs for the first
    // conflict.
    const QVariant messages[] = {
        QVariant(QStringLiteral("keepMine")),
        QVariant(QVariantList { QStringLiteral("keepMine") }),
        QVariantMap { { QStringLiteral("action"), 3 } },
        QVariantMap { { QStringLiteral("action"), QStringLiteral("launch") } },
        QVariantMap { { QStringLiteral("action"), QStringLiteral("toggleView") }, { QStringLiteral("mode"), 1 } },
        QVariantMap { { QStringLiteral("action"), QStringLiteral("toggleView") },
            { QStringLiteral("mode"), QStringLiteral("<img>") } },
        QVariantMap { { QStringLiteral("action"), QStringLiteral("conflictChoice") },
            { QStringLiteral("index"), QStringLiteral("0") }, { QStringLiteral("choice"), QStringLiteral("theirs") } },
        QVariantMap { { QStringLiteral("action"), QStringLiteral("conflictChoice") }, { QStringLiteral("index"), 0.5 },
            { QStringLiteral("choice"), QStringLiteral("theirs") } },
        QVariantMap { { QStringLiteral("action"), QStringLiteral("conflictChoice") }, { QStringLiteral("index"), 0 } },
        QVariantMap { { QStringLiteral("action"), QStringLiteral("propertyChoice") },
            { QStringLiteral("key"), QVariantList {} }, { QStringLiteral("choice"), QStringLiteral("theirs") } },
    };
    for (const QVariant &message : messages)
        viewer->handleScriptMessage(message);
    EXPECT_EQ(viewer->currentViewMode, QStringLiteral("unified"));
    EXPECT_TRUE(viewer->mergeConflictChoices.isEmpty());
    EXPECT_TRUE(viewer->mergePropertyChoices.isEmpty());
    EXPECT_TRUE(resolutions.posted.isEmpty());
    EXPECT_TRUE(QHDiffViewerWindowController::openViewers().contains(viewer));

    // A well-formed choice from the page is taken (numbers arrive as doubles).
    viewer->handleScriptMessage(QVariantMap { { QStringLiteral("action"), QStringLiteral("conflictChoice") },
        { QStringLiteral("index"), 0.0 }, { QStringLiteral("choice"), QStringLiteral("both") } });
    // 0.0 is taken as index 0 where 0.5 was refused, so the test is whether the value is whole,
    // not whether it came as an integer.
    EXPECT_EQ(viewer->mergeConflictChoices, (QMap<int, QString> { { 0, QStringLiteral("both") } }));
}

TEST(DiffViewer, ACleanMergeShowsItsPreviewAndAcceptResolvesWithIt)
{
    Resolutions resolutions;
    // Equal texts leave the merge nothing to ask about, so the page is a plain preview with no
    // choices.
    const QHConflictManager::PendingConflict conflict
        = pendingConflict(QStringLiteral("same\ntext\n"), QStringLiteral("same\ntext\n"));
    QHConflictManager::shared().enqueue(conflict);
    QHDiffViewerWindowController *viewer = QHDiffViewerWindowController::showConflict(conflict);
    viewer->performMerge();
    EXPECT_TRUE(viewer->loadedPage().contains(QStringLiteral("Merge Preview")));
    // During a merge, accepting and cancelling take the place of the keep and dismiss items.
    EXPECT_EQ(toolbarItems(viewer),
        (QStringList { QStringLiteral("Accept Merge"), QStringLiteral("Cancel Merge"), QStringLiteral("space") }));
    viewer->acceptMerge();
    // Posted while acceptMerge runs, so no wait is needed. The assertion also guards the first()
    // below, which must not be called on an empty list.
    ASSERT_EQ(resolutions.posted.size(), 1);
    // Both sides end with a line break, and so does the merged note.
    EXPECT_EQ(resolutions.posted.first().value(QStringLiteral("resolvedText")).toString(),
        QStringLiteral("same\ntext\n"));
    EXPECT_TRUE(QHDiffViewerWindowController::openViewers().isEmpty());
}

TEST(DiffViewer, MergeChoicesDecideTheTextPropertiesAndTitle)
{
    Resolutions resolutions;
    QHConflictManager::PendingConflict conflict
        = pendingConflict(QStringLiteral("top\nmine\nend\n"), QStringLiteral("top\ntheirs\nend\n"));
    // Title, status and owner all differ. The test later picks theirs for title and status and
    // leaves owner without a pick, to see what the default gives.
    conflict.myFrontMatter = frontMatter(QStringLiteral("Mine title"),
        { { QStringLiteral("status"), QStringLiteral("draft") }, { QStringLiteral("owner"), QStringLiteral("me") } });
    conflict.theirFrontMatter = frontMatter(QStringLiteral("Their title"),
        { { QStringLiteral("status"), QStringLiteral("final") }, { QStringLiteral("owner"), QStringLiteral("you") } });
    QHConflictManager::shared().enqueue(conflict);
    QHDiffViewerWindowController *viewer = QHDiffViewerWindowController::showConflict(conflict);
    viewer->performMerge();
    EXPECT_TRUE(viewer->loadedPage().contains(QStringLiteral("Resolve each conflict below, then click Accept Merge")));
    EXPECT_TRUE(viewer->loadedPage().contains(QStringLiteral("Content-Security-Policy")));
    // A pick, a cancel and a new merge start again from "mine".
    viewer->mergeConflictChoices.insert(0, QStringLiteral("theirs"));
    // Cancelling has to drop the pick just inserted; otherwise a second merge would silently start
    // with theirs.
    viewer->cancelMerge();
    viewer->performMerge();
    // The map holds picks alone. A conflict without an entry counts as mine, so empty is the fresh
    // state.
    EXPECT_TRUE(viewer->mergeConflictChoices.isEmpty());

    // The title goes by the same message as the user properties, under the key "title", although
    // the front matter keeps it in a field of its own.
    for (const auto &[key, choice] : { std::pair { QStringLiteral("title"), QStringLiteral("theirs") },
             std::pair { QStringLiteral("status"), QStringLiteral("theirs") } })
        viewer->handleScriptMessage(QVariantMap { { QStringLiteral("action"), QStringLiteral("propertyChoice") },
            { QStringLiteral("key"), key }, { QStringLiteral("choice"), choice } });
    viewer->handleScriptMessage(QVariantMap { { QStringLiteral("action"), QStringLiteral("conflictChoice") },
        { QStringLiteral("index"), 0 }, { QStringLiteral("choice"), QStringLiteral("both") } });
    viewer->acceptMerge();

    ASSERT_EQ(resolutions.posted.size(), 1);
    const QVariantMap &info = resolutions.posted.first();
    // "both" puts my lines before theirs, between the shared first and last lines: top, mine,
    // theirs, end.
    EXPECT_EQ(info.value(QStringLiteral("resolvedText")).toString(), QStringLiteral("top\nmine\ntheirs\nend\n"));
    const QHFileFrontMatter merged = info.value(QStringLiteral("resolvedFrontMatter")).value<QHFileFrontMatter>();
    EXPECT_EQ(merged.title, QStringLiteral("Their title"));
    // status was picked as theirs and becomes final. owner had no pick and keeps my value.
    EXPECT_EQ(merged.userProperties,
        (QMap<QString, QString> { { QStringLiteral("owner"), QStringLiteral("me") },
            { QStringLiteral("status"), QStringLiteral("final") } }));
    // Taking their title and status does not take their id: the merged note stays the same note as
    // mine.
    EXPECT_EQ(merged.id, conflict.myFrontMatter.id);
}

TEST(DiffViewer, TheResultPreviewShowsTheMergedTextAsTyped)
{
    Resolutions resolutions;
    // Mixes characters that mean something in a script string (backslash, quote, carriage return)
    // with HTML tags, so a missed escape would alter the preview or break the script that fills
    // it.
    const QString theirs = QStringLiteral("back\\slash 'quote' <b>bold</b>\r");
    const QHConflictManager::PendingConflict conflict
        = pendingConflict(QStringLiteral("x\nmine\ny"), QStringLiteral("x\n") + theirs + QStringLiteral("\ny"));
    QHConflictManager::shared().enqueue(conflict);
    QHDiffViewerWindowController *viewer = QHDiffViewerWindowController::showConflict(conflict);
    viewer->performMerge();
    // Waits for the merge page's own element. waitForLoad could already be satisfied by the
    // comparison page that came before it.
    ASSERT_TRUE(QHEventWait::until(
        [&] { return evaluate(viewer, QStringLiteral("!!document.getElementById('merge-result-preview')")).toBool(); },
        20000));
    // Written into the map directly, past the message handler, so the preview has to be refreshed
    // by hand.
    viewer->mergeConflictChoices.insert(0, QStringLiteral("theirs"));
    viewer->refreshResultPreview();
    QString expected = viewer->mergeResult->buildText(viewer->mergeConflictChoices);
    // The escaping drops carriage returns, as the last check shows, so the expected text must lose
    // them too.
    expected.remove(u'\r');
    EXPECT_TRUE(QHEventWait::until(
        [&] {
            return evaluate(viewer, QStringLiteral("document.getElementById('merge-result-preview').textContent"))
                       .toString()
                == expected;
        },
        10000));

    EXPECT_EQ(QHDiffViewerWindowController::escapedForScript(QStringLiteral("a\\b'c\nd\re")),
        QStringLiteral("a\\\\b\\'c\\nde"));
}

TEST(DiffViewer, ThePageNeverNavigatesAway)
{
    Resolutions resolutions;
    QHDiffViewerWindowController *viewer
        = QHDiffViewerWindowController::showNoteComparison(QStringLiteral("A vs B"), QStringLiteral("a\n"),
            std::nullopt, QStringLiteral("A"), QStringLiteral("b\n"), std::nullopt, QStringLiteral("B"));
    ASSERT_TRUE(waitForLoad(viewer));
    const QUrl before = viewer->webView()->url();
    // Leaving is tried in two ways, by setting the location and by clicking a link added to the
    // page, since they reach the view as different kinds of navigation.
    evaluate(viewer, QStringLiteral("window.location.href = 'file:///etc/hostname'; true"));
    evaluate(viewer,
        QStringLiteral("var a = document.createElement('a'); a.href = 'https://example.invalid/'; "
                       "document.body.appendChild(a); a.click(); true"));
    QHEventWait::wait(500);
    EXPECT_EQ(viewer->webView()->url(), before);
    // A page of this size is handed over inline as a data URL. The last test covers one too large
    // for that.
    EXPECT_EQ(viewer->webView()->url().scheme(), QStringLiteral("data"));
}

TEST(DiffViewer, OpensBesideItsParentAndFollowsTheThemesDarkness)
{
    Resolutions resolutions;
    // The theme is shared by the whole process, so the test sets its own starting point. The
    // checks below expect it to read as light.
    QHTheme::shared().setTheme(QHMacThemeName::dynamic);
    QWidget parent;
    parent.setGeometry(200, 150, 800, 600);
    parent.show();
    QHDiffViewerWindowController *viewer
        = QHDiffViewerWindowController::showNoteComparison(QStringLiteral("A vs B"), QStringLiteral("a\n"),
            std::nullopt, QStringLiteral("A"), QStringLiteral("b\n"), std::nullopt, QStringLiteral("B"), &parent);
    // Frame corners are compared, not contents: a parent whose frame starts at (200, 150) gets its
    // viewer at (240, 190).
    EXPECT_EQ(viewer->frameGeometry().topLeft(), parent.frameGeometry().topLeft() + QPoint(40, 40));
    EXPECT_FALSE(viewer->isDark);
    // A switch made by the page is only remembered, so the loaded page is still the one from
    // opening. The next reload has to apply the choice.
    viewer->handleScriptMessage(QVariantMap { { QStringLiteral("action"), QStringLiteral("toggleView") },
        { QStringLiteral("mode"), QStringLiteral("sidebyside") } });
    const QString lightPage = viewer->loadedPage();

    QHTheme::shared().setTheme(QHMacThemeName::dracula);
    viewer->appearanceDidChange();
    EXPECT_TRUE(viewer->isDark);
    // Light and dark give different page text, so a change of darkness can be seen without
    // rendering.
    EXPECT_NE(viewer->loadedPage(), lightPage);
    // The reloaded page opens in the view the page chose last.
    EXPECT_TRUE(viewer->loadedPage().contains(QStringLiteral("class=\"diff-sidebyside active\"")));
    const QString darkPage = viewer->loadedPage();
    viewer->appearanceDidChange();
    // The darkness is the same as at the last call, so the page has to stay as it is.
    EXPECT_EQ(viewer->loadedPage(), darkPage);
    // Leaves a light theme behind for whichever test runs next.
    QHTheme::shared().setTheme(QHMacThemeName::light);
}

TEST(DiffViewer, ALargeComparisonIsShownFromAPrivateFileAndStillStaysPut)
{
    Resolutions resolutions;
    QString mine;
    QString theirs;
    for (int i = 0; i < 12000; ++i) {
        mine += QStringLiteral("Line %1 of a long note that keeps going\n").arg(i);
        theirs += QStringLiteral("Line %1 of a long note that keeps going%2\n").arg(i).arg(i % 7 == 0 ? "!" : "");
    }
    QHDiffViewerWindowController *viewer
        = QHDiffViewerWindowController::showNoteComparison(QStringLiteral("Big vs Bigger"), mine, std::nullopt,
            QStringLiteral("Big"), theirs, std::nullopt, QStringLiteral("Bigger"));
    // Guards the premise: the limit is compared in UTF-8 bytes, and below it the page would go
    // inline and the rest would test the wrong path.
    ASSERT_GT(viewer->loadedPage().toUtf8().size(), QHDiffPageView::largestInlinePage);
    ASSERT_TRUE(waitForLoad(viewer));
    const QUrl page = viewer->webView()->url();
    EXPECT_TRUE(page.isLocalFile());
    // The inner QFileInfo gives the folder that holds the page. Neither the group nor others may
    // read that folder, since the page contains the text of the notes.
    EXPECT_EQ(QFileInfo(QFileInfo(page.toLocalFile()).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
        QFile::Permissions());
    // 11999 is the last line number, so finding it shows that the page arrived whole.
    EXPECT_TRUE(evaluate(viewer, QStringLiteral("document.body.textContent.indexOf('Line 11999') >= 0")).toBool());

    evaluate(viewer, QStringLiteral("window.location.href = 'file:///etc/hostname'; true"));
    QHEventWait::wait(300);
    // The page is itself a local file here, and that must not let it open another one.
    EXPECT_EQ(viewer->webView()->url(), page);
    // The page still talks back over the channel.
    evaluate(viewer, QStringLiteral("toggleView('sidebyside'); true"));
    EXPECT_TRUE(QHEventWait::until([&] { return viewer->currentViewMode == u"sidebyside"; }, 5000));
}
