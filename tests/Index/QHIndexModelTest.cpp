/*
 * Exercises the index's model objects, first as plain objects in memory and then through a store.
 * The in-memory tests cover defaults, derived values, tolerant reading of JSON, the choice between
 * rows that share an id, and change notification. The store tests write through one context and
 * read through another, so that what they compare has really been saved. Row identity runs through
 * them: several rows may carry the same id, and the stored row, not the id, tells them apart.
 */
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHNoteVersion.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Index/QHTaskVersion.h"
#include "tests/Index/QHIndexTestStore.h"

#include <QTimeZone>

namespace {

// The inputs end in Z, so they parse as UTC and the checks do not depend on the machine's time
// zone.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

} // namespace

TEST(QHIndexModel, NewRowsTakeTheirDefaults)
{
    // Taken before the first row is created, so it is a lower bound for the creation dates checked
    // below. An exact match would fail whenever the clock moved on between the calls.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto note = QHNote::create("A", "", false, std::nullopt);
    EXPECT_FALSE(note->id().isNull());
    EXPECT_NE(note->id(), QHNote::create("A")->id());
    EXPECT_EQ(note->userPropertiesJSON(), "{}");
    EXPECT_EQ(note->tagRanksJSON(), "{}");
    EXPECT_FALSE(note->status() || note->dailyDate() || note->fileDigest() || note->fileURL());
    EXPECT_EQ(note->activeTaskCount() + note->doneTaskCount() + note->overdueTaskCount() + note->lineCount(), 0);
    // The sort date starts in step with the modified date, cut to its whole second, without the
    // setter having been called.
    EXPECT_EQ(note->sortModifiedDate(), QHNote::truncatedToSecond(note->modifiedDate()));
    EXPECT_GE(note->creationDate(), before);

    const QUuid taskID = QUuid::createUuid();
    // The caller supplies a task's id, while notes and tags make a fresh one on each create call.
    const auto task = QHTask::create(taskID, "t", 4);
    EXPECT_EQ(task->id(), taskID);
    EXPECT_EQ(task->paragraphIndex(), 4);
    EXPECT_EQ(task->statusRaw(), 0);
    EXPECT_FALSE(task->isComplete());
    EXPECT_EQ(task->priority(), 0);
    EXPECT_TRUE(task->contexts().isEmpty() && task->headingPath().isEmpty());
    EXPECT_FALSE(task->dateDue() || task->dateCompleted() || task->dateScheduled() || task->dateCreated()
        || task->project() || task->detail() || task->note());
    EXPECT_FALSE(task->projectIsInherited() || task->dateCreatedIsFromNote());

    const auto tag = QHTag::create("work");
    EXPECT_NE(tag->id(), QHTag::create("work")->id());
    EXPECT_GE(tag->createdDate(), before);
    EXPECT_LE(tag->createdDate(), QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(tag->symbolName() || tag->tintColorName());

    const auto version = QHNoteVersion::create("text", "title", 3);
    EXPECT_EQ(version->lineCount(), 3);
    EXPECT_GE(version->dateCreated(), before);
    EXPECT_TRUE(version->taskVersions().isEmpty());
    const auto taskVersion = QHTaskVersion::create("t", false, 2);
    EXPECT_FALSE(taskVersion->dateDue() || taskVersion->noteVersion());
}

TEST(QHIndexModel, ModifiedDateKeepsItsWholeSecond)
{
    const auto note = QHNote::create("A");
    note->setModifiedDate(utc("2024-05-01T12:00:00.999Z"));
    EXPECT_EQ(note->sortModifiedDate(), utc("2024-05-01T12:00:00.000Z"));
    // Half a second before the epoch must round down to -1000 ms. Cutting towards zero would give
    // 0, a second that starts after the date itself.
    note->setModifiedDate(QDateTime::fromMSecsSinceEpoch(-500, QTimeZone::utc()));
    EXPECT_EQ(note->sortModifiedDate().toMSecsSinceEpoch(), -1000);
}

TEST(QHIndexModel, TrashedOrArchived)
{
    struct Case {
        bool trashed;
        std::optional<QString> status;
        bool expected;
    };
    // The trash flag decides alone, whatever the status says. Otherwise the status must be exactly
    // "archived": "Archived" with a capital does not count, nor does a missing status.
    const Case cases[] = { { true, QString("other"), true }, { false, QString("archived"), true },
        { false, QString("Archived"), false }, { false, QString("x"), false }, { false, std::nullopt, false } };
    for (const Case &c : cases) {
        const auto note = QHNote::create("A");
        note->setIsTrashed(c.trashed);
        note->setStatus(c.status);
        EXPECT_EQ(note->isTrashedOrArchived(), c.expected) << c.status.value_or("(none)").toStdString();
    }
}

TEST(QHIndexModel, PropertyMapsReadOnlyObjectsOfStrings)
{
    const auto note = QHNote::create("A");
    // Empty text, an array, an object with a number as its value and text that is not JSON each
    // read as an empty map rather than as an error.
    for (const char *json : { "", "[]", "{\"a\":1}", "not json" }) {
        note->setUserPropertiesJSON(json);
        EXPECT_TRUE(note->userProperties().isEmpty()) << json;
    }
    // Writing an empty map gives "{}", the same text a new note starts with, so the two cannot be
    // told apart.
    note->setUserProperties({});
    EXPECT_EQ(note->userPropertiesJSON(), "{}");
    note->setTagRanks({ { "work", "b" } });
    EXPECT_EQ(note->tagRanks(), (QMap<QString, QString> { { "work", "b" } }));
}

TEST(QHIndexModel, OnePerNote)
{
    const QUuid one = QUuid::createUuid();
    // Each note gets the same title and, if it has a file, the same path, so only the id, the
    // presence of a file and the modified date can decide which one is kept.
    auto make = [](const QUuid &id, bool file, const char *modified) {
        auto note = QHNote::create("n");
        note->setId(id);
        if (file)
            note->setFileURL(QString("/c/n.md"));
        note->setModifiedDate(utc(modified));
        return note;
    };
    auto a = make(one, false, "2024-01-01T09:00:00Z");
    auto b = make(QUuid::createUuid(), false, "2024-01-01T09:00:00Z");
    auto c = make(one, false, "2024-01-01T10:00:00Z");
    // The notes a and c share an id and neither has a file, so the later c is kept. It stays at
    // its own place in the list, after b, and does not move up to where a stood.
    EXPECT_EQ(QHNote::onePerNote({ a, b, c }), (QList { b, c }));

    auto withFile = make(one, true, "2024-01-01T09:00:00Z");
    auto laterNoFile = make(one, false, "2024-01-01T10:00:00Z");
    // Having a file outweighs a later modified date: the 09:00 note with a file beats the 10:00
    // note without one.
    EXPECT_EQ(QHNote::onePerNote({ withFile, laterNoFile }), (QList { withFile }));

    auto earlyNoFile = make(one, false, "2024-01-01T09:00:00Z");
    auto earlierWithFile = make(one, true, "2024-01-01T08:00:00Z");
    // The same rule with the list order reversed: the note with a file wins although it is both
    // older and second.
    EXPECT_EQ(QHNote::onePerNote({ earlyNoFile, earlierWithFile }), (QList { earlierWithFile }));

    auto first = make(one, true, "2024-01-01T09:00:00Z");
    auto second = make(one, true, "2024-01-01T09:00:00Z");
    // With file and date equal, the earlier list entry stays, so the result does not vary between
    // calls.
    EXPECT_EQ(QHNote::onePerNote({ first, second }), (QList { first }));

    EXPECT_EQ(QHNote::onePerNote({ a, b }), (QList { a, b }));
    EXPECT_TRUE(QHNote::onePerNote({}).isEmpty());
}

TEST(QHIndexModel, ValuesSurviveTheStore)
{
    QHIndexTestStore test;
    const auto note = QHNote::create("Title", "body");
    note->setStatus(QString("archived"));
    note->setDailyDate(utc("2024-03-05T00:00:00Z"));
    // The milliseconds must survive as well; only the derived sort date is cut to the second.
    note->setModifiedDate(utc("2024-03-05T10:11:12.345Z"));
    // Unsorted and with a repeat, so a store that sorted the list or dropped duplicates would fail
    // the comparison.
    note->setImageAttachments({ "b.png", "a.png", "b.png" });
    note->setFileURL(QString("/c/Title.md"));
    const auto task = QHTask::create(QUuid::createUuid(), "t", 2);
    task->setContexts({ "zeta", "alpha", "mid" });
    // Quotes, a backslash, a tab, a non-ASCII letter and an empty last heading are the values that
    // a careless text form of a list would split, alter or drop.
    task->setHeadingPath({ "A", "B \"quoted\"", "C\\D", "caf\u00e9\tbar", "" });
    task->setDateDue(utc("2024-03-06T00:00:00Z"));
    task->setNote(note);
    {
        // This context ends with the block, and a new one does the reading, so the values compared
        // below come from the store and not from objects still held in memory.
        auto context = test.context();
        context->insert(note);
        context->insert(task);
        context->save();
    }
    auto context = test.context();
    const auto notes = context->fetch<QHNote>();
    ASSERT_EQ(notes.size(), 1);
    const auto &stored = notes[0];
    EXPECT_EQ(stored->id(), note->id());
    EXPECT_EQ(stored->status(), QString("archived"));
    EXPECT_EQ(stored->dailyDate(), note->dailyDate());
    EXPECT_EQ(stored->modifiedDate(), note->modifiedDate());
    EXPECT_EQ(stored->imageAttachments(), note->imageAttachments());
    EXPECT_EQ(stored->fileURL(), note->fileURL());
    EXPECT_FALSE(stored->fileDigest().has_value());
    const auto tasks = stored->tasks();
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0]->contexts(), task->contexts());
    EXPECT_EQ(tasks[0]->headingPath(), task->headingPath());
    EXPECT_EQ(tasks[0]->dateDue(), task->dateDue());
    // The way back from the task leads to the same note that the fetch returned, not to a second
    // copy of it.
    EXPECT_EQ(tasks[0]->note(), stored);
}

TEST(QHIndexModel, RowIdentityIsTheStoredRow)
{
    QHIndexTestStore test;
    const QUuid shared = QUuid::createUuid();
    {
        auto context = test.context();
        for (int i = 0; i < 2; ++i) {
            auto note = QHNote::create("copy");
            // Both rows carry one id on purpose: they must still count as two different notes.
            note->setId(shared);
            context->insert(note);
        }
        context->save();
    }
    auto context = test.context();
    const auto first = context->fetch<QHNote>();
    const auto second = context->fetch<QHNote>();
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0], second[0]);
    // Equal rows must hash equally, or a hashed container could hold the same row twice.
    EXPECT_EQ(std::hash<std::shared_ptr<QHNote>>()(first[0]), std::hash<std::shared_ptr<QHNote>>()(second[0]));
    EXPECT_NE(first[0], first[1]);
    EXPECT_FALSE(qhIsSameRow(first[0].get(), first[1].get()));
    auto other = test.context();
    // Two contexts load the row separately, yet it counts as the same row. Taking index 0 from
    // both relies on unsorted fetches returning the rows in the same order.
    EXPECT_TRUE(qhIsSameRow(first[0].get(), other->fetch<QHNote>()[0].get()));
}

// A task is one row per id and note: inserting it again, in a later save or the same one, updates
// that row, and every object names it; rows inserted around it keep rows of their own.
TEST(QHIndexModel, ATaskInsertedAgainUpdatesItsStoredRow)
{
    QHIndexTestStore test;
    const QUuid id = QUuid::createUuid();
    const auto note = QHNote::create("n");
    const auto first = QHTask::create(id, "first", 1);
    first->setNote(note);
    {
        auto context = test.context();
        context->insert(note);
        context->insert(first);
        context->save();
    }
    auto context = test.context();
    const auto stored = context->fetch<QHNote>();
    ASSERT_EQ(stored.size(), 1);
    const auto before = QHTask::create(QUuid::createUuid(), "before", 0);
    const auto again = QHTask::create(id, "again", 2);
    const auto twice = QHTask::create(id, "twice", 3);
    const auto after = QHTask::create(QUuid::createUuid(), "after", 4);
    for (const auto &task : { before, again, twice, after }) {
        // The note is the one this context fetched, not the object saved earlier. It stands for
        // the same stored note, so the id and note together match the first task's row.
        task->setNote(stored[0]);
        context->insert(task);
    }
    context->save();

    // The ids are compared after the save, when the inserted objects have been tied to their rows.
    // Both repeats must name the row the first context wrote.
    EXPECT_EQ(again->persistentID(), first->persistentID());
    EXPECT_EQ(twice->persistentID(), first->persistentID());
    EXPECT_NE(before->persistentID(), first->persistentID());
    EXPECT_NE(after->persistentID(), first->persistentID());
    EXPECT_NE(before->persistentID(), after->persistentID());
    auto fresh = test.context();
    const auto tasks = fresh->fetch<QHTask>();
    ASSERT_EQ(tasks.size(), 3);
    QStringList texts;
    for (const auto &task : tasks)
        texts.append(task->text());
    // The last insert wins, so the first row now reads "twice", and "again" leaves no trace. The
    // other two tasks follow in the order they were inserted.
    EXPECT_EQ(texts, (QStringList { "twice", "before", "after" }));
}

TEST(QHIndexModel, FieldWritesNotifyThatField)
{
    const auto task = QHTask::create(QUuid::createUuid(), "t", 0);
    QList<int> seen;
    // The callback holds a reference to the local list, so it must not run once that list is gone;
    // the token is what ends the registration below.
    const int token = task->addObserver([&seen](int field) { seen.append(field); });
    task->setStatusRaw(2);
    EXPECT_EQ(seen, QList<int> { QHTask::fStatusRaw });
    // A plain write: no derived field follows.
    EXPECT_FALSE(task->isComplete());
    EXPECT_FALSE(task->dateCompleted());
    task->removeObserver(token);
    task->setText("x");
    // The count is still one: the text write came after the observer was removed.
    EXPECT_EQ(seen.size(), 1);
}

TEST(QHIndexModel, CreatedDayFallsBackToTheNote)
{
    const auto task = QHTask::create(QUuid::createUuid(), "t", 0);
    // With neither a creation date of its own nor a note, the task has no created day. Once it has
    // a note, the note supplies the day and the flag says so.
    EXPECT_FALSE(task->createdDay().day.has_value());
    EXPECT_FALSE(task->createdDay().isFromNote);
    const auto note = QHNote::create("n");
    task->setNote(note);
    EXPECT_TRUE(task->createdDay().day.has_value());
    EXPECT_TRUE(task->createdDay().isFromNote);
}

// A context that lives on (the change loop keeps one for a burst) sees what other contexts saved
// after its last use, however that use ended: a fetch cut short by its limit holds no read open.
TEST(QHIndexModel, AContextKeptOpenSeesWhatOthersSavedSince)
{
    QHIndexTestStore store;
    {
        const auto writer = store.context();
        for (const char *title : { "A", "B", "C" })
            writer->insert(QHNote::create(title, "", false, std::nullopt));
        writer->save();
    }
    const auto kept = store.context();
    // The limit of 1 leaves two of the three rows unread. In SQLite a statement left unfinished
    // keeps its read transaction open, and the context would go on seeing the old state.
    const QHFetchDescriptor<QHNote> first { {}, { { QStringLiteral("title"), true } }, 1 };
    ASSERT_EQ(kept->fetch<QHNote>(first).first()->title(), "A");
    ASSERT_EQ(kept->fetchCount<QHNote>(QHPredicate::equal(QStringLiteral("title"), QStringLiteral("B"))), 1);

    {
        const auto other = store.context();
        const auto rows = other->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("title"), QStringLiteral("B")), {}, {} });
        ASSERT_EQ(rows.size(), 1);
        rows.first()->setTitle("B2");
        other->insert(QHNote::create("D", "", false, std::nullopt));
        other->save();
    }
    // The kept context has no changes of its own to lose here; the reads that follow must show the
    // other context's save.
    kept->rollback();
    EXPECT_EQ(kept->fetchCount<QHNote>(QHPredicate::equal(QStringLiteral("title"), QStringLiteral("B2"))), 1);
    EXPECT_EQ(kept->fetchCount<QHNote>(QHPredicate::equal(QStringLiteral("title"), QStringLiteral("B"))), 0);
    // A, B2, C and D: the rename changed a row, and only D added one.
    EXPECT_EQ(kept->fetch<QHNote>().size(), 4);

    // Its own writes go through the statements it keeps, again and again.
    for (const char *title : { "E", "F" }) {
        kept->insert(QHNote::create(title, "", false, std::nullopt));
        kept->save();
    }
    // A new context counts the four earlier notes plus E and F, which proves that both saves
    // reached the store.
    EXPECT_EQ(store.context()->fetch<QHNote>().size(), 6);
}
