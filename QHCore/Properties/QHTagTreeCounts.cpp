#include "QHTagTreeCounts.h"

#include <QSet>

namespace QHTagTreeCounts {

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
    QSet<QString> nodes;
    for (const Item &item : items) {
        nodes.clear();
        for (const QString &tag : item.tags)
            for (const QString &node : nodesOf(tag))
                nodes.insert(node);
        for (const QString &node : std::as_const(nodes))
            result[node] += item.counted ? 1 : 0;
    }
    return result;
}

} // namespace QHTagTreeCounts
