/*
 * Adds a scan's reference counts to the given ones, a new name starting from zero.
 */
#include "QHCore/Drawings/QHWhiteboardReferences.h"

QMap<QString, int> QHWhiteboardReferences::addingBoards(const Scan &scan, QMap<QString, int> counts, const QStringList &names)
{
    for (auto count = scan.counts.cbegin(); count != scan.counts.cend(); ++count)
        counts[count.key()] += count.value();
    // An unread board might show any of these names, so each counts at least once.
    if (scan.unreadBoards > 0) {
        for (const QString &name : names) {
            int &count = counts[name];
            count = std::max(count, 1);
        }
    }
    return counts;
}
