/*
 * Places a dropped note by giving it a rank that sorts between its new neighbours. One look-up
 * fetches the file and the rank of every note in the list; the neighbours' ranks then decide
 * whether a single new rank is enough or the list must be seeded first, which writes a rank to
 * each listed note that has a file. The dropped note's own file is written last, and a failed seed
 * or write is logged and gives false.
 */
#include "QHManualSortDrop.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHRank.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace {

// One value that is not a string voids the whole map, while text that is not a JSON object gives
// an empty one. Either way the note counts as having no rank.
QMap<QString, QString> decodeRanks(const QString &json)
{
    QMap<QString, QString> ranks;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject())
        return ranks;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return {};
        ranks.insert(it.key(), it.value().toString());
    }
    return ranks;
}

} // namespace

QHash<QUuid, QHManualSortDrop::Entry> QHManualSortDrop::lookUp(
    const QList<QUuid> &ids, const QString &contextKey, QHModelContext &context)
{
    QHash<QUuid, Entry> result;
    // Limits how many ids one query carries: 1200 ids make batches of 500, 500 and 200.
    for (qsizetype start = 0; start < ids.size(); start += lookUpBatchSize) {
        QVariantList batch;
        for (const QUuid &id : ids.mid(start, lookUpBatchSize))
            batch.append(id);
        QList<std::shared_ptr<QHNote>> rows;
        try {
            QHFetchDescriptor<QHNote> descriptor;
            descriptor.predicate = QHPredicate::in(QStringLiteral("id"), batch);
            rows = context.fetch(descriptor);
        } catch (const QHModelError &) {
            // The notes of a failed batch are missing from the result, just like notes without a
            // row, and the other batches still count.
            continue;
        }
        for (const auto &row : std::as_const(rows)) {
            // When several rows share an id, the first one fetched is kept.
            if (result.contains(row->id()))
                continue;
            const QMap<QString, QString> ranks = decodeRanks(row->tagRanksJSON());
            const auto rank = ranks.constFind(contextKey);
            result.insert(
                row->id(), { row->fileURL(), rank == ranks.cend() ? std::nullopt : std::optional<QString>(*rank) });
        }
    }
    return result;
}

bool QHManualSortDrop::perform(const Placement &placement, const std::shared_ptr<QHModelStore> &container)
{
    QHModelContext context(container);
    // With others A, B, C and an insert index of 1, the note goes after A and before B. Index 0
    // leaves no note above, index 3 none below.
    const qsizetype i = std::clamp<qsizetype>(placement.insertIndex, 0, placement.others.size());
    const std::optional<QUuid> beforeID = i > 0 ? std::optional(placement.others[i - 1]) : std::nullopt;
    const std::optional<QUuid> afterID
        = i < placement.others.size() ? std::optional(placement.others[i]) : std::nullopt;

    const QHash<QUuid, Entry> entries
        = lookUp(QList<QUuid> { placement.primaryID } + placement.others, placement.contextKey, context);
    const auto primary = entries.constFind(placement.primaryID);
    // Without a row and a file path there is nothing to write the rank to, so this stops before
    // any seeding touches other notes.
    if (primary == entries.cend() || !primary->url)
        return false;

    // Gives none for the end of the list as well as for a neighbour without a rank, so the two
    // cases are handled alike below.
    const auto rankOf = [&](const std::optional<QUuid> &id) -> std::optional<QString> {
        if (!id)
            return std::nullopt;
        const auto entry = entries.constFind(*id);
        return entry == entries.cend() ? std::nullopt : entry->rank;
    };
    // Notes without a known file are skipped, so the returned map may lack some of the ids in the
    // order.
    const auto seed = [&](const QList<QUuid> &order) {
        QList<QHNoteFileService::QHTagRankSeed> seeds;
        for (const QUuid &id : order) {
            const auto entry = entries.constFind(id);
            if (entry != entries.cend() && entry->url)
                seeds.append({ *entry->url, id });
        }
        return QHNoteFileService::seedTagRanks(seeds, placement.contextKey);
    };

    std::optional<QString> before = rankOf(beforeID);
    std::optional<QString> after = rankOf(afterID);
    std::optional<QString> rank;

    // Neither neighbour gives a position to start from. The other notes are ranked in their shown
    // order, and the ranks just written replace the missing ones.
    if (!before && !after) {
        if (placement.others.isEmpty()) {
            rank = QHRank::first();
        } else {
            QHash<QUuid, QString> seeded;
            try {
                seeded = seed(placement.others);
            } catch (const std::exception &error) {
                qWarning().noquote() << "Manual sort seed failed: " + QString::fromUtf8(error.what());
                return false;
            }
            const auto seededRank = [&](const std::optional<QUuid> &id) -> std::optional<QString> {
                if (!id || !seeded.contains(*id))
                    return std::nullopt;
                return seeded.value(*id);
            };
            before = seededRank(beforeID);
            after = seededRank(afterID);
            if (!before && !after)
                rank = QHRank::first();
        }
    }

    if (!rank) {
        bool rebalance = false;
        if (before && !after) {
            rank = QHRank::after(*before);
        } else if (!before && after) {
            // There may be no room left before the first rank, whereas a rank after another is
            // taken without such a check.
            if (QHRank::canInsertBefore(*after))
                rank = QHRank::before(*after);
            else
                rebalance = true;
        } else if (QHRank::compare(*before, *after) < 0) {
            if (QHRank::canPlaceBetween(*before, *after))
                rank = QHRank::between(*before, *after);
            else
                rebalance = true;
        } else {
            // Equal neighbours or neighbours in the wrong order: the note goes after the one above.
            rank = QHRank::after(*before);
        }
        if (rebalance) {
            qWarning().noquote() << "Manual sort: rank space exhausted \u2014 rebalancing";
            QList<QUuid> order = placement.others;
            // The others do not hold the dropped note, so inserting it at i puts it exactly
            // between the two neighbours.
            order.insert(i, placement.primaryID);
            QHash<QUuid, QString> seeded;
            try {
                seeded = seed(order);
            } catch (const std::exception &error) {
                qWarning().noquote() << "Manual sort rebalance failed: " + QString::fromUtf8(error.what());
                return false;
            }
            if (!seeded.contains(placement.primaryID)) {
                qWarning().noquote() << "Manual sort rebalance: dropped note not in the seeded map";
                return false;
            }
            // The seed has already written this rank to the dropped note's file, so the write
            // below finds it unchanged and leaves the file alone.
            rank = seeded.value(placement.primaryID);
        }
    }

    try {
        const QString url = *primary->url;
        // Checked here because coordinateWrite does not look at the collection's mode.
        QHNoteFileService::ensureCollectionWritable(url);
        QHNoteFileService::coordinateWrite(
            url, [&](const QString &u) { QHNoteFileService::writeTagRank(u, url, placement.contextKey, rank, true); });
    } catch (const std::exception &error) {
        qWarning().noquote() << "Manual sort drop failed: " + QString::fromUtf8(error.what());
        return false;
    }
    return true;
}
