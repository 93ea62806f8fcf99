// The pictures of a Word manuscript: references resolved inside the collection, files and web
// pictures loaded, sized to the text width, SVG drawn to PNG, each distinct picture stored once.

#include "QHBindDOCXBuilder.h"

#include "QHCore/Rendering/QHRemoteImageFetch.h"
#include "QHPlatform/QHUnicode.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QSemaphore>
#include <QtEndian>
#include <QtSvg/QSvgRenderer>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Turns picture references and picture bytes into entries ready to embed. resolveImageURL makes a
// reference into a web URL or a checked local file URL. The registry then reads or fetches the
// bytes, takes a size in inches from the header or the SVG tag, scales it to the text width and
// stores the result with a numbered media name and relationship id. Entries share one list, a map
// from key to list index and one running number, and each public register path looks its key up
// before building. Failure is an empty optional, and nothing is remembered for it.
constexpr double svgPixelsPerInch = 200;
// Four by three inches stands in wherever no usable size can be read, for bitmaps and SVG alike.
constexpr double fallbackWidthIn = 4;
constexpr double fallbackHeightIn = 3;
constexpr double defaultDPI = 72;
constexpr qint64 remoteMaxBytes = 10485760;
constexpr int remoteTimeoutMilliseconds = 30000;
// Five seconds longer than the limit given to the fetch, so the fetch can report its own timeout
// before the waiting side gives up.
constexpr int remoteWaitMilliseconds = remoteTimeoutMilliseconds + 5000;

// Gives 40 hex characters that stand for the content in registry keys, so equal bytes meet under
// one key whatever their source.
QString hashKey(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// A negative size is raised to zero, so an extent is never below zero.
qint64 toEMU(double inches)
{
    return std::max<qint64>(0, QHBindDOCXBuilder::wholeNumber(inches * double(QHBindDOCXBuilder::emuPerInch)));
}

// The factor that fits width w into the text width (never enlarging).
double fitFactor(double widthIn, double maxWidthIn)
{
    // A limit that is NaN, infinite or below one inch counts as one inch, which keeps the division
    // meaningful. With a limit of 5, a 10 inch picture gets 0.5 and a 4 inch one gets 1.
    const double limit = (std::isfinite(maxWidthIn) && maxWidthIn >= 1) ? maxWidthIn : 1;
    return widthIn > limit ? limit / widthIn : 1;
}

// Undoes percent encoding, but keeps the text as written when the decoded bytes are not valid
// UTF-8. "map%201.png" becomes "map 1.png", while "caf%E9.png" stays as it is, because E9 alone is
// no UTF-8 character.
QString decodedPath(const QString &text)
{
    const QString decoded = QUrl::fromPercentEncoding(text.toUtf8());
    return decoded.contains(QChar::ReplacementCharacter) && !text.contains(QChar::ReplacementCharacter) ? text : decoded;
}

// The canonical path of an existing file inside the folder, none otherwise.
std::optional<QString> fileInside(const QString &path, const QString &folder)
{
    // canonicalFilePath resolves symbolic links and ".." and is empty for a path that does not
    // exist, so the comparison below sees where the file really lies.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return std::nullopt;
    // The added slash makes the prefix end at a folder boundary; without it "/books/one-old/a.png"
    // would pass as being inside "/books/one".
    if (!canonical.startsWith(canonicalFolder + u'/'))
        return std::nullopt;
    return canonical;
}

// Dots per inch from a PNG's pHYs chunk or a JPEG's JFIF or EXIF density; none when the header
// states none. No pixels are decoded.
std::optional<std::pair<double, double>> headerResolution(const QByteArray &data)
{
    // Both readers give 0 for a position past the end, so a cut-off header yields zeros instead of
    // a read outside the data.
    const auto u16 = [&data](qsizetype at, bool little = false) -> quint32 {
        if (at + 2 > data.size())
            return 0;
        const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
        return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    };
    const auto u32 = [&data](qsizetype at, bool little = false) -> quint32 {
        if (at + 4 > data.size())
            return 0;
        const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
        return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    };
    if (data.startsWith("\x89PNG\r\n\x1a\n")) {
        qsizetype at = 8;
        // Walks the PNG chunks. Each has a 4 byte length, a 4 byte type, the payload and a 4 byte
        // checksum, hence 12 bytes beyond the payload.
        while (at + 12 <= data.size()) {
            const quint32 length = u32(at);
            const QByteArray type = data.mid(at + 4, 4);
            if (type == "pHYs" && length >= 9 && at + 8 + 9 <= data.size()) {
                // Unit 1 means pixels per metre. Any other value gives only the pixel's shape,
                // which says nothing about inches.
                if (uchar(data[at + 8 + 8]) != 1)
                    return std::nullopt;
                // One inch is 0.0254 m, so 11811 pixels per metre comes out as about 300 dots per
                // inch.
                return std::pair { u32(at + 8) * 0.0254, u32(at + 12) * 0.0254 };
            }
            // The pHYs chunk has to stand before the pixel data, so there is nothing to find from
            // IDAT on.
            if (type == "IDAT" || type == "IEND")
                break;
            at += 12 + qsizetype(length);
        }
        return std::nullopt;
    }
    if (!data.startsWith("\xff\xd8"))
        return std::nullopt;
    qsizetype at = 2;
    // Walks the JPEG segments, each starting with 0xff and a marker byte, followed by a big-endian
    // length.
    while (at + 4 <= data.size() && uchar(data[at]) == 0xff) {
        const uchar marker = uchar(data[at + 1]);
        const qsizetype length = u16(at + 2);
        const qsizetype payload = at + 4;
        // 0xda starts the compressed scan, where the segment layout ends. A length counts its own
        // two bytes, so anything below 2 is malformed.
        if (marker == 0xda || length < 2)
            break;
        if (marker == 0xe0 && data.mid(payload, 5) == QByteArray("JFIF\0", 5) && payload + 12 <= data.size()) {
            const uchar units = uchar(data[payload + 7]);
            const double x = u16(payload + 8), y = u16(payload + 10);
            // Unit 1 is dots per inch and 2 is dots per centimetre. With unit 0 the numbers are
            // only an aspect ratio, so the walk goes on and a later EXIF segment can still supply
            // the density.
            if (units == 1)
                return std::pair { x, y };
            if (units == 2)
                return std::pair { x * 2.54, y * 2.54 };
        }
        if (marker == 0xe1 && data.mid(payload, 6) == QByteArray("Exif\0\0", 6)) {
            // Offsets inside EXIF count from this TIFF header, not from the start of the file, and
            // its first two bytes set the byte order for every number after it.
            const qsizetype tiff = payload + 6;
            const bool little = data.mid(tiff, 2) == "II";
            const qsizetype ifd = tiff + qsizetype(u32(tiff + 4, little));
            const quint32 count = u16(ifd, little);
            double x = 0, y = 0;
            // Inches are the unit EXIF assumes when the unit tag is absent.
            quint32 unit = 2;
            // An entry takes 12 bytes after the 2 byte count. The size check ends the loop at the
            // last whole entry, however large the stated count is.
            for (quint32 i = 0; i < count && ifd + 2 + (i + 1) * 12 <= data.size(); ++i) {
                const qsizetype entry = ifd + 2 + i * 12;
                const quint32 tag = u16(entry, little);
                // A rational does not fit into the entry, which holds an offset to a numerator and
                // a denominator instead. 300 over 1 gives 300; a zero denominator gives 0, which
                // the check after the loop treats as no density.
                const auto rational = [&] {
                    const qsizetype value = tiff + qsizetype(u32(entry + 8, little));
                    const quint32 denominator = u32(value + 4, little);
                    return denominator ? double(u32(value, little)) / denominator : 0.0;
                };
                if (tag == 0x011a)
                    x = rational();
                else if (tag == 0x011b)
                    y = rational();
                else if (tag == 0x0128)
                    unit = u16(entry + 8, little);
            }
            if (x > 0 && y > 0 && (unit == 2 || unit == 3))
                return unit == 3 ? std::pair { x * 2.54, y * 2.54 } : std::pair { x, y };
        }
        // The length includes its own two bytes, which lie before the payload, so they are taken
        // off to land on the next marker.
        at = payload + length - 2;
    }
    return std::nullopt;
}

// Reads one attribute of the opening tag as inches. The tag is lowered before the search, so the
// name must be passed in lower case. A missing attribute, a missing quote or an unknown unit gives
// none.
std::optional<double> svgAttributeInches(const QString &tag, const QString &name)
{
    const QString lower = tag.toLower();
    const qsizetype at = lower.indexOf(name + u'=');
    if (at < 0)
        return std::nullopt;
    const qsizetype quote = at + name.size() + 1;
    if (quote >= lower.size() || (lower[quote] != u'"' && lower[quote] != u'\''))
        return std::nullopt;
    qsizetype end = quote + 1;
    while (end < lower.size() && lower[end] != u'"' && lower[end] != u'\'')
        ++end;
    if (end >= lower.size())
        return std::nullopt;
    return QHBindDOCXBuilder::inchesFromSVGLength(lower.mid(quote + 1, end - quote - 1).trimmed());
}

} // namespace

// Web addresses are returned as they are and need no collection. Everything else must be an
// existing file inside the collection root, so without a root only web references resolve, and
// inline data references never do.
std::optional<QUrl> QHBindDOCXBuilder::resolveImageURL(const QString &mdPath, const std::optional<QString> &collectionRoot)
{
    const QString reference = QHUnicode::trimmedWhitespace(mdPath);
    if (reference.isEmpty())
        return std::nullopt;
    const QString lower = reference.toLower();
    if (lower.startsWith(u"http://") || lower.startsWith(u"https://")) {
        const QUrl url(reference, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return std::nullopt;
        return url;
    }
    if (lower.startsWith(u"data:") || !collectionRoot || collectionRoot->isEmpty())
        return std::nullopt;
    const QString &root = *collectionRoot;
    const auto inside = [&root](const QString &path) -> std::optional<QUrl> {
        if (const std::optional<QString> file = fileInside(path, root))
            return QUrl::fromLocalFile(*file);
        return std::nullopt;
    };
    if (lower.startsWith(u"file://")) {
        const QUrl url(reference);
        if (url.isValid() && url.isLocalFile()) {
            if (auto found = inside(url.toLocalFile()))
                return found;
        }
    }
    // An absolute path gets this single try: if it is not inside the collection the answer is
    // none, with no search by relative name.
    if (reference.startsWith(u'/') && !lower.startsWith(u"quillhive-asset://"))
        return inside(decodedPath(reference));
    QString path = reference;
    if (lower.startsWith(u"quillhive-asset://"))
        path = path.mid(18);
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    // At most one prefix is taken off, since the lookup below adds the attachments folder itself.
    // "attachments/map%201.png" becomes "map%201.png", then "map 1.png", and is tried as
    // ".attachments/map 1.png" and after that as "map 1.png" in the root.
    for (const QLatin1String prefix :
        { QLatin1String("./attachments/"), QLatin1String(".attachments/"), QLatin1String("attachments/") }) {
        if (path.startsWith(prefix)) {
            path = path.mid(prefix.size());
            break;
        }
    }
    path = decodedPath(path);
    if (path.isEmpty())
        return std::nullopt;
    if (auto found = inside(root + QStringLiteral("/.attachments/") + path))
        return found;
    return inside(root + u'/' + path);
}

// Also decides which bitmaps can be embedded at all: registerBitmap refuses an extension that has
// no entry here.
std::optional<QString> QHBindDOCXBuilder::mimeType(const QString &extension)
{
    static const QHash<QString, QString> types {
        { QStringLiteral("png"), QStringLiteral("image/png") },
        { QStringLiteral("jpg"), QStringLiteral("image/jpeg") },
        { QStringLiteral("jpeg"), QStringLiteral("image/jpeg") },
        { QStringLiteral("gif"), QStringLiteral("image/gif") },
        { QStringLiteral("webp"), QStringLiteral("image/webp") },
        { QStringLiteral("tiff"), QStringLiteral("image/tiff") },
        { QStringLiteral("tif"), QStringLiteral("image/tiff") },
        { QStringLiteral("bmp"), QStringLiteral("image/bmp") },
        { QStringLiteral("heic"), QStringLiteral("image/heic") },
        { QStringLiteral("heif"), QStringLiteral("image/heic") },
        { QStringLiteral("svg"), QStringLiteral("image/svg+xml") },
    };
    const auto found = types.constFind(extension.toLower());
    if (found == types.cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> QHBindDOCXBuilder::fileExtension(const QString &contentType)
{
    // Parameters after the semicolon are dropped, so "image/png; charset=binary" is looked up as
    // "image/png".
    const QStringList pieces = contentType.split(u';', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    static const QHash<QString, QString> extensions {
        { QStringLiteral("image/png"), QStringLiteral("png") },
        { QStringLiteral("image/jpeg"), QStringLiteral("jpg") },
        { QStringLiteral("image/gif"), QStringLiteral("gif") },
        { QStringLiteral("image/webp"), QStringLiteral("webp") },
        { QStringLiteral("image/tiff"), QStringLiteral("tiff") },
        { QStringLiteral("image/bmp"), QStringLiteral("bmp") },
        { QStringLiteral("image/heic"), QStringLiteral("heic") },
        { QStringLiteral("image/heif"), QStringLiteral("heif") },
        { QStringLiteral("image/svg+xml"), QStringLiteral("svg") },
    };
    const auto found = extensions.constFind(pieces.first().trimmed().toLower());
    if (found == extensions.cend())
        return std::nullopt;
    return *found;
}

// Physical size is pixels divided by density, taken per axis: 1800 by 1200 pixels at 300 dots per
// inch gives 6 by 4 inches. Without a stated density the same picture counts as 25 inches wide,
// and fitting it to the text is left to the caller.
std::pair<double, double> QHBindDOCXBuilder::bitmapSizeInches(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    const QSize pixels = reader.size();
    if (!pixels.isValid() || pixels.width() <= 0 || pixels.height() <= 0)
        return { fallbackWidthIn, fallbackHeightIn };
    double dpiX = defaultDPI, dpiY = defaultDPI;
    if (const auto resolution = headerResolution(data)) {
        // Each axis falls back by itself, so a zero density in the header keeps the default and
        // never becomes a divisor.
        if (resolution->first > 0)
            dpiX = resolution->first;
        if (resolution->second > 0)
            dpiY = resolution->second;
    }
    return { pixels.width() / dpiX, pixels.height() / dpiY };
}

// Splits the text into a leading number and a unit. "96px" and a bare "96" both give 1 inch,
// "2.54cm" gives 1. Relative units such as "%" give none, since there is nothing here to measure
// them against. The sign is not checked; svgSizeInches does that.
std::optional<double> QHBindDOCXBuilder::inchesFromSVGLength(const QString &text)
{
    const QString lower = text.toLower();
    qsizetype end = 0;
    while (end < lower.size()
        && (lower[end].isDigit() || lower[end] == u'.' || lower[end] == u'-' || lower[end] == u'+' || lower[end] == u'e'))
        ++end;
    bool ok = false;
    const double number = lower.left(end).toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    const QString unit = lower.mid(end).trimmed();
    if (unit.isEmpty() || unit == u"px")
        return number / 96;
    if (unit == u"pt")
        return number / 72;
    if (unit == u"pc")
        return number / 6;
    if (unit == u"in")
        return number;
    if (unit == u"cm")
        return number / 2.54;
    if (unit == u"mm")
        return number / 25.4;
    return std::nullopt;
}

// Uses width and height only when both are usable and positive; otherwise both come from the
// viewBox, so a single stated side is not mixed with the other source.
std::pair<double, double> QHBindDOCXBuilder::svgSizeInches(const QByteArray &svgData)
{
    const std::pair<double, double> fallback { fallbackWidthIn, fallbackHeightIn };
    const QString text = QString::fromUtf8(svgData);
    const qsizetype start = text.indexOf(QLatin1String("<svg"), 0, Qt::CaseInsensitive);
    if (start < 0)
        return fallback;
    const qsizetype close = text.indexOf(u'>', start);
    if (close < 0)
        return fallback;
    const QString tag = text.mid(start, close - start + 1);
    const std::optional<double> width = svgAttributeInches(tag, QStringLiteral("width"));
    const std::optional<double> height = svgAttributeInches(tag, QStringLiteral("height"));
    if (width && height && *width > 0 && *height > 0)
        return { *width, *height };
    const qsizetype box = tag.indexOf(QLatin1String("viewBox="), 0, Qt::CaseInsensitive);
    if (box < 0)
        return fallback;
    QString rest = tag.mid(box + 8);
    while (!rest.isEmpty() && (rest[0] == u'"' || rest[0] == u'\'' || rest[0] == u' '))
        rest.remove(0, 1);
    QStringList pieces;
    QString piece;
    // Spaces, commas and quotes all separate. The rest of the tag is split too, but only the third
    // and fourth pieces count: the width and height of the box.
    for (QChar c : rest) {
        if (c == u' ' || c == u'"' || c == u'\'' || c == u',') {
            if (!piece.isEmpty())
                pieces.append(std::exchange(piece, {}));
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    if (pieces.size() >= 4) {
        bool okW = false, okH = false;
        const double w = pieces[2].toDouble(&okW), h = pieces[3].toDouble(&okH);
        // Box units are taken as CSS pixels, 96 to the inch, so "0 0 960 480" gives 10 by 5
        // inches.
        if (okW && okH && w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h))
            return { w / 96, h / 96 };
    }
    return fallback;
}

// An empty array means failure: a size that is not positive, an SVG that does not parse, no memory
// for the image or a failed PNG write.
QByteArray QHBindDOCXBuilder::rasterizeSVG(const QByteArray &svgData, int pixelsWide, int pixelsHigh)
{
    if (pixelsWide <= 0 || pixelsHigh <= 0)
        return {};
    QSvgRenderer renderer(svgData);
    if (!renderer.isValid())
        return {};
    QImage image(pixelsWide, pixelsHigh, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, pixelsWide, pixelsHigh));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

// Returns a copy of the stored entry. Its extent is the one worked out when the key was first
// registered, whatever width limit a later caller passes.
std::optional<QHBindDOCXBuilder::EmbeddedImage> QHBindDOCXBuilder::ImageRegistry::known(const QString &key) const
{
    const auto found = m_byKey.constFind(key);
    if (found == m_byKey.cend())
        return std::nullopt;
    return m_images[*found];
}

QHBindDOCXBuilder::EmbeddedImage &QHBindDOCXBuilder::ImageRegistry::remember(const QString &key, EmbeddedImage image)
{
    // The index is the list size before the append, so these two lines must keep their order. The
    // returned reference points into the list and may not outlast the next append; the callers
    // here copy it at once into their result.
    m_byKey.insert(key, m_images.size());
    m_images.append(std::move(image));
    return m_images.last();
}

// Local files are keyed by absolute path and web pictures by URL, so a repeated reference is
// neither read nor fetched again.
std::optional<QHBindDOCXBuilder::EmbeddedImage> QHBindDOCXBuilder::ImageRegistry::registerImage(
    const QUrl &url, double maxWidthIn)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return registerRemote(url, maxWidthIn);
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    if (path.isEmpty())
        return std::nullopt;
    if (auto earlier = known(path))
        return earlier;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    // readAll cannot report an error itself. Without this check a read that broke off would be
    // embedded as a truncated picture.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"svg")
        return embedSVG(data, path, maxWidthIn);
    return registerBitmap(path, extension, data, maxWidthIn);
}

// Blocks the calling thread until the answer is in or the wait runs out. Its event loop does not
// run meanwhile, so the callback has to come from another thread or before fetch returns.
std::optional<QHBindDOCXBuilder::EmbeddedImage> QHBindDOCXBuilder::ImageRegistry::registerRemote(
    const QUrl &url, double maxWidthIn)
{
    if (!m_allowsRemote)
        return std::nullopt;
    const QString key = url.toString(QUrl::FullyEncoded);
    if (auto earlier = known(key))
        return earlier;
    // The answer is handed over under a lock, so one that comes after the wait has ended is dropped.
    struct Mailbox {
        QMutex lock;
        std::optional<QHRemoteImageFetch::Response> value;
        QSemaphore done;
    };
    // Shared ownership keeps the mailbox alive for a callback that arrives after this function has
    // returned.
    auto mailbox = std::make_shared<Mailbox>();
    QHRemoteImageFetch::fetch(key, { remoteMaxBytes, remoteTimeoutMilliseconds },
        [mailbox](std::optional<QHRemoteImageFetch::Response> response) {
            QMutexLocker lock(&mailbox->lock);
            mailbox->value = std::move(response);
            mailbox->done.release();
        });
    if (!mailbox->done.tryAcquire(1, remoteWaitMilliseconds))
        return std::nullopt;
    std::optional<QHRemoteImageFetch::Response> response;
    {
        QMutexLocker lock(&mailbox->lock);
        response = std::move(mailbox->value);
    }
    if (!response || response->bytes.isEmpty() || response->bytes.size() > remoteMaxBytes)
        return std::nullopt;
    QString extension = QFileInfo(url.path()).suffix().toLower();
    // The address decides first and the content type only steps in when its suffix is missing or
    // unknown: "/picture.php" served as image/png is stored as png. If neither helps,
    // registerBitmap returns none.
    if (extension.isEmpty() || !mimeType(extension)) {
        if (const std::optional<QString> fromType = fileExtension(response->contentType))
            extension = *fromType;
    }
    if (extension == u"svg")
        return embedSVG(response->bytes, key, maxWidthIn);
    return registerBitmap(key, extension, response->bytes, maxWidthIn);
}

// Stores the bytes unchanged and only works out the extent. A picture of 10 by 5 inches with a
// limit of 5 gets factor 0.5 and is entered as 5 by 2.5 inches. The key is not looked up here, so
// callers must do that first.
std::optional<QHBindDOCXBuilder::EmbeddedImage> QHBindDOCXBuilder::ImageRegistry::registerBitmap(
    const QString &key, const QString &extension, const QByteArray &data, double maxWidthIn)
{
    const std::optional<QString> type = mimeType(extension);
    if (!type)
        return std::nullopt;
    const auto [widthIn, heightIn] = bitmapSizeInches(data);
    const double k = fitFactor(widthIn, maxWidthIn);
    // The number is taken only after the type is accepted, so a refused picture uses none up.
    // Media name and relationship id share it, which keeps both unique across all kinds of
    // picture.
    const qint64 n = m_nextIndex++;
    EmbeddedImage image;
    image.mediaName = QStringLiteral("image") + QString::number(n) + u'.' + extension.toLower();
    image.rId = QStringLiteral("rIdImg") + QString::number(n);
    image.mimeType = *type;
    image.widthEMU = toEMU(widthIn * k);
    image.heightEMU = toEMU(heightIn * k);
    image.data = data;
    return remember(key, std::move(image));
}

// Stores a PNG drawing together with the SVG source under one number, as in image3.png and
// image3.svg with rIdImg3 and rIdImg3Svg. As in registerBitmap, looking up the key is left to the
// caller.
std::optional<QHBindDOCXBuilder::EmbeddedImage> QHBindDOCXBuilder::ImageRegistry::embedSVG(
    const QByteArray &svgData, const QString &key, double maxWidthIn)
{
    const auto [widthIn, heightIn] = svgSizeInches(svgData);
    const double k = fitFactor(widthIn, maxWidthIn);
    // The drawing is sized after fitting: 6 by 4 inches at 200 pixels per inch is 1200 by 800
    // pixels.
    const double wide = widthIn * k * svgPixelsPerInch, high = heightIn * k * svgPixelsPerInch;
    // A picture larger than this would be no use in a manuscript and could exhaust memory.
    constexpr double largest = 20000;
    // Runs before the conversion to int, which is undefined for NaN or values out of range. The
    // width is already bounded by the text, but the height is not, so a very tall picture can
    // still be refused here.
    if (!std::isfinite(wide) || !std::isfinite(high) || wide < 1 || high < 1 || wide > largest || high > largest)
        return std::nullopt;
    const QByteArray png = rasterizeSVG(svgData, int(wide), int(high));
    if (png.isEmpty())
        return std::nullopt;
    const qint64 n = m_nextIndex++;
    const QString number = QString::number(n);
    EmbeddedImage image;
    image.mediaName = QStringLiteral("image") + number + QStringLiteral(".png");
    image.rId = QStringLiteral("rIdImg") + number;
    image.mimeType = QStringLiteral("image/png");
    image.widthEMU = toEMU(widthIn * k);
    image.heightEMU = toEMU(heightIn * k);
    image.data = png;
    image.svgMediaName = QStringLiteral("image") + number + QStringLiteral(".svg");
    image.svgRId = QStringLiteral("rIdImg") + number + QStringLiteral("Svg");
    image.svgData = svgData;
    return remember(key, std::move(image));
}

// Takes a finished PNG and the caller's size in inches; neither is checked against the other. The
// SVG only feeds the key, and the entry carries the PNG alone.
std::optional<QHBindDOCXBuilder::EmbeddedImage> QHBindDOCXBuilder::ImageRegistry::registerPreRendered(
    const QByteArray &svgData, const QByteArray &pngData, double widthIn, double heightIn, double maxWidthIn)
{
    // Both hashes are in the key, so the same SVG drawn to a different PNG becomes an entry of its
    // own.
    const QString key = QStringLiteral("prerendered-") + hashKey(svgData) + u'-' + hashKey(pngData);
    if (auto earlier = known(key))
        return earlier;
    const double k = fitFactor(widthIn, maxWidthIn);
    const qint64 n = m_nextIndex++;
    EmbeddedImage image;
    image.mediaName = QStringLiteral("image") + QString::number(n) + QStringLiteral(".png");
    image.rId = QStringLiteral("rIdImg") + QString::number(n);
    image.mimeType = QStringLiteral("image/png");
    image.widthEMU = toEMU(widthIn * k);
    image.heightEMU = toEMU(heightIn * k);
    image.data = pngData;
    return remember(key, std::move(image));
}

// An inline SVG has no path or address, so its content hash is the key, and the prefix keeps it
// apart from the other kinds of key. The lookup comes first because embedSVG would draw and store
// it again.
std::optional<QHBindDOCXBuilder::EmbeddedImage> QHBindDOCXBuilder::ImageRegistry::registerInlineSVG(
    const QByteArray &svgData, double maxWidthIn)
{
    const QString key = QStringLiteral("inline-svg-") + hashKey(svgData);
    if (auto earlier = known(key))
        return earlier;
    return embedSVG(svgData, key, maxWidthIn);
}
