/*
 * Tells where an item lives and hashes items in step with their equality. Each step passes the
 * hash so far on as the next seed, so every field read here influences the result. Only fields
 * that take part in equality may be added, or equal items would hash differently.
 */
#include "QHItem.h"

#include <QHashFunctions>

namespace {

// The flag keeps an absent value apart from an empty text.
size_t hashOptional(const std::optional<QString> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

size_t hashMap(const QMap<QString, QString> &map, size_t seed)
{
    // A map keeps its entries in key order, so equal maps feed equal sequences.
    size_t hash = qHash(map.size(), seed);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        hash = qHashMulti(hash, it.key(), it.value());
    return hash;
}

} // namespace

bool QHItem::Source::isActionable() const
{
    if (const BikeRow *row = asBikeRow())
        return row->rowID.has_value();
    return true;
}

QString QHItem::Source::outlineFileName() const
{
    const BikeRow *row = asBikeRow();
    if (!row)
        return {};
    // "/a/Plan.v2.txt" gives "Plan.v2"; a name whose only dot comes first, such as ".txt", stays
    // whole.
    const QString name = row->fileURL.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

size_t qHash(const QHItem::Source &source, size_t seed)
{
    // The 0 and 1 mark the kind of source; whatever is no note task is an outline row, so row
    // below is not null.
    if (const auto *task = source.asNoteTask())
        return qHashMulti(seed, 0, task->noteID, task->paragraphID);
    const auto *row = source.asBikeRow();
    return hashOptional(row->rowID, qHashMulti(seed, 1, row->fileURL));
}

size_t qHash(const QHItem &item, size_t seed)
{
    size_t hash = qHashMulti(seed, item.id, item.text, item.status, item.isTask);
    for (const auto *value : { &item.due, &item.priority, &item.estimate, &item.flagged, &item.doneDate })
        hash = hashOptional(*value, hash);
    hash = hashMap(item.attributes, hashMap(item.properties, hash));
    hash = qHashMulti(hash, item.source, item.context.size());
    for (const QString &entry : item.context)
        hash = qHash(entry, hash);
    hash = hashOptional(item.outlineLabel, hash);
    return item.lineIndex ? qHashMulti(hash, true, *item.lineIndex) : qHashMulti(hash, false);
}
