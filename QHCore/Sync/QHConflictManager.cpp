/*
 * Keeps the waiting conflicts in one list, searched linearly by file or by id. A change is made
 * first and announced afterwards through postChanged, with clearAll as the one silent exception.
 * Entries leave singly by id or file, or together through takeAll, which serves both keep-mine and
 * keep-theirs. Snoozing only sets a flag, so a snoozed entry is still found by file.
 */
#include "QHCore/Sync/QHConflictManager.h"

#include "QHPlatform/QHNotificationCenter.h"

#include <algorithm>

const QString QHConflictManager::conflictsChangedNotification = QStringLiteral("qhConflictsChanged");

QHConflictManager &QHConflictManager::shared()
{
    // Created on the first call and never deleted, so it stays valid while other statics are
    // destroyed at exit.
    static QHConflictManager *manager = new QHConflictManager;
    return *manager;
}

QHConflictManager::QHConflictManager(QObject *parent)
    : QObject(parent)
{
}

int QHConflictManager::activeCount() const
{
    // With three entries of which one is snoozed this gives 2, while totalCount gives 3.
    return int(
        std::count_if(m_pending.begin(), m_pending.end(), [](const PendingConflict &c) { return !c.isSnoozed; }));
}

int QHConflictManager::totalCount() const
{
    return int(m_pending.size());
}

void QHConflictManager::enqueue(const PendingConflict &conflict)
{
    const auto same = std::find_if(
        m_pending.begin(), m_pending.end(), [&](const PendingConflict &c) { return c.fileURL == conflict.fileURL; });
    // The whole entry is overwritten, id and isSnoozed included, so an id held from the old entry
    // no longer matches.
    if (same != m_pending.end())
        *same = conflict;
    else
        m_pending.append(conflict);
    postChanged();
}

void QHConflictManager::resolve(const QUuid &id)
{
    // An unknown id removes nothing, yet the change is still posted; snooze returns silently
    // instead.
    m_pending.removeIf([&](const PendingConflict &c) { return c.id == id; });
    postChanged();
}

void QHConflictManager::snooze(const QUuid &id)
{
    const auto found
        = std::find_if(m_pending.begin(), m_pending.end(), [&](const PendingConflict &c) { return c.id == id; });
    if (found == m_pending.end())
        return;
    found->isSnoozed = true;
    postChanged();
}

void QHConflictManager::snoozeAll()
{
    for (PendingConflict &conflict : m_pending)
        conflict.isSnoozed = true;
    postChanged();
}

QList<QHConflictManager::PendingConflict> QHConflictManager::resolveAllKeepMine()
{
    return takeAll();
}

QList<QHConflictManager::PendingConflict> QHConflictManager::resolveAllKeepTheirs()
{
    return takeAll();
}

std::optional<QHConflictManager::PendingConflict> QHConflictManager::conflict(const QString &fileURL) const
{
    const auto found = std::find_if(
        m_pending.begin(), m_pending.end(), [&](const PendingConflict &c) { return c.fileURL == fileURL; });
    if (found == m_pending.end())
        return std::nullopt;
    return *found;
}

bool QHConflictManager::hasConflict(const QString &fileURL) const
{
    return conflict(fileURL).has_value();
}

std::optional<QHConflictManager::PendingConflict> QHConflictManager::resolveByFileURL(const QString &fileURL)
{
    const auto found = std::find_if(
        m_pending.begin(), m_pending.end(), [&](const PendingConflict &c) { return c.fileURL == fileURL; });
    if (found == m_pending.end())
        return std::nullopt;
    // Copied out first, because erase invalidates the iterator.
    PendingConflict removed = *found;
    m_pending.erase(found);
    postChanged();
    return removed;
}

void QHConflictManager::clearAll()
{
    m_pending.clear();
}

QList<QHConflictManager::PendingConflict> QHConflictManager::takeAll()
{
    QList<PendingConflict> all;
    // Leaves the queue empty before observers are told.
    all.swap(m_pending);
    postChanged();
    return all;
}

void QHConflictManager::postChanged()
{
    QHNotificationCenter::defaultCenter().post(conflictsChangedNotification, this);
}
