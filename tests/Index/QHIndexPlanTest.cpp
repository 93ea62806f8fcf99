#include "QHCore/Index/QHNote.h"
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
        { "open tasks due in a range",
            "SELECT COUNT(*) FROM tasks WHERE \"isComplete\" = 0 AND \"note_pk\" IS NOT NULL"
            " AND \"dateDue\" >= ? AND \"dateDue\" < ?" },
        { "recent notes outside the trash",
            "SELECT pk FROM notes WHERE \"isTrashed\" = 0 ORDER BY \"sortModifiedDate\" DESC" },
    };
    for (const auto &c : cases) {
        QString plan;
        for (const QStringList &row : context->query(QString("EXPLAIN QUERY PLAN ") + c.sql))
            plan += row.last() + "\n";
        EXPECT_TRUE(plan.contains("USING") && plan.contains("INDEX")) << c.lookup << ": " << plan.toStdString();
        EXPECT_FALSE(plan.contains("SCAN")) << c.lookup << ": " << plan.toStdString();
        EXPECT_FALSE(plan.contains("TEMP B-TREE")) << c.lookup << ": " << plan.toStdString();
    }

    // The notes in the trash or the archive are found without reading a note row.
    QString plan;
    for (const QStringList &row :
        context->query("EXPLAIN QUERY PLAN SELECT pk FROM notes WHERE \"isTrashed\" <> 0 OR \"status\" IS 'archived'"))
        plan += row.last() + "\n";
    EXPECT_TRUE(plan.contains("COVERING INDEX")) << plan.toStdString();

    // The warm launch's list of every note with the start of its text reads no note row either.
    plan.clear();
    for (const QStringList &row : context->query("EXPLAIN QUERY PLAN SELECT id, title, fileURL, modifiedDate, fileSize, "
                                                 "fileModificationTime, fileDigest, textStart FROM notes"))
        plan += row.last() + "\n";
    EXPECT_TRUE(plan.contains("COVERING INDEX")) << plan.toStdString();

    // Every lookup of a note by title searches the title key index, whatever the title holds and
    // whichever titles it takes; the sort by stored row may follow it.
    for (const QString &title : { QStringLiteral("Plan"), QStringLiteral("\u00C4rger caf\u00E9") }) {
        for (const QHNote::TitleMatch match :
            { QHNote::TitleMatch::exact, QHNote::TitleMatch::withExtension, QHNote::TitleMatch::prefixed }) {
            QVariantList bindings;
            const QString where
                = QHNote::titled(QHNote::titleKeyOf(title), match).sql(QHNote::schemaMetadata(), bindings);
            plan.clear();
            for (const QStringList &row :
                context->query("EXPLAIN QUERY PLAN SELECT * FROM notes WHERE " + where + " ORDER BY pk ASC", bindings))
                plan += row.last() + "\n";
            const std::string shown
                = title.toStdString() + " " + std::to_string(int(match)) + ": " + plan.toStdString();
            EXPECT_TRUE(plan.contains("USING INDEX notes_titleKey")) << shown;
            EXPECT_FALSE(plan.contains("SCAN")) << shown;
        }
    }
}
