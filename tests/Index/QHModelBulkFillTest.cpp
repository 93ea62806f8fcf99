#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "tests/Index/QHIndexTestStore.h"

#include <QTimeZone>

#include <algorithm>

namespace {

QStringList indexes(QHModelContext &context)
{
    QStringList found;
    for (const QStringList &row :
        context.query("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"))
        found.append(row.join(" | "));
    return found;
}

bool holds(const QStringList &list, const char *name)
{
    return std::any_of(list.cbegin(), list.cend(), [name](const QString &i) { return i.startsWith(name); });
}

} // namespace

// A bulk fill leaves the secondary indexes out while it writes, keeping those its inserts and
// lookups need, and ends with every index the schema makes, even when the fill throws or a
// fill before it never ended.
TEST(QHModelBulkFill, DeferredIndexesComeBackAsTheSchemaMakesThem)
{
    QHIndexTestStore test;
    auto context = test.context();
    const QStringList schema = indexes(*context);
    ASSERT_TRUE(holds(schema, "tasks_note_pk |"));

    {
        QHModelContext::DeferredIndexes deferred(*context);
        const QStringList during = indexes(*context);
        EXPECT_LT(during.size(), schema.size());
        EXPECT_TRUE(holds(during, "tasks_id_unique |"));
        EXPECT_TRUE(holds(during, "notes_id |"));
        EXPECT_FALSE(holds(during, "tasks_note_pk |"));
        EXPECT_FALSE(holds(during, "notes_titleKey |"));
        deferred.restore();
        EXPECT_EQ(indexes(*context), schema);
    }
    EXPECT_EQ(indexes(*context), schema);

    try {
        QHModelContext::DeferredIndexes deferred(*context);
        throw QHModelError(1, "the fill failed");
    } catch (const QHModelError &) {
    }
    EXPECT_EQ(indexes(*context), schema);

    context->dropSecondaryIndexes();
    {
        QHModelContext::DeferredIndexes again(*context);
    }
    EXPECT_EQ(indexes(*context), schema);
}

// Rows worked out ahead are stored as a save stores them, under their saved owner; the rows of
// an owner deleted before they are written are not written.
TEST(QHModelBulkFill, OwnedRowsAreStoredAsASaveStoresThem)
{
    QHIndexTestStore test;
    auto context = test.context();
    const auto kept = QHNote::create("Kept");
    const auto dropped = QHNote::create("Dropped");
    context->insert(kept);
    context->insert(dropped);
    context->save();
    context->remove(dropped);

    const auto withValues = QHTask::create(QUuid::createUuid(), "Buy milk", 2);
    withValues->setContexts({ "home", "caf\u00e9" });
    withValues->setDateDue(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc()));
    // The same id twice in one note: the second row takes the place of the first, as in a save.
    const QUuid twice = QUuid::createUuid();
    const auto draft = QHTask::create(twice, "Draft", 0);
    const auto final = QHTask::create(twice, "Final", 5);
    const auto lost = QHTask::create(QUuid::createUuid(), "Lost", 0);
    context->insertOwnedRows({ { kept,
                                   { QHModelContext::storedRow(*withValues), QHModelContext::storedRow(*draft),
                                       QHModelContext::storedRow(*final) } },
        { dropped, { QHModelContext::storedRow(*lost) } } });
    context->save();

    const auto fresh = test.context();
    const QList<std::shared_ptr<QHTask>> tasks = fresh->fetch<QHTask>();
    ASSERT_EQ(tasks.size(), 2);
    for (const auto &task : tasks) {
        ASSERT_TRUE(task->note());
        EXPECT_EQ(task->note()->title(), "Kept");
    }
    const auto replaced = std::find_if(tasks.cbegin(), tasks.cend(), [&](const auto &t) { return t->id() == twice; });
    ASSERT_NE(replaced, tasks.cend());
    EXPECT_EQ((*replaced)->text(), "Final");
    EXPECT_EQ((*replaced)->paragraphIndex(), 5);

    // Every column as a save writes it.
    const auto saved = QHTask::create(QUuid::createUuid(), "Buy milk", 2);
    saved->setContexts(withValues->contexts());
    saved->setDateDue(withValues->dateDue());
    saved->setNote(fresh->fetch<QHNote>().first());
    fresh->insert(saved);
    fresh->save();
    const auto rows = fresh->query("SELECT * FROM tasks WHERE \"id\" IN (?, ?) ORDER BY pk",
        { withValues->id().toString(QUuid::WithoutBraces).toUpper(),
            saved->id().toString(QUuid::WithoutBraces).toUpper() });
    ASSERT_EQ(rows.size(), 2);
    // Past the key and the id, the rows are alike.
    EXPECT_EQ(rows[0].mid(2), rows[1].mid(2));
}
