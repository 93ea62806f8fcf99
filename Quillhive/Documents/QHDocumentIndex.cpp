/*
 * Maps a file path to its collection, then opens a context on that collection's index store, which
 * need not be the active one.
 */
#include "QHDocumentIndex.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"

#include <QFile>

std::optional<QHCollectionRecord> QHDocumentIndex::collectionFor(const QString &path)
{
    QHCollectionStore &collections = QHCollectionStore::shared();
    if (std::optional<QHCollectionRecord> collection = collections.collectionContaining(path))
        return collection;
    // A path outside the known collections falls back to the active one, so a result doesn't prove
    // containment.
    return collections.activeCollection();
}

std::unique_ptr<QHModelContext> QHDocumentIndex::contextFor(const QString &path)
{
    const std::optional<QHCollectionRecord> collection = collectionFor(path);
    QHModelContainer &container = QHModelContainer::shared();
    if (!collection || container.activeCollectionID() == collection->id)
        return container.newContext();
    // A collection without a store file yields null, which callers must check before fetching.
    if (!QFile::exists(QHModelContainer::storePath(collection->id)))
        return nullptr;
    return container.newContext(collection->id);
}
