#pragma once
// How a row of an outline shows one of its attachments: inline (the default, stored as nothing),
// as a thumbnail, or at its actual size.

#include <QList>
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

// The three raw values exactly; none for any other text.
inline std::optional<QHBikeAttachmentMode> fromRawValue(const QString &raw)
{
    for (const QHBikeAttachmentMode mode :
        { QHBikeAttachmentMode::inlineMode, QHBikeAttachmentMode::thumbnail, QHBikeAttachmentMode::actual })
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

// The name a size menu shows.
inline QString label(QHBikeAttachmentMode mode)
{
    switch (mode) {
    case QHBikeAttachmentMode::inlineMode:
        return QStringLiteral("Inline");
    case QHBikeAttachmentMode::thumbnail:
        return QStringLiteral("Thumbnail");
    case QHBikeAttachmentMode::actual:
        return QStringLiteral("Full Size");
    }
    return {};
}

// The width the picture is shown at, in points; none for its own size.
inline std::optional<double> displayWidth(QHBikeAttachmentMode mode)
{
    switch (mode) {
    case QHBikeAttachmentMode::inlineMode:
        return 44.0;
    case QHBikeAttachmentMode::thumbnail:
        return 220.0;
    case QHBikeAttachmentMode::actual:
        break;
    }
    return std::nullopt;
}

// Inline, thumbnail, actual: the order a size menu offers them in.
inline const QList<QHBikeAttachmentMode> &allCases()
{
    static const QList<QHBikeAttachmentMode> cases { QHBikeAttachmentMode::inlineMode, QHBikeAttachmentMode::thumbnail,
        QHBikeAttachmentMode::actual };
    return cases;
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
