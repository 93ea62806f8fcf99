#pragma once
// How a collection may be used: written freely, written in a compatible way, or only read. The
// raw values are stored in the collection registry as they stand.

#include <QString>

#include <optional>

enum class QHCollectionMode {
    quillhive,
    compatible,
    readOnly,
};

namespace QHCollectionModes {

QString rawValue(QHCollectionMode mode);
// Exact and case-sensitive: any other text names no mode.
std::optional<QHCollectionMode> fromRawValue(const QString &text);

} // namespace QHCollectionModes
