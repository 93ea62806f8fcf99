#pragma once
// Our stroke file, kept beside a drawing's picture as stem + ".paperkit" (the live ink):
// {"format": "quillhive-ink", "version": 1, "strokes": [...]}, each stroke its tool, colour
// ("#rrggbbaa"), width in points and points with pressure. A stroke file that does not read as
// ours (another platform's) leaves the drawing shown as a picture. Values; any thread.

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <optional>

class QPainter;

struct QHInkDrawing {
    struct Point {
        double x = 0;
        double y = 0;
        double pressure = 1;
        bool operator==(const Point &) const = default;
    };
    struct Stroke {
        QString tool = QStringLiteral("pen");
        QRgb colour = 0xff000000;
        double width = 2;
        QList<Point> points;
        bool operator==(const Stroke &) const = default;
    };

    static inline const QString format = QStringLiteral("quillhive-ink");
    static constexpr int version = 1;

    QList<Stroke> strokes;

    bool operator==(const QHInkDrawing &) const = default;

    // None for bytes that are not a stroke file of ours.
    static std::optional<QHInkDrawing> read(const QByteArray &bytes);
    QByteArray write() const;

    // The area the strokes cover, their widths included; empty without points.
    QRectF bounds() const;
    // Draws the strokes in their own coordinates.
    void paint(QPainter &painter) const;
};
