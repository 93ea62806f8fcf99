/*
 * Turns ink drawings into JSON bytes and back, measures them and draws them with a QPainter.
 * Reading is all or nothing: the first stroke, point, page or text box that fails its check ends
 * it with no drawing, so callers don't receive half a file. Writing uses the same keys and the
 * same colour form as reading, and the two must change together. The small helpers check colours,
 * numbers and rectangles for both strokes and text boxes. Painting works segment by segment,
 * because the pen's width follows the pressure along a stroke.
 */
#include "QHCore/Drawings/QHInkDrawing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QFont>

#include <cmath>

namespace {

// Turns "#" and eight hex digits into a colour. The file puts alpha last while QRgb holds it
// first, so "#11223344" comes back as 0x44112233.
std::optional<QRgb> parseColour(const QString &text)
{
    // A colour that is missing or not a string arrives here as empty text and fails on its length.
    if (text.size() != 9 || !text.startsWith(u'#'))
        return std::nullopt;
    bool ok = false;
    const uint value = text.mid(1).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // Stored as red, green, blue, alpha.
    return qRgba(int(value >> 24), int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

QString colourText(QRgb colour)
{
    // Two padded digits for each channel keep the text at the nine characters parseColour asks
    // for: a red of 5 is written "05", not "5".
    return QStringLiteral("#%1%2%3%4")
        .arg(qRed(colour), 2, 16, QLatin1Char('0'))
        .arg(qGreen(colour), 2, 16, QLatin1Char('0'))
        .arg(qBlue(colour), 2, 16, QLatin1Char('0'))
        .arg(qAlpha(colour), 2, 16, QLatin1Char('0'));
}

std::optional<double> finiteNumber(const QJsonValue &value)
{
    // A missing key, a null and a number written as a string are refused here, not read as 0.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

// A rectangle of four finite numbers with no negative side.
std::optional<QRectF> readRect(const QJsonValue &value)
{
    // A value that is no object gives an empty one, so the lookups below simply find nothing.
    const QJsonObject object = value.toObject();
    const std::optional<double> x = finiteNumber(object.value(QStringLiteral("x")));
    const std::optional<double> y = finiteNumber(object.value(QStringLiteral("y")));
    const std::optional<double> w = finiteNumber(object.value(QStringLiteral("width")));
    const std::optional<double> h = finiteNumber(object.value(QStringLiteral("height")));
    // A side of zero is accepted; only a negative one is refused.
    if (!value.isObject() || !x || !y || !w || !h || *w < 0 || *h < 0)
        return std::nullopt;
    return QRectF(*x, *y, *w, *h);
}

QJsonObject rectObject(const QRectF &rect)
{
    return { { QStringLiteral("x"), rect.x() }, { QStringLiteral("y"), rect.y() },
        { QStringLiteral("width"), rect.width() }, { QStringLiteral("height"), rect.height() } };
}

} // namespace

std::optional<QHInkDrawing> QHInkDrawing::read(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    // A missing version is undefined and so differs from 1, as does any other version: the file is
    // then refused, not read in part.
    if (root.value(QStringLiteral("format")).toString() != format
        || root.value(QStringLiteral("version")) != QJsonValue(version) || !root.value(QStringLiteral("strokes")).isArray())
        return std::nullopt;
    QHInkDrawing drawing;
    for (const QJsonValue &strokeValue : root.value(QStringLiteral("strokes")).toArray()) {
        if (!strokeValue.isObject())
            return std::nullopt;
        const QJsonObject object = strokeValue.toObject();
        Stroke stroke;
        const QJsonValue tool = object.value(QStringLiteral("tool"));
        const std::optional<QRgb> colour = parseColour(object.value(QStringLiteral("colour")).toString());
        const std::optional<double> width = finiteNumber(object.value(QStringLiteral("width")));
        // The tool may be any text but an empty one. A width of zero and an empty list of points
        // both pass.
        if (!tool.isString() || tool.toString().isEmpty() || !colour || !width || *width < 0
            || !object.value(QStringLiteral("points")).isArray())
            return std::nullopt;
        stroke.tool = tool.toString();
        stroke.colour = *colour;
        stroke.width = *width;
        for (const QJsonValue &pointValue : object.value(QStringLiteral("points")).toArray()) {
            const QJsonObject point = pointValue.toObject();
            const std::optional<double> x = finiteNumber(point.value(QStringLiteral("x")));
            const std::optional<double> y = finiteNumber(point.value(QStringLiteral("y")));
            const std::optional<double> pressure = finiteNumber(point.value(QStringLiteral("pressure")));
            // Pressure has a lower limit of zero but no upper one, so code that uses it can't
            // count on 1 as the highest value.
            if (!pointValue.isObject() || !x || !y || !pressure || *pressure < 0)
                return std::nullopt;
            stroke.points.append({ *x, *y, *pressure });
        }
        drawing.strokes.append(stroke);
    }
    // Asking whether the key exists keeps a file without a page readable, while a page that is
    // present but malformed, even null, fails the whole read.
    if (root.contains(QStringLiteral("page"))) {
        drawing.page = readRect(root.value(QStringLiteral("page")));
        if (!drawing.page)
            return std::nullopt;
    }
    // Undefined means the key is absent, which is allowed: toArray then gives an empty list and
    // the loop doesn't run.
    const QJsonValue boxes = root.value(QStringLiteral("textBoxes"));
    if (!boxes.isUndefined() && !boxes.isArray())
        return std::nullopt;
    for (const QJsonValue &boxValue : boxes.toArray()) {
        const QJsonObject object = boxValue.toObject();
        const std::optional<QRectF> frame = readRect(object.value(QStringLiteral("frame")));
        const std::optional<double> size = finiteNumber(object.value(QStringLiteral("fontSize")));
        const std::optional<QRgb> colour = parseColour(object.value(QStringLiteral("colour")).toString());
        // An entry that is no object has become an empty one above and fails here for want of its
        // text. The text itself may be empty.
        if (!object.value(QStringLiteral("text")).isString() || !frame || !size || *size <= 0 || !colour)
            return std::nullopt;
        drawing.textBoxes.append({ object.value(QStringLiteral("text")).toString(), *frame, *size, *colour });
    }
    return drawing;
}

QByteArray QHInkDrawing::write() const
{
    QJsonArray strokeArray;
    for (const Stroke &stroke : strokes) {
        QJsonArray points;
        for (const Point &point : stroke.points)
            points.append(QJsonObject { { QStringLiteral("x"), point.x }, { QStringLiteral("y"), point.y },
                { QStringLiteral("pressure"), point.pressure } });
        strokeArray.append(QJsonObject { { QStringLiteral("tool"), stroke.tool },
            { QStringLiteral("colour"), colourText(stroke.colour) }, { QStringLiteral("width"), stroke.width },
            { QStringLiteral("points"), points } });
    }
    QJsonObject root { { QStringLiteral("format"), format }, { QStringLiteral("version"), version },
        { QStringLiteral("strokes"), strokeArray } };
    if (page)
        root.insert(QStringLiteral("page"), rectObject(*page));
    // The key is left out when there are no boxes, and read takes its absence back as an empty
    // list.
    if (!textBoxes.isEmpty()) {
        QJsonArray boxes;
        for (const TextBox &box : textBoxes)
            boxes.append(QJsonObject { { QStringLiteral("text"), box.text },
                { QStringLiteral("frame"), rectObject(box.frame) }, { QStringLiteral("fontSize"), box.fontSize },
                { QStringLiteral("colour"), colourText(box.colour) } });
        root.insert(QStringLiteral("textBoxes"), boxes);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Each point counts as a square as wide as its stroke, whatever its pressure: a point at (10, 20)
// in a stroke of width 4 covers (8, 18) to (12, 22).
QRectF QHInkDrawing::bounds() const
{
    QRectF result;
    bool any = false;
    for (const Stroke &stroke : strokes) {
        const double half = stroke.width / 2;
        for (const Point &point : stroke.points) {
            const QRectF dot(point.x - half, point.y - half, stroke.width, stroke.width);
            result = any ? result.united(dot) : dot;
            any = true;
        }
    }
    for (const TextBox &box : textBoxes) {
        result = any ? result.united(box.frame) : box.frame;
        any = true;
    }
    return result;
}

void QHInkDrawing::paint(QPainter &painter) const
{
    // Later strokes cover earlier ones, so the order of the list is part of the picture.
    for (const Stroke &stroke : strokes)
        paint(painter, stroke);
    for (const TextBox &box : textBoxes)
        paint(painter, box);
}

void QHInkDrawing::paint(QPainter &painter, const Stroke &stroke)
{
    if (stroke.points.isEmpty())
        return;
    // Saved here and restored at the end, so the caller's pen, brush and hints survive.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromRgba(stroke.colour);
    // A single point has no segment to draw, so it becomes a filled dot.
    if (stroke.points.size() == 1) {
        const Point &p = stroke.points.first();
        // The floor of 0.1 keeps a touch without pressure visible: a width of 2 at pressure 0
        // gives a radius of 0.1.
        const double radius = stroke.width * std::max(p.pressure, 0.1) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(p.x, p.y), radius, radius);
    } else {
        for (qsizetype i = 1; i < stroke.points.size(); ++i) {
            const Point &a = stroke.points.at(i - 1);
            const Point &b = stroke.points.at(i);
            // A segment takes the mean pressure of its two ends: 0.4 and 0.8 in a stroke of width
            // 5 give a pen of 3.
            QPen pen(colour, stroke.width * std::max((a.pressure + b.pressure) / 2, 0.1));
            // Each segment is a line of its own, and the round ends fill the notch where two of
            // them meet at an angle.
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
        }
    }
    painter.restore();
}

// Wraps the text within the frame less 12 at each side and 8 above and below: a frame of 200 by
// 100 leaves 176 by 84.
void QHInkDrawing::paint(QPainter &painter, const TextBox &box)
{
    painter.save();
    painter.setFont(textBoxFont(box.fontSize));
    painter.setPen(QColor::fromRgba(box.colour));
    // The box's inset matches the room its size was measured with.
    painter.drawText(box.frame.adjusted(12, 8, -12, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, box.text);
    painter.restore();
}

QFont QHInkDrawing::textBoxFont(double fontSize)
{
    QFont font;
    // Qt takes only pixel sizes above zero, so a size of 0.3, which rounds to 0, becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    return font;
}

// The stroke is taken by value, so the caller's own stays where it was.
QHInkDrawing::Stroke QHInkDrawing::moved(Stroke stroke, QPointF offset)
{
    for (Point &point : stroke.points) {
        point.x += offset.x();
        point.y += offset.y();
    }
    return stroke;
}
