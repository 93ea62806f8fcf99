#pragma once
// Looking for a colour in a grabbed picture.

#include <QColor>
#include <QImage>

#include <cstdlib>

// Whether a pixel of the image is within the tolerance of the colour (the sum of the channels'
// differences).
inline bool qhImageHasColour(const QImage &image, const QColor &colour, int tolerance)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue())
                < tolerance)
                return true;
        }
    }
    return false;
}
