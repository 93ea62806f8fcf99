/*
 * Reads the primary picture of a HEIF file held in memory. Both the size and the decoding first
 * pass through one opening step, which checks the brand, parses the bytes and takes the picture's
 * handle, or gives null at the first failure. Decoding then checks the memory needed, copies the
 * pixels into a QImage and shrinks them to fit.
 */
#include "Quillhive/Documents/QHHeifImage.h"

#include <QImageReader>

#include <libheif/heif.h>

#include <cmath>
#include <memory>

namespace {

// Owns the libheif context and the handle taken from it, so each early return frees both. The
// handle stays null until the primary picture is found.
struct Context {
    heif_context *context = heif_context_alloc();
    heif_image_handle *handle = nullptr;
    ~Context()
    {
        if (handle)
            heif_image_handle_release(handle);
        heif_context_free(context);
    }
};

// The primary picture's handle; the bytes must outlive the context.
std::unique_ptr<Context> open(const QByteArray &bytes)
{
    if (!QHHeifImage::isHeif(bytes))
        return nullptr;
    auto opened = std::make_unique<Context>();
    if (!opened->context)
        return nullptr;
    if (heif_context_read_from_memory_without_copy(opened->context, bytes.constData(), size_t(bytes.size()), nullptr)
            .code
        != heif_error_Ok)
        return nullptr;
    if (heif_context_get_primary_image_handle(opened->context, &opened->handle).code != heif_error_Ok)
        return nullptr;
    return opened;
}

} // namespace

bool QHHeifImage::isHeif(const QByteArray &head)
{
    // The first 12 bytes decide: four of box length, four reading "ftyp", four of major brand. The
    // compatible brands that follow are not looked at.
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    static const QList<QByteArray> brands { "heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1" };
    return brands.contains(head.mid(8, 4));
}

std::optional<QSize> QHHeifImage::size(const QByteArray &bytes)
{
    const std::unique_ptr<Context> opened = open(bytes);
    if (!opened)
        return std::nullopt;
    const QSize size(heif_image_handle_get_width(opened->handle), heif_image_handle_get_height(opened->handle));
    return size.isEmpty() ? std::nullopt : std::optional<QSize>(size);
}

QImage QHHeifImage::decode(const QByteArray &bytes, qreal side)
{
    const std::unique_ptr<Context> opened = open(bytes);
    if (!opened)
        return {};
    const QSize stored(heif_image_handle_get_width(opened->handle), heif_image_handle_get_height(opened->handle));
    // The limit is in megabytes, and 0 turns it off. With 256 it is 268435456 bytes: 8000 x 8000
    // pixels at 4 bytes take 256000000 and pass, 9000 x 9000 take 324000000 and are refused. The
    // 64-bit product keeps large sizes from overflowing.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (stored.isEmpty() || (limit > 0 && qint64(stored.width()) * stored.height() * 4 > limit))
        return {};
    heif_image *image = nullptr;
    // Decoding applies the picture's rotation and mirroring.
    if (heif_decode_image(opened->handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        return {};
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    QImage decoded;
    // The QImage made here only borrows libheif's plane; the copy owns its pixels, which must
    // happen before the image is released below.
    if (plane && width > 0 && height > 0)
        decoded = QImage(plane, width, height, stride, QImage::Format_RGBA8888).copy();
    heif_image_release(image);
    if (decoded.isNull())
        return {};
    // A 1600 x 1200 picture with side 400 gives min(0.25, 0.33, 1), so 400 x 300. The 1.0 prevents
    // enlarging, and the lower bound of one pixel keeps a very thin picture from rounding to
    // nothing.
    const qreal factor = std::min({ side / width, side / height, 1.0 });
    if (factor < 1)
        decoded = decoded.scaled(std::max(1, int(std::lround(width * factor))),
            std::max(1, int(std::lround(height * factor))), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return decoded;
}
