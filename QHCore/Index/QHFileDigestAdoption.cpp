/*
 * Writes digests that are already known into saved note rows, chunk by chunk, through a context
 * made for this work alone. adopt() moves the work to the global thread pool and adoptNow() does
 * it in place. Store errors are swallowed: a row left without a digest still matches the query of
 * a later run.
 */
#include "QHFileDigestAdoption.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"

#include <QThreadPool>

qint64 QHFileDigestAdoption::adoptNow(const QHash<QUuid, QString> &digests, const std::shared_ptr<QHModelStore> &store,
    const std::function<void(qsizetype chunk)> &afterChunk)
{
    std::unique_ptr<QHModelContext> context;
    try {
        context = std::make_unique<QHModelContext>(store);
    } catch (const QHModelError &) {
        return 0;
    }
    const QList<QUuid> ids = digests.keys();
    qint64 changed = 0;
    // 1200 ids make chunks of 500, 500 and 200, since mid() stops at the end of the list.
    for (qsizetype start = 0; start < ids.size(); start += chunkSize) {
        const QList<QUuid> chunk = ids.mid(start, chunkSize);
        QVariantList values;
        for (const QUuid &id : chunk)
            values.append(id);
        QHFetchDescriptor<QHNote> descriptor;
        // Only rows without a digest: one that another writer saved meanwhile is not replaced.
        descriptor.predicate
            = QHPredicate::in(QStringLiteral("id"), values) && QHPredicate::isNull(QStringLiteral("fileDigest"));
        QList<std::shared_ptr<QHNote>> rows;
        try {
            rows = context->fetch(descriptor);
        } catch (const QHModelError &) {
            // A chunk that cannot be read is passed over without a call of afterChunk.
            continue;
        }
        for (const auto &row : std::as_const(rows)) {
            const QString digest = digests.value(row->id());
            if (!digest.isEmpty()) {
                row->setFileDigest(digest);
                ++changed;
            }
        }
        try {
            context->save();
        } catch (const QHModelError &) {
            // The chunk's changes stay pending; a later save may still store them.
        }
        if (afterChunk)
            afterChunk(chunk.size());
    }
    return changed;
}

void QHFileDigestAdoption::adopt(const QHash<QUuid, QString> &digests, const std::shared_ptr<QHModelStore> &store)
{
    // Saves a pool task and a store connection when there is nothing to hand out.
    if (digests.isEmpty())
        return;
    // The lambda holds its own copy of the hash and a share of the store, so both outlive the
    // caller.
    QThreadPool::globalInstance()->start([digests, store] { adoptNow(digests, store); }, QThread::LowPriority);
}
