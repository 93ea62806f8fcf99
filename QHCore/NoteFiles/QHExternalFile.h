#pragma once
// Support for Markdown files and outlines opened from outside a collection: QHExternalPositionDigest
// fingerprints a file by size and date so that a remembered position is reused only while the file
// is unchanged.

#include <QByteArray>
#include <QString>

#include <optional>

namespace QHExternalPositionDigest {
// "<size>-<seconds since 2001-01-01 UTC>" of the file (of the text file inside an outline
// package); none when its size cannot be read.
std::optional<QString> digest(const QString &path);
bool stillMatches(const std::optional<QString> &digest, const QString &path);
// The id of the outline's first list element, from the head of a Bike file.
std::optional<QString> bikeRootID(const QByteArray &data);
} // namespace QHExternalPositionDigest
