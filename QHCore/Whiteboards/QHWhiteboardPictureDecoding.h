#pragma once
// The decoding steps of a board's pictures: a bitmap at a requested size straight from the
// decoder, the first page of a PDF drawn on white, the size a picture shows at read without its
// pixels, and a file's modification date. No state; any thread.

#include <QDateTime>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

class QIODevice;

namespace QHWhiteboardPictureDecoding {

// A bitmap made for a size bucket, with the size the picture shows at (never the bitmap's).
struct Decoded {
    QImage image;
    QSizeF naturalSize;
};

// At most `pixels` on the longer side, never larger than the picture; rotations of the picture's
// orientation applied, so that a photo taken upright shows upright. None when the data does not
// decode or has no positive size.
std::optional<Decoded> thumbnail(QIODevice &device, int pixels);
std::optional<Decoded> thumbnail(const QString &path, int pixels);
// The first page on opaque white, its longer side `pixels`; the page's rotation applied.
std::optional<Decoded> firstPage(const QString &path, int pixels);
// The pixel size with the orientation applied, or a PDF's first page in points with its rotation.
std::optional<QSizeF> naturalSize(const QString &path);
std::optional<QDateTime> modificationDate(const QString &path);

} // namespace QHWhiteboardPictureDecoding
