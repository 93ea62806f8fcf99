/*
 * Counts notes per node of the tag tree: nodesOf() turns a tag into its path prefixes, and
 * nodeCounts() adds an item's notes once to each distinct node its tags reach.
 */
#include "QHTagTreeCounts.h"

#include <QSet>

namespace QHTagTreeCounts {

// Skipped empty pieces make "a//b/" give "a" and "a/b".
QStringList nodesOf(const QString &tagText)
{
    QStringList nodes;
    QString path;
    for (const QStringView piece : QStringView(tagText).split(u'/', Qt::SkipEmptyParts)) {
        if (!path.isEmpty())
            path += u'/';
        path += piece;
        nodes.append(path);
    }
    return nodes;
}

QHash<QString, int> nodeCounts(const QList<Item> &items)
{
    QHash<QString, int> result;
    // Many notes share a tag: its nodes are split once.
    QHash<QString, QStringList> nodesByTag;
    QSet<QString> nodes;
    for (const Item &item : items) {
        // The set is per item: with notes at 3, the tags work/a and work/b add 3 to work, not 6.
        nodes.clear();
        for (const QString &tag : item.tags) {
            auto known = nodesByTag.find(tag);
            if (known == nodesByTag.end())
                known = nodesByTag.insert(tag, nodesOf(tag));
            for (const QString &node : std::as_const(*known))
                nodes.insert(node);
        }
        // Adding 0 still creates the entry, so an uncounted item's nodes appear.
        for (const QString &node : std::as_const(nodes))
            result[node] += item.counted ? item.notes : 0;
    }
    return result;
}

} // namespace QHTagTreeCounts
