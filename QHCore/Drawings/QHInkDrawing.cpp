#include "QHCore/Drawings/QHInkDrawing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

std::optional<QRgb> parseColour(const QString &text)
{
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
    return QStringLiteral("#%1%2%3%4")
        .arg(qRed(colour), 2, 16, QLatin1Char('0'))
        .arg(qGreen(colour), 2, 16, QLatin1Char('0'))
        .arg(qBlue(colour), 2, 16, QLatin1Char('0'))
        .arg(qAlpha(colour), 2, 16, QLatin1Char('0'));
}

std::optional<double> finiteNumber(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

} // namespace

std::optional<QHInkDrawing> QHInkDrawing::read(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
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
            if (!pointValue.isObject() || !x || !y || !pressure || *pressure < 0)
                return std::nullopt;
            stroke.points.append({ *x, *y, *pressure });
        }
        drawing.strokes.append(stroke);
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
    const QJsonObject root { { QStringLiteral("format"), format }, { QStringLiteral("version"), version },
        { QStringLiteral("strokes"), strokeArray } };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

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
    return result;
}

void QHInkDrawing::paint(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Stroke &stroke : strokes) {
        if (stroke.points.isEmpty())
            continue;
        const QColor colour = QColor::fromRgba(stroke.colour);
        if (stroke.points.size() == 1) {
            const Point &p = stroke.points.first();
            const double radius = stroke.width * std::max(p.pressure, 0.1) / 2;
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(p.x, p.y), radius, radius);
            continue;
        }
        for (qsizetype i = 1; i < stroke.points.size(); ++i) {
            const Point &a = stroke.points.at(i - 1);
            const Point &b = stroke.points.at(i);
            QPen pen(colour, stroke.width * std::max((a.pressure + b.pressure) / 2, 0.1));
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
        }
    }
    painter.restore();
}
