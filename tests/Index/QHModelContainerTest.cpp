/*
 * Checks how the container opens, switches and replaces the store files of collections, and when
 * it asks for a full rebuild. The tests work on real files: they save a note through one
 * container, then damage or lock the file or switch away, and look at what the container reports
 * and what can still be read. Locks are held by a forked child process, so they conflict with the
 * container as those of another program would. The last two tests cover the failure messages and
 * the schema description without opening a container.
 */
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "tests/Index/QHIndexTestStore.h"
#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using QHTest::readFile;
using QHTest::writeFile;

namespace {

// Writes to the active collection, as newContext() is called without an id.
void saveNote(QHModelContainer &container, const QString &title)
{
    auto context = container.newContext();
    context->insert(QHNote::create(title));
    context->save();
}

// A second process that opens the store with SQLite alone, starts a transaction given by the
// statements, says so on a pipe and keeps it open until told to end (it never commits).
class HoldingProcess {
public:
    // Returns only once the child has reported, so the lock is in place before the test goes on.
    // If a pipe cannot be made, no child is started and holding() stays false.
    HoldingProcess(const QString &path, const char *statements)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        // Each side closes the pipe ends it does not use. This matters for the release pipe: if
        // the child kept its own copy of the write end, its read would never see the end of the
        // stream and end() would wait forever.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3 *db = nullptr;
            // The byte tells the parent how the start went: x when the transaction is open, e when
            // opening the database or running the statements failed.
            char byte = 'x';
            if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK
                || sqlite3_exec(db, statements, nullptr, nullptr, nullptr) != SQLITE_OK)
                byte = 'e';
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(release[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // The write end stays open for as long as the child should hold its transaction; nothing
        // is ever written to it.
        m_release = release[1];
        char byte = 0;
        // The read blocks until the child reports. If the child dies first, the read returns 0 and
        // holding() is false.
        m_holding = ::read(ready[0], &byte, 1) == 1 && byte == 'x';
        ::close(ready[0]);
    }
    // Ends the child even when a failed assertion leaves the test early.
    ~HoldingProcess() { end(); }

    bool holding() const { return m_holding; }
    // Closing the write end makes the child's read return, and the child exits without committing.
    // Waiting for it ensures that its locks are gone when this returns.
    void end()
    {
        if (m_pid <= 0)
            return;
        ::close(m_release);
        ::waitpid(m_pid, nullptr, 0);
        // Makes a second call do nothing, so a test may call end() itself before the destructor
        // does.
        m_pid = -1;
    }

private:
    // Above zero only while there is a child to end and wait for.
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_holding = false;
};

} // namespace

TEST(QHModelContainer, DefaultStoreWhenNoCollectionIsActive)
{
    QHModelContainer container(std::nullopt);
    EXPECT_FALSE(container.activeCollectionID());
    EXPECT_EQ(container.container()->path(), QHModelContainer::defaultStorePath());
    EXPECT_TRUE(QHModelContainer::defaultStorePath().endsWith("/Quillhive/Quillhive.store"));
    EXPECT_TRUE(QFileInfo::exists(QHModelContainer::defaultStorePath()));
    EXPECT_FALSE(container.needsFullRebuild());

    const QUuid other = QUuid::createUuid();
    // Asking for a collection that is not active opens a store of its own, and asking again gives
    // back the same object.
    const auto store = container.container(other);
    EXPECT_EQ(store->path(), QHModelContainer::storePath(other));
    EXPECT_TRUE(
        store->path().endsWith("/Quillhive/caches/" + other.toString(QUuid::WithoutBraces).toUpper() + ".store"));
    EXPECT_EQ(container.container(other), store);
}

TEST(QHModelContainer, ActiveCollectionAndSwitching)
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    QHModelContainer container(first);
    EXPECT_EQ(container.activeCollectionID(), first);
    EXPECT_EQ(container.container(first), container.container());
    saveNote(container, "kept");
    EXPECT_FALSE(container.needsFullRebuild());

    container.forceRebuildOnNextSync();
    EXPECT_TRUE(container.needsFullRebuild());
    container.clearRebuildFlag();
    EXPECT_FALSE(container.needsFullRebuild());
    // Raised again so that the switch below has a flag to clear.
    container.forceRebuildOnNextSync();

    // A context made before a switch keeps its store.
    auto before = container.newContext();
    const auto previous = container.container();
    // False means that the store opened needs no rebuild, and the flag raised for the first
    // collection does not carry over to the second.
    EXPECT_FALSE(container.switchToCollection(second));
    EXPECT_FALSE(container.needsFullRebuild());
    EXPECT_EQ(container.activeCollectionID(), second);
    // The old context still counts the note in the first store, while a new one reads the empty
    // second store.
    EXPECT_EQ(before->fetchCount<QHNote>(), 1);
    EXPECT_EQ(container.newContext()->fetchCount<QHNote>(), 0);

    // Switching to the active collection opens a fresh store all the same.
    const auto active = container.container();
    container.switchToCollection(second);
    EXPECT_NE(container.container(), active);
    // The previous collection now has a store of its own in the map.
    EXPECT_NE(container.container(first), previous);
    // The store object is new but the file is the same, so the saved note is still there.
    EXPECT_EQ(container.newContext(first)->fetchCount<QHNote>(), 1);
}

// Each kind of damage must end in a working store on disk and a request for a rebuild, both when a
// container is constructed and when it switches.
TEST(QHModelContainer, DamagedStoresAreReplacedAndFlagged)
{
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    QByteArray otherSchema;
    {
        // A genuine SQLite database of someone else's schema.
        const QString path = QHTest::homeDir() + "/other.sqlite";
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db, "CREATE TABLE notes(x); PRAGMA user_version = 7;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QFile file(path);
        // The bytes are read only after the database is closed, when its content is in the file.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        otherSchema = file.readAll();
    }
    // The cases differ in how they show up: the garbage is no SQLite file, but SQLite opens an
    // empty file as a new database and the third file is a valid one. The last two must be flagged
    // although SQLite itself finds no error in them.
    const Case cases[] = {
        { "garbage", QByteArray("this is not a database at all, only some text that goes on").repeated(200) },
        { "empty file", QByteArray() },
        { "another schema", otherSchema },
    };
    for (const Case &c : cases) {
        const QUuid id = QUuid::createUuid();
        writeFile(QHModelContainer::storePath(id), c.bytes);
        // A leftover write-ahead log beside the damaged file must not spoil the store that
        // replaces it.
        writeFile(QHModelContainer::storePath(id) + "-wal", "stale");
        QHModelContainer container(id);
        EXPECT_TRUE(container.needsFullRebuild()) << c.what;
        // No failure is reported, because the replacement succeeded; only the rebuild flag tells
        // the caller that the content is gone.
        EXPECT_FALSE(container.storeFailure()) << c.what;
        EXPECT_FALSE(container.container()->isInMemory()) << c.what;
        saveNote(container, "after");
        EXPECT_EQ(QHTest::databaseIntegrity(QHModelContainer::storePath(id)), "ok") << c.what;

        // Switching to it reports the same.
        const QUuid again = QUuid::createUuid();
        writeFile(QHModelContainer::storePath(again), c.bytes);
        EXPECT_TRUE(container.switchToCollection(again)) << c.what;
    }
}

TEST(QHModelContainer, AStoreHeldInAWriteTransactionIsLeftAlone)
{
    const QUuid id = QUuid::createUuid();
    const QString path = QHModelContainer::storePath(id);
    {
        QHModelContainer container(id);
        saveNote(container, "before");
    }
    // BEGIN IMMEDIATE takes the write lock at once but still lets others read, so the store can be
    // opened and must not be taken for a damaged one.
    HoldingProcess writer(path, "BEGIN IMMEDIATE; INSERT INTO tags(id, text) VALUES('X', 'pending');");
    ASSERT_TRUE(writer.holding());
    {
        QHModelContainer container(id, 200);
        EXPECT_FALSE(container.needsFullRebuild());
        EXPECT_FALSE(container.storeFailure());
        // The saved note can be read while the other process is still writing.
        EXPECT_EQ(container.newContext()->fetchCount<QHNote>(), 1);
    }
    writer.end();
    EXPECT_EQ(QHTest::databaseIntegrity(path), "ok");
    QHModelContainer after(id);
    EXPECT_EQ(after.newContext()->fetchCount<QHNote>(), 1);
}

TEST(QHModelContainer, ALockedStoreIsNeverDeletedAndTheProcessGoesOnInMemory)
{
    const QUuid id = QUuid::createUuid();
    const QString path = QHModelContainer::storePath(id);
    {
        QHModelContainer container(id);
        saveNote(container, "before");
    }
    // Exclusive locking mode keeps readers out as well, so the container cannot use the file at
    // all.
    HoldingProcess locker(
        path, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO tags(id, text) VALUES('X', 'x');");
    ASSERT_TRUE(locker.holding());
    {
        QHModelContainer container(id, 200);
        EXPECT_TRUE(container.container()->isInMemory());
        // The in-memory store starts empty, so its content has to be built anew.
        EXPECT_TRUE(container.needsFullRebuild());
        ASSERT_TRUE(container.storeFailure());
        // Only the start is compared, as the rest carries the error texts of the two attempts.
        EXPECT_TRUE(container.storeFailure()->startsWith("Store creation failed. first="))
            << container.storeFailure()->toStdString();
        // The in-memory store works like any other.
        saveNote(container, "in memory");
        EXPECT_EQ(container.newContext()->fetchCount<QHNote>(), 1);
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    locker.end();
    EXPECT_EQ(QHTest::databaseIntegrity(path), "ok");
    QHModelContainer after(id);
    // Once the lock is gone the file opens as it was, with the old note and without the one saved
    // in memory.
    EXPECT_FALSE(after.needsFullRebuild());
    auto context = after.newContext();
    const auto notes = context->fetch<QHNote>();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0]->title(), "before");
}

TEST(QHModelContainer, DiagnosedFailures)
{
    const QString folder = QHTest::homeDir() + "/diagnose";
    QDir().mkpath(folder + "/writable");
    const QString inWritable = folder + "/writable/x.store";
    // The limit is 10,000,000: one less is reported as out of space, while the limit itself and an
    // unknown amount fall through to the general message.
    EXPECT_EQ(QHModelContainer::diagnoseStoreFailure(inWritable, "A", "B", 9'999'999),
        "Store volume out of space. first=A retry=B");
    EXPECT_EQ(QHModelContainer::diagnoseStoreFailure(inWritable, "A", "B", 10'000'000),
        "Store creation failed. first=A retry=B");
    EXPECT_EQ(QHModelContainer::diagnoseStoreFailure(inWritable, "A", "B", std::nullopt),
        "Store creation failed. first=A retry=B");
    const QString missing = folder + "/missing/x.store";
    EXPECT_EQ(QHModelContainer::diagnoseStoreFailure(missing, "A", "B", std::nullopt),
        "Store directory was missing. first=A retry=B");
    // The diagnosis has created the missing folder, although it still reports that it was missing.
    EXPECT_TRUE(QFileInfo(folder + "/missing").isDir());
    // A plain file stands where a folder is needed, so the path below it cannot be created.
    writeFile(folder + "/file", "x");
    EXPECT_EQ(QHModelContainer::diagnoseStoreFailure(folder + "/file/sub/x.store", "A", "B", std::nullopt),
        "Store directory could not be created. first=A retry=B");
    // Root may write whatever the permission bits say, so this case would not fail for it.
    if (::geteuid() != 0) {
        QDir().mkpath(folder + "/readonly");
        QFile::setPermissions(folder + "/readonly", QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(QHModelContainer::diagnoseStoreFailure(folder + "/readonly/x.store", "A", "B", std::nullopt),
            "Store directory not writable. first=A retry=B");
    }
}

TEST(QHModelContainer, SchemaFingerprintFollowsTheDescriptions)
{
    const int fingerprint = QHModelSchema::fingerprint();
    EXPECT_GT(fingerprint, 0);
    // The tag on QHNote.id is part of the description the fingerprint hashes.
    EXPECT_EQ(QHNote::schemaMetadata().field("id").schemaTag, "indexed-2026-10");
    // The count and the places of the first and last type are fixed here; adding or reordering
    // types means changing these lines.
    EXPECT_EQ(QHModelContainer::modelTypes().size(), 6);
    EXPECT_EQ(QHModelContainer::modelTypes()[0]->name, "QHNote");
    EXPECT_EQ(QHModelContainer::modelTypes()[5]->name, "QHTaskVersion");
}
