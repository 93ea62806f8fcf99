/*
 * Checks how changes made to note files from outside reach the index, the notifications and the
 * task ids in the files. The SyncChanges fixture indexes two notes in a test collection, starts a
 * sync engine on the folder and connects the delegate to it. Some tests change files through a
 * shell and wait for the engine's events; others stop monitoring and call the delegate's handlers
 * themselves, so that no event comes in between. Results are read back through noteRow, while
 * Posts collects the notifications. The own-move records and the registered reconciler are shared
 * by the whole process, so tests that set them clear them again.
 */
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHOwnFileContent.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHCore/Tasks/QHTaskNotificationReconciler.h"
#include "QHCore/Tasks/QHTaskNotificationTiming.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Launch/QHOwnFileMoves.h"
#include "Quillhive/Launch/QHNoteActions.h"
#include "tests/Documents/QHDocumentIndexSupport.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QUuid alphaID(QStringLiteral("5a5a5a5a-0000-4000-8000-000000000001"));
const QUuid betaID(QStringLiteral("5a5a5a5a-0000-4000-8000-000000000002"));

// A note as this application writes it: its block always holds the body digest line.
QString noteText(const QUuid &id, const QString &title, const QString &body)
{
    return QStringLiteral("---\nid: %1\ncreated: 2024-02-01T00:00:00Z\ntitle: %2\nqh-hash: 0000000000000000\n---\n\n%3\n")
        .arg(id.toString(QUuid::WithoutBraces).toUpper(), title, body);
}

// Runs a shell command in the folder as a child process, as a sync tool or a user would.
void shell(const QString &folder, const QString &command)
{
    // Waiting for the process runs no event loop on this thread, so a command with several steps
    // has finished before the loop turns again. A failed assertion leaves just this function; the
    // calling test goes on.
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("sh"), { QStringLiteral("-c"), command });
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

std::shared_ptr<QHNote> noteRow(const QUuid &id)
{
    // Each call replaces the context, so the answer does not come from objects fetched earlier. It
    // is static because callers go on to read the row's tags, tasks and links after the return.
    // Use a returned row before the next call, which destroys the context it came from.
    static std::unique_ptr<QHModelContext> context;
    context = QHModelContainer::shared().newContext();
    const auto rows = context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("id"), id), {}, {} });
    return rows.isEmpty() ? nullptr : rows.first();
}

// The note must not be null. Sorting makes the result independent of the order in which the row
// holds its tags.
QStringList tagTexts(const std::shared_ptr<QHNote> &note)
{
    QStringList texts;
    for (const auto &tag : note->tags())
        texts.append(tag->text());
    texts.sort();
    return texts;
}

// A missing row gives an empty set, so a wait condition that asks for a certain size just stays
// false until the row is there.
QSet<QUuid> rowTaskIDs(const QUuid &id)
{
    QSet<QUuid> ids;
    if (const auto row = noteRow(id)) {
        for (const auto &task : row->tasks())
            ids.insert(task->id());
    }
    return ids;
}

// The task ids the note file's block holds.
QSet<QUuid> fileTaskIDs(const QString &path, const QUuid &id)
{
    // An unreadable file gives the same empty set as a file without tasks. Comparing it with the
    // row's ids proves something only together with a check that the row has tasks, since two
    // empty sets are equal.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QUuid> ids;
    for (const auto &entry : QHFileFrontMatter::readNote(QString::fromUtf8(file.readAll()), id).frontMatter.taskEntries)
        ids.insert(entry.id);
    return ids;
}

// Counts a notification's posts and keeps the note ids they carried.
struct Posts {
    explicit Posts(const QString &name)
    {
        // A post without a note id is recorded as a null id, so the length of ids counts the posts
        // either way.
        observer = QHNotificationCenter::defaultCenter().addObserver(name, nullptr,
            QHNotificationCenter::Delivery::postingThread,
            [this](const QHNotification &n) { ids.append(n.userInfo.value(QStringLiteral("noteID")).toUuid()); });
    }
    // The observer's function holds a pointer to this object, so it has to be removed before the
    // object goes.
    ~Posts() { QHNotificationCenter::defaultCenter().removeObserver(observer); }
    QMetaObject::Connection observer;
    QList<QUuid> ids;
};

// Notes when each reconcile ran, in milliseconds since the test started the clock. The clock must
// be started before the first call.
struct CountingReconciler : QHTaskNotificationReconciler {
    void reconcile() override { times.append(clock.elapsed()); }
    QElapsedTimer clock;
    QList<qint64> times;
};

// Members are destroyed in reverse order, so the engine pointer and the delegate go before the
// collection whose folder they work on.
class SyncChanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Symbolic links in the temporary path are resolved, because tests compare paths built
        // from root with the ones stored in the rows.
        root = QDir(collection.folder.path()).canonicalPath();
        // The shell commands move files into this folder and would fail without it.
        QDir(root).mkpath(QStringLiteral(".trash"));
        write(QStringLiteral("Alpha.md"), noteText(alphaID, QStringLiteral("Alpha"), QStringLiteral("First #old")));
        write(QStringLiteral("Beta.md"), noteText(betaID, QStringLiteral("Beta"), QStringLiteral("Second")));
        // Set here so that the waits in the tests do not depend on the default timings.
        QHSyncTimings timings;
        timings.deletionHold = 300;
        timings.eventBatch = 100;
        engine = std::make_shared<QHSyncEngine>(root, timings);
        // The index is filled before monitoring starts, so both notes have their rows when the
        // first event arrives.
        delegate.rebuildCache(*engine);
        engine->startMonitoring();
        delegate.observeSyncChanges(engine);
    }

    // Tests that call the handlers themselves have stopped the engine already, so this is often
    // the second stop.
    void TearDown() override { engine->stopMonitoring(); }

    // Replaces the whole file. It is closed on return, so a handler called next reads the complete
    // text.
    void write(const QString &name, const QString &text)
    {
        QFile file(QDir(root).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    QHDocumentTest::ActiveCollection collection;
    QString root;
    AppDelegate delegate;
    std::shared_ptr<QHSyncEngine> engine;
};

} // namespace

TEST(QHOwnFileMoves, RecordsMatchOnceWithinASecondAndTenMinutes)
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The clock reads a local variable, so a case can age a record without waiting. It has to be
    // taken out before the test ends, because the function refers to that variable.
    QHOwnFileMoves::setClock([&now] { return now; });
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Moved.md"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Read back from the file, so that the offsets below count from the date the file system
    // really stored.
    const QDateTime modified = QFileInfo(path).lastModified().toUTC();
    const QUuid id = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();

    struct Case {
        const char *name;
        qint64 dateOffsetMs;
        qint64 laterSeconds;
        bool otherID;
        bool expected;
    };
    // Half a second apart still matches and one and a half does not; 601 seconds is one more than
    // the ten minutes a record lasts. The clock is not turned back after that case, which does no
    // harm because each case records anew.
    for (const Case &c : { Case { "0.5 s apart", 500, 0, false, true }, Case { "1.5 s apart", 1500, 0, false, false },
             Case { "after 601 s", 0, 601, false, false }, Case { "another note", 0, 0, true, false } }) {
        QHOwnFileMoves::reset();
        QHOwnFileMoves::record(path, id);
        now = now.addSecs(c.laterSeconds);
        EXPECT_EQ(
            QHOwnFileMoves::isOwnMove(path, c.otherID ? other : id, modified.addMSecs(c.dateOffsetMs)), c.expected)
            << c.name;
        // Matched, consumed by a date too far off, or expired: a second echo of the note is
        // foreign. Another note's check leaves the record (below).
        if (!c.otherID) {
            EXPECT_FALSE(QHOwnFileMoves::isOwnMove(path, id, modified)) << c.name;
        }
    }
    // Another note's check leaves the record for the right note.
    QHOwnFileMoves::reset();
    QHOwnFileMoves::record(path, id);
    EXPECT_FALSE(QHOwnFileMoves::isOwnMove(path, other, modified));
    EXPECT_TRUE(QHOwnFileMoves::isOwnMove(path, id, modified));

    // Without a readable date any date matches; "./" and "../" name the same place.
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("Gone.md"));
    QHOwnFileMoves::record(missing, id);
    // Neither the folder "sub" nor the file exists, so the two spellings can match only by tidying
    // the path as text, not by looking it up on disk.
    EXPECT_TRUE(QHOwnFileMoves::isOwnMove(
        dir.path() + QStringLiteral("/./sub/../Gone.md"), id, QDateTime::currentDateTimeUtc().addYears(-3)));
    QHOwnFileMoves::setClock({});
    QHOwnFileMoves::reset();
}

TEST_F(SyncChanges, OutsideMoveEditAndRemovalReachTheIndexWithTheirNotifications)
{
    // Registered before the first change, so that no post is missed.
    Posts trashed(qhNoteRemotelyTrashed);
    Posts deleted(qhNoteRemotelyDeleted);
    Posts rebuilt(qhCacheRebuilt);

    shell(root, QStringLiteral("mv Alpha.md .trash/"));
    ASSERT_TRUE(QHEventWait::until([] { return noteRow(alphaID) && noteRow(alphaID)->isTrashed(); }, 5000));
    EXPECT_EQ(noteRow(alphaID)->fileURL(), root + QStringLiteral("/.trash/Alpha.md"));
    // Goes on well past the first sign of success, so that a repeated notification would show up
    // as a second id.
    QHEventWait::wait(800);
    EXPECT_EQ(trashed.ids, QList<QUuid> { alphaID });

    shell(root, QStringLiteral("printf '\\nNow #newtag\\n' >> Beta.md"));
    ASSERT_TRUE(QHEventWait::until(
        [] { return noteRow(betaID) && tagTexts(noteRow(betaID)).contains(QStringLiteral("newtag")); }, 5000));
    EXPECT_FALSE(rebuilt.ids.isEmpty());

    shell(root, QStringLiteral("rm Beta.md"));
    ASSERT_TRUE(QHEventWait::until([] { return !noteRow(betaID); }, 5000));
    // The row can be gone before the notification arrives. The result of this wait is not needed,
    // because the next line checks the ids.
    QHEventWait::until([&] { return !deleted.ids.isEmpty(); }, 1000);
    // Alpha's id would be here too if its move into the trash had been reported as a deletion.
    EXPECT_EQ(deleted.ids, QList<QUuid> { betaID });
}

// A block with our id and no created date (written by hand or another tool) reads under the one
// rule of every note reader: the change still reaches the index.
// The write-backs of a burst are written together once it ends: each file gets the task ids its
// row was given, and an edit made after the burst is not overwritten by them.
TEST_F(SyncChanges, TheTaskIDsOfABurstOfEditsReachEachFile)
{
    const QString alpha = QDir(root).filePath(QStringLiteral("Alpha.md"));
    const QString beta = QDir(root).filePath(QStringLiteral("Beta.md"));
    // Both files change in one command, so the edits arrive close together. The "--" keeps printf
    // from taking the leading dash of the text for an option.
    shell(root,
        QStringLiteral("printf -- '- [ ] pay\\n' >> Alpha.md; printf -- '- [ ] call\\n- [ ] write\\n' >> Beta.md"));
    ASSERT_TRUE(QHEventWait::until(
        [&] {
            // The sizes are checked first, since a row without tasks would equal a file without
            // ids. After that each file must hold exactly the ids of its own row.
            return rowTaskIDs(alphaID).size() == 1 && rowTaskIDs(betaID).size() == 2
                && fileTaskIDs(alpha, alphaID) == rowTaskIDs(alphaID)
                && fileTaskIDs(beta, betaID) == rowTaskIDs(betaID);
        },
        5000));

    shell(root, QStringLiteral("printf -- 'Later #after\\n' >> Alpha.md"));
    ASSERT_TRUE(QHEventWait::until([] { return tagTexts(noteRow(alphaID)).contains(QStringLiteral("after")); }, 5000));
    // Gives a late write-back time to happen; one made from the older text would drop the line
    // just added.
    QHEventWait::wait(500);
    QFile file(alpha);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The two lines stand directly after each other, so writing the ids changed nothing between
    // them in the body.
    EXPECT_TRUE(text.contains(QStringLiteral("- [ ] pay\nLater #after\n")));
    EXPECT_EQ(fileTaskIDs(alpha, alphaID), rowTaskIDs(alphaID));
}

// More write-backs than the loop holds at once: the first ones are written while the rest of the
// burst is handled, and none is lost.
TEST_F(SyncChanges, EveryNoteOfALongBurstGetsItsTaskIDs)
{
    constexpr int count = 300;
    QList<QUuid> ids;
    // Each note has its own id and exactly one task, so one id per row and the same one in the
    // file means that the note is done.
    for (int i = 0; i < count; ++i) {
        ids.append(QUuid::createUuid());
        write(QStringLiteral("Many %1.md").arg(i),
            noteText(ids.last(), QStringLiteral("Many %1").arg(i), QStringLiteral("- [ ] task %1").arg(i)));
    }
    // Gives up at the first unfinished note, so an early look costs little; a full pass reads all
    // 300 rows and files.
    const auto settled = [&] {
        for (int i = 0; i < count; ++i) {
            const QSet<QUuid> row = rowTaskIDs(ids.at(i));
            if (row.size() != 1
                || fileTaskIDs(QDir(root).filePath(QStringLiteral("Many %1.md").arg(i)), ids.at(i)) != row)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(QHEventWait::until(settled, 30000));
}

// A block without our body digest was written by hand or by another tool: its new task gets a row
// and an id in the index, and the file stays as its writer left it.
TEST_F(SyncChanges, ANewTaskInAHandMadeNoteIsIndexedWithoutWritingTheFile)
{
    const QString path = QDir(root).filePath(QStringLiteral("Alpha.md"));
    // The whole file is replaced, so the block has an id and a created date but no digest line.
    // The id is filled in before the shell sees the text.
    shell(root,
        QStringLiteral("printf -- '---\\nid: %1\\ncreated: 2024-02-01T00:00:00Z\\n---\\n# Alpha\\n- [ ] by hand\\n' > Alpha.md")
            .arg(alphaID.toString(QUuid::WithoutBraces).toUpper()));
    ASSERT_TRUE(QHEventWait::until([&] { return rowTaskIDs(alphaID).size() == 1; }, 5000));
    // The row already has its task here. The extra time is for a write-back that must not come,
    // and the comparison then covers the whole file.
    QHEventWait::wait(1500);
    EXPECT_EQ(QString::fromUtf8(QHTest::readFile(path)),
        QStringLiteral("---\nid: %1\ncreated: 2024-02-01T00:00:00Z\n---\n# Alpha\n- [ ] by hand\n")
            .arg(alphaID.toString(QUuid::WithoutBraces).toUpper()));
}

TEST_F(SyncChanges, AnEditToANoteWhoseBlockLacksItsCreatedDateReachesTheIndex)
{
    // The id is all that the new block keeps, and it is what ties the file to Alpha's row; the tag
    // in the body shows that the new text was read.
    shell(root, QStringLiteral("printf -- '---\\nid: %1\\n---\\n# Alpha\\nBy hand #handtag\\n' > Alpha.md")
                    .arg(alphaID.toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_TRUE(QHEventWait::until(
        [] { return noteRow(alphaID) && tagTexts(noteRow(alphaID)).contains(QStringLiteral("handtag")); }, 5000));
}

TEST_F(SyncChanges, AnEditDuringARebuildIsInTheIndexAfterIt)
{
    // Stands in for a running rebuild. The change must be held back and not dropped: nothing
    // reaches the index while the flag is set, and after it is cleared the tag appears without
    // another change to the file.
    delegate.isRebuildingCache = true;
    shell(root, QStringLiteral("printf '\\nLater #during\\n' >> Alpha.md"));
    QHEventWait::wait(1500);
    EXPECT_FALSE(tagTexts(noteRow(alphaID)).contains(QStringLiteral("during")));
    delegate.isRebuildingCache = false;
    EXPECT_TRUE(QHEventWait::until([] { return tagTexts(noteRow(alphaID)).contains(QStringLiteral("during")); }, 3000));
}

TEST_F(SyncChanges, ImportEchoesAreSkippedOnce)
{
    const QString path = QDir(root).filePath(QStringLiteral("Alpha.md"));
    // Recorded before the write, because the event can follow as soon as the file changes.
    QHImportActivity::recordWritten(path);
    shell(root, QStringLiteral("printf '\\nImported #imported\\n' >> Alpha.md"));
    QHEventWait::wait(1500);
    EXPECT_FALSE(tagTexts(noteRow(alphaID)).contains(QStringLiteral("imported")));
    // Handling the event has used up the record, so there is nothing left to consume and a later
    // edit of the same file would not be taken for an import.
    EXPECT_FALSE(QHImportActivity::consumeImportEcho(path));
}

TEST_F(SyncChanges, TenQuickChangesGiveOneReconcileASecondAfterTheLast)
{
    auto reconciler = std::make_shared<CountingReconciler>();
    QHTaskNotificationReconciler::setRegistered(reconciler);
    // Reconciling is scheduled only while this setting is on, as the last part of the test shows.
    QHUserDefaults::standard().setBool(QHNotificationSettingsKeys::enabled, true);
    reconciler->clock.start();
    qint64 last = 0;
    // The first and last calls lie at least 1350 ms apart, longer than the one-second delay. If a
    // call did not restart the delay, a reconcile would run in the middle of the loop.
    for (int i = 0; i < 10; ++i) {
        delegate.scheduleSyncNotificationReconcile();
        last = reconciler->clock.elapsed();
        QHEventWait::wait(150);
    }
    ASSERT_TRUE(QHEventWait::until([&] { return !reconciler->times.isEmpty(); }, 3000));
    // Time enough for a second reconcile to run, which would make the count two.
    QHEventWait::wait(1200);
    ASSERT_EQ(reconciler->times.size(), 1);
    // The limit is 900 and not 1000 because the last call's time is noted after it returns, and
    // timers may fire a little early.
    EXPECT_GE(reconciler->times.first() - last, 900);

    // Off: nothing is scheduled.
    QHUserDefaults::standard().setBool(QHNotificationSettingsKeys::enabled, false);
    delegate.scheduleSyncNotificationReconcile();
    QHEventWait::wait(1300);
    EXPECT_EQ(reconciler->times.size(), 1);
    // The registration is shared by the process, so it is cleared for the tests that follow.
    QHTaskNotificationReconciler::setRegistered(nullptr);
}

TEST_F(SyncChanges, OwnTrashAndRestoreAreNotHandledAgain)
{
    Posts trashed(qhNoteRemotelyTrashed);
    Posts rebuilt(qhCacheRebuilt);
    // Lets events from the fixture's own file writes pass; clearing the list then leaves just the
    // posts caused by the actions below.
    QHEventWait::wait(500);
    rebuilt.ids.clear();
    EXPECT_TRUE(QHNoteActions::trash({ alphaID }).isClean());
    // Trashing moves the file, and the engine sees that move like one from outside. The wait gives
    // its event time to arrive, and it must cause no notification.
    QHEventWait::wait(1500);
    EXPECT_TRUE(trashed.ids.isEmpty());
    EXPECT_TRUE(rebuilt.ids.isEmpty());
    EXPECT_TRUE(noteRow(alphaID)->isTrashed());
    EXPECT_TRUE(QHNoteActions::restore({ alphaID }).isClean());
    QHEventWait::wait(1500);
    EXPECT_TRUE(rebuilt.ids.isEmpty());
    EXPECT_FALSE(noteRow(alphaID)->isTrashed());
    // Restoring brings the file back to its old place, and the row's path follows it.
    EXPECT_EQ(noteRow(alphaID)->fileURL(), root + QStringLiteral("/Alpha.md"));
}

TEST_F(SyncChanges, AddedFilesTakeOverTheRowAtTheirPlaceAndNewOnesInTheTrashAreTrashed)
{
    Posts trashed(qhNoteRemotelyTrashed);
    // From here on the test alone decides what is handled and when.
    engine->stopMonitoring();
    // Another device wrote Beta.md with an id of its own: the row at that place takes it.
    const QUuid newID = QUuid::createUuid();
    write(QStringLiteral("Beta.md"), noteText(newID, QStringLiteral("Beta"), QStringLiteral("Second #moved")));
    const QString beta = QDir(root).filePath(QStringLiteral("Beta.md"));
    EXPECT_TRUE(delegate.handleAddedNoteFile(QHSyncEngine::parseDocumentReference(beta)));
    // The lookup by the old id must fail: the row now belongs to the id written in the file.
    EXPECT_EQ(noteRow(betaID), nullptr);
    ASSERT_NE(noteRow(newID), nullptr);
    EXPECT_EQ(tagTexts(noteRow(newID)), QStringList { QStringLiteral("moved") });
    // Still two rows, Alpha's and Beta's, so the existing row took the new id and no second one
    // was added beside it.
    EXPECT_EQ(QHModelContainer::shared().newContext()->fetchCount<QHNote>(), 2);

    // A new file inside ".trash" is made trashed, with no notification for it.
    const QUuid gammaID = QUuid::createUuid();
    write(QStringLiteral(".trash/Gamma.md"), noteText(gammaID, QStringLiteral("Gamma"), QStringLiteral("Third")));
    EXPECT_TRUE(delegate.handleAddedNoteFile(
        QHSyncEngine::parseDocumentReference(QDir(root).filePath(QStringLiteral(".trash/Gamma.md")))));
    ASSERT_NE(noteRow(gammaID), nullptr);
    EXPECT_TRUE(noteRow(gammaID)->isTrashed());
    EXPECT_TRUE(trashed.ids.isEmpty());

    // Our own write, reported back with the row's date and place: nothing to do.
    const QHDocumentReference own = QHSyncEngine::parseDocumentReference(beta);
    // Marks the content now in the file as written by this application, which is how the handlers
    // below can tell an echo from a foreign change.
    QHOwnFileContent::recordDigest(own.contentDigest, beta);
    EXPECT_FALSE(delegate.handleAddedNoteFile(own));
    EXPECT_FALSE(delegate.handleModifiedNoteFile(own));
    // A modification of a note the index does not know is not handled.
    QHDocumentReference unknown = own;
    unknown.id = QUuid::createUuid();
    EXPECT_FALSE(delegate.handleModifiedNoteFile(unknown));
}

TEST_F(SyncChanges, ANoteThatArrivesAfterTheNotesLinkingToItTakesTheirLinks)
{
    engine->stopMonitoring();
    Posts linked(qhLinkRowsChanged);
    const QUuid fromID = QUuid::createUuid();
    write(QStringLiteral("From.md"), noteText(fromID, QStringLiteral("From"), QStringLiteral("See [[Later]].")));
    // The linking note is indexed first, while no note called Later exists, so its link is stored
    // without a target.
    ASSERT_TRUE(delegate.handleAddedNoteFile(
        QHSyncEngine::parseDocumentReference(QDir(root).filePath(QStringLiteral("From.md")))));
    const auto target = [&] {
        const auto links = noteRow(fromID)->backLinks();
        return links.isEmpty() ? std::nullopt : links.first()->targetNoteID();
    };
    EXPECT_EQ(target(), std::nullopt) << "no note is titled so yet";

    const QUuid laterID = QUuid::createUuid();
    write(QStringLiteral("Later.md"), noteText(laterID, QStringLiteral("Later"), QStringLiteral("Here.")));
    // Adding the note must also complete links stored earlier: From.md is not touched or handled
    // again, yet its link now has a target.
    ASSERT_TRUE(delegate.handleAddedNoteFile(
        QHSyncEngine::parseDocumentReference(QDir(root).filePath(QStringLiteral("Later.md")))));
    EXPECT_EQ(target(), laterID);
    // The list began before From.md was added, so a single id also shows that adding it posted
    // nothing.
    EXPECT_EQ(linked.ids, QList<QUuid> { fromID }) << "the linking note is told its links changed";
}

TEST_F(SyncChanges, ANoteDeletedElsewhereKeepsTheUnsavedEditsOfItsOpenDocument)
{
    engine->stopMonitoring();
    Posts deleted(qhNoteRemotelyDeleted);
    const QString beta = QDir(root).filePath(QStringLiteral("Beta.md"));
    QHDocumentController controller;
    QHDocument document;
    document.initWithContentsOfURL(beta, QHDocumentTypes::markdown);
    ASSERT_EQ(document.noteID, betaID);
    // The document is a local object handed over by address, so it has to be removed from the
    // controller again before the test ends.
    controller.addDocument(&document);
    document.documentText = QStringLiteral("Typed and not saved");
    document.updateChangeCount(QHBaseDocument::ChangeType::done);

    // The file goes first and the handler is called after it, the order in which a real deletion
    // is noticed.
    QFile::remove(beta);
    delegate.handleDeletedNoteFile(beta);
    EXPECT_EQ(noteRow(betaID), nullptr);
    EXPECT_EQ(deleted.ids, QList<QUuid> { betaID });
    EXPECT_TRUE(document.isDocumentEdited());
    // The flag is still set when the handler returns and falls only once the event loop has run,
    // which the short wait allows.
    EXPECT_TRUE(delegate.isTearingDownRemoteDelete);
    QHEventWait::wait(50);
    EXPECT_FALSE(delegate.isTearingDownRemoteDelete);
    controller.removeDocument(&document);

    // The deletion of a file no row knows changes nothing and posts nothing.
    delegate.handleDeletedNoteFile(QDir(root).filePath(QStringLiteral("Never.md")));
    EXPECT_EQ(deleted.ids.size(), 1);
}

// Modified files handled as one run give each row what handling them one by one would: a tag one
// note lets go of and the next takes stays, a note the index does not know changes nothing, and
// the run ends after a title change, so that a later link to the new title finds the note.
TEST_F(SyncChanges, ARunOfModifiedFilesFillsEachRowAndEndsAfterATitleChange)
{
    engine->stopMonitoring();
    const QUuid gammaID = QUuid::createUuid();
    const QUuid deltaID = QUuid::createUuid();
    write(QStringLiteral("Gamma.md"), noteText(gammaID, QStringLiteral("Gamma"), QStringLiteral("Third")));
    write(QStringLiteral("Delta.md"), noteText(deltaID, QStringLiteral("Delta"), QStringLiteral("Fourth")));
    // Gamma and Delta were written after the fixture built the index with monitoring stopped, so
    // they get their rows here.
    delegate.rebuildCache(*engine);
    Posts trashed(qhNoteRemotelyTrashed);

    // Alpha gives up the tag "old" and, further down, Beta takes it. Were the tag removed as soon
    // as Alpha let go of it, Beta would end up without it.
    write(QStringLiteral("Alpha.md"), noteText(alphaID, QStringLiteral("Alpha"), QStringLiteral("See [[Gamma]]")));
    shell(root, QStringLiteral("mv Beta.md .trash/ && mv Gamma.md Gamma2.md"));
    write(QStringLiteral(".trash/Beta.md"), noteText(betaID, QStringLiteral("Beta"), QStringLiteral("Second #old")));
    write(QStringLiteral("Delta.md"), noteText(deltaID, QStringLiteral("Delta"), QStringLiteral("See [[Gamma2]]")));
    const auto reference
        = [&](const QString &name) { return QHSyncEngine::parseDocumentReference(QDir(root).filePath(name)); };
    // Alpha's place and content under an id that no row has, set in the middle of the run to show
    // that it does not stop the notes after it.
    QHDocumentReference unknown = reference(QStringLiteral("Alpha.md"));
    unknown.id = QUuid::createUuid();
    const QList<QHDocumentReference> run { reference(QStringLiteral("Alpha.md")), unknown,
        reference(QStringLiteral(".trash/Beta.md")), reference(QStringLiteral("Gamma2.md")),
        reference(QStringLiteral("Delta.md")) };
    // Five files go in and four answers come back. Alpha is handled, the unknown id is refused,
    // Beta is handled, and Gamma2 is handled but changes its title, which ends the run before
    // Delta.
    EXPECT_EQ(delegate.handleModifiedNoteFiles(run), (QList<bool> { true, false, true, true }));

    // Gives no value for a missing row, for any number of links other than one, and for a link
    // without a target.
    const auto linkTarget = [](const QUuid &id) -> std::optional<QUuid> {
        const auto row = noteRow(id);
        if (!row || row->backLinks().size() != 1)
            return std::nullopt;
        return row->backLinks().first()->targetNoteID();
    };
    EXPECT_TRUE(tagTexts(noteRow(alphaID)).isEmpty());
    // Alpha comes before the renamed note in the run, so its link to the old title still found
    // Gamma.
    EXPECT_EQ(linkTarget(alphaID), gammaID);
    EXPECT_EQ(tagTexts(noteRow(betaID)), QStringList { QStringLiteral("old") });
    EXPECT_TRUE(noteRow(betaID)->isTrashed());
    // The block in the file still says Gamma; the row's title follows the new file name.
    EXPECT_EQ(noteRow(gammaID)->title(), QStringLiteral("Gamma2"));
    EXPECT_FALSE(linkTarget(deltaID).has_value());

    // The caller has to pass on what the run left over. With the new title in the index, Delta's
    // link now finds the note.
    EXPECT_EQ(delegate.handleModifiedNoteFiles({ run.last() }), QList<bool> { true });
    EXPECT_EQ(linkTarget(deltaID), gammaID);
    // Gives the notifications time to arrive. Beta is the only note whose file moved into the
    // trash, so it is the only one reported.
    QHEventWait::wait(50);
    EXPECT_EQ(trashed.ids, QList<QUuid> { betaID });
}
