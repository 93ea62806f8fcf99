/*
 * Turns the index into the sidebar's numbers in two stages: predicate counts, which fail one by
 * one to 0, and three SQL queries, which fail together. The rows of those queries are joined in
 * memory, tag keys to tag texts, and handed to QHTagTreeCounts, which works out the number for
 * each node.
 */
#include "QHSidebarNoteCounts.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Properties/QHTagTreeCounts.h"

namespace {

const QString archivedStatus = QStringLiteral("archived");

// The error is caught per count, so one failing predicate leaves the other counts intact.
int countOrZero(QHModelContext &context, const QHPredicate &predicate)
{
    try {
        return int(context.fetchCount<QHNote>(predicate));
    } catch (const QHModelError &) {
        return 0;
    }
}

} // namespace

QHSidebarNoteCounts QHSidebarNoteCounts::compute(QHModelContext &context)
{
    const QHPredicate live = QHPredicate::equal(QStringLiteral("isTrashed"), false);
    // A note without a status counts as not archived. The null case is spelled out, as in the SQL
    // below, because in SQL NULL <> 'archived' is not true.
    const QHPredicate notArchived = QHPredicate::isNull(QStringLiteral("status"))
        || QHPredicate::notEqual(QStringLiteral("status"), archivedStatus);
    const QHPredicate daily = QHPredicate::notNull(QStringLiteral("dailyDate"));

    QHSidebarNoteCounts counts;
    counts.allNotes = countOrZero(context, live && !daily && notArchived);
    counts.favourites
        = countOrZero(context, live && QHPredicate::equal(QStringLiteral("isFavourite"), true) && notArchived);
    counts.dailyNotes = countOrZero(context, live && daily && notArchived);
    counts.archived = countOrZero(context, live && QHPredicate::equal(QStringLiteral("status"), archivedStatus));
    counts.trash = countOrZero(context, QHPredicate::equal(QStringLiteral("isTrashed"), true));

    // The walk over every live note runs in the store: notes without a tag are counted there, and
    // the tagged ones come back grouped by their set of tags, so the tree's numbers are made from
    // a few hundred combinations rather than from one row object per note.
    QList<QStringList> untagged;
    QList<QStringList> tagTexts;
    QList<QStringList> combinations;
    // The three queries share one try: if one throws, the counts made so far are returned as they
    // stand and no partial walk is used.
    try {
        untagged
            = context.query(QStringLiteral("SELECT COUNT(*) FROM notes n WHERE n.isTrashed = 0 AND n.dailyDate IS NULL "
                                           "AND (n.status IS NULL OR n.status <> 'archived') "
                                           "AND NOT EXISTS (SELECT 1 FROM note_tags p WHERE p.note_pk = n.pk)"));
        tagTexts = context.query(QStringLiteral("SELECT pk, text FROM tags"));
        // The inner query gives one row per live tagged note, the outer one merges equal rows: two
        // unarchived notes that both give the keys "3,7" come back as 0, "3,7", 2. IFNULL makes a
        // missing status read as not archived. Daily notes take part here, unlike in the untagged
        // count.
        combinations = context.query(
            QStringLiteral("SELECT archived, tagKeys, COUNT(*) FROM ("
                           "SELECT IFNULL(n.status = 'archived', 0) AS archived, GROUP_CONCAT(p.tag_pk) AS tagKeys "
                           "FROM notes n JOIN note_tags p ON p.note_pk = n.pk WHERE n.isTrashed = 0 GROUP BY n.pk) "
                           "GROUP BY archived, tagKeys"));
    } catch (const QHModelError &) {
        return counts;
    }
    counts.untagged = untagged.isEmpty() ? 0 : untagged.first().value(0).toInt();

    QHash<QString, QString> textByKey;
    for (const QStringList &row : std::as_const(tagTexts))
        textByKey.insert(row.value(0), row.value(1));
    QList<QHTagTreeCounts::Item> items;
    items.reserve(combinations.size());
    for (const QStringList &row : std::as_const(combinations)) {
        QHTagTreeCounts::Item item;
        // Archived combinations are passed on uncounted rather than dropped, so a tag that only
        // archived notes carry can still have its node, with 0.
        item.counted = row.value(0) != QLatin1String("1");
        item.notes = row.value(2).toInt();
        for (const QStringView key : QStringView(row.value(1)).split(u','))
            item.tags.append(textByKey.value(key.toString()));
        items.append(std::move(item));
    }
    counts.tagNodes = QHTagTreeCounts::nodeCounts(items);
    return counts;
}
