#pragma once
// Drawings are stored light; dark themes show them with their brightness mirrored, unless their
// paper says it stays light.

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

namespace QHDrawingTheme {

struct RGB {
    double r = 0;
    double g = 0;
    double b = 0;

    double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
    // Each channel moved by 1 − 2·luma and clamped: white to black, black to white, a tint
    // keeping its hue around a mirrored brightness.
    RGB darkened() const;
    QColor color() const { return QColor::fromRgbF(float(r), float(g), float(b)); }
    bool operator==(const RGB &) const = default;
};

// True when the picture is a drawing whose paper does not stay light (a drawing without recorded
// paper included). Reads the files; any thread.
bool darkens(const QString &picturePath);
// The same with the picture's bytes already read.
bool darkens(const QString &picturePath, const QByteArray &pictureData);
// The picture's dark version in one integer pass; fully transparent pixels stay. A null image
// for an image without pixels.
QImage darkened(const QImage &image);

} // namespace QHDrawingTheme
