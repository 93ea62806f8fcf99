// The list of pending sync conflicts and the toolbar's sync items: row texts, the choices made for
// all conflicts (files on disk, conflict copies in the desktop trash), the badge, the popover and
// the sync status following the engine.

#include "tests/Documents/QHDocumentFollowSupport.h"
#include "tests/Documents/QHDocumentTestSupport.h"

#include "QHCore/Sync/QHConflictManager.h"
#include "QHCore/Sync/QHSyncCatchUp.h"
#include "QHPlatform/QHFileVersions.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/MainWindow/QHConflictListPanel.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/MainWindow/QHSyncToolbarItems.h"
#include "Quillhive/MainWindow/QHToolbarModel.h"

#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace QHDocumentTest;
using Conflict = QHConflictManager::PendingConflict;

namespace {

// The conflict manager is one shared object for the whole process. Emptying it at both ends of the
// scope keeps conflicts from leaking between tests, or between the passes of a loop that makes a
// new Queue each time.
struct Queue {
    Queue() { QHConflictManager::shared().clearAll(); }
    ~Queue() { QHConflictManager::shared().clearAll(); }
    // Without a file the conflict points below /nowhere, so "One" gets /nowhere/One.md and the
    // texts "One mine" and "One theirs". The difference summaries are left unset. The returned
    // copy carries the id for snoozing and the texts to compare with.
    static Conflict add(const QString &title, const QString &fileURL = {})
    {
        Conflict conflict;
        conflict.id = QUuid::createUuid();
        conflict.noteTitle = title;
        conflict.fileURL = fileURL.isEmpty() ? QStringLiteral("/nowhere/") + title + QStringLiteral(".md") : fileURL;
        conflict.myText = title + QStringLiteral(" mine\n");
        conflict.theirText = title + QStringLiteral(" theirs\n");
        conflict.dateDetected = QDateTime::currentDateTimeUtc();
        QHConflictManager::shared().enqueue(conflict);
        return conflict;
    }
};

// Makes checkForConflicts callable from a test, so that a conflict copy is looked for at a chosen
// moment.
struct Opens : QHDocument {
    using QHDocument::checkForConflicts;
};

} // namespace

TEST(QHConflictList, RowTextsSayWhatDiffersAndWhen)
{
    // A fixed moment is enough, since metaText is given the present time as an argument and never
    // has to read the clock for these rows.
    const QDateTime detected = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // Line counts are added, removed and changed; parts that are zero are left out. Property
    // counts are summed into one number: 1, 0 and 1 read as "2 props changed", while a sum of one
    // takes the singular.
    const struct {
        QHLineDiff::DiffSummary lines;
        QHPropertyDiff::PropertyDiffSummary properties;
        QString summary;
    } summaries[] = {
        { { 3, 1, 0 }, { 1, 0, 1 }, QStringLiteral("+3 \u00B7 -1 \u00B7 2 props changed") },
        { { 0, 0, 2 }, {}, QStringLiteral("~2 changed") },
        { {}, { 0, 0, 1 }, QStringLiteral("1 prop changed") },
        { {}, {}, QStringLiteral("No differences") },
    };
    for (const auto &test : summaries) {
        // Only the summaries are filled in, and both texts stay empty: the row is worded from the
        // stored counts, not from a fresh comparison of the texts.
        Conflict conflict;
        conflict.diffSummary = test.lines;
        conflict.propertySummary = test.properties;
        EXPECT_EQ(QHConflictListPanel::summaryText(conflict), test.summary);
    }
    // Ages are rounded down: 3599 seconds are 59 full minutes and 7199 seconds one full hour. A
    // negative age, as when the other device's clock runs ahead, reads as "just now". Without a
    // device the "From" part is dropped.
    const struct {
        qint64 seconds;
        std::optional<QString> device;
        QString meta;
    } metas[] = {
        { 59, std::nullopt, QStringLiteral("just now") },
        { 60, std::nullopt, QStringLiteral("1 min ago") },
        { 3599, QStringLiteral("Laptop"), QStringLiteral("From Laptop \u00B7 59 min ago") },
        { 7199, std::nullopt, QStringLiteral("1 hr ago") },
        { -30, std::nullopt, QStringLiteral("just now") },
    };
    for (const auto &test : metas) {
        Conflict conflict;
        conflict.dateDetected = detected;
        conflict.theirDevice = test.device;
        EXPECT_EQ(QHConflictListPanel::metaText(conflict, detected.addSecs(test.seconds)), test.meta) << test.seconds;
    }
    EXPECT_EQ(QHConflictListPanel::titleText(Conflict {}), QStringLiteral("Untitled"));
}

TEST(QHConflictList, ListsTheWholeQueueAndOpensOnlyRealRows)
{
    Queue queue;
    Queue::add(QStringLiteral("One"));
    Queue::add(QStringLiteral("Two"));
    const Conflict third = Queue::add(QStringLiteral("Three"));
    // The snoozed conflict must still get a row, because the panel lists everything queued and not
    // just the active conflicts.
    QHConflictManager::shared().snooze(third.id);
    QList<QString> opened;
    // The hook sits on the shared services and refers to a local list, so it is cleared at the end
    // of the test.
    QHDocumentServices::shared().showConflict
        = [&](const Conflict &conflict, QWidget *) { opened.append(conflict.noteTitle); };

    QHConflictListPanel panel;
    panel.resize(QHConflictListPanel::panelWidth, QHSyncToolbarItems::popoverHeight(3));
    panel.show();
    EXPECT_EQ(panel.headerLabel()->text(), QStringLiteral("Pending Conflicts (3)"));
    EXPECT_EQ(panel.tableView()->rowCount(), 3);
    EXPECT_FALSE(panel.footer()->isHidden());
    EXPECT_TRUE(panel.emptyLabel()->isHidden());

    // A double-click on a row opens its conflict; one below the last row does nothing.
    QWidget *viewport = panel.tableView()->viewport();
    const QRect second = panel.tableView()->visualRect(panel.tableView()->model()->index(1, 0));
    // A plain click goes first, as a double-click by hand begins with one.
    const auto doubleClick = [viewport](const QPoint &at) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    };
    doubleClick(second.center());
    const QRect last = panel.tableView()->visualRect(panel.tableView()->model()->index(2, 0));
    // The place below the rows exists only if the viewport reaches that far; the click at 8 pixels
    // stays inside the 10 checked for.
    if (last.bottom() + 10 < viewport->height())
        doubleClick(QPoint(last.center().x(), last.bottom() + 8));
    // Rows run from 0 to 2, so 3 is the first index past the end and must open nothing.
    panel.openConflict(3);
    // The title is taken from the panel's own second conflict, so the test does not depend on the
    // order in which the panel sorts the queue. A single entry also shows that the two stray
    // attempts did nothing.
    EXPECT_EQ(opened, QList<QString> { panel.conflicts()[1].noteTitle });
    EXPECT_EQ(QHConflictManager::shared().totalCount(), 3) << "opening a conflict leaves it queued";
    QHDocumentServices::shared().showConflict = {};
}

TEST(QHConflictList, KeepAllPublishesEachChosenTextAndClosesOnTheEmptiedQueue)
{
    for (const bool mine : { true, false }) {
        Queue queue;
        const Conflict first = Queue::add(QStringLiteral("First"));
        const Conflict second = Queue::add(QStringLiteral("Second"));
        // It has to be listening before the choice is made, since the notifications are counted
        // right after the call.
        Heard resolved(QHDocument::conflictResolvedNotification);
        QHConflictListPanel panel;
        int dismissed = 0;
        QObject::connect(&panel, &QHConflictListPanel::dismissRequested, [&] { ++dismissed; });
        mine ? panel.keepAllMine() : panel.keepAllTheirs();

        // Checked before the sets are built, because a set would swallow a notification sent twice
        // for the same conflict.
        ASSERT_EQ(resolved.infos.size(), 2);
        QStringList files;
        QStringList texts;
        for (const QVariantMap &info : resolved.infos) {
            files.append(info.value(QStringLiteral("fileURL")).toString());
            texts.append(info.value(QStringLiteral("resolvedText")).toString());
        }
        // Compared as sets, as the order in which the conflicts are resolved is not part of what
        // is promised.
        EXPECT_EQ(QSet<QString>(files.begin(), files.end()), (QSet<QString> { first.fileURL, second.fileURL }));
        const QStringList wanted
            = mine ? QStringList { first.myText, second.myText } : QStringList { first.theirText, second.theirText };
        EXPECT_EQ(QSet<QString>(texts.begin(), texts.end()), QSet<QString>(wanted.begin(), wanted.end()));
        EXPECT_EQ(QHConflictManager::shared().totalCount(), 0);
        // Two conflicts were resolved, yet the panel asks to be closed once, for the emptied queue
        // and not for each conflict.
        EXPECT_EQ(dismissed, 1);
        EXPECT_EQ(panel.headerLabel()->text(), QStringLiteral("Pending Conflicts (0)"));
        EXPECT_TRUE(panel.tableView()->isHidden());
        EXPECT_FALSE(panel.emptyLabel()->isHidden());
    }
}

TEST(QHConflictList, DismissAllClosesAtOnceAndTheConflictsComeBackSnoozed)
{
    Queue queue;
    Queue::add(QStringLiteral("One"));
    Queue::add(QStringLiteral("Two"));
    {
        // The first panel is gone before the queue is looked at, so the second one can only get
        // its rows from the shared manager.
        QHConflictListPanel panel;
        int dismissed = 0;
        QObject::connect(&panel, &QHConflictListPanel::dismissRequested, [&] { ++dismissed; });
        panel.dismissAll();
        EXPECT_EQ(dismissed, 1);
    }
    // Nothing is active any more, but the new panel below still lists two rows: dismissing snoozes
    // the conflicts and does not remove them.
    EXPECT_EQ(QHConflictManager::shared().activeCount(), 0);
    QHConflictListPanel again;
    EXPECT_EQ(again.tableView()->rowCount(), 2);
}

TEST(QHConflictList, KeepAllTheirsOnAClosedNoteWritesTheirsBeforeTrashingTheSyncthingCopy)
{
    Queue queue;
    QHTestCollection collection;
    const QUuid id = QUuid::createUuid();
    const QString copyName = QStringLiteral("Note.sync-conflict-20240501-093000-ABCDEFG.md");
    // Against this text the copy lacks b and has d, e and f, which gives +3 and -1. Its priority
    // is new and its status goes from draft to done, which gives two changed properties.
    collection.write(QStringLiteral("Note.md"),
        QHTestCollection::note(id, QStringLiteral("a\nb\nc\n"), QStringLiteral("title: Note\nstatus: draft\n")));
    collection.write(copyName,
        QHTestCollection::note(
            id, QStringLiteral("a\nc\nd\ne\nf\n"), QStringLiteral("title: Note\npriority: high\nstatus: done\n")));
    const QString path = collection.path(QStringLiteral("Note.md"));
    {
        // The document is opened only to find the conflict and is closed again inside the block,
        // so the choice made later has to work on the files without an open note.
        const auto document = open<Opens>(path);
        document->checkForConflicts(path);
        document->close();
    }
    ASSERT_EQ(QHConflictManager::shared().totalCount(), 1);
    const Conflict conflict = QHConflictManager::shared().pending().first();
    EXPECT_EQ(QHConflictListPanel::summaryText(conflict), QStringLiteral("+3 \u00B7 -1 \u00B7 2 props changed"));
    // The device name is the last part of the copy's file name, and the 60 seconds added make
    // exactly one minute.
    EXPECT_EQ(QHConflictListPanel::metaText(conflict, conflict.dateDetected.addSecs(60)),
        QStringLiteral("From ABCDEFG \u00B7 1 min ago"));

    QHConflictListPanel panel;
    EXPECT_EQ(panel.headerLabel()->text(), QStringLiteral("Pending Conflicts (1)"));
    panel.keepAllTheirs();
    // Read straight after the call and without waiting: for a closed note the file is already
    // written when keepAllTheirs returns.
    const QString kept = QString::fromUtf8(collection.bytes(QStringLiteral("Note.md")));
    EXPECT_TRUE(kept.endsWith(QStringLiteral("a\nc\nd\ne\nf\n"))) << kept.toStdString();
    EXPECT_FALSE(QFileInfo::exists(collection.path(copyName)));
    // The desktop trash is looked for below XDG_DATA_HOME, so the test needs that variable set in
    // its environment.
    const QString trash = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash/files/");
    EXPECT_TRUE(QFileInfo::exists(trash + copyName)) << trash.toStdString();
}

// The copy is the only place where the other text exists on disk. Trashing it after a write that
// did not succeed would take that text out of the collection with nothing in its place.
TEST(QHConflictList, AFailedWriteKeepsTheConflictCopy)
{
    Queue queue;
    QHTestCollection collection;
    const QString copyName = QStringLiteral("Gone.sync-conflict-20240501-093000-ABCDEFG.md");
    collection.write(copyName, QHTestCollection::note(QUuid::createUuid(), QStringLiteral("theirs\n")));
    // The note's own file is missing, so theirs cannot be written into it.
    Queue::add(QStringLiteral("Gone"), collection.path(QStringLiteral("Gone.md")));
    QHConflictListPanel panel;
    panel.keepAllTheirs();
    EXPECT_TRUE(QFileInfo::exists(collection.path(copyName)));
}

// ---- The toolbar's items ----

namespace {

// The order of the fields matters. The toolbar and the status come before the items, so they are
// built first and outlive them, as the items are given the toolbar's address and a callback that
// reads the status. That callback holds this, so an Items object must stay where it was made.
struct Items {
    Items()
        : items(
            &toolbar, [this] { return status; }, [](const QString &) { return QIcon(); })
    {
    }
    QToolBar toolbar;
    // Empty stands for a window without a sync engine.
    std::optional<QHSyncEngine::SyncStatus> status;
    QHSyncToolbarItems items;
};

} // namespace

TEST(QHSyncToolbarItems, TheSyncItemFollowsTheEngineAndTheCatchUp)
{
    Items items;
    QAction *sync = items.items.makeSyncStatusItem();
    EXPECT_EQ(sync->text(), QStringLiteral("Sync"));
    EXPECT_EQ(sync->toolTip(), QStringLiteral("Synced")) << "no engine and no catch-up";

    items.status = QHSyncEngine::SyncStatus { QHSyncEngine::SyncStatus::Kind::syncing, {} };
    // Nobody tells the item about the new status. It has to ask the callback again by itself,
    // hence the wait.
    ASSERT_TRUE(QHEventWait::until([&] { return sync->toolTip() == QStringLiteral("Sync in progress"); }, 1500));
    EXPECT_TRUE(items.items.showsSyncing());
    // An idle engine and a failed one both read as "Synced". Each round ends in syncing, so the
    // next "Synced" is a real change and not one left from before.
    for (const auto kind : { QHSyncEngine::SyncStatus::Kind::idle, QHSyncEngine::SyncStatus::Kind::error }) {
        items.status = QHSyncEngine::SyncStatus { kind, QStringLiteral("failed") };
        EXPECT_TRUE(QHEventWait::until([&] { return sync->toolTip() == QStringLiteral("Synced"); }, 1500));
        items.status = QHSyncEngine::SyncStatus { QHSyncEngine::SyncStatus::Kind::syncing, {} };
        EXPECT_TRUE(QHEventWait::until([&] { return items.items.showsSyncing(); }, 1500));
    }

    // A catch-up after a long absence shows syncing whatever the engine says, and without one.
    items.status = std::nullopt;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The times are passed in, so two days of absence need no waiting; coming back after them
    // starts the catch-up.
    QHSyncCatchUp::shared().wentAway(now.addDays(-2));
    QHSyncCatchUp::shared().cameBack(now);
    ASSERT_TRUE(QHSyncCatchUp::shared().isActive());
    // Starting the monitor must refresh the item at once, as the tooltip is compared without a
    // wait.
    items.items.startSyncMonitor();
    EXPECT_EQ(sync->toolTip(), QStringLiteral("Sync in progress"));
    // One second past the quiet period ends the catch-up. With no engine either, the item falls
    // back to "Synced".
    QHSyncCatchUp::shared().quietCheck(now.addSecs(QHSyncCatchUp::quiet + 1));
    EXPECT_TRUE(QHEventWait::until([&] { return sync->toolTip() == QStringLiteral("Synced"); }, 1500));
}

TEST(QHSyncToolbarItems, TheBadgeCountsActiveConflictsAndTheButtonTogglesTheList)
{
    Queue queue;
    Items items;
    QAction *item = items.items.makeConflictItem();
    EXPECT_FALSE(item->isVisible()) << "no conflicts";
    QList<Conflict> added;
    for (int i = 0; i < 5; ++i)
        added.append(Queue::add(QStringLiteral("Note %1").arg(i)));
    // Five are queued and two snoozed, so the badge has to show three.
    QHConflictManager::shared().snooze(added[0].id);
    QHConflictManager::shared().snooze(added[1].id);
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(items.items.conflictBadgeLabel()->text(), QStringLiteral("3"));
    EXPECT_FALSE(items.items.conflictBadgeLabel()->isHidden());
    EXPECT_EQ(item->text(), QStringLiteral("Conflicts (3)"));

    items.toolbar.addAction(item);
    items.toolbar.show();
    items.items.conflictButton()->click();
    ASSERT_NE(items.items.conflictPopover(), nullptr);
    EXPECT_TRUE(items.items.conflictPopover()->isVisible());
    // The height allows for all five queued conflicts, the snoozed ones too, although the badge
    // says three.
    EXPECT_EQ(items.items.conflictPopover()->contentSize(), QSize(380, 360));
    items.items.conflictButton()->click();
    EXPECT_EQ(items.items.conflictPopover(), nullptr) << "a second click closes the list";
    items.items.conflictButton()->click();
    EXPECT_TRUE(items.items.conflictPopover()->isVisible()) << "a third opens a fresh one";

    // All five are still queued, but with none active the item hides and its text loses the
    // number.
    QHConflictManager::shared().snoozeAll();
    EXPECT_FALSE(item->isVisible());
    EXPECT_EQ(item->text(), QStringLiteral("Conflicts"));
    EXPECT_TRUE(items.items.conflictBadgeLabel()->isHidden());

    // These heights fit 80 plus 56 for each row, with the rows held between one and eight: five
    // give 80 + 280 = 360, an empty list is as high as one row, and twelve stop at the 528 of
    // eight.
    for (const auto &[count, height] : { std::pair { 0, 136 }, { 1, 136 }, { 5, 360 }, { 8, 528 }, { 12, 528 } })
        EXPECT_EQ(QHSyncToolbarItems::popoverHeight(count), height) << count;
}

TEST(QHSyncToolbarItems, TheWindowsToolbarMakesBothItems)
{
    Queue queue;
    // No engine is passed and the store callback gives an empty pointer, so both items have to
    // manage with neither.
    QHDocumentWindowController window(nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
    QHMainToolbar *toolbar = window.editorToolbar();
    QAction *sync = toolbar->itemAction(QHToolbarIdentifiers::syncStatus);
    QAction *conflicts = toolbar->itemAction(QHToolbarIdentifiers::conflicts);
    ASSERT_NE(sync, nullptr);
    ASSERT_NE(conflicts, nullptr);
    EXPECT_EQ(sync->text(), QStringLiteral("Sync"));
    EXPECT_EQ(sync->toolTip(), QStringLiteral("Synced")) << "a window without an engine";
    EXPECT_FALSE(conflicts->isVisible());
    // The conflict arrives after the toolbar was made, so the item has to follow the manager's
    // changes and not just its state at the start.
    Queue::add(QStringLiteral("One"));
    EXPECT_TRUE(conflicts->isVisible());
    EXPECT_EQ(conflicts->text(), QStringLiteral("Conflicts (1)"));
}

TEST(QHConflictList, KeepAllTheirsOnAnOpenNoteSavesTheirsBeforeTrashingTheCopy)
{
    Queue queue;
    QHTestCollection collection;
    QHDocumentController controller;
    const QUuid id = QUuid::createUuid();
    const QString copyName = QStringLiteral("Note.sync-conflict-20240501-093000-ABCDEFG.md");
    collection.write(QStringLiteral("Note.md"), QHTestCollection::note(id, QStringLiteral("mine\n")));
    collection.write(copyName, QHTestCollection::note(id, QStringLiteral("theirs\n")));
    const QString path = collection.path(QStringLiteral("Note.md"));
    // Turns null if the document is deleted, so the pointer cannot be left dangling.
    QPointer<QHDocument> document;
    // The document is checked right after this call, so the callback has to run before
    // openDocument returns.
    controller.openDocument(path, false,
        [&](QHBaseDocument *opened, bool, const auto &) { document = qobject_cast<QHDocument *>(opened); });
    ASSERT_NE(document, nullptr);
    static_cast<Opens *>(document.data())->checkForConflicts(path);
    ASSERT_EQ(QHConflictManager::shared().totalCount(), 1);

    QHConflictListPanel panel;
    panel.keepAllTheirs();
    // With the note open, the copy may go only some time after the call, unlike the closed note
    // above, so its disappearance is waited for.
    ASSERT_TRUE(QHEventWait::until([&] { return !QFileInfo::exists(collection.path(copyName)); }, 5000));
    // Read once the copy is gone. If the copy were trashed before the save, the file could still
    // hold "mine" at this point.
    EXPECT_TRUE(QString::fromUtf8(collection.bytes(QStringLiteral("Note.md"))).endsWith(QStringLiteral("theirs\n")));
    document->close();
}
