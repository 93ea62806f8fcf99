/*
 * Turns an attachment path into a small picture and hands it to a completion. thumbnail() chooses
 * by file extension: audio gets a drawn symbol before the call returns, pictures and PDF files are
 * decoded on a private thread pool, and the rest get a theme icon from a queued main-thread call.
 * The completion travels in a shared DeliveryBox, which its first delivery empties. Raster
 * pictures and PDF pages take their pixel size from fitted(), and the theme is read before
 * decoding starts because it belongs to the main thread.
 */
#include "QHAttachmentThumbnailer.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Drawings/QHDrawingTheme.h"
#include "Quillhive/Documents/QHHeifImage.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHControlStyle.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QScreen>
#include <QSvgRenderer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

// Holds the caller's completion until the result is ready and hands it over at most once.
class DeliveryBox {
public:
    // A null receiver means the completion is unguarded; m_guarded remembers this, since a
    // QPointer whose object was deleted is null as well.
    DeliveryBox(QHAttachmentThumbnailer::Completion handler, QObject *receiver)
        : m_handler(std::move(handler))
        , m_receiver(receiver)
        , m_guarded(receiver != nullptr)
    {
    }

    void deliver(const QImage &image)
    {
        if (!m_handler || (m_guarded && !m_receiver))
            return;
        // The handler leaves the box before it is called, so a second or nested deliver() finds it
        // empty and returns; a moved-from std::function may still hold something, hence the
        // explicit null.
        auto handler = std::move(m_handler);
        m_handler = nullptr;
        handler(image);
    }

    // Hands the image to the main thread, where the completion runs.
    static void deliverOnMain(const std::shared_ptr<DeliveryBox> &box, const QImage &image)
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        // Queued, so the receiver test in deliver() runs on the main thread, where a receiver
        // living on that thread is also destroyed.
        QMetaObject::invokeMethod(
            app, [box, image] { box->deliver(image); }, Qt::QueuedConnection);
    }

private:
    QHAttachmentThumbnailer::Completion m_handler;
    QPointer<QObject> m_receiver;
    bool m_guarded;
};

// The pixel size of a picture of the given size fit into a square of `limit` pixels, never larger
// than it is.
QSize fitted(const QSizeF &size, qreal limit)
{
    // The tighter side sets the factor and 1.0 caps it: 4000 × 3000 into 256 gives 0.064 and so
    // 256 × 192. Treating sides below 1 as 1 avoids a division by zero.
    const qreal factor
        = std::min({ limit / std::max<qreal>(1, size.width()), limit / std::max<qreal>(1, size.height()), 1.0 });
    // A very long picture keeps at least one pixel across: 10000 × 10 into 100 gives 100 × 0.1,
    // which rounds to 0 and becomes 1.
    return QSize(
        std::max(1, int(std::lround(size.width() * factor))), std::max(1, int(std::lround(size.height() * factor))));
}

QImage svgPicture(const QString &path, qreal side, qreal scale)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const QSizeF natural = renderer.defaultSize();
    const qreal factor
        = std::min({ side / std::max<qreal>(1, natural.width()), side / std::max<qreal>(1, natural.height()), 1.0 });
    // Layout is in logical points and the bitmap in pixels: a 128 × 32 drawing with side 64 and
    // scale 2 is laid out at 64 × 16 and gets a 128 × 32 bitmap.
    const QSizeF points = natural * factor;
    QImage image(std::max(1, int(std::ceil(points.width() * scale))),
        std::max(1, int(std::ceil(points.height() * scale))), QImage::Format_ARGB32_Premultiplied);
    // Set before painting, so the painter works in points and the target rectangle needs no
    // scaling.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), points));
    return image;
}

} // namespace

QThreadPool &QHAttachmentThumbnailer::pool()
{
    // Made on first use, with thread-safe initialisation, and not deleted, so no destructor waits
    // for decoding threads at exit.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(poolWidth());
        made->setObjectName(QStringLiteral("QHAttachmentThumbnailer"));
        return made;
    }();
    return *pool;
}

int QHAttachmentThumbnailer::poolWidth()
{
    // One thread at least, three at most: 1 ideal thread gives 0 and becomes 1, 5 give 2, 8 give 4
    // and become 3.
    return std::clamp(QThread::idealThreadCount() / 2, 1, 3);
}

qreal QHAttachmentThumbnailer::screenScale()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (QScreen *screen = app->primaryScreen())
            return screen->devicePixelRatio();
    }
    return 2;
}

QImage QHAttachmentThumbnailer::picture(const QString &path, qreal side, qreal scale)
{
    // A pipe or device under a picture's name would hold a decoding thread forever.
    if (!QFileInfo(path).isFile())
        return {};
    if (QHAttachmentTypes::extensionOf(path) == u"svg")
        return svgPicture(path, side, scale);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return picture(&file, side, scale);
}

QImage QHAttachmentThumbnailer::picture(QIODevice *device, qreal side, qreal scale)
{
    // Peeking leaves the device's position alone, so whichever decoder is chosen still reads from
    // the same place.
    if (QHHeifImage::isHeif(device->peek(12))) {
        QImage image = QHHeifImage::decode(device->readAll(), side * scale);
        if (!image.isNull())
            image.setDevicePixelRatio(scale);
        return image;
    }
    QImageReader reader(device);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return {};
    // A format that cannot decode at a smaller size decodes whole first: one whose whole bitmap
    // passes the reader's allocation limit is refused before anything is allocated.
    if (!reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // The limit is in megabytes and 0 means none. Counting 4 bytes a pixel, a 10000 × 10000
        // picture needs 400,000,000 bytes and is refused under a limit of 256, which is
        // 268,435,456. The 64-bit casts keep the products from overflowing.
        const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
        if (limit > 0 && qint64(stored.width()) * stored.height() * 4 > limit)
            return {};
    }
    // Scaling happens before the orientation is applied; as the box is square, a picture turned a
    // quarter afterwards still fits it.
    const QSize target = fitted(stored, side * scale);
    if (target != stored)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(scale);
    return image;
}

std::optional<QSize> QHAttachmentThumbnailer::pictureSize(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    if (QHAttachmentTypes::extensionOf(path) == u"svg") {
        QSvgRenderer renderer(path);
        // An invalid drawing is given an empty size, so it takes the same way out as one without a
        // size.
        const QSize natural = renderer.isValid() ? renderer.defaultSize() : QSize();
        return natural.isEmpty() ? std::nullopt : std::optional<QSize>(natural);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return pictureSize(&file);
}

std::optional<QSize> QHAttachmentThumbnailer::pictureSize(QIODevice *device)
{
    if (QHHeifImage::isHeif(device->peek(12)))
        return QHHeifImage::size(device->readAll());
    QImageReader reader(device);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isEmpty()) {
        // Some formats tell their size only once decoded.
        size = reader.read().size();
        if (size.isEmpty())
            return std::nullopt;
        // Returned without the swap below: read() has applied the orientation already, and
        // swapping again would turn the size back.
        return size;
    }
    // Orientations 5 to 8 turn the picture a quarter: it stands with its sides swapped.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

QImage QHAttachmentThumbnailer::pdfFirstPage(const QString &path, qreal side, qreal scale)
{
    if (!QFileInfo(path).isFile())
        return {};
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1)
        return {};
    // The page size is in points but used as pixels, so a page is rendered at no more than one
    // pixel a point: 595 × 842 into 256 gives 181 × 256.
    const QSize target = fitted(document.pagePointSize(0), side * scale);
    QImage image = document.render(0, target);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(scale);
    return image;
}

QImage QHAttachmentThumbnailer::audioPlaceholder(qreal side, qreal scale)
{
    if (side <= 0)
        return {};
    const qreal symbol = 0.62 * side;
    const QRectF rect((side - symbol) / 2, (side - symbol) / 2, symbol, symbol);
    const QColor colour = QHControlStyle::secondaryLabelColor(QGuiApplication::palette());
    return QHSymbolImage::drawn(QStringLiteral("waveform"), QSizeF(side, side), rect, colour, scale);
}

QImage QHAttachmentThumbnailer::typeIcon(const QString &path, qreal side, qreal scale)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // The specific icon is tried first, then the generic one of its family; a theme with neither
    // gives a null image.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        return {};
    QImage image = icon.pixmap(QSize(int(side), int(side)), scale).toImage();
    if (!image.isNull())
        image.setDevicePixelRatio(scale);
    return image;
}

bool QHAttachmentThumbnailer::drawingsShownDark()
{
    return QHMacThemeNames::isDark(QHTheme::shared().name());
}

QImage QHAttachmentThumbnailer::shownPicture(const QImage &image, const QString &path, bool dark)
{
    if (!dark || image.isNull() || !QHDrawingTheme::darkens(path))
        return image;
    QImage shown = QHDrawingTheme::darkened(image);
    shown.setDevicePixelRatio(image.devicePixelRatio());
    return shown;
}

std::optional<QByteArray> QHAttachmentThumbnailer::shownPictureData(
    const QByteArray &data, const QString &path, bool dark)
{
    if (!dark || !QHAttachmentTypes::isImage(path) || !QHDrawingTheme::darkens(path, data))
        return std::nullopt;
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    // Decoded at its own size, within the reader's allocation limit.
    QImageReader reader(&source);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const QImage shown = QHDrawingTheme::darkened(image);
    QByteArray png;
    QBuffer target(&png);
    target.open(QIODevice::WriteOnly);
    if (!shown.save(&target, "PNG"))
        return std::nullopt;
    return png;
}

void QHAttachmentThumbnailer::thumbnail(const QString &path, qreal size, Completion completion, QObject *receiver)
{
    const qreal scale = screenScale();
    auto box = std::make_shared<DeliveryBox>(std::move(completion), receiver);
    const QString name = path.section(u'/', -1);

    if (QHAttachmentTypes::isAudio(name)) {
        box->deliver(audioPlaceholder(size, scale));
        return;
    }
    if (QHAttachmentTypes::isImage(name) || QHAttachmentTypes::extensionOf(name) == u"pdf") {
        const bool pdf = QHAttachmentTypes::extensionOf(name) == u"pdf";
        // Read here, on the calling thread, because the pool must not ask for the theme; the task
        // keeps this answer even if the theme changes while it waits.
        const bool dark = drawingsShownDark();
        pool().start([box, path, size, scale, pdf, dark] {
            DeliveryBox::deliverOnMain(
                box, pdf ? pdfFirstPage(path, size, scale) : shownPicture(picture(path, size, scale), path, dark));
        });
        return;
    }
    // Theme icons are looked up on the main thread, after this call has returned.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app, [box, path, size, scale] { box->deliver(typeIcon(path, size, scale)); }, Qt::QueuedConnection);
}
