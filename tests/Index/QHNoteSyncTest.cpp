/*
 * Checks how a note row takes on the state of its file. The sync helper feeds a path, a date,
 * front matter and a body to syncProperties, and the tests compare the returned change flags with
 * the fields left on the note. Most cases sync one note several times, so each step starts from
 * what the step before it stored. The remaining cases cover the counters derived from the body,
 * the launch-time match against a file reference, overdue tasks and deferred creation.
 */
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHDocumentReference.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "tests/Index/QHIndexTestStore.h"

#include <QTimeZone>

namespace {

// Gives an instant a number of seconds from one fixed UTC point, so expected dates are exact and
// do not depend on the machine's clock or zone.
QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1'700'000'000 + seconds, QTimeZone::utc());
}

// The id is new on every call, so a test keeps one value and passes it to all its syncs; the
// creation date lies 1000 seconds before at(0).
QHFileFrontMatter frontMatter()
{
    QHFileFrontMatter matter;
    matter.id = QUuid::createUuid();
    matter.created = at(-1000);
    return matter;
}

QHNoteSyncChanges sync(QHNote &note, const QString &path, const QDateTime &modified, const QHFileFrontMatter &matter,
    const QString &body = "Hello #tag\n- [ ] open\n- [x] done")
{
    return note.syncProperties(path, "Title", modified, matter, body, std::nullopt);
}

} // namespace

TEST(QHNoteSync, SecondCallChangesNothing)
{
    auto note = QHNote::create();
    const auto matter = frontMatter();
    const auto first = sync(*note, "/c/Title.md", at(0), matter);
    EXPECT_TRUE(first.anyChanged);
    EXPECT_EQ(note->activeTaskCount(), 1);
    EXPECT_EQ(note->doneTaskCount(), 1);
    EXPECT_TRUE(note->hasActiveTasks());
    // lineCount holds words, not lines: Hello, tag, open, x and done make 5, while the body has
    // three lines.
    EXPECT_EQ(note->lineCount(), 5);
    EXPECT_EQ(note->creationDate(), matter.created);
    int writes = 0;
    // Registered after the first sync, so writes counts just what the repeated call stores; even
    // setting a field to the value it already has would show up here if it notified.
    note->addObserver([&writes](int) { ++writes; });
    EXPECT_EQ(sync(*note, "/c/Title.md", at(0), matter), QHNoteSyncChanges {});
    EXPECT_EQ(writes, 0);
}

TEST(QHNoteSync, TrashFolderAndArchiveFlag)
{
    auto note = QHNote::create();
    auto matter = frontMatter();
    sync(*note, "/c/Title.md", at(0), matter);
    const auto trashed = sync(*note, "/c/.trash/Title.md", at(0), matter);
    EXPECT_TRUE(trashed.trashedChanged && trashed.newTrashedValue && note->isTrashed());
    const auto back = sync(*note, "/c/Title.md", at(0), matter);
    EXPECT_TRUE(back.trashedChanged);
    EXPECT_FALSE(back.newTrashedValue);
    // The note is out of the trash when the loop starts, so these paths must not put it there: the
    // folder has to be named exactly .trash, in lower case and with nothing before the dot.
    for (const char *path : { "/c/.Trash/Title.md", "/c/old.trash/Title.md" }) {
        sync(*note, path, at(0), matter);
        EXPECT_FALSE(note->isTrashed()) << path;
    }

    note->setStatus(QString("something"));
    // Without the archive flag the sync drops whatever status the row had, and that does not count
    // as archiving.
    const auto cleared = sync(*note, "/c/Title.md", at(0), matter);
    EXPECT_FALSE(note->status());
    EXPECT_FALSE(cleared.statusBecameArchived);
    matter.isArchived = true;
    // statusBecameArchived reports the transition, so it is true once and false on the repeat,
    // although the status stays archived.
    EXPECT_TRUE(sync(*note, "/c/Title.md", at(0), matter).statusBecameArchived);
    EXPECT_EQ(note->status(), QString("archived"));
    EXPECT_FALSE(sync(*note, "/c/Title.md", at(0), matter).statusBecameArchived);
}

TEST(QHNoteSync, ContentHashOnlyWhenTheFileHasOne)
{
    auto note = QHNote::create();
    auto matter = frontMatter();
    matter.contentHash = QString("abc");
    sync(*note, "/c/Title.md", at(0), matter);
    matter.contentHash.reset();
    // A file without a hash leaves the stored one alone instead of clearing it.
    sync(*note, "/c/Title.md", at(0), matter);
    EXPECT_EQ(note->contentHash(), "abc");
}

TEST(QHNoteSync, ModificationDates)
{
    const auto matter = frontMatter();
    {
        // A changed body with an earlier date still takes that date.
        auto note = QHNote::create();
        sync(*note, "/c/Title.md", at(10), matter, "old body");
        const auto changes = sync(*note, "/c/Title.md", at(9), matter, "new body");
        EXPECT_TRUE(changes.anyChanged);
        EXPECT_EQ(note->text(), "new body");
        EXPECT_EQ(note->modifiedDate(), at(9));
    }
    {
        // An unchanged file never moves the date back, and moves it forward.
        auto note = QHNote::create();
        sync(*note, "/c/Title.md", at(10), matter);
        EXPECT_FALSE(sync(*note, "/c/Title.md", at(5), matter).anyChanged);
        EXPECT_EQ(note->modifiedDate(), at(10));
        EXPECT_TRUE(sync(*note, "/c/Title.md", at(20), matter).anyChanged);
        EXPECT_EQ(note->modifiedDate(), at(20));
        EXPECT_EQ(note->sortModifiedDate(), at(20));
    }
}

TEST(QHNoteSync, WordCountAndSize)
{
    struct Case {
        QString text;
        qint64 words;
        qint64 bytes;
    };
    const Case cases[] = { { "Hello, world!", 2, 13 }, { "", 0, 0 }, { QString(QChar(0x00E9)), 1, 2 },
        { "don't stop 3.5 times", 4, 20 } };
    for (const Case &c : cases) {
        auto note = QHNote::create();
        // No text has -1 words, so the first update has something to change even for the empty
        // string, whose counters are 0.
        note->setLineCount(-1);
        EXPECT_TRUE(note->updateBodyDerivedCounters(c.text));
        EXPECT_EQ(note->lineCount(), c.words) << c.text.toStdString();
        // The size is in UTF-8 bytes, not characters: the single character U+00E9 takes 2.
        EXPECT_EQ(note->size(), c.bytes) << c.text.toStdString();
        EXPECT_FALSE(note->updateBodyDerivedCounters(c.text));
    }
}

TEST(QHNoteSync, MatchesOnLaunch)
{
    auto note = QHNote::create();
    note->setModifiedDate(at(0));
    QHDocumentReference reference;
    reference.modifiedDate = at(0);
    reference.fileURL = "/c/a.md";
    EXPECT_FALSE(note->matchesOnLaunch(reference)); // no file yet
    note->setFileURL(QString("/c/a.md"));
    EXPECT_TRUE(note->matchesOnLaunch(reference)); // no digest on either side
    reference.contentDigest = "0123456789abcdef";
    EXPECT_TRUE(note->matchesOnLaunch(reference)); // the row has none
    // With a digest on both sides the digests decide, so equal dates no longer make a match.
    note->setFileDigest(QString("fedcba9876543210"));
    EXPECT_FALSE(note->matchesOnLaunch(reference));
    // One side without a digest brings the decision back to the dates, which still agree until the
    // next step moves one by a second.
    reference.contentDigest.clear();
    EXPECT_TRUE(note->matchesOnLaunch(reference));
    reference.modifiedDate = at(1);
    EXPECT_FALSE(note->matchesOnLaunch(reference));
}

TEST(QHNoteSync, LiveOverdueTrustsTheStoredCounter)
{
    QHIndexTestStore test;
    auto context = test.context();
    auto note = QHNote::create("n");
    context->insert(note);
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-3);
    const qint64 statuses[] = { 0, 1, 2, 3 };
    for (qint64 status : statuses) {
        auto task = QHTask::create(QUuid::createUuid(), "t", 0);
        task->setStatusRaw(status);
        task->setDateDue(past);
        task->setNote(note);
        context->insert(task);
    }
    context->save();
    // All four tasks are three days overdue, yet the result is 0 because the note's stored active
    // count is still 0. Raising that count to 2 below, with no task touched, makes the same rows
    // yield 2.
    EXPECT_EQ(note->liveOverdueTaskCount(), 0);
    EXPECT_FALSE(note->hasLiveOverdueTasks());
    note->setActiveTaskCount(2);
    EXPECT_EQ(note->liveOverdueTaskCount(), 2);
    EXPECT_TRUE(note->hasLiveOverdueTasks());
}

TEST(QHNoteSync, DeferredCreation)
{
    auto note = QHNote::create();
    EXPECT_TRUE(note->isDeferredCreation());
    note->setText(" ");
    EXPECT_FALSE(note->isDeferredCreation());
    // Emptying the text again leaves the file URL as the sole reason for the last expectation; a
    // single space was already enough text to end the deferral.
    note->setText("");
    note->setFileURL(QString("/c/a.md"));
    EXPECT_FALSE(note->isDeferredCreation());
}
