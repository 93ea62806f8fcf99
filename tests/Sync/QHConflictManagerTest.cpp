/*
 * Drives a conflict manager as a queue with one entry per file, and checks both what it holds and
 * how often it announces a change. Entries come in through enqueue, may be set aside by snoozing,
 * and leave through the resolve calls or clearAll. Posts counts the notices of one manager, and
 * take() resets the count, so each check covers just the calls since the previous one.
 */
#include "QHCore/Sync/QHConflictManager.h"

#include "QHPlatform/QHNotificationCenter.h"

#include <gtest/gtest.h>

using Pending = QHConflictManager::PendingConflict;

namespace {

Pending pending(const QString &file, const QString &theirText = "theirs")
{
    Pending conflict;
    // Each call makes a new id, which lets a test tell a replaced entry from the earlier one for
    // the same file.
    conflict.id = QUuid::createUuid();
    conflict.noteTitle = "Untitled";
    conflict.fileURL = file;
    conflict.myText = "mine";
    conflict.theirText = theirText;
    const auto comparison = QHLineDiff::diff(conflict.myText, conflict.theirText);
    conflict.diffLines = comparison.lines;
    conflict.diffSummary = comparison.summary;
    conflict.dateDetected = QDateTime::currentDateTimeUtc();
    return conflict;
}

// Counts the change notices a manager posts while the test runs.
struct Posts {
    // The observer keeps pointers to this object and to the manager, so Posts has to be declared
    // after the manager and must not be copied. Delivery on the posting thread means the count is
    // up to date as soon as a call to the manager returns.
    explicit Posts(QHConflictManager &manager)
    {
        observer = QHNotificationCenter::defaultCenter().addObserver(QHConflictManager::conflictsChangedNotification,
            nullptr, QHNotificationCenter::Delivery::postingThread, [this, &manager](const QHNotification &note) {
                EXPECT_EQ(note.object.data(), static_cast<QObject *>(&manager));
                ++count;
            });
    }
    // The centre is shared by the whole process; an observer left behind would write into a dead
    // object when a later test posts.
    ~Posts() { QHNotificationCenter::defaultCenter().removeObserver(observer); }
    int take() { return std::exchange(count, 0); }

    int count = 0;
    QMetaObject::Connection observer;
};

} // namespace

TEST(QHConflictManager, EnqueueReplacesTheSameFilesEntryInPlace)
{
    QHConflictManager manager;
    Posts posts(manager);
    manager.enqueue(pending("/n/a.md"));
    manager.enqueue(pending("/n/b.md"));
    const Pending second = pending("/n/a.md", "newer");
    manager.enqueue(second);
    EXPECT_EQ(posts.take(), 3);
    ASSERT_EQ(manager.totalCount(), 2);
    // The newer conflict takes over slot 0 with its own id, ahead of b.md, instead of going to the
    // end.
    EXPECT_EQ(manager.pending()[0].id, second.id);
    EXPECT_EQ(manager.pending()[0].theirText, "newer");
    EXPECT_EQ(manager.pending()[1].fileURL, "/n/b.md");
    // URLs are compared as given, without standardising.
    manager.enqueue(pending("/n/./a.md"));
    EXPECT_EQ(manager.totalCount(), 3);
}

TEST(QHConflictManager, SnoozedEntriesStayQueuedButAreNotActive)
{
    QHConflictManager manager;
    const Pending only = pending("/n/a.md");
    manager.enqueue(only);
    Posts posts(manager);

    // An unknown id changes nothing and posts nothing, unlike resolve() in the next test.
    manager.snooze(QUuid::createUuid());
    EXPECT_EQ(posts.take(), 0);
    manager.snooze(only.id);
    EXPECT_EQ(posts.take(), 1);
    EXPECT_EQ(manager.activeCount(), 0);
    EXPECT_EQ(manager.totalCount(), 1);
    EXPECT_TRUE(manager.hasConflict("/n/a.md"));
    EXPECT_TRUE(manager.conflict("/n/a.md")->isSnoozed);

    // A new conflict for the file makes it active again.
    manager.enqueue(pending("/n/a.md"));
    EXPECT_EQ(manager.activeCount(), 1);
    manager.snoozeAll();
    EXPECT_EQ(manager.activeCount(), 0);
    // One notice comes from enqueue and one from snoozeAll.
    EXPECT_EQ(posts.take(), 2);
}

TEST(QHConflictManager, EntriesLeaveThroughResolveOperations)
{
    QHConflictManager manager;
    const Pending a = pending("/n/a.md"), b = pending("/n/b.md"), c = pending("/n/c.md");
    manager.enqueue(a);
    manager.enqueue(b);
    manager.enqueue(c);
    // Snoozed before the counter exists, this entry later shows that the resolve-all call takes
    // snoozed entries too.
    manager.snooze(b.id);
    Posts posts(manager);

    manager.resolve(QUuid::createUuid());
    EXPECT_EQ(posts.take(), 1) << "resolve posts even when nothing was removed";
    EXPECT_EQ(manager.totalCount(), 3);

    EXPECT_FALSE(manager.resolveByFileURL("/n/missing.md"));
    EXPECT_EQ(posts.take(), 0);
    EXPECT_EQ(manager.resolveByFileURL("/n/c.md")->id, c.id);
    EXPECT_EQ(posts.take(), 1);

    // The removed entries are returned in queue order, because the queue is empty afterwards and
    // the caller still needs their file paths.
    const auto all = manager.resolveAllKeepMine();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].id, a.id);
    EXPECT_EQ(all[1].id, b.id);
    EXPECT_TRUE(all[1].isSnoozed);
    EXPECT_EQ(manager.totalCount(), 0);
    EXPECT_EQ(posts.take(), 1);
    EXPECT_TRUE(manager.resolveAllKeepTheirs().isEmpty());
    // Resolving an empty queue posts as well, so a notice does not prove that something was
    // removed.
    EXPECT_EQ(posts.take(), 1);

    manager.enqueue(a);
    posts.take();
    // clearAll() empties the queue without a notice, so observers that show a count do not hear of
    // it.
    manager.clearAll();
    EXPECT_EQ(manager.totalCount(), 0);
    EXPECT_EQ(posts.take(), 0);

    manager.enqueue(a);
    manager.resolve(a.id);
    EXPECT_FALSE(manager.hasConflict("/n/a.md"));
}
