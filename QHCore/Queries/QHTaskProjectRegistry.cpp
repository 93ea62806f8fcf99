/*
 * Builds the name list afresh on each call from the index's names followed by those held in
 * memory. The lock guards only m_added; the index is queried outside it, through a context made
 * for that call.
 */
#include "QHTaskProjectRegistry.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QSet>

namespace {

QStringList indexedProjects()
{
    QStringList names;
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        for (const QStringList &row : context->query(QStringLiteral(
                 "SELECT DISTINCT project FROM tasks WHERE project IS NOT NULL AND project <> '' ORDER BY project")))
            names.append(row.value(0));
    } catch (const QHModelError &) {
        // An index that cannot be read names no project.
    }
    return names;
}

} // namespace

QStringList QHTaskProjectRegistry::allKnownNames()
{
    QStringList names = indexedProjects();
    {
        std::lock_guard lock(m_lock);
        names += m_added;
    }
    // The first spelling stays, and indexed names come first: an indexed "Work" hides an added
    // "work".
    QSet<QString> folds;
    names.removeIf([&folds](const QString &name) {
        const QString fold = name.toLower();
        if (folds.contains(fold))
            return true;
        folds.insert(fold);
        return false;
    });
    return names;
}

void QHTaskProjectRegistry::add(const QString &name, QHProjectEntry::Origin)
{
    if (name.isEmpty())
        return;
    {
        std::lock_guard lock(m_lock);
        const QString fold = name.toLower();
        // Compares only with names added in this run. A name the index already has is still
        // appended and announced; allKnownNames folds it away.
        for (const QString &added : std::as_const(m_added)) {
            if (added.toLower() == fold)
                return;
        }
        m_added.append(name);
    }
    // The lock's scope has ended, so a listener can call allKnownNames without deadlock.
    QHNotificationCenter::defaultCenter().post(qhProjectsChanged);
}
