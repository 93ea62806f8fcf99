#pragma once
// How a row of an outline shows one of its attachments: inline (the default, stored as nothing),
// as a thumbnail, or at its actual size.

#include <QString>

#include <optional>

enum class QHBikeAttachmentMode { inlineMode, thumbnail, actual };

namespace QHBikeAttachmentModes {

inline QString rawValue(QHBikeAttachmentMode mode)
{
    switch (mode) {
    case QHBikeAttachmentMode::inlineMode:
        return QStringLiteral("inline");
    case QHBikeAttachmentMode::thumbnail:
        return QStringLiteral("thumbnail");
    case QHBikeAttachmentMode::actual:
        return QStringLiteral("actual");
    }
    return QStringLiteral("inline");
}

// What the outline stores: nothing for the default.
inline std::optional<QString> storedValue(QHBikeAttachmentMode mode)
{
    if (mode == QHBikeAttachmentMode::inlineMode)
        return std::nullopt;
    return rawValue(mode);
}

// The mode a stored value stands for: nothing and "inline" are inline, "thumbnail" a thumbnail,
// anything else the actual size.
inline QHBikeAttachmentMode fromStored(const std::optional<QString> &stored)
{
    if (!stored || *stored == QStringLiteral("inline"))
        return QHBikeAttachmentMode::inlineMode;
    if (*stored == QStringLiteral("thumbnail"))
        return QHBikeAttachmentMode::thumbnail;
    return QHBikeAttachmentMode::actual;
}

} // namespace QHBikeAttachmentModes
