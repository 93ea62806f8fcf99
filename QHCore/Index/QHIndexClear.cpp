/*
 * Clears the index through one context, trying whole-entity deletions first and falling back to
 * single rows when the save fails. The second function compares the notes a context is about to
 * insert with the ids already saved, and withdraws the duplicates before they are written.
 */
#include "QHIndexClear.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"

#include <QSet>

namespace {

template <class T> void deleteOneByOne(QHModelContext &context)
{
    QList<std::shared_ptr<T>> rows;
    try {
        rows = context.fetch<T>();
    } catch (const QHModelError &) {
        // Rows that cannot be read are left; the caller goes on with the next entity.
        return;
    }
    for (const auto &row : std::as_const(rows))
        context.remove(row);
}

void saveIgnoringFailure(QHModelContext &context)
{
    try {
        context.save();
    } catch (const QHModelError &) {
    }
}

} // namespace

bool QHIndexClear::clearAll(QHModelContext &context)
{
    deleteOneByOne<QHTag>(context);
    // After a failed save the tag deletions stay pending and go out with the next save below.
    saveIgnoringFailure(context);
    try {
        context.removeAll<QHNote>();
        context.removeAll<QHBackLink>();
        context.removeAll<QHTask>();
        context.save();
        return true;
    } catch (const QHModelError &) {
        // The rollback has to come first: while a whole-entity deletion is pending, the context
        // answers reads of that entity with no rows, and nothing would be found to delete.
        context.rollback();
        deleteOneByOne<QHBackLink>(context);
        deleteOneByOne<QHTask>(context);
        deleteOneByOne<QHTag>(context);
        deleteOneByOne<QHNote>(context);
        saveIgnoringFailure(context);
        return false;
    }
}

QList<std::shared_ptr<QHNote>> QHIndexClear::dropCopiesOfNotesCachedMeanwhile(QHModelContext &context)
{
    QList<std::shared_ptr<QHNote>> inserted;
    QVariantList ids;
    for (const auto &row : context.insertedModels()) {
        // Entity descriptions are single objects, so comparing addresses tells the entities apart.
        if (&row->entity() != &QHNote::schemaMetadata())
            continue;
        inserted.append(std::static_pointer_cast<QHNote>(row));
        // The query compares text, so the ids are given in the spelling the store uses.
        ids.append(QString::fromStdString(
            std::get<std::string>(QHModelContext::storedField(QHFieldType::uuid, inserted.last()->id()))));
    }
    // The store holds only what has been saved; only the ids inserted here matter, read by id
    // alone so that no saved row is taken into the context.
    QSet<QUuid> savedIDs;
    constexpr qsizetype chunk = 500;
    for (qsizetype start = 0; start < ids.size(); start += chunk) {
        const QVariantList part = ids.mid(start, chunk);
        const QString marks = QStringList(part.size(), QStringLiteral("?")).join(u',');
        for (const QStringList &row : context.query(
                 QStringLiteral("SELECT id FROM %1 WHERE id IN (%2)").arg(QHNote::schemaMetadata().table, marks), part))
            savedIDs.insert(QUuid::fromString(row.value(0)));
    }
    QList<std::shared_ptr<QHNote>> dropped;
    if (savedIDs.isEmpty())
        return dropped;
    for (const auto &note : std::as_const(inserted)) {
        if (savedIDs.contains(note->id()))
            dropped.append(note);
    }
    // These rows were never saved, so removing them withdraws the insert and leaves the saved row
    // alone.
    for (const auto &note : std::as_const(dropped))
        context.remove(note);
    return dropped;
}
