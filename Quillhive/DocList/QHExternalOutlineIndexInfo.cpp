/*
 * Answers per-file questions straight from the outline index, and widens each refresh from the
 * folders asked for to every registered folder that resolves. Index and store are held by
 * reference, so both must outlive this object.
 */
#include "QHExternalOutlineIndexInfo.h"

#include "QHCore/NoteFiles/QHBikeOutlineIndex.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteOutlines.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"

QHExternalOutlineIndexInfo::QHExternalOutlineIndexInfo(QHBikeOutlineIndex &index, QHExternalFoldersStore &store)
    : m_index(index)
    , m_store(store)
{
}

std::optional<QHBikeTaskCount> QHExternalOutlineIndexInfo::count(const QString &fileURL)
{
    return m_index.count(fileURL);
}

QStringList QHExternalOutlineIndexInfo::materialisedImageAssets(const QString &fileURL)
{
    return m_index.materialisedImageAssets(fileURL);
}

void QHExternalOutlineIndexInfo::applyPendingBikeRenames()
{
    QHPropertyRewriteOutlines::applyPending();
}

void QHExternalOutlineIndexInfo::refresh(const QStringList &folders)
{
    // The index mirrors the list it was given last: the shown folder alone would drop the others.
    QStringList all;
    for (const QHExternalFolder &folder : m_store.folders()) {
        if (const std::optional<QString> root = m_store.resolvedURL(folder))
            all.append(*root);
    }
    // Folders already present are skipped: with "/a" and "/b" registered, a request for "/b" still
    // passes just those two.
    for (const QString &folder : folders) {
        if (!all.contains(folder))
            all.append(folder);
    }
    m_index.refresh(all);
}

void QHExternalOutlineIndexInfo::registerShared()
{
    // The limit is set before registration, so callers that find the registered object use an
    // index that already has it.
    QHBikeOutlineIndex::shared().setMaxFileSize(QHExternalFoldersStore::maxFileSize);
    setRegistered(std::make_shared<QHExternalOutlineIndexInfo>(QHBikeOutlineIndex::shared(), QHExternalFoldersStore::shared()));
}
