/*
 * Works out the ruled lines and colours of a drawing's paper, paints them, and stores the choice
 * of paper in user defaults or inside the PNG itself. For painting, lines gives the geometry,
 * paths groups it by kind and drawLines strokes it in the colours from ink. For storage, metadata
 * builds an XMP packet that withMetadata puts into the PNG as an iTXt chunk; read and readFile
 * find that packet again and readMetadata turns it back into a paper. The raw names tie both ends
 * together, so a name that changes makes stored papers unreadable or sends them to a fallback.
 */
#include "QHCore/Drawings/QHDrawingPaper.h"

#include "QHPlatform/QHUserDefaults.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QXmlStreamReader>

#include <array>
#include <cmath>

namespace {

using RGB = QHDrawingTheme::RGB;

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray xmpKeyword("XML:com.adobe.xmp");
const QString prefix = QStringLiteral("quillhive");
// Matched against the end of the namespace URI, so what comes before it may differ.
const QString namespaceTail = QStringLiteral("/drawing/1.0/");

const RGB ruleLight { 0.62, 0.75, 0.92 };
const RGB marginLight { 0.93, 0.56, 0.56 };

bool isUsable(const QRectF &rect)
{
    // An infinite page would keep the loop in lines running without end, and an empty one has
    // nothing to rule.
    return QHDrawingPaper::isFinite(rect) && rect.width() > 0 && rect.height() > 0;
}

quint32 crc32(const QByteArray &bytes)
{
    // Built on the first call: each entry is the outcome of eight shift steps for one byte value,
    // so the loop below handles a whole byte at a time.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char byte : bytes)
        c = table[(c ^ quint8(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

quint32 bigEndian(const char *bytes)
{
    // The cast to quint8 matters where char is signed: a byte of 0x80 or more would otherwise
    // spread its sign over the higher bits. The bytes 00 00 01 02 give 258.
    return quint32(quint8(bytes[0])) << 24 | quint32(quint8(bytes[1])) << 16 | quint32(quint8(bytes[2])) << 8
        | quint32(quint8(bytes[3]));
}

// The text of an uncompressed iTXt chunk's data when its keyword is the XMP one.
std::optional<QByteArray> xmpText(const QByteArray &data)
{
    const qsizetype keywordEnd = data.indexOf('\0');
    if (keywordEnd < 0 || data.left(keywordEnd) != xmpKeyword || data.size() < keywordEnd + 3)
        return std::nullopt;
    if (data.at(keywordEnd + 1) != 0) // compressed: we never write these
        return std::nullopt;
    // Skips the keyword's null, the compression flag and the compression method. In a chunk from
    // withMetadata the 17-character keyword ends at 17, the empty language at 20 and the empty
    // translated keyword at 21, so the text begins at 22.
    const qsizetype languageEnd = data.indexOf('\0', keywordEnd + 3);
    if (languageEnd < 0)
        return std::nullopt;
    const qsizetype translatedEnd = data.indexOf('\0', languageEnd + 1);
    if (translatedEnd < 0)
        return std::nullopt;
    return data.mid(translatedEnd + 1);
}

// Walks the chunks of a PNG on a device up to the image data, giving the XMP packet it holds.
std::optional<QByteArray> xmpPacket(QIODevice &device)
{
    if (device.read(8) != pngSignature)
        return std::nullopt;
    while (true) {
        const QByteArray header = device.read(8);
        if (header.size() != 8)
            return std::nullopt;
        const quint32 length = bigEndian(header.constData());
        const QByteArray type = header.mid(4);
        if (length > 0x7fffffffu || type == "IEND")
            return std::nullopt;
        // The bound keeps a huge text chunk out of memory; a longer one is skipped like other
        // chunks.
        if (type == "iTXt" && length < 64u * 1024 * 1024) {
            const QByteArray data = device.read(length);
            if (data.size() != qsizetype(length))
                return std::nullopt;
            if (std::optional<QByteArray> text = xmpText(data))
                return text;
            // Another iTXt chunk: the data is already read, so just its checksum is left to step
            // over.
            device.read(4);
            continue;
        }
        // Seeks past the data and the 4-byte checksum without reading them. A chunk that reaches
        // the end of the device or beyond leaves no room for another header, so the search ends.
        const qint64 next = device.pos() + qint64(length) + 4;
        if (next >= device.size() || !device.seek(next))
            return std::nullopt;
        if (device.atEnd())
            return std::nullopt;
    }
}

QString attributeOrText(QXmlStreamReader &xml)
{
    // Reads on to the matching end tag; nested elements are consumed with it and their text is
    // left out.
    return xml.readElementText(QXmlStreamReader::SkipChildElements);
}

} // namespace

bool QHDrawingPaper::isFinite(const QRectF &rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

QList<QHDrawingPaper::Style> QHDrawingPaper::allStyles()
{
    return { Style::plain, Style::narrowLines, Style::mediumLines, Style::wideLines };
}

QList<QHDrawingPaper::Colour> QHDrawingPaper::allColours()
{
    return { Colour::white, Colour::cream, Colour::yellow, Colour::green, Colour::blue, Colour::grey };
}

QString QHDrawingPaper::rawValue(Style style)
{
    switch (style) {
    case Style::plain: return QStringLiteral("plain");
    case Style::narrowLines: return QStringLiteral("narrowLines");
    case Style::mediumLines: return QStringLiteral("mediumLines");
    case Style::wideLines: return QStringLiteral("wideLines");
    }
    return {};
}

QString QHDrawingPaper::rawValue(Colour colour)
{
    switch (colour) {
    case Colour::white: return QStringLiteral("white");
    case Colour::cream: return QStringLiteral("cream");
    case Colour::yellow: return QStringLiteral("yellow");
    case Colour::green: return QStringLiteral("green");
    case Colour::blue: return QStringLiteral("blue");
    case Colour::grey: return QStringLiteral("grey");
    }
    return {};
}

std::optional<QHDrawingPaper::Style> QHDrawingPaper::styleNamed(const QString &raw)
{
    // Two names that rawValue does not give are also accepted, and read as medium lines.
    if (raw == u"cornell" || raw == u"margin")
        return Style::mediumLines;
    // The reverse of rawValue by trying the listed styles, so a style missing from allStyles could
    // be written but not read back.
    for (const Style style : allStyles())
        if (rawValue(style) == raw)
            return style;
    return std::nullopt;
}

std::optional<QHDrawingPaper::Colour> QHDrawingPaper::colourNamed(const QString &raw)
{
    for (const Colour colour : allColours())
        if (rawValue(colour) == raw)
            return colour;
    return std::nullopt;
}

QString QHDrawingPaper::title(Style style)
{
    switch (style) {
    case Style::plain: return QStringLiteral("Plain");
    case Style::narrowLines: return QStringLiteral("Narrow");
    case Style::mediumLines: return QStringLiteral("Medium");
    case Style::wideLines: return QStringLiteral("Wide");
    }
    return {};
}

QString QHDrawingPaper::title(Colour colour)
{
    // The title is the raw name with a capital first letter, so renaming a raw value also changes
    // what is shown.
    const QString raw = rawValue(colour);
    return raw.left(1).toUpper() + raw.mid(1);
}

std::optional<qreal> QHDrawingPaper::lineSpacing(Style style)
{
    switch (style) {
    // No spacing means no lines at all: lines and sheet both stop on it, so plain paper gets no
    // margin line even when hasMargin is set.
    case Style::plain: return std::nullopt;
    case Style::narrowLines: return 36;
    case Style::mediumLines: return 48;
    case Style::wideLines: return 64;
    }
    return std::nullopt;
}

QHDrawingTheme::RGB QHDrawingPaper::rgb(Colour colour)
{
    switch (colour) {
    case Colour::white: return { 1.0, 1.0, 1.0 };
    case Colour::cream: return { 0.99, 0.97, 0.90 };
    case Colour::yellow: return { 1.0, 0.97, 0.76 };
    case Colour::green: return { 0.92, 0.97, 0.92 };
    case Colour::blue: return { 0.92, 0.96, 1.0 };
    case Colour::grey: return { 0.94, 0.94, 0.94 };
    }
    return {};
}

QHDrawingTheme::RGB QHDrawingPaper::swatch(Colour colour)
{
    const RGB base = rgb(colour);
    // Triples the distance from white, so that pale papers can be told apart. The 0.90 blue
    // channel of cream becomes 1 - 3 * 0.10 = 0.70; channels below two thirds stop at 0.
    const auto deepen = [](double c) { return std::max(0.0, 1 - 3 * (1 - c)); };
    return { deepen(base.r), deepen(base.g), deepen(base.b) };
}

QList<QHDrawingPaper::Line> QHDrawingPaper::lines(const QRectF &page) const
{
    const std::optional<qreal> spacing = lineSpacing(style);
    if (!spacing || !isUsable(page))
        return {};
    const qreal s = *spacing;
    QList<Line> result;
    // Leaves two spacings free at the top and more than a quarter spacing at the bottom. On a page
    // from 0 to 800 with spacing 48 the rules run from 96 to 768, 15 in number; the next, at 816,
    // is past the limit of 788.
    for (qreal y = page.top() + 2 * s; y < page.bottom() - 0.25 * s; y += s)
        result.append({ QPointF(page.left(), y), QPointF(page.right(), y), Line::Kind::rule });
    if (hasMargin) {
        // The margin stands a tenth of the way in, at 120 on a page 1200 wide.
        const qreal x = page.left() + 0.1 * page.width();
        result.append({ QPointF(x, page.top()), QPointF(x, page.bottom()), Line::Kind::margin });
    }
    return result;
}

std::optional<QRectF> QHDrawingPaper::sheet(const QRectF &content, const QRectF &page) const
{
    const std::optional<qreal> spacing = lineSpacing(style);
    if (!spacing || !isUsable(page) || !isFinite(content))
        return std::nullopt;
    const qreal s = *spacing;
    // The rules come from top to bottom, so the first match is the highest one that fits.
    for (const Line &line : lines(page)) {
        if (line.kind != Line::Kind::rule)
            continue;
        // Content may hang half a spacing below its rule. With spacing 48, a page from 0 to 800
        // and content ending at 200, the limit is 176, the rule at 192 matches and the sheet ends
        // at 192 + 72 = 264.
        if (content.bottom() - 0.5 * s <= line.from.y()) {
            const qreal bottom = std::min(line.from.y() + 1.5 * s, page.bottom());
            return QRectF(page.left(), page.top(), page.width(), bottom - page.top());
        }
    }
    // Content lower than the last rule allows takes the whole page, as does a page too short for a
    // rule.
    return page;
}

QList<QHDrawingPaper::Path> QHDrawingPaper::paths(const QRectF &rect, qreal width) const
{
    const QList<Line> all = lines(rect);
    QList<Path> result;
    // One path for each kind lets a single pen stroke it. Rules come first, so the margin is
    // painted over them.
    for (const Line::Kind kind : { Line::Kind::rule, Line::Kind::margin }) {
        QPainterPath path;
        bool any = false;
        for (const Line &line : all) {
            if (line.kind != kind)
                continue;
            path.moveTo(line.from);
            path.lineTo(line.to);
            any = true;
        }
        if (any)
            result.append({ kind, path, width });
    }
    return result;
}

QHDrawingPaper::Ink QHDrawingPaper::ink(bool dark) const
{
    const Ink light { rgb(colour), ruleLight, marginLight };
    if (!dark)
        return light;
    // The dark argument alone decides here; staysLight is not consulted, so a caller that honours
    // it has to pass false.
    return { light.paper.darkened(), light.rule.darkened(), light.margin.darkened() };
}

void QHDrawingPaper::drawLines(QPainter &painter, const QRectF &page, bool dark, qreal width) const
{
    const Ink colours = ink(dark);
    painter.save();
    for (const Path &entry : paths(page, width)) {
        QPen pen(colours.colour(entry.kind).color(), entry.width);
        // A flat cap ends the stroke exactly at the page edge; the other caps would stick out by
        // half the pen width.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(entry.path);
    }
    painter.restore();
}

void QHDrawingPaper::draw(QPainter &painter, const QRectF &page, bool dark, qreal width) const
{
    painter.save();
    // The fill must come before the lines, or it would cover them.
    painter.fillRect(page, ink(dark).paper.color());
    painter.restore();
    drawLines(painter, page, dark, width);
}

QImage QHDrawingPaper::thumbnail(qreal width, qreal scale, bool dark) const
{
    const QRectF templatePage(0, 0, 1200, 800);
    // The page is always drawn at 1200 by 800 and scaled down. A width of 150 at scale 2 gives f =
    // 0.125, an image of 300 by 200 and a painter scale of 0.25.
    const qreal f = width / 1200;
    const qreal w = std::round(width * scale), h = std::round(scale * f * 800);
    // Written as a negation so that NaN fails too. The upper bound is tested before the conversion
    // to int, which is undefined for values out of range.
    if (!(w > 0 && h > 0) || w > 16384 || h > 16384)
        return {};
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // A new QImage holds undefined pixels, and the paper may not cover the last row fully: a width
    // of 100 at scale 1 gives 66.67 rows in an image of 67.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale * f, scale * f);
    // A pen of 1 / f page units comes out one unit wide at thumbnail size, before scale is
    // applied.
    draw(painter, templatePage, dark, 1 / f);
    return image;
}

QByteArray QHDrawingPaper::metadata() const
{
    QString properties = QStringLiteral("<quillhive:paperStyle>%1</quillhive:paperStyle>"
                                        "<quillhive:paperColour>%2</quillhive:paperColour>")
                             .arg(rawValue(style), rawValue(colour));
    // The two flags are written only when they differ from what readMetadata assumes without them:
    // not staying light, and having a margin.
    if (staysLight)
        properties += QStringLiteral("<quillhive:paperStaysLight>true</quillhive:paperStaysLight>");
    if (!hasMargin)
        properties += QStringLiteral("<quillhive:paperNoMargin>true</quillhive:paperNoMargin>");
    // readMetadata finds these properties by the prefix and the end of the namespace, so both must
    // stay in step with it.
    return QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                          "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                          "<rdf:Description rdf:about=\"\" xmlns:quillhive=\"%1\">%2</rdf:Description>"
                          "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>")
        .arg(xmpNamespace, properties)
        .toUtf8();
}

std::optional<QByteArray> QHDrawingPaper::withMetadata(const QByteArray &png) const
{
    if (!png.startsWith(pngSignature))
        return std::nullopt;
    QByteArray data = xmpKeyword;
    // The five nulls are the end of the keyword, the compression flag and method, both zero, and
    // the ends of the empty language and translated keyword.
    data.append('\0').append('\0').append('\0').append('\0').append('\0').append(metadata());
    QByteArray chunk;
    appendBigEndian(chunk, quint32(data.size()));
    // The checksum covers the type and the data but not the length, so these two are joined first.
    const QByteArray typed = QByteArray("iTXt") + data;
    chunk.append(typed);
    appendBigEndian(chunk, crc32(typed));

    QByteArray out = pngSignature;
    qsizetype at = 8;
    bool inserted = false;
    // A chunk takes at least 12 bytes: 4 each for length, type and checksum.
    while (at + 12 <= png.size()) {
        const quint32 length = bigEndian(png.constData() + at);
        // A length beyond the remaining bytes means a damaged PNG, and nothing is returned instead
        // of a partial copy.
        if (length > quint32(png.size() - at - 12))
            return std::nullopt;
        const QByteArray type = png.mid(at + 4, 4);
        const qsizetype size = 12 + qsizetype(length);
        const QByteArray whole = png.mid(at, size);
        // An uncompressed XMP packet already there is dropped, whatever it holds, so that saving
        // again does not pile packets up and xmpPacket finds the new one.
        const bool oldPacket = type == "iTXt" && xmpText(whole.mid(8, length)).has_value();
        if (!oldPacket)
            out.append(whole);
        if (type == "IHDR" && !inserted) {
            // IHDR has to be the first chunk of a PNG, so ours goes right after it, where reading
            // meets it early.
            out.append(chunk);
            inserted = true;
        }
        at += size;
        // Bytes after IEND are not copied.
        if (type == "IEND")
            break;
    }
    if (!inserted)
        return std::nullopt;
    return out;
}

QHDrawingPaper QHDrawingPaper::defaultPaper(const QHUserDefaults &defaults)
{
    QHDrawingPaper paper;
    // A missing style or one with an unknown name gives plain; the colour falls back to white in
    // the same way.
    if (const std::optional<QString> raw = defaults.stringForKey(styleKey))
        paper.style = styleNamed(*raw).value_or(Style::plain);
    if (const std::optional<QString> raw = defaults.stringForKey(colourKey))
        paper.colour = colourNamed(*raw).value_or(Colour::white);
    paper.staysLight = defaults.boolForKey(staysLightKey);
    // Read as an object because a missing value has to mean true, which a plain bool could not
    // tell from a stored false. A value that is not a bool also gives true.
    const std::optional<QJsonValue> margin = defaults.object(marginKey);
    paper.hasMargin = margin && margin->isBool() ? margin->toBool() : true;
    return paper;
}

void QHDrawingPaper::setDefaultPaper(const QHDrawingPaper &paper, QHUserDefaults &defaults)
{
    defaults.setString(styleKey, rawValue(paper.style));
    defaults.setString(colourKey, rawValue(paper.colour));
    defaults.setBool(staysLightKey, paper.staysLight);
    defaults.setBool(marginKey, paper.hasMargin);
}

std::optional<QHDrawingPaper> QHDrawingPaper::read(const QByteArray &png)
{
    // QBuffer needs a pointer it could write through; the copy shares its bytes with png until one
    // of them changes.
    QByteArray copy = png;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<QByteArray> packet = xmpPacket(buffer);
    return packet ? readMetadata(*packet) : std::nullopt;
}

std::optional<QHDrawingPaper> QHDrawingPaper::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Chunks other than iTXt are passed by seeking, so the image data is not loaded just to learn
    // the paper.
    const std::optional<QByteArray> packet = xmpPacket(file);
    return packet ? readMetadata(*packet) : std::nullopt;
}

std::optional<QHDrawingPaper> QHDrawingPaper::readMetadata(const QByteArray &xmp)
{
    // Our properties, as elements or as attributes, under any drawing namespace of the prefix.
    QHash<QString, QString> values;
    const auto ours = [](QStringView prefixName, QStringView uri) {
        return prefixName == prefix && uri.endsWith(namespaceTail);
    };
    QXmlStreamReader xml(xmp);
    // Broken XML also ends the loop, and the properties gathered before the error still count.
    // When a name occurs twice, the later value wins.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        for (const QXmlStreamAttribute &attribute : xml.attributes())
            if (ours(attribute.prefix(), attribute.namespaceUri()))
                values.insert(attribute.name().toString(), attribute.value().toString());
        if (ours(xml.prefix(), xml.namespaceUri())) {
            const QString name = xml.name().toString();
            values.insert(name, attributeOrText(xml));
        }
    }
    // The style marks the packet as describing a paper: without it, or with an unknown one, there
    // is no paper. An unknown colour only falls back to white.
    const auto found = values.constFind(QStringLiteral("paperStyle"));
    if (found == values.constEnd())
        return std::nullopt;
    const std::optional<Style> parsedStyle = styleNamed(*found);
    if (!parsedStyle)
        return std::nullopt;
    QHDrawingPaper paper;
    paper.style = *parsedStyle;
    paper.colour = colourNamed(values.value(QStringLiteral("paperColour"))).value_or(Colour::white);
    paper.staysLight = values.value(QStringLiteral("paperStaysLight")) == u"true";
    // The property states the absence of a margin, so a packet without it gives a paper with one.
    paper.hasMargin = values.value(QStringLiteral("paperNoMargin")) != u"true";
    return paper;
}

size_t qHash(const QHDrawingPaper &paper, size_t seed)
{
    return qHashMulti(seed, int(paper.style), int(paper.colour), paper.staysLight, paper.hasMargin);
}
