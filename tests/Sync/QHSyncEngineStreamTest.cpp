/*
 * Checks what a folder engine announces when files change on a real disk: each test alters a
 * watched folder, then collects the changes until the stream falls quiet. The engine must know a
 * note before the change, so the scan comes before startMonitoring. A file that vanishes is held
 * for a while, and if the same note turns up elsewhere within that time, the two events become one
 * modification; otherwise a deletion follows. Most expectations therefore count the changes
 * exactly, since a wrong pairing shows up as an extra one. The reconcile test works without a
 * watch and compares the known references with the disk on request.
 */
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHSyncTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace QHSyncTest;
using Kind = QHSyncChange::Kind;

namespace {

// A watched collection with one note, a.md, known to the engine.
struct WatchedFolder {
    QString root;
    QUuid id = QUuid::createUuid();
    std::unique_ptr<QHSyncEngine> engine;

    explicit WatchedFolder(const QString &name)
        : root(QHTest::homeDir() + u'/' + name)
    {
        QDir(root).removeRecursively();
        writeNote(root + "/a.md", id, "first");
        // These folders exist before the watch begins, so later writes in them are tested as files
        // appearing in folders already there.
        QDir().mkpath(root + "/.daily");
        QDir().mkpath(root + "/.attachments");
        engine = std::make_unique<QHSyncEngine>(root, quick());
        // Without this scan a.md would be unknown, and renaming it would look like a new note.
        engine->discoverDocuments();
        engine->startMonitoring();
    }
    // The quiet time must outlast the deletion hold, or a held deletion would come only after the
    // list was returned. A shorter one suits changes that are announced at once.
    QList<QHSyncChange> changes(int quietMs = 1200) { return collect(*engine->changes(), quietMs); }
};

} // namespace

TEST(SyncEngineStream, RenameIsOneModificationAtTheNewPlace)
{
    WatchedFolder folder("rename");
    ASSERT_TRUE(QFile::rename(folder.root + "/a.md", folder.root + "/b.md"));
    const auto changes = folder.changes();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, Kind::modified);
    EXPECT_EQ(changes[0].reference.fileURL, folder.root + "/b.md");
    // The cache is keyed by id, so the rename replaces the path under the same key and leaves no
    // second entry.
    EXPECT_EQ(folder.engine->cachedReferences().value(folder.id).fileURL, folder.root + "/b.md");
}

TEST(SyncEngineStream, RemovalIsOneDeletionAfterTheHold)
{
    WatchedFolder folder("remove");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QFile::remove(folder.root + "/a.md"));
    const auto changes = folder.changes();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, Kind::deleted);
    EXPECT_EQ(changes[0].url, folder.root + "/a.md");
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_TRUE(folder.engine->cachedReferences().isEmpty());
}

TEST(SyncEngineStream, SaveByReplacementIsOneModification)
{
    WatchedFolder folder("replace");
    // The temporary file sits in the watched folder and carries the note's id, yet it must cause
    // no change of its own.
    QHTest::writeFile(folder.root + "/.a.md.tmp", noteText(folder.id, "second").toUtf8());
    // The system call replaces an existing target in one step; QFile::rename would refuse because
    // a.md exists.
    ASSERT_EQ(::rename(QFile::encodeName(folder.root + "/.a.md.tmp").constData(),
                  QFile::encodeName(folder.root + "/a.md").constData()),
        0);
    const auto changes = folder.changes();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, Kind::modified);
    EXPECT_EQ(changes[0].reference.snippet, "second");
}

TEST(SyncEngineStream, DeleteThenRecreateUnderAnotherNameWithinTheHoldIsOneModification)
{
    WatchedFolder folder("recreate");
    const QByteArray text = QHTest::readFile(folder.root + "/a.md");
    ASSERT_TRUE(QFile::remove(folder.root + "/a.md"));
    // The pause lets the removal be seen on its own before c.md appears, while staying within the
    // hold. The id inside the copied text then joins the two.
    QThread::msleep(200);
    QHTest::writeFile(folder.root + "/c.md", text);
    const auto changes = folder.changes();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, Kind::modified);
    EXPECT_EQ(changes[0].reference.fileURL, folder.root + "/c.md");
}

// A note whose block another application wrote has no id of its own in the file: its identity is
// its place, and moving it must not make it another note.
TEST(SyncEngineStream, MovingANoteWithAnotherApplicationsBlockIsOneModificationOfTheSameNote)
{
    const QString root = QHTest::homeDir() + "/foreign-move";
    QDir(root).removeRecursively();
    // QFile::rename makes no folders, so the target folder has to be there before the move.
    QDir().mkpath(root + "/b");
    const QByteArray text = "---\ntags: [release]\naliases:\n  - x\n---\n- [ ] Ship it\n";
    QHTest::writeFile(root + "/a/x.md", text);
    // A hold well above the pause between the delete and the write below, and waits that allow for
    // a busy machine: what is checked is the pairing, not the speed.
    QHSyncTimings timings = quick();
    timings.deletionHold = 2500;
    auto engine = std::make_unique<QHSyncEngine>(root, timings);
    const auto listed = engine->discoverDocuments();
    ASSERT_EQ(listed.size(), 1);
    const QHDocumentReference before = listed.first();
    engine->startMonitoring();

    ASSERT_TRUE(QFile::rename(root + "/a/x.md", root + "/b/x.md"));
    // The wait of 3000 is longer than the hold of 2500, so a deletion wrongly left pending would
    // still arrive here and make the count two.
    auto changes = collect(*engine->changes(), 3000);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, Kind::modified);
    EXPECT_EQ(changes[0].reference.id, before.id);
    EXPECT_EQ(changes[0].reference.fileURL, root + "/b/x.md");
    EXPECT_EQ(changes[0].reference.contentDigest, before.contentDigest);
    // The id is kept by the engine alone: following the note must not write one into a block that
    // belongs to another application.
    EXPECT_EQ(QHTest::readFile(root + "/b/x.md"), text);

    // Edited at its new place, and deleted then written back under another name, it stays the
    // same note.
    QHTest::writeFile(root + "/b/x.md", text + "- [ ] Announce it\n");
    changes = collect(*engine->changes(), 3000);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, Kind::modified);
    EXPECT_EQ(changes[0].reference.id, before.id);
    const QByteArray edited = QHTest::readFile(root + "/b/x.md");
    ASSERT_TRUE(QFile::remove(root + "/b/x.md"));
    QThread::msleep(200);
    // Folder and name both differ from the removed file, so what ties y.md to the note is its
    // identical bytes, written 200 ms into a hold of 2500.
    QHTest::writeFile(root + "/y.md", edited);
    changes = collect(*engine->changes(), 3000);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, Kind::modified);
    EXPECT_EQ(changes[0].reference.id, before.id);
    EXPECT_EQ(changes[0].reference.fileURL, root + "/y.md");

    // A later start that seeds the references it kept (as the index rows hold them) reads the
    // note under that id, and a new file at the old place is another note.
    const QList<QHDocumentReference> kept = engine->cachedReferences().values();
    // The first engine is gone before the new file is written, so the second one has only the
    // seeded references to go by.
    engine.reset();
    QHTest::writeFile(root + "/a/x.md", "---\ntags: [other]\n---\nAnother note\n");
    QHSyncEngine later(root, quick());
    later.seedReferences(kept);
    EXPECT_EQ(later.discoverDocumentReference(root + "/y.md").id, before.id);
    EXPECT_EQ(later.readDocument(root + "/y.md").id, before.id);
    // The id was first given to the note at a/x.md. It now belongs to y.md, so a file newly found
    // at the old place must not receive it again.
    EXPECT_NE(later.discoverDocumentReference(root + "/a/x.md").id, before.id);
}

TEST(SyncEngineStream, DailyNotesAreSeenAndAttachmentsAreNot)
{
    WatchedFolder folder("hidden");
    writeNote(folder.root + "/.attachments/x.md", QUuid::createUuid(), "not a note");
    writeNote(folder.root + "/.daily/2024-03-02.md", QUuid::createUuid(), "daily");
    // This copy holds the id of a.md. If it were read as a note, it would be announced as a
    // modification and take over the cached place.
    writeNote(folder.root + "/a.sync-conflict-20240301-101010-ABCDEFG.md", folder.id, "conflict copy");
    const auto changes = folder.changes();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, Kind::added);
    EXPECT_EQ(changes[0].reference.fileURL, folder.root + "/.daily/2024-03-02.md");
}

TEST(SyncEngineStream, AnUnknownFileRemovedIsDeletedAtOnceAndACopyWithAKnownIdIsAModification)
{
    WatchedFolder folder("copies");
    // Both files now carry one id, and the cache has room for one place per id: the newer file
    // takes it, and a.md stays on disk without an entry.
    QHTest::writeFile(folder.root + "/copy.md", QHTest::readFile(folder.root + "/a.md"));
    auto changes = folder.changes();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, Kind::modified);
    EXPECT_EQ(folder.engine->cachedReferences().value(folder.id).fileURL, folder.root + "/copy.md");

    // a.md is no longer the cached place of its note, so its removal is announced at once.
    ASSERT_TRUE(QFile::remove(folder.root + "/a.md"));
    changes = folder.changes(300);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, Kind::deleted);
    EXPECT_EQ(changes[0].url, folder.root + "/a.md");
}

TEST(SyncEngineStream, ABurstOfFiveThousandCreatesLosesNoEvent)
{
    WatchedFolder folder("burst");
    constexpr int count = 5000;
    // The first write also creates the burst folder, so files keep arriving while the engine is
    // still taking notice of the folder itself.
    for (int i = 0; i < count; ++i)
        writeNote(folder.root + QStringLiteral("/burst/n%1.md").arg(i), QUuid::createUuid(), QString::number(i));
    const auto changes = folder.changes(3000);
    // Paths are gathered in a set and other kinds are passed over, so a file announced twice
    // counts once; what is tested is that none is missing.
    QSet<QString> added;
    for (const auto &change : changes) {
        if (change.kind == Kind::added)
            added.insert(change.reference.fileURL);
    }
    EXPECT_EQ(added.size(), count);
    // The 5000 new notes and a.md from the fixture make 5001.
    EXPECT_EQ(folder.engine->cachedReferences().size(), count + 1);
}

TEST(SyncEngineStream, ReconcileAnnouncesFilesGoneWhileUnwatchedAndIsThrottled)
{
    const QString root = QHTest::homeDir() + "/reconcile";
    QDir(root).removeRecursively();
    const QUuid id = QUuid::createUuid();
    writeNote(root + "/gone.md", id, "gone");
    writeNote(root + "/kept.md", QUuid::createUuid(), "kept");
    QHSyncTimings timings = quick();
    timings.reconcileThrottle = 300;
    QHSyncEngine engine(root, timings);

    // Before the first scan there is nothing to compare with, so this call must neither announce
    // anything nor count as the scan.
    engine.reconcile();
    EXPECT_FALSE(engine.initialScanComplete());
    engine.discoverDocuments();
    ASSERT_TRUE(QFile::remove(root + "/gone.md"));
    // The scan itself starts the throttle: this call comes within 300 ms of it and is skipped,
    // although gone.md is already missing.
    engine.reconcile();
    EXPECT_FALSE(engine.changes()->tryNext().has_value()) << "a reconcile right after the scan does nothing";

    // 400 ms is past the throttle of 300, so the next call really compares. No watch is running,
    // so the deletion can only come from it.
    QThread::msleep(400);
    engine.reconcile();
    const auto changes = collect(*engine.changes(), 100);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], QHSyncChange::deleted(root + "/gone.md"));
    EXPECT_FALSE(engine.cachedReferences().contains(id));
}

TEST(SyncEngineStream, StopMonitoringEndsTheWatch)
{
    WatchedFolder folder("stopped");
    folder.engine->stopMonitoring();
    writeNote(folder.root + "/late.md", QUuid::createUuid(), "late");
    EXPECT_TRUE(folder.changes(600).isEmpty());
    EXPECT_EQ(folder.engine->status().kind, QHSyncEngine::SyncStatus::Kind::idle);
}
