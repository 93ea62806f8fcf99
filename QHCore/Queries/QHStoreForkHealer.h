#pragma once
// Keeps one record per id among the records read from one store folder. A sync tool can leave a
// copy of a record's file beside it under another name (a fork); the copy that loses is moved to
// the desktop's trash, so nothing is lost if the wrong one was kept.

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

class QHStoreForkHealer {
public:
    template <typename Item> struct Entry {
        // The file the record was read from.
        QString url;
        // The id the record holds, not the one its file name suggests.
        QUuid id;
        Item item;
    };

    // The kept records in the order in which each id first appeared; a later winner takes the
    // place of the first file of its id. The file named "<UPPER-CASE UUID>.json" wins, else the
    // file changed last, else the one listed first. With canDeleteFiles the losing files go to
    // the trash, each reported on standard output; nothing is thrown.
    template <typename Item> static QList<Item> dedupe(const QList<Entry<Item>> &entries, bool canDeleteFiles)
    {
        QList<qsizetype> kept;
        QHash<QUuid, qsizetype> positions;
        QStringList losers;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const auto found = positions.constFind(entries[i].id);
            if (found == positions.constEnd()) {
                positions.insert(entries[i].id, kept.size());
                kept.append(i);
                continue;
            }
            const qsizetype incumbent = *found;
            const auto &current = entries[kept[incumbent]];
            if (newcomerWins(current.url, entries[i].url, entries[i].id)) {
                losers.append(current.url);
                kept[incumbent] = i;
            } else {
                losers.append(entries[i].url);
            }
        }
        if (canDeleteFiles)
            removeLosers(losers);
        QList<Item> result;
        result.reserve(kept.size());
        for (qsizetype index : std::as_const(kept))
            result.append(entries[index].item);
        return result;
    }

    // "<UPPER-CASE UUID>.json", whatever extension the store's files bear.
    static QString canonicalName(const QUuid &id);
    static bool newcomerWins(const QString &incumbentURL, const QString &newcomerURL, const QUuid &id);
    static void removeLosers(const QStringList &urls);
};
