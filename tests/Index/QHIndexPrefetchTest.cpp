/*
 * Checks that loading a relationship for many notes at once gives the same result as loading it
 * note by note. A patterned store is filled, read lazily for a baseline, then read again after a
 * prefetch and compared as text. A second test covers a context with unsaved tasks, where the
 * prefetch must not hide them.
 */
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "tests/Index/QHIndexTestStore.h"

namespace {

// Notes with 0, 1, 2, ... tasks and tags in a repeating pattern.
void fill(QHModelContext &context, int notes)
{
    // The tags are inserted first and shared between the notes, so that one tag belongs to many
    // notes.
    QList<std::shared_ptr<QHTag>> tags;
    for (int i = 0; i < 4; ++i) {
        tags.append(QHTag::create(QString("tag%1").arg(i)));
        context.insert(tags.last());
    }
    for (int n = 0; n < notes; ++n) {
        auto note = QHNote::create(QString("note %1").arg(n));
        context.insert(note);
        // The pattern repeats every 12 notes and includes notes with no tasks or no tags, whose
        // prefetched lists must come out empty.
        for (int t = 0; t < n % 3; ++t) {
            auto task = QHTask::create(QUuid::createUuid(), QString("task %1.%2").arg(n).arg(t), t);
            task->setNote(note);
            context.insert(task);
        }
        // A note has at most three tags, so the modulo never picks one twice: note 3 gets tags 3,
        // 0 and 1.
        for (int t = 0; t < n % 4; ++t)
            note->addTag(tags[(n + t) % 4]);
    }
    context.save();
}

QStringList texts(const QHNote &note)
{
    QStringList result;
    for (const auto &task : note.tasks())
        result.append(task->text());
    for (const auto &tag : note.tags())
        result.append(tag->text());
    return result;
}

} // namespace

TEST(QHIndexPrefetch, ReadsTheSameRowsAsLoadingEachNote)
{
    // Few notes are looked up by key, many in one pass over the table.
    for (int count : { 7, 1500 }) {
        QHIndexTestStore test;
        {
            auto context = test.context();
            fill(*context, count);
        }
        QStringList lazy;
        {
            auto context = test.context();
            for (const auto &note : context->fetch<QHNote>())
                lazy.append(texts(*note).join(u','));
        }
        auto context = test.context();
        auto notes = context->fetch<QHNote>();
        context->prefetch(notes, "tasks");
        context->prefetch(notes, "tags");
        // Prefetching the same relationship again must not list its tags twice.
        context->prefetch(notes, "tags");
        // The relationships are in memory now: rows deleted from the store afterwards still show.
        {
            auto other = test.context();
            other->removeAll<QHTask>();
            other->save();
        }
        QStringList prefetched;
        for (const auto &note : notes)
            prefetched.append(texts(*note).join(u','));
        EXPECT_EQ(prefetched, lazy) << count;
        // A prefetched task must lead back to the very note it was loaded for. Note 2 has two
        // tasks, so there is a first one.
        EXPECT_EQ(notes[2]->tasks().first()->note(), notes[2]);
    }
}

TEST(QHIndexPrefetch, PendingWorkIsLeftToTheRowByRowLoader)
{
    QHIndexTestStore test;
    {
        auto context = test.context();
        fill(*context, 5);
    }
    auto context = test.context();
    auto notes = context->fetch<QHNote>();
    auto moved = QHTask::create(QUuid::createUuid(), "new task", 9);
    moved->setNote(notes[0]);
    context->insert(moved);
    context->prefetch(notes, "tasks");
    // Note 0 has no stored tasks, so the unsaved one is its whole list. Note 1 still finds its
    // single stored task.
    EXPECT_EQ(texts(*notes[0]), QStringList { "new task" });
    EXPECT_EQ(notes[1]->tasks().size(), 1);
}
