#pragma once
// HEIC and HEIF pictures, which the image readers of this system's Qt cannot read: their size and
// their pixels, upright, decoded with libheif from bytes in memory. Any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace QHHeifImage {

// The bytes begin like a HEIF file (an "ftyp" box of a HEIF brand).
bool isHeif(const QByteArray &head);
// The primary picture's size as shown; none when the bytes do not read.
std::optional<QSize> size(const QByteArray &bytes);
// The primary picture fit into a square of the side in pixels, never enlarged; null when it does
// not decode or its whole bitmap would pass the image readers' allocation limit.
QImage decode(const QByteArray &bytes, qreal side);

} // namespace QHHeifImage
