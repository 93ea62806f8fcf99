#include "QHSidebarNoteCounts.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Properties/QHTagTreeCounts.h"

namespace {

const QString archivedStatus = QStringLiteral("archived");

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

    // One joined read of the three things the walk needs, in note order, rather than a row object
    // per note: the walk is over every live note of the collection.
    QList<QStringList> rows;
    try {
        rows = context.query(QStringLiteral(
            "SELECT n.pk, IFNULL(n.status = 'archived', 0), n.dailyDate IS NOT NULL, t.pk, t.text "
            "FROM notes n LEFT JOIN note_tags p ON p.note_pk = n.pk LEFT JOIN tags t ON t.pk = p.tag_pk "
            "WHERE n.isTrashed = 0 ORDER BY n.pk"));
    } catch (const QHModelError &) {
        return counts;
    }

    QList<QHTagTreeCounts::Item> items;
    for (qsizetype i = 0; i < rows.size();) {
        const QString pk = rows[i][0];
        const bool archived = rows[i][1] == QLatin1String("1");
        const bool isDaily = rows[i][2] == QLatin1String("1");
        QHTagTreeCounts::Item item;
        item.counted = !archived;
        bool hasTags = false;
        for (; i < rows.size() && rows[i][0] == pk; ++i) {
            if (rows[i][3].isEmpty())
                continue;
            hasTags = true;
            item.tags.append(rows[i][4]);
        }
        if (!hasTags && !isDaily && !archived)
            ++counts.untagged;
        items.append(std::move(item));
    }
    counts.tagNodes = QHTagTreeCounts::nodeCounts(items);
    return counts;
}
