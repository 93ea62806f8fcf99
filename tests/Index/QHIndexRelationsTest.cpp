/*
 * Checks the links between notes, tasks, tags and backlinks, and the fetches that read them. The
 * relation tests save a small graph in one context, change it in another, look at the objects
 * before the save and then read the result through a fresh context. That covers both halves of the
 * promise: loaded objects stay in step at once, and the store agrees afterwards. The later tests
 * cover bound values, text matching, failed saves, and reading keys or single fields without
 * loading whole rows.
 */
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "tests/Index/QHIndexTestStore.h"

#include <sqlite3.h>

namespace {

// A note with two tasks, two tags and a link to `target`, saved.
struct Graph {
    std::shared_ptr<QHNote> note = QHNote::create("source");
    std::shared_ptr<QHTag> work = QHTag::create("work");
    std::shared_ptr<QHTag> home = QHTag::create("home");

    void save(QHModelContext &context, const QUuid &target)
    {
        context.insert(note);
        context.insert(work);
        context.insert(home);
        note->addTag(work);
        note->addTag(home);
        for (int i = 0; i < 2; ++i) {
            auto task = QHTask::create(QUuid::createUuid(), QString("t%1").arg(i), i);
            task->setNote(note);
            context.insert(task);
        }
        // The target is only an id, so the link can name a note that is not in the store.
        auto link = QHBackLink::create({}, 0, target, "Target");
        link->setNote(note);
        context.insert(link);
        context.save();
    }
};

QHFetchDescriptor<QHBackLink> linksTo(const QUuid &target)
{
    return { QHPredicate::equal("targetNoteID", target), {}, {} };
}

} // namespace

TEST(QHIndexRelations, DeletingANoteCascadesToTasksAndLinksAndNullifiesTags)
{
    QHIndexTestStore test;
    const QUuid target = QUuid::createUuid();
    Graph graph;
    auto other = QHNote::create("other");
    {
        auto context = test.context();
        graph.save(*context, target);
        context->insert(other);
        // This link belongs to the other note and merely points at the source, which makes it the
        // one that must outlive the source's deletion.
        auto otherLink = QHBackLink::create("see [[source]]", 3, graph.note->id(), "source");
        otherLink->setNote(other);
        context->insert(otherLink);
        other->addTag(graph.work);
        context->save();
    }
    {
        auto context = test.context();
        // value(0) yields a null pointer when nothing matched, so the assertion below stops the
        // test before the note is used.
        auto note = context->fetch<QHNote>({ QHPredicate::equal("title", "source"), {}, {} }).value(0);
        ASSERT_TRUE(note);
        EXPECT_EQ(note->tasks().size(), 2);
        EXPECT_EQ(note->tags().size(), 2);
        auto work = context->fetch<QHTag>({ QHPredicate::equal("text", "work"), {}, {} }).value(0);
        // Both the source and the other note carry this tag, so deleting the source must take the
        // count from two to one, not to zero.
        EXPECT_EQ(work->notes().size(), 2);
        context->remove(note);
        // In step before the save, too.
        EXPECT_EQ(work->notes().size(), 1);
        context->save();
    }
    auto context = test.context();
    // The other note has no tasks, so a count of zero means that both of the source's tasks went
    // with it.
    EXPECT_EQ(context->fetchCount<QHTask>(), 0);
    EXPECT_EQ(context->fetch(linksTo(target)).size(), 0);
    // Tags are shared between notes: deleting a note takes it out of their lists but leaves the
    // tags themselves.
    EXPECT_EQ(context->fetchCount<QHTag>(), 2);
    const auto tags = context->fetch<QHTag>({ QHPredicate::equal("text", "home"), {}, {} });
    ASSERT_EQ(tags.size(), 1);
    EXPECT_TRUE(tags[0]->notes().isEmpty());
    // A link of another note that names the deleted note stays as it was.
    const auto incoming = context->fetch(linksTo(graph.note->id()));
    ASSERT_EQ(incoming.size(), 1);
    EXPECT_EQ(incoming[0]->sourceParagraph(), "see [[source]]");
    EXPECT_EQ(incoming[0]->note()->title(), "other");
}

TEST(QHIndexRelations, DeletingATaskOrTagLeavesTheNote)
{
    QHIndexTestStore test;
    Graph graph;
    // The temporary context lives until the end of this statement, long enough for the save inside
    // the call.
    graph.save(*test.context(), QUuid::createUuid());
    {
        auto context = test.context();
        auto note = context->fetch<QHNote>().value(0);
        context->remove(note->tasks().value(0));
        context->remove(note->tags().value(0));
        // The note's lists shrink as soon as the rows are removed, before the save. The fresh
        // context below checks that the store agrees.
        EXPECT_EQ(note->tasks().size(), 1);
        EXPECT_EQ(note->tags().size(), 1);
        context->save();
    }
    auto context = test.context();
    auto note = context->fetch<QHNote>().value(0);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->tasks().size(), 1);
    EXPECT_EQ(note->tags().size(), 1);
    EXPECT_EQ(note->backLinks().size(), 1);
}

TEST(QHIndexRelations, InsertingAStoredTaskIdUpdatesThatRow)
{
    QHIndexTestStore test;
    const QUuid id = QUuid::createUuid();
    auto note = QHNote::create("n");
    {
        auto context = test.context();
        context->insert(note);
        for (const char *text : { "first", "second" }) {
            auto task = QHTask::create(id, text, 0);
            task->setNote(note);
            context->insert(task);
            context->save();
        }
        // Tasks without a note behave the same among themselves.
        for (const char *text : { "loose one", "loose two" }) {
            // In SQLite a unique index treats nulls as different from each other, so a key on id
            // and note would not by itself merge rows that have no note.
            context->insert(QHTask::create(id, text, 0));
            context->save();
        }
    }
    auto context = test.context();
    const auto rows = context->fetch<QHTask>({ QHPredicate::equal("id", id), { { "text", true } }, {} });
    // Four inserts leave two rows, one for the note and one without a note, each holding its last
    // text. The sort puts "loose two" ahead of "second".
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->text(), "loose two");
    EXPECT_EQ(rows[1]->text(), "second");
    EXPECT_EQ(rows[1]->note()->id(), note->id());
}

// A duplicated note, or a sync tool's conflict copy, carries its original's task ids.
TEST(QHIndexRelations, ACopyOfANoteNeverTakesTheOriginalsTaskRows)
{
    QHIndexTestStore test;
    const QUuid taskID = QUuid::createUuid();
    auto original = QHNote::create("original");
    auto copy = QHNote::create("original (copy)");
    {
        auto context = test.context();
        context->insert(original);
        auto task = QHTask::create(taskID, "call Bob", 0);
        task->setNote(original);
        context->insert(task);
        context->save();

        // The original's task is already stored at this point. If the id alone were the key,
        // inserting the copy's task would update that row and leave the original note without a
        // task.
        context->insert(copy);
        auto copied = QHTask::create(taskID, "call Bob", 0);
        copied->setNote(copy);
        context->insert(copied);
        context->save();
    }
    auto context = test.context();
    for (const auto &note : context->fetch<QHNote>()) {
        const auto tasks = note->tasks();
        ASSERT_EQ(tasks.size(), 1) << note->title().toStdString();
        EXPECT_EQ(tasks[0]->id(), taskID);
    }
    EXPECT_EQ(context->fetchCount<QHTask>(QHPredicate::equal("id", taskID)), 2);
}

TEST(QHIndexRelations, MovingATaskKeepsBothNotesInStep)
{
    QHIndexTestStore test;
    Graph graph;
    graph.save(*test.context(), QUuid::createUuid());
    auto context = test.context();
    auto source = context->fetch<QHNote>().value(0);
    auto destination = QHNote::create("destination");
    context->insert(destination);
    auto task = source->tasks().value(0);
    task->setNote(destination);
    // Setting the task's note updates both lists at once: the old note loses the task and the new
    // one gains it, before any save.
    EXPECT_EQ(source->tasks().size(), 1);
    EXPECT_EQ(destination->tasks(), QList { task });
    context->save();
    auto fresh = test.context();
    const auto notes = fresh->fetch<QHNote>({ {}, { { "title", true } }, {} });
    // Sorted by title, "destination" comes before "source", so index 0 is the note that received
    // the task.
    EXPECT_EQ(notes[0]->title(), "destination");
    EXPECT_EQ(notes[0]->tasks().size(), 1);
    EXPECT_EQ(notes[1]->tasks().size(), 1);
}

TEST(QHIndexRelations, FetchesBindTheirValues)
{
    QHIndexTestStore test;
    {
        auto context = test.context();
        for (const char *title : { "plain", "it's \"quoted\"", "100%_done", "x' OR '1'='1" })
            context->insert(QHNote::create(title));
        context->save();
    }
    auto context = test.context();
    EXPECT_EQ(context->fetchCount<QHNote>(QHPredicate::equal("title", "x' OR '1'='1")), 1);
    // The percent sign and underscore must match literally, which finds only "100%_done". Read as
    // LIKE wildcards they would match every title here.
    EXPECT_EQ(context->fetchCount<QHNote>(QHPredicate::contains("title", "%_")), 1);
    EXPECT_EQ(context->fetchCount<QHNote>(QHPredicate::contains("title", "'")), 2);
    const auto limited = context->fetch<QHNote>({ {}, { { "title", false } }, 2 });
    ASSERT_EQ(limited.size(), 2);
    // In descending order this title comes first, ahead of "plain", and the limit of 2 cuts off
    // the other two.
    EXPECT_EQ(limited[0]->title(), "x' OR '1'='1");
    EXPECT_EQ(context->fetchCount<QHNote>(!QHPredicate::equal("title", "plain")), 3);
}

TEST(QHIndexRelations, SaveFailureKeepsThePendingWork)
{
    QHIndexTestStore test;
    auto context = test.context();
    context->insert(QHNote::create("kept"));
    context->removeAll<QHTask>();
    // Makes the deletion of tasks fail during the next save, while the inserted note is part of
    // the same pending work.
    context->failWholeEntityDeletionForTesting("QHTask");
    EXPECT_THROW(context->save(), QHModelError);
    EXPECT_TRUE(context->hasChanges());
    // Read through another context, the store holds nothing: a failed save leaves no part of its
    // work behind.
    EXPECT_EQ(test.context()->fetchCount<QHNote>(), 0);
    // The forced failure applies to one save. The retry inserts nothing again, so the note can
    // only come from the work that was kept.
    context->save();
    EXPECT_EQ(test.context()->fetchCount<QHNote>(), 1);
}

TEST(QHIndexRelations, ContainsMatchesWholeCharactersCaseSensitively)
{
    QHIndexTestStore test;
    {
        auto context = test.context();
        for (const char *text : { "crème brûlée", "CRÈME", "", "\xF0\x9F\x98\x80 smile" })
            context->insert(QHNote::create(QString::fromUtf8(text)));
        context->save();
    }
    auto context = test.context();
    struct Case {
        const char *part;
        qint64 count;
    };
    // Case and accents both count: "è" and "È" find one title each, and "brulee" finds none. Plain
    // "e" finds "crème brûlée" and the smile but not "CRÈME". An empty part matches all four
    // titles, the empty one included.
    const QList<Case> cases { { "brû", 1 }, { "è", 1 }, { "È", 1 }, { "crème", 1 }, { "e", 2 }, { "", 4 },
        { "\xF0\x9F\x98\x80", 1 }, { "brulee", 0 } };
    for (const Case &c : cases)
        EXPECT_EQ(context->fetchCount<QHNote>(QHPredicate::contains("title", QString::fromUtf8(c.part))), c.count)
            << c.part;
}

TEST(QHIndexRelations, KeysOfAFetchAndTheirRows)
{
    QHIndexTestStore test;
    {
        auto context = test.context();
        // Padding to four digits makes text order the same as number order, from n0000 to n2999.
        for (int i = 0; i < 3000; ++i)
            context->insert(QHNote::create(QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0'))));
        context->save();
    }
    auto context = test.context();
    const QHFetchDescriptor<QHNote> byTitle { QHPredicate::contains("title", "9"), { { "title", false } }, 5 };
    // The offset of 2 skips n2999 and n2998, so the five keys start at n2997.
    const QList<qint64> keys = context->fetchKeys(byTitle, 2);
    QStringList titles;
    for (const auto &note : context->rowsOfKeys<QHNote>(keys))
        titles.append(note->title());
    EXPECT_EQ(titles, (QStringList { "n2997", "n2996", "n2995", "n2994", "n2993" }));
    // A row deleted here counts for neither offset nor limit, and has no row.
    context->remove(context->rowsOfKeys<QHNote>({ keys.first() }).first());
    // With n2997 deleted but not yet saved, the matches run n2999, n2998, n2996, so the same
    // offset now lands on what was the second key.
    EXPECT_EQ(context->fetchKeys(byTitle, 2).first(), keys[1]);
    EXPECT_EQ(context->rowsOfKeys<QHNote>(keys).size(), 4);
    // A stop test that comes true interrupts the read itself.
    bool asked = false;
    try {
        // No title contains an x, so the read never yields a row. The stop test must therefore be
        // asked while the store is still searching, not between results.
        context->fetchKeys<QHNote>({ QHPredicate::contains("title", "x"), {}, {} }, 0, [&] { return asked = true; });
        ADD_FAILURE() << "not stopped";
    } catch (const QHModelError &error) {
        EXPECT_EQ(error.code(), SQLITE_INTERRUPT);
    }
    EXPECT_TRUE(asked);
    // The same context must still work after the interruption; without a stop test the search runs
    // to its end and finds nothing.
    EXPECT_EQ(context->fetchKeys<QHNote>({ QHPredicate::contains("title", "x"), {}, {} }).size(), 0);
}

TEST(QHIndexRelations, FieldValuesOfKeysWithoutRows)
{
    QHIndexTestStore test;
    {
        auto context = test.context();
        for (const char *title : { "a", "b", "c", "d" })
            context->insert(QHNote::create(QString::fromLatin1(title)));
        context->save();
    }
    auto context = test.context();
    // Descending titles put the keys in the order d, c, b, a, which the index numbers below rely
    // on.
    const QList<qint64> keys = context->fetchKeys<QHNote>({ {}, { { "title", false } }, {} });
    ASSERT_EQ(keys.size(), 4);
    const auto titlesOf = [&](const QList<qint64> &asked) {
        QStringList titles;
        for (const auto &row : context->valuesOfKeys<QHNote>(asked, { "title", "isTrashed" })) {
            // Each row carries one value per requested field, in the order asked, so the title is
            // at index 0.
            EXPECT_EQ(row.values.size(), 2);
            titles.append(row.values[0].toString());
        }
        return titles;
    };
    // In the keys' order; a key with no row is left out.
    EXPECT_EQ(titlesOf({ keys[2], keys[0], 987654, keys[3] }), (QStringList { "b", "d", "a" }));
    // A row held here gives its own values, one deleted here none.
    const auto rows = context->rowsOfKeys<QHNote>({ keys[0], keys[1] });
    rows[0]->setTitle(QStringLiteral("changed"));
    context->remove(rows[1]);
    // Neither change has been saved: d already shows its new title, and c, removed in this
    // context, is skipped.
    EXPECT_EQ(titlesOf(keys), (QStringList { "changed", "b", "a" }));
    EXPECT_TRUE(titlesOf({}).isEmpty());
}
