/*
 * Runs the index helpers against a real store in a temporary folder: tag lookup, digest adoption,
 * clearing, dropping duplicate notes and compound predicates. Each test makes its own
 * QHIndexTestStore, so no rows carry over from one test to the next. Rows are written through one
 * context and become visible to others on that store only after save(). Several tests therefore
 * check results through a second context, which shows what was stored and not what the first one
 * still holds in memory.
 */
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHFileDigestAdoption.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHNoteVersion.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTagLookup.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Index/QHTaskVersion.h"
#include "tests/Index/QHIndexTestStore.h"

#include <QThread>

namespace {

void saveTags(QHModelContext &context, const QStringList &texts)
{
    for (const QString &text : texts)
        context.insert(QHTag::create(text));
    context.save();
}

// Saves one row of each of the six entities, with the tag, task and back link attached to the
// note. Calling it twice doubles every count, which the clearing tests rely on.
void fill(QHModelContext &context)
{
    auto note = QHNote::create("n");
    context.insert(note);
    auto tag = QHTag::create("t");
    context.insert(tag);
    note->addTag(tag);
    auto task = QHTask::create(QUuid::createUuid(), "x", 0);
    task->setNote(note);
    context.insert(task);
    auto link = QHBackLink::create({}, 0, std::nullopt, "Else");
    link->setNote(note);
    context.insert(link);
    // The version rows are not linked to the note, and clearing the index is expected to leave
    // them in place.
    context.insert(QHNoteVersion::create("v", "n", 1));
    context.insert(QHTaskVersion::create("x", false, 0));
    context.save();
}

} // namespace

TEST(QHTagLookup, CanonicalFormsMeetCaseAndHashDoNot)
{
    QHIndexTestStore test;
    // The letter e followed by a combining acute accent, and the single character U+00E9 below,
    // are different strings but canonically equivalent. The lookup must match them in both
    // directions, so each form is stored once and searched for with the other.
    const QString decomposed = QString("cafe\u0301");
    const QString composed = QString("caf\u00e9");
    auto context = test.context();
    saveTags(*context, { decomposed, "Work", "", "dup", "dup" });
    EXPECT_EQ(QHTagLookup::existingTag(composed, *context)->text(), decomposed);
    EXPECT_FALSE(QHTagLookup::existingTag("work", *context));
    EXPECT_FALSE(QHTagLookup::existingTag("#Work", *context));
    EXPECT_EQ(QHTagLookup::existingTag("", *context)->text(), "");
    const auto all = context->fetch<QHTag>({ QHPredicate::equal("text", "dup"), {}, {} });
    ASSERT_EQ(all.size(), 2);
    // With two equal texts the lookup must settle on one row, the last that a plain fetch returns.
    // The comparison is between pointers, so it also needs the context to hand out the same object
    // for the same row.
    EXPECT_EQ(QHTagLookup::existingTag("dup", *context), all.last());

    QHIndexTestStore other;
    saveTags(*other.context(), { composed });
    EXPECT_TRUE(QHTagLookup::existingTag(decomposed, *other.context()));
}

// The orphan test reads the stored pairs of other notes only.
TEST(QHTagLookup, ATagIsCarriedByAnotherNoteOnlyThroughAStoredPairOfThatNote)
{
    QHIndexTestStore test;
    auto context = test.context();
    auto mine = QHNote::create("mine");
    auto other = QHNote::create("other");
    auto shared = QHTag::create("shared");
    auto solo = QHTag::create("solo");
    for (const auto &row : std::initializer_list<std::shared_ptr<QHModelRow>> { mine, other, shared, solo })
        context->insert(row);
    mine->addTag(shared);
    mine->addTag(solo);
    other->addTag(shared);
    // The pairs must be stored before the checks below, since the lookup reads them from the
    // store.
    context->save();

    EXPECT_TRUE(QHTagLookup::isCarriedByAnotherNote(*shared, *mine, *context));
    EXPECT_FALSE(QHTagLookup::isCarriedByAnotherNote(*solo, *mine, *context));
    // Seen from the other note, the carrier of "solo" is "mine", so the same tag now counts as
    // carried elsewhere.
    EXPECT_TRUE(QHTagLookup::isCarriedByAnotherNote(*solo, *other, *context));
    // A tag that was never inserted has no stored pair, so the answer is false.
    EXPECT_FALSE(QHTagLookup::isCarriedByAnotherNote(*QHTag::create("new"), *mine, *context));
}

TEST(QHFileDigestAdoption, FillsOnlyMissingDigestsChunkByChunk)
{
    QHIndexTestStore test;
    QHash<QUuid, QString> digests;
    QUuid keeps;
    QUuid emptyDigest;
    {
        auto context = test.context();
        // 1201 notes take the work past two full chunks of 500. Note 0 already has a digest and
        // note 1 is offered an empty one, so both must be passed over.
        for (int i = 0; i < 1201; ++i) {
            auto note = QHNote::create(QString::number(i));
            if (i == 0) {
                note->setFileDigest(QString("0000000000000000"));
                keeps = note->id();
            }
            if (i == 1)
                emptyDigest = note->id();
            // The index is written as 16 hex digits padded with zeros, so note 255 gets
            // 00000000000000ff.
            digests.insert(note->id(), i == 1 ? QString() : QString("%1").arg(i, 16, 16, QChar('0')));
            context->insert(note);
        }
        context->save();
    }
    digests.insert(QUuid::createUuid(), "ffffffffffffffff"); // no such row
    QList<qsizetype> chunks;
    const qint64 changed
        = QHFileDigestAdoption::adoptNow(digests, test.store, [&chunks](qsizetype chunk) { chunks.append(chunk); });
    // The chunks count the digests offered, not the rows changed: 1201 notes plus the unknown id
    // make 1202, which is 500 + 500 + 202.
    EXPECT_EQ(chunks, (QList<qsizetype> { 500, 500, 202 }));
    // 1201 notes less the one that has a digest and the one offered an empty string. The unknown
    // id changes nothing.
    EXPECT_EQ(changed, 1199);
    auto context = test.context();
    EXPECT_EQ(context->fetch<QHNote>({ QHPredicate::equal("id", keeps), {}, {} })[0]->fileDigest(),
        QString("0000000000000000"));
    // An empty digest is not stored as an empty string; the column stays null, so the note still
    // counts as missing one.
    EXPECT_FALSE(context->fetch<QHNote>({ QHPredicate::equal("id", emptyDigest), {}, {} })[0]->fileDigest());
    EXPECT_EQ(context->fetchCount<QHNote>(QHPredicate::isNull("fileDigest")), 1);
}

TEST(QHFileDigestAdoption, RunsInTheBackground)
{
    QHIndexTestStore test;
    auto note = QHNote::create("n");
    {
        auto context = test.context();
        context->insert(note);
        context->save();
    }
    // An empty set of digests must be accepted and must not get in the way of the call that
    // follows.
    QHFileDigestAdoption::adopt({}, test.store);
    QHFileDigestAdoption::adopt({ { note->id(), "abcdefabcdefabcd" } }, test.store);
    // The work ends at an unknown moment, so the loop polls for up to 200 rounds of 10 ms, about
    // two seconds, with a new context each time.
    for (int i = 0; i < 200 && test.context()->fetchCount<QHNote>(QHPredicate::notNull("fileDigest")) == 0; ++i)
        QThread::msleep(10);
    EXPECT_EQ(test.context()->fetchCount<QHNote>(QHPredicate::notNull("fileDigest")), 1);
}

TEST(QHIndexClear, FastPathKeepsVersions)
{
    QHIndexTestStore test;
    auto context = test.context();
    // Clearing an empty store also reports the fast path.
    EXPECT_TRUE(QHIndexClear::clearAll(*context));
    fill(*context);
    EXPECT_TRUE(QHIndexClear::clearAll(*context));
    auto fresh = test.context();
    // Counts cannot be negative, so a sum of zero means that all four entities are empty.
    EXPECT_EQ(fresh->fetchCount<QHNote>() + fresh->fetchCount<QHTask>() + fresh->fetchCount<QHTag>()
            + fresh->fetchCount<QHBackLink>(),
        0);
    EXPECT_EQ(fresh->fetchCount<QHNoteVersion>(), 1);
    EXPECT_EQ(fresh->fetchCount<QHTaskVersion>(), 1);
}

TEST(QHIndexClear, SlowPathDeletesOneByOneAndDropsPendingWork)
{
    QHIndexTestStore test;
    auto context = test.context();
    fill(*context);
    fill(*context);
    context->insert(QHNote::create("unsaved"));
    // Makes the deletion of all notes at once fail, which forces the fallback. The false result
    // below tells which path ran, not that rows were left behind.
    context->failWholeEntityDeletionForTesting("QHNote");
    EXPECT_FALSE(QHIndexClear::clearAll(*context));
    auto fresh = test.context();
    EXPECT_EQ(fresh->fetchCount<QHNote>() + fresh->fetchCount<QHTask>() + fresh->fetchCount<QHTag>()
            + fresh->fetchCount<QHBackLink>(),
        0);
    EXPECT_EQ(fresh->fetchCount<QHNoteVersion>(), 2);
    // The unsaved note must be gone from the context as well, or a later save would bring it back
    // into the cleared index.
    EXPECT_FALSE(context->hasChanges());
}

TEST(QHIndexClear, DropsOnlyUnsavedCopiesOfSavedNotes)
{
    QHIndexTestStore test;
    auto rebuild = test.context();
    auto copy = QHNote::create("copy");
    auto unique = QHNote::create("unique");
    rebuild->insert(copy);
    rebuild->insert(QHTag::create("t"));
    rebuild->insert(unique);
    EXPECT_TRUE(QHIndexClear::dropCopiesOfNotesCachedMeanwhile(*rebuild).isEmpty());

    // Another writer saves the same note meanwhile.
    {
        auto writer = test.context();
        auto saved = QHNote::create("saved meanwhile");
        // The shared id is what makes the two notes copies of each other; their titles differ.
        saved->setId(copy->id());
        writer->insert(saved);
        writer->save();
    }
    const auto dropped = QHIndexClear::dropCopiesOfNotesCachedMeanwhile(*rebuild);
    EXPECT_EQ(dropped, QList { copy });
    // The tag and the unique note are still waiting to be saved.
    EXPECT_EQ(rebuild->insertedModels().size(), 2);
    rebuild->save();
    auto fresh = test.context();
    // The note saved by the other writer and the unique one. The title check below shows that the
    // writer's row won over the dropped copy.
    EXPECT_EQ(fresh->fetchCount<QHNote>(), 2);
    EXPECT_EQ(fresh->fetchCount<QHNote>(QHPredicate::equal("title", "saved meanwhile")), 1);
    EXPECT_EQ(fresh->fetchCount<QHTag>(), 1);
}

// Compound predicates whose two sides both bind values: each value meets its own placeholder.
TEST(QHPredicate, BothSidesOfAndAndOrBindTheirOwnValues)
{
    QHIndexTestStore test;
    {
        auto context = test.context();
        for (int i = 0; i < 4; ++i) {
            auto note = QHNote::create(QString("N%1").arg(i), QString(), false, std::nullopt);
            if (i == 1)
                note->setStatus(QString("archived"));
            if (i == 2)
                note->setIsTrashed(true);
            context->insert(note);
        }
        context->save();
    }
    auto context = test.context();
    // In SQL a comparison with NULL is not true, so notes without a status need the isNull side to
    // get through. N1 is archived and N2 is trashed, which leaves N0 and N3.
    const QHPredicate active = QHPredicate::equal("isTrashed", false)
        && (QHPredicate::isNull("status") || QHPredicate::notEqual("status", QString("archived")));
    EXPECT_EQ(context->fetchCount<QHNote>(active), 2);
    EXPECT_EQ(context->fetch<QHNote>({ active, {}, {} }).size(), 2);
    // N3 matches by title and N2 by the trashed flag. With the two values swapped between the
    // placeholders, neither side would find its row.
    EXPECT_EQ(context->fetchCount<QHNote>(QHPredicate::equal("title", QString("N3")) || QHPredicate::equal("isTrashed", true)), 2);
    EXPECT_EQ(context->fetchCount<QHNote>(QHPredicate::equal("title", QString("N0")) && QHPredicate::equal("isTrashed", false)), 1);
}
