/*
 * These tests drive the attachment browser over a temporary collection, from the list it shows at
 * once to the counts of uses that a background scan of notes and boards adds later. The fixture
 * copies a folder of files, enters notes with known attachments and replaces the trash with a
 * folder of its own. Most steps wait for the scan first, because orphans and deletion depend on
 * finished counts. Dialogs are answered by a recorder or a prompt presenter, and notifications are
 * caught by observers, so each test can compare messages, files on disk and rows. Rows are looked
 * up by name just before use, since filters and reloads move them.
 */
#include "Quillhive/AttachmentBrowser/QHAttachmentBrowserViewController.h"

#include "QHCore/Index/QHNote.h"
#include "QHCore/Whiteboards/QHWhiteboardReferences.h"
#include "QHPlatform/QHByteCountFormatter.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/AttachmentBrowser/QHAttachmentBrowserWindowController.h"
#include "Quillhive/Widgets/QHTextPrompt.h"
#include "tests/Documents/QHDocumentIndexSupport.h"
#include "tests/Launch/QHAlertRecorder.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSemaphore>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Gives each test a fresh collection with three notes. The constructor installs a process-wide
// trash hook that points into this object, and the destructor takes it out again.
struct BrowserFixture : ::testing::Test {
    QHDocumentTest::ActiveCollection collection;
    QTemporaryDir trash;
    QStringList trashed;
    // File names the trash hook refuses, so that a test can make single deletions fail.
    QSet<QString> failing;

    BrowserFixture()
    {
        // The files are copied before the notes that refer to them are entered. Trip lists
        // photo.png twice and Home once, which makes the count of 3 expected later; old.png
        // belongs to a note in the Trash alone.
        QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("AttachmentBrowser/collection")), collection.folder.path());
        addNote(QStringLiteral("Trip.md"), { QStringLiteral("photo.png"), QStringLiteral("photo.png") }, false);
        addNote(QStringLiteral("Home.md"), { QStringLiteral("photo.png") }, false);
        addNote(QStringLiteral("Old.md"), { QStringLiteral("old.png") }, true);
        // Moves the file into the test's own folder and records its name. A refused name returns
        // false before anything is recorded or moved, so the trashed list leaves it out.
        QHAttachmentManager::setTrasherForTesting([this](const QString &path) {
            if (failing.contains(QFileInfo(path).fileName()))
                return false;
            trashed.append(QFileInfo(path).fileName());
            return QFile::rename(path, trash.filePath(QFileInfo(path).fileName()));
        });
    }
    ~BrowserFixture() override
    {
        // The hooks are static and would outlast the test. The trash hook captures this fixture,
        // and board scanners capture locals of a test body.
        QHAttachmentManager::setTrasherForTesting(std::nullopt);
        QHAttachmentBrowserViewController::setBoardScannerForTesting(std::nullopt);
        QHTextPrompt::setPresenter({});
    }

    void addNote(const QString &file, const QStringList &attachments, bool inTrash)
    {
        // The attachments are set on the note directly, not read from the text of its file, so a
        // test decides the counts by the list it passes.
        auto context = collection.context();
        auto note = QHNote::create(QFileInfo(file).completeBaseName());
        note->setId(QUuid::createUuid());
        note->setFileURL(collection.path(file));
        note->setIsTrashed(inTrash);
        note->setImageAttachments(attachments);
        context->insert(note);
        context->save();
    }

    // False means that the scan was still running when the wait gave up. Tests assert on it,
    // because counts and the right to delete are not final before.
    static bool scanned(QHAttachmentBrowserViewController &browser)
    {
        return QHEventWait::until([&] { return !browser.isScanningReferences(); }, 10000);
    }
    // The position in the filtered list, which is also the row of the model. It is -1 for a file
    // that is absent or filtered out, and it goes stale after a filter, rename or reload.
    static int row(const QHAttachmentBrowserViewController &browser, const QString &name)
    {
        const auto &rows = browser.filteredAttachments();
        for (int index = 0; index < rows.size(); ++index) {
            if (rows.at(index).filename == name)
                return index;
        }
        return -1;
    }
    static QString cell(const QHAttachmentBrowserViewController &browser, const QString &name, int column)
    {
        return browser.model()->data(browser.model()->index(row(browser, name), column)).toString();
    }
    // A separator with a text keeps that text and only a bare one becomes "-", so section titles
    // can be compared along with the actions.
    static QStringList titles(const QMenu *menu)
    {
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts.append(action->isSeparator() && action->text().isEmpty() ? QStringLiteral("-") : action->text());
        return texts;
    }
    static QStringList names(const QHAttachmentBrowserViewController &browser)
    {
        QStringList list;
        for (const AttachmentInfo &file : browser.filteredAttachments())
            list.append(file.filename);
        return list;
    }
};

} // namespace

TEST_F(BrowserFixture, TheListShowsAtOnceAndTheReferencesOfNotesAndBoardsFollow)
{
    // Holds the board scan back so that the state before its end can be checked. This works
    // because the scan runs on another thread; on this one the constructor would block and
    // release() would never be reached.
    QSemaphore release;
    QHAttachmentBrowserViewController::setBoardScannerForTesting([&release](const QString &folder) {
        release.acquire();
        return QHWhiteboardReferences::scanBoards(folder);
    });
    QHAttachmentBrowserViewController browser;
    EXPECT_TRUE(browser.isScanningReferences());
    EXPECT_EQ(cell(browser, "photo.png", 3), "…");
    EXPECT_TRUE(browser.countLabel()->text().endsWith(" (scanning…)")) << browser.countLabel()->text().toStdString();
    // No note uses orphan.pdf, but a board not yet read might, so deletion has to wait.
    EXPECT_FALSE(browser.canDeleteRows({ row(browser, "orphan.pdf") })) << "no deletion while the scan runs";
    QMenu menu;
    QMenu *uses = browser.usesMenu("photo.png", &menu);
    EXPECT_TRUE(titles(uses).contains("Still looking through boards"));
    release.release();
    ASSERT_TRUE(scanned(browser));

    EXPECT_EQ(browser.countLabel()->text(), "6 items");
    // photo.png adds up Trip's two uses and Home's one. old.png counts 1 though its note is in the
    // Trash, and board-only.png gets its 1 from a board.
    const QMap<QString, QString> expected { { "photo.png", "3" }, { "orphan.pdf", "0" }, { "board-only.png", "1" },
        { "old.png", "1" }, { "sketch.png", "0" }, { "PHOTO2.PNG", "0" } };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(cell(browser, it.key(), 3), it.value()) << it.key().toStdString();
    EXPECT_TRUE(browser.canDeleteRows({ row(browser, "orphan.pdf") }));
    // A single used file in the selection blocks the deletion of all of it.
    EXPECT_FALSE(browser.canDeleteRows({ row(browser, "orphan.pdf"), row(browser, "photo.png") }));

    uses = browser.usesMenu("photo.png", &menu);
    // Home comes before Trip although it was entered later. The number of uses is added for Trip,
    // with two, and left out for Home, with one.
    EXPECT_EQ(titles(uses), QStringList({ "Notes", "Home", "Trip (used 2 times)" }));
    uses = browser.usesMenu("old.png", &menu);
    ASSERT_EQ(titles(uses), QStringList({ "Notes", "Old (in the Trash)" }));
    // Action 0 is the section title, so the note itself is action 1. It is listed to explain the
    // count but cannot be chosen.
    EXPECT_FALSE(uses->actions().at(1)->isEnabled());
    uses = browser.usesMenu("board-only.png", &menu);
    ASSERT_EQ(titles(uses), QStringList({ "Boards", "Plan" }));
    EXPECT_FALSE(uses->actions().at(1)->isEnabled()) << "no board window opens yet";
    uses = browser.usesMenu("orphan.pdf", &menu);
    EXPECT_EQ(titles(uses), QStringList({ "Not used in any note or board" }));

    // Button 1 keeps files without uses and button 2 those with at least one. The order ignores
    // case: PHOTO2.PNG stands between orphan.pdf and sketch.png.
    browser.filterButton(1)->click();
    EXPECT_EQ(names(browser), QStringList({ "orphan.pdf", "PHOTO2.PNG", "sketch.png" }));
    EXPECT_EQ(browser.countLabel()->text(), "3 of 6");
    browser.filterButton(2)->click();
    EXPECT_EQ(names(browser), QStringList({ "board-only.png", "old.png", "photo.png" }));
}

TEST_F(BrowserFixture, AnUnreadableBoardLeavesNoFileOrphaned)
{
    // A board that cannot be read might use any file, so every file must count at least one use.
    // Otherwise the browser would offer files for deletion that the board still needs.
    collection.write("Broken.canvas", "{ not a board");
    addNote(QStringLiteral("R&D <b>plan.md"), { QStringLiteral("PHOTO2.PNG") }, false);
    QHAttachmentBrowserViewController browser;
    ASSERT_TRUE(scanned(browser));
    for (const AttachmentInfo &file : browser.filteredAttachments())
        EXPECT_GE(browser.referenceCounts().value(file.filename), 1) << file.filename.toStdString();
    browser.filterButton(1)->click();
    EXPECT_TRUE(browser.filteredAttachments().isEmpty());
    QMenu menu;
    EXPECT_EQ(titles(browser.usesMenu("photo.png", &menu)).last(), "1 board couldn't be read yet");
    // Titles show as they are written: no mnemonic, no markup.
    EXPECT_EQ(titles(browser.usesMenu("PHOTO2.PNG", &menu)).at(1), "R&&D <b>plan");
    // The menu lists only uses that were found, so it can say there are none while the count is 1.
    // The second entry accounts for the difference.
    EXPECT_EQ(titles(browser.usesMenu("orphan.pdf", &menu)),
        QStringList({ "Not used in any note or board", "1 board couldn't be read yet" }));
}

TEST_F(BrowserFixture, NamesFilterWithoutCaseAndDrawingsShowOnceWithTheirStrokes)
{
    QHAttachmentBrowserViewController browser;
    ASSERT_TRUE(scanned(browser));
    // The strokes file gets no row of its own; the picture's row carries the mark "Drawing"
    // instead.
    EXPECT_EQ(row(browser, "sketch.drawing"), -1);
    EXPECT_EQ(cell(browser, "sketch.png", 1), "sketch.png  Drawing");
    // The size shown is 1000 bytes more than the picture's own, so the row stands for more than
    // the PNG file alone.
    const qint64 bytes = QFileInfo(collection.path(".attachments/sketch.png")).size() + 1000;
    EXPECT_EQ(cell(browser, "sketch.png", 2), QHByteCountFormatter::fileString(bytes));
    browser.filterField()->setText("png");
    EXPECT_EQ(names(browser), QStringList({ "board-only.png", "old.png", "photo.png", "PHOTO2.PNG", "sketch.png" }));
    // The type limit is set before the text changes, so that the new filter run sees both.
    // PHOTO2.PNG stays in the list, which shows that the type is compared without case as well.
    browser.onlyTypes = QSet<QString> { "png" };
    browser.filterField()->setText("photo");
    EXPECT_EQ(names(browser), QStringList({ "photo.png", "PHOTO2.PNG" }));
}

TEST_F(BrowserFixture, OnlyTheLatestReloadsScanIsApplied)
{
    // Atomic because the scanner changes them on scan threads while the test reads them here.
    std::atomic<int> calls = 0;
    std::atomic<bool> overtakenReturned = false;
    QSemaphore release;
    QHAttachmentBrowserViewController::setBoardScannerForTesting([&](const QString &) {
        const int call = ++calls;
        // Made-up counts tell the scans apart: 5 can come only from the overtaken scan, 7 from the
        // others. No note uses orphan.pdf, so nothing is added to either.
        QHWhiteboardReferences::Scan scan;
        if (call == 2) {
            // The first of two quick reloads: its scan ends after the second's.
            release.acquire();
            scan.counts.insert("orphan.pdf", 5);
            overtakenReturned = true;
        } else {
            scan.counts.insert("orphan.pdf", 7);
        }
        return scan;
    });
    QHAttachmentBrowserViewController browser;
    ASSERT_TRUE(scanned(browser));
    browser.reload();
    // Call 1 came from the constructor. The first reload must have taken number 2 and be held
    // before the second starts, or the two could swap numbers.
    ASSERT_TRUE(QHEventWait::until([&] { return calls == 2; }, 5000));
    browser.reload();
    // Scanning counts as finished when the newest scan ends, although the overtaken one is still
    // blocked.
    ASSERT_TRUE(scanned(browser));
    EXPECT_EQ(browser.referenceCounts().value("orphan.pdf"), 7);
    release.release();
    ASSERT_TRUE(QHEventWait::until([&] { return overtakenReturned.load(); }, 5000));
    // The condition never holds, so this spends the whole wait handling events. A late result thus
    // gets its chance to arrive; without the wait the next check could pass before it did.
    QHEventWait::until([] { return false; }, 300);
    EXPECT_EQ(browser.referenceCounts().value("orphan.pdf"), 7);
    EXPECT_FALSE(browser.isScanningReferences());
}

TEST_F(BrowserFixture, RenamingCarriesTheNewNameIntoTheNotesAndRefusesBadNames)
{
    QHAttachmentBrowserViewController browser;
    ASSERT_TRUE(scanned(browser));
    QHAlertRecorder alerts;
    QString typed;
    // The prompt offers the name without its extension. The presenter reads typed by reference, so
    // each step below sets it before renaming, and returning 0 accepts the dialog.
    QHTextPrompt::setPresenter([&typed](QHTextPrompt &prompt) {
        EXPECT_EQ(prompt.alert.messageText, "Rename Attachment");
        EXPECT_EQ(prompt.text, "photo");
        prompt.text = typed;
        return 0;
    });
    for (const QString &refused : { QStringLiteral("my photo"), QStringLiteral("a(b):c") }) {
        typed = refused;
        browser.renameAttachment(row(browser, "photo.png"));
    }
    // A blank name ends the rename without an alert. The four attempts therefore leave three
    // alerts: two for bad characters and one for the name already taken.
    typed = "  ";
    browser.renameAttachment(row(browser, "photo.png"));
    typed = "old";
    browser.renameAttachment(row(browser, "photo.png"));
    ASSERT_EQ(alerts.alerts.size(), 3);
    EXPECT_EQ(alerts.alerts.at(0).messageText, "Invalid Characters");
    EXPECT_EQ(alerts.alerts.at(0).informativeText,
        "The name contains spaces. These break markdown attachment references or are illegal in file names.");
    // The kinds of characters are named in a fixed order and once each: "a(b):c" has its
    // parentheses first, yet colons lead the message.
    EXPECT_TRUE(alerts.alerts.at(1).informativeText.startsWith("The name contains colons, parentheses."));
    EXPECT_EQ(alerts.alerts.at(2).messageText, "Name Already Exists");
    EXPECT_EQ(alerts.alerts.at(2).informativeText, "An attachment named \"old.png\" already exists.");
    EXPECT_TRUE(QFileInfo::exists(collection.path(".attachments/photo.png")));

    // Spaces at the ends are trimmed and not refused, and the extension is put back, giving
    // holiday.png.
    typed = " holiday ";
    browser.renameAttachment(row(browser, "photo.png"));
    EXPECT_EQ(alerts.alerts.size(), 3);
    EXPECT_TRUE(QFileInfo::exists(collection.path(".attachments/holiday.png")));
    EXPECT_FALSE(QFileInfo::exists(collection.path(".attachments/photo.png")));
    // Trip refers to the picture both by bare name and by its path in the attachments folder. Both
    // forms have to follow the rename.
    EXPECT_TRUE(collection.bytes("Trip.md").contains("![beach](holiday.png)"));
    EXPECT_TRUE(collection.bytes("Trip.md").contains(".attachments/holiday.png"));
    EXPECT_TRUE(collection.bytes("Home.md").contains("![home](holiday.png)"));
    EXPECT_NE(row(browser, "holiday.png"), -1);
}

TEST_F(BrowserFixture, DeletingTakesTheClickedOrphanToTheTrashAndReportsFailures)
{
    QHAttachmentBrowserViewController browser;
    ASSERT_TRUE(scanned(browser));
    QHAlertRecorder alerts;
    QStringList announced;
    QObject observer;
    QHNotificationCenter::defaultCenter().addObserver("qhAttachmentDeleted", &observer,
        QHNotificationCenter::Delivery::postingThread,
        [&](const QHNotification &notification) { announced = notification.userInfo.value("deleted").toStringList(); });

    // The selection is on another row than the click. The menu must act on the clicked file, or
    // photo.png, which is in use, would be the one at risk.
    browser.tableView()->selectRow(row(browser, "photo.png"));
    QMenu menu;
    browser.fillContextMenu(&menu, row(browser, "orphan.pdf"));
    EXPECT_EQ(titles(&menu), QStringList({ "Insert into Note", "-", "Rename…", "Delete…", "-", "Used In", "Copy Filename" }));
    const QList<QAction *> actions = menu.actions();
    const auto remove = std::find_if(actions.cbegin(), actions.cend(), [](QAction *a) { return a->text() == "Delete…"; });
    (*remove)->trigger();
    // One alert only: the question before the deletion. A deletion that succeeds adds no message.
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts.first().messageText, "Delete Attachment?");
    EXPECT_EQ(alerts.alerts.first().informativeText, "\"orphan.pdf\" isn't used in any note or board.");
    EXPECT_EQ(trashed, QStringList({ "orphan.pdf" }));
    EXPECT_TRUE(QFileInfo::exists(trash.filePath("orphan.pdf")));
    EXPECT_TRUE(QFileInfo::exists(collection.path(".attachments/photo.png")));
    EXPECT_EQ(announced, QStringList({ "orphan.pdf" }));

    // Below the last row nothing shows.
    QMenu below;
    browser.fillContextMenu(&below, -1);
    EXPECT_TRUE(below.isEmpty());

    ASSERT_TRUE(scanned(browser));
    // The file is written behind the browser's back, so a reload is needed before it has a row,
    // and a finished scan before it counts as an orphan.
    collection.write(".attachments/spare.pdf", "%PDF-1.4\n");
    browser.reload();
    ASSERT_TRUE(scanned(browser));
    // The refused file is the first of the three selected below, so the test also shows that a
    // failure does not stop the rest.
    failing = { "PHOTO2.PNG" };
    trashed.clear();
    alerts.alerts.clear();
    browser.tableView()->clearSelection();
    for (const QString &name : { QStringLiteral("PHOTO2.PNG"), QStringLiteral("sketch.png"), QStringLiteral("spare.pdf") })
        browser.tableView()->selectionModel()->select(browser.model()->index(row(browser, name), 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QMenu many;
    // Row -1 gave an empty menu above with one row selected. With several selected, the menu
    // offers to delete them all.
    browser.fillContextMenu(&many, -1);
    ASSERT_EQ(titles(&many), QStringList({ "Delete 3 Attachments…" }));
    many.actions().first()->trigger();
    ASSERT_EQ(alerts.alerts.size(), 2);
    EXPECT_EQ(alerts.alerts.at(0).messageText, "Delete 3 Attachments?");
    EXPECT_EQ(alerts.alerts.at(1).messageText, "Some Deletions Failed");
    // Failures take one line each, so a single failure has no line break.
    EXPECT_EQ(alerts.alerts.at(1).informativeText.count(u'\n'), 0);
    EXPECT_TRUE(alerts.alerts.at(1).informativeText.startsWith("PHOTO2.PNG: "));
    // Only files that were really removed are announced. The strokes file went to the trash with
    // its picture but is not named here.
    EXPECT_EQ(announced, QStringList({ "sketch.png", "spare.pdf" }));
    EXPECT_TRUE(trashed.contains("sketch.drawing")) << "the drawing's strokes go with its picture";
    EXPECT_TRUE(QFileInfo::exists(collection.path(".attachments/PHOTO2.PNG")));
}

TEST_F(BrowserFixture, InsertModeAsksForTheInsertHidesTheWindowAndCountsTheUseAtOnce)
{
    // The window is shared by the process and outlives this test, which is why it is hidden again
    // at the end.
    QHAttachmentBrowserWindowController &window = QHAttachmentBrowserWindowController::shared();
    window.showForInsert(std::nullopt, true, false);
    QHAttachmentBrowserViewController &browser = *window.browser();
    ASSERT_TRUE(scanned(browser));
    EXPECT_EQ(window.windowTitle(), "Insert Attachment");
    EXPECT_FALSE(browser.addButton()->isEnabled());
    QString inserted;
    QObject observer;
    QHNotificationCenter::defaultCenter().addObserver("qhInsertAttachment", &observer,
        QHNotificationCenter::Delivery::postingThread,
        [&](const QHNotification &notification) { inserted = notification.userInfo.value("filename").toString(); });
    // In insert mode a double click only posts the request and hides the window; putting the file
    // into a note is left to whoever observes it.
    browser.doubleClickedRow(row(browser, "orphan.pdf"));
    EXPECT_EQ(inserted, "orphan.pdf");
    EXPECT_FALSE(window.isVisible());
    // The observer here just records the name, so no note holds the file yet. Counting the use at
    // once keeps the file from passing for an orphan in the meantime.
    EXPECT_EQ(cell(browser, "orphan.pdf", 3), "1");

    // Drops: only files of attachment types, and only while adding is allowed.
    QTemporaryDir outside;
    QHTest::writeFile(outside.filePath("setup.exe"), QByteArray("MZ\x90\x00", 4));
    // A folder whose name ends like a picture shows that the suffix alone does not make something
    // droppable.
    QDir(outside.path()).mkdir("folder.png");
    QFile::copy(collection.path(".attachments/photo.png"), outside.filePath("new.png"));
    QMimeData refused;
    refused.setUrls({ QUrl::fromLocalFile(outside.filePath("setup.exe")), QUrl::fromLocalFile(outside.filePath("folder.png")) });
    EXPECT_TRUE(browser.droppableFiles(&refused).isEmpty());
    QMimeData picture;
    picture.setUrls({ QUrl::fromLocalFile(outside.filePath("new.png")) });
    EXPECT_EQ(browser.droppableFiles(&picture), QStringList({ outside.filePath("new.png") }));

    // The same window and browser leave insert mode, so the reference taken above stays valid and
    // adding is allowed again.
    window.showBrowser();
    EXPECT_EQ(window.windowTitle(), "Attachment Browser");
    EXPECT_TRUE(browser.addButton()->isEnabled());
    browser.importFiles(browser.droppableFiles(&picture));
    // The imported file has its row as soon as the import returns, without waiting for a scan.
    EXPECT_NE(row(browser, "new.png"), -1);
    window.hide();
}
