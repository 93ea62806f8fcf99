/*
 * Decides whether a picture is shown dark and computes the mirrored colours, in floating point for
 * a single colour and in bytes for a whole image. Both calculations add one shift, taken from the
 * luma, to all three channels and clamp. The decision and the conversion do not call each other,
 * so the caller combines them.
 */
#include "QHCore/Drawings/QHDrawingTheme.h"

#include "QHCore/Drawings/QHDrawingFiles.h"
#include "QHCore/Drawings/QHDrawingPaper.h"

#include <algorithm>

namespace QHDrawingTheme {

RGB RGB::darkened() const
{
    // For (1, 1, 0.8) the luma is 0.9772 and the shift -0.9544, giving (0.0456, 0.0456, 0) after
    // clamping.
    const double shift = 1 - 2 * luma();
    const auto move = [shift](double c) { return std::clamp(c + shift, 0.0, 1.0); };
    return { move(r), move(g), move(b) };
}

bool darkens(const QString &picturePath)
{
    // The path is tested first, so other pictures are never opened.
    if (!QHDrawingAttachment::isDrawing(picturePath))
        return false;
    const std::optional<QHDrawingPaper> paper = QHDrawingPaper::readFile(picturePath);
    return !(paper && paper->staysLight);
}

bool darkens(const QString &picturePath, const QByteArray &pictureData)
{
    if (!QHDrawingAttachment::isDrawing(picturePath))
        return false;
    const std::optional<QHDrawingPaper> paper = QHDrawingPaper::read(pictureData);
    return !(paper && paper->staysLight);
}

QImage darkened(const QImage &image)
{
    if (image.width() <= 0 || image.height() <= 0)
        return {};
    // This format fixes the byte order as red, green, blue, alpha, which the indexing below relies
    // on. Writing to the result leaves the caller's image unchanged.
    QImage result = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (result.isNull())
        return {};
    const int width = result.width();
    for (int y = 0; y < result.height(); ++y) {
        uchar *pixel = result.scanLine(y);
        for (int x = 0; x < width; ++x, pixel += 4) {
            const int a = pixel[3];
            if (a == 0)
                continue;
            if (a == 255) {
                // Paper and ink are mostly pure white and black, which swap.
                const quint32 word = *reinterpret_cast<const quint32 *>(pixel) | 0xff000000u;
                if (((word ^ 0xffffffffu) & 0x00ffffffu) == 0) {
                    pixel[0] = pixel[1] = pixel[2] = 0;
                    continue;
                }
                if ((word & 0x00ffffffu) == 0) {
                    pixel[0] = pixel[1] = pixel[2] = 255;
                    continue;
                }
                const int r = pixel[0], g = pixel[1], b = pixel[2];
                // The weights add up to 1000, so the shift stays within -255 to 255. For (200,
                // 100, 50) the luma is 124 and the shift 7, giving (207, 107, 57).
                const int shift = 255 - 2 * ((299 * r + 587 * g + 114 * b) / 1000);
                pixel[0] = uchar(std::clamp(r + shift, 0, 255));
                pixel[1] = uchar(std::clamp(g + shift, 0, 255));
                pixel[2] = uchar(std::clamp(b + shift, 0, 255));
                continue;
            }
            // Premultiplied channels are divided by alpha to get the real colour, mirrored, then
            // multiplied back. Half-transparent white (128 at alpha 128) becomes 255, then 0.
            // Rounding down keeps each channel at or below alpha, as the format requires.
            const int r = pixel[0] * 255 / a, g = pixel[1] * 255 / a, b = pixel[2] * 255 / a;
            const int shift = 255 - 2 * ((299 * r + 587 * g + 114 * b) / 1000);
            pixel[0] = uchar(a * std::clamp(r + shift, 0, 255) / 255);
            pixel[1] = uchar(a * std::clamp(g + shift, 0, 255) / 255);
            pixel[2] = uchar(a * std::clamp(b + shift, 0, 255) / 255);
        }
    }
    return result;
}

} // namespace QHDrawingTheme
