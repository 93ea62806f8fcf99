#include "QHTagRewriter.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHTag.h"

#include <QSet>

void QHTagRewriter::removeOrphanedTags(QHModelContext &context)
{
    try {
        // The store knows which tags no note holds without loading any note.
        QSet<qint64> orphans;
        for (const QStringList &row :
            context.query(QStringLiteral("SELECT pk FROM tags WHERE pk NOT IN (SELECT tag_pk FROM note_tags)")))
            orphans.insert(row.value(0).toLongLong());
        if (orphans.isEmpty())
            return;
        for (const auto &tag : context.fetch<QHTag>()) {
            if (orphans.contains(tag->persistentID()))
                context.remove(tag);
        }
    } catch (const QHModelError &) {
    }
}
