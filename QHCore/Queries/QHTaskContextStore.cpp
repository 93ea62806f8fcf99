#include "QHTaskContextStore.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHTask.h"

namespace QHTaskContextStore {

QMap<QString, qint64> counts(QHModelContext &context)
{
    QMap<QString, qint64> result;
    QList<std::shared_ptr<QHTask>> tasks;
    try {
        tasks = context.fetch<QHTask>();
    } catch (const QHModelError &) {
        return result;
    }
    for (const auto &task : std::as_const(tasks)) {
        for (const QString &entry : task->contexts()) {
            if (!entry.isEmpty())
                ++result[entry];
        }
    }
    return result;
}

QMap<QString, qint64> counts()
{
    return counts(*QHModelContainer::shared().newContext());
}

QStringList allKnownContexts(QHModelContext &context)
{
    // A map's keys come in QString order, which is the order of their UTF-16 code units.
    return counts(context).keys();
}

QStringList allKnownContexts()
{
    return allKnownContexts(*QHModelContainer::shared().newContext());
}

} // namespace QHTaskContextStore
