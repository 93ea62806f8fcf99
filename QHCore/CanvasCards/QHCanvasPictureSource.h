#pragma once
// Where card pictures come from: the board's picture cache answers sizes and bitmaps by
// reference (an attachment path or an image address) and loads what is wanted in the background.
// Safe to call from any thread.

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

class QHCanvasPictureSource {
public:
    virtual ~QHCanvasPictureSource() = default;
    // The picture's size in pixels as last measured, none before that.
    virtual std::optional<QSize> size(const QString &reference) const = 0;
    // Asks for a bitmap about this many pixels on its longer side; never fails towards the caller.
    virtual void want(const QString &reference, qreal pixels) = 0;
    // The bitmap for that size (the dark variant when asked), a null image while none is made.
    virtual QImage image(const QString &reference, qreal pixels, bool dark) const = 0;
};
