#include "tests/Index/QHIndexTestStore.h"

// The lookups that run often must be answered from an index, never by scanning the entity.
TEST(QHIndexPlan, FrequentLookupsUseIndexes)
{
    QHIndexTestStore test;
    auto context = test.context();
    const struct {
        const char *lookup;
        const char *sql;
    } cases[] = {
        { "notes by id", "SELECT pk FROM notes WHERE \"id\" = ?" },
        { "links by target", "SELECT pk FROM backlinks WHERE \"targetNoteID\" = ?" },
        { "tasks of a note", "SELECT pk FROM tasks WHERE \"note_pk\" = ?" },
        { "links of a note", "SELECT pk FROM backlinks WHERE \"note_pk\" = ?" },
        { "notes of a tag", "SELECT note_pk FROM note_tags WHERE tag_pk = ?" },
        { "tasks by id", "SELECT pk FROM tasks WHERE \"id\" = ?" },
    };
    for (const auto &c : cases) {
        QString plan;
        for (const QStringList &row : context->query(QString("EXPLAIN QUERY PLAN ") + c.sql))
            plan += row.last() + "\n";
        EXPECT_TRUE(plan.contains("USING") && plan.contains("INDEX")) << c.lookup << ": " << plan.toStdString();
        EXPECT_FALSE(plan.contains("SCAN")) << c.lookup << ": " << plan.toStdString();
    }
}
