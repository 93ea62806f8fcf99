#pragma once
// What the external file list learns of outline files from the outline index: task counts and
// pictures per file, a refresh of a folder before each listing, and outline attribute renames
// still to be written. The index registers itself; while none is registered outlines show no
// counts and no pictures.

#include "QHCore/NoteFiles/QHBikeOutlineIndex.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QHExternalOutlineInfo {
public:
    virtual ~QHExternalOutlineInfo() = default;

    // None for a file the index does not know.
    virtual std::optional<QHBikeTaskCount> count(const QString &fileURL) = 0;
    // The outline's picture files that exist on disk, in outline order.
    virtual QStringList materialisedImageAssets(const QString &fileURL) = 0;
    // Asks the index to look at the folders again; it announces new counts with
    // bikeOutlineIndexChangedNotification().
    virtual void refresh(const QStringList &folders) = 0;
    // Writes the outline attribute renames still queued, before a folder is listed.
    virtual void applyPendingBikeRenames() = 0;

    static QString bikeOutlineIndexChangedNotification()
    {
        return QStringLiteral("com.quillhive.bikeOutlineIndexChanged");
    }

    // The registered index; null while there is none.
    static std::shared_ptr<QHExternalOutlineInfo> registered();
    static void setRegistered(std::shared_ptr<QHExternalOutlineInfo> info);
};
