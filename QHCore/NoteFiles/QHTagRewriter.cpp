#include "QHTagRewriter.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHTag.h"

void QHTagRewriter::removeOrphanedTags(QHModelContext &context)
{
    try {
        for (const auto &tag : context.fetch<QHTag>()) {
            if (tag->notes().isEmpty())
                context.remove(tag);
        }
    } catch (const QHModelError &) {
    }
}
