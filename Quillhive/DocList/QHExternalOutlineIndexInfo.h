#pragma once
// The outline index as the external file list sees it: counts and pictures per file, and a
// refresh that always scans every registered folder, in the store's order, so that links into a
// folder not shown still resolve.

#include "Quillhive/DocList/QHExternalOutlineInfo.h"

class QHExternalFoldersStore;
class QHBikeOutlineIndex;

class QHExternalOutlineIndexInfo : public QHExternalOutlineInfo {
public:
    QHExternalOutlineIndexInfo(QHBikeOutlineIndex &index, QHExternalFoldersStore &store);

    std::optional<QHBikeTaskCount> count(const QString &fileURL) override;
    QStringList materialisedImageAssets(const QString &fileURL) override;
    // The folders asked for are among the registered ones; all of those are scanned.
    void refresh(const QStringList &folders) override;
    void applyPendingBikeRenames() override;

    // Registers the shared index over the shared store, with the size limit of the file list.
    static void registerShared();

private:
    QHBikeOutlineIndex &m_index;
    QHExternalFoldersStore &m_store;
};
