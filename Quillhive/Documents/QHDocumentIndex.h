#pragma once
// The index a document consults about its file: the store of the collection that holds the file.

#include "QHCore/Collections/QHCollectionRecord.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHPlatform/QHError.h"

#include <QString>

#include <memory>
#include <optional>
#include <type_traits>

namespace QHDocumentIndex {

// The collection that holds the file, else the active one; none when there is neither.
std::optional<QHCollectionRecord> collectionFor(const QString &path);

// A new context on the store of the collection that holds the file (of the active collection when
// none does); null when that store was never made, so that a lookup does not create one.
std::unique_ptr<QHModelContext> contextFor(const QString &path);

// What `read` takes from the first note row the predicate selects in that index, while the row's
// context is open; none when there is no such row. A failing index counts as one without the row.
template <typename Read>
auto readNote(const QString &path, const QHPredicate &predicate, Read read)
    -> std::optional<std::invoke_result_t<Read, const QHNote &>>
{
    try {
        const std::unique_ptr<QHModelContext> context = contextFor(path);
        if (!context)
            return std::nullopt;
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = predicate;
        descriptor.fetchLimit = 1;
        const QList<std::shared_ptr<QHNote>> rows = context->fetch(descriptor);
        if (rows.isEmpty())
            return std::nullopt;
        return read(*rows.first());
    } catch (const QHError &) {
        return std::nullopt;
    }
}

} // namespace QHDocumentIndex
