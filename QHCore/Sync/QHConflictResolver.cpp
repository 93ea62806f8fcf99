/*
 * Settles a file's conflict versions without asking: the version with the latest modification date
 * wins and replaces the file if it is not already the current one. The conflict versions are then
 * marked resolved and removed, in that order. Nothing is touched when there are no conflicts or no
 * current version.
 */
#include "QHCore/Sync/QHConflictResolver.h"

#include "QHPlatform/QHFileVersions.h"

namespace {

// A version without a date never wins against one that has a date.
QDateTime dateOrDistantPast(const QHFileVersion &version)
{
    static const QDateTime distantPast(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return version.modificationDate.value_or(distantPast);
}

} // namespace

std::optional<QHConflictResolver::ConflictCheckResult> QHConflictResolver::resolveConflicts(const QString &fileURL)
{
    const QList<QHFileVersion> conflicts = QHFileVersions::unresolvedConflictVersions(fileURL);
    if (conflicts.isEmpty())
        return std::nullopt;
    const auto current = QHFileVersions::currentVersion(fileURL);
    if (!current)
        return std::nullopt;

    const QHFileVersion *winner = &*current;
    QDateTime best = dateOrDistantPast(*current);
    for (const QHFileVersion &version : conflicts) {
        // Strictly later, so a tie keeps the current version: with current at 10:00 and conflicts
        // at 10:00 and 10:05, only the last one takes over.
        if (dateOrDistantPast(version) > best) {
            winner = &version;
            best = dateOrDistantPast(version);
        }
    }
    if (winner != &*current)
        QHFileVersions::replaceItem(fileURL, *winner, true);
    for (const QHFileVersion &version : conflicts)
        QHFileVersions::setResolved(version);
    removeConflictVersionsOnly(fileURL);
    return ConflictCheckResult { true, fileURL, best };
}

void QHConflictResolver::removeConflictVersionsOnly(const QString &fileURL)
{
    for (const QHFileVersion &version : QHFileVersions::otherVersions(fileURL)) {
        if (version.isConflict)
            QHFileVersions::remove(version);
    }
}
