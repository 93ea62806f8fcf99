/*
 * Makes bitmaps and measures pictures for a board, with Qt's image reader for bitmaps and QtPdf
 * for PDF pages. The functions that decode return the bitmap together with the size of the
 * original, so a caller can lay a picture out without depending on the scale it was decoded at.
 * Orientation is handled twice, once by the reader on the pixels and once here on the reported
 * size, and the two must agree. Unreadable data or an empty size gives none.
 */
#include "QHCore/Whiteboards/QHWhiteboardPictureDecoding.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtPdf/QPdfDocument>

#include <cmath>

namespace {

bool isPDF(const QString &path)
{
    // Goes by the suffix in any case, so "scan.PDF" counts; the content is not looked at.
    return QFileInfo(path).suffix().toLower() == QLatin1String("pdf");
}

// The stored size and whether the orientation turns it by a quarter (orientations 5 to 8).
std::optional<std::pair<QSize, bool>> storedSize(QImageReader &reader)
{
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    // Qt's flag for a turn by 270 degrees contains the bit for 90, so this one test covers all
    // four turned orientations.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    return std::pair { size, turned };
}

QSizeF shown(const QSizeF &size, bool turned)
{
    return turned ? size.transposed() : size;
}

// The page size in points as the page shows; QtPdf already applies the page's rotation.
std::optional<QSizeF> pageSize(QPdfDocument &document)
{
    if (document.pageCount() < 1)
        return std::nullopt;
    const QSizeF size = document.pagePointSize(0);
    // Written as a negated test so that a size that is not a number is refused as well.
    if (!(size.width() > 0 && size.height() > 0))
        return std::nullopt;
    return size;
}

bool loadPDF(QPdfDocument &document, const QString &path)
{
    return document.load(path) == QPdfDocument::Error::None;
}

} // namespace

std::optional<QHWhiteboardPictureDecoding::Decoded> QHWhiteboardPictureDecoding::thumbnail(QIODevice &device, int pixels)
{
    QImageReader reader(&device);
    // Turns the pixels in read() only; size() and setScaledSize() still work in the stored
    // orientation.
    reader.setAutoTransform(true);
    const auto stored = storedSize(reader);
    if (!stored || pixels <= 0)
        return std::nullopt;
    const QSize size = stored->first;
    const int longest = std::max(size.width(), size.height());
    if (longest > pixels) {
        // A stored 4000 x 3000 at 1000 pixels gets the scale 0.25 and becomes 1000 x 750. The
        // floor of 1 keeps a very thin picture from rounding to an empty size.
        const double scale = double(pixels) / longest;
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
            std::max(1, int(std::lround(size.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Built from the size before scaling, with the sides swapped if the orientation turns the
    // picture.
    return Decoded { std::move(image), shown(QSizeF(size), stored->second) };
}

std::optional<QHWhiteboardPictureDecoding::Decoded> QHWhiteboardPictureDecoding::thumbnail(const QString &path, int pixels)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return thumbnail(file, pixels);
}

std::optional<QHWhiteboardPictureDecoding::Decoded> QHWhiteboardPictureDecoding::firstPage(const QString &path, int pixels)
{
    QPdfDocument document;
    if (!loadPDF(document, path))
        return std::nullopt;
    const auto size = pageSize(document);
    if (!size || pixels <= 0)
        return std::nullopt;
    // Unlike a bitmap, a page is also enlarged: 200 x 400 points at 1000 pixels gives the scale
    // 2.5 and a target of 500 x 1000.
    const double scale = pixels / std::max(size->width(), size->height());
    const QSize target(std::max(1, int(std::lround(size->width() * scale))),
        std::max(1, int(std::lround(size->height() * scale))));
    const QImage page = document.render(0, target);
    if (page.isNull())
        return std::nullopt;
    // A rendered page can be transparent where nothing is drawn, hence the white ground beneath
    // it.
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is moved out.
        QPainter painter(&image);
        painter.drawImage(QRect(QPoint(), target), page);
    }
    return Decoded { std::move(image), *size };
}

std::optional<QSizeF> QHWhiteboardPictureDecoding::naturalSize(const QString &path)
{
    // The two kinds answer in different units, points for a PDF and pixels for a bitmap.
    if (isPDF(path)) {
        QPdfDocument document;
        if (!loadPDF(document, path))
            return std::nullopt;
        return pageSize(document);
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const auto stored = storedSize(reader);
    if (!stored)
        return std::nullopt;
    return shown(QSizeF(stored->first), stored->second);
}

std::optional<QDateTime> QHWhiteboardPictureDecoding::modificationDate(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QDateTime date = info.lastModified();
    return date.isValid() ? std::optional(date) : std::nullopt;
}
