#pragma once
// Our stroke file, kept beside a drawing's picture as stem + ".paperkit" (the live ink):
// {"format": "quillhive-ink", "version": 1, "strokes": [...]}, each stroke its tool, colour
// ("#rrggbbaa"), width in points and points with pressure; optionally the page the drawing was
// made on ("page": x, y, width, height) and its text boxes ("textBoxes": text, frame, font size,
// colour), which earlier readers of the file pass over. A stroke file that does not read as ours
// (another platform's) leaves the drawing shown as a picture. Values; any thread.

#include <QByteArray>
#include <QPointF>
#include <QList>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <optional>

class QFont;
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

    struct TextBox {
        QString text;
        QRectF frame;
        double fontSize = 14;
        QRgb colour = 0xff000000;
        bool operator==(const TextBox &) const = default;
    };

    static inline const QString format = QStringLiteral("quillhive-ink");
    static constexpr int version = 1;

    QList<Stroke> strokes;
    QList<TextBox> textBoxes;
    // The page in the drawing's coordinates (y grows downwards); none for a file that records none.
    std::optional<QRectF> page;

    bool operator==(const QHInkDrawing &) const = default;

    // None for bytes that are not a stroke file of ours.
    static std::optional<QHInkDrawing> read(const QByteArray &bytes);
    QByteArray write() const;

    // The area the strokes cover, their widths included, and the text boxes; empty without either.
    QRectF bounds() const;
    bool isEmpty() const { return strokes.isEmpty() && textBoxes.isEmpty(); }
    // Draws the strokes, then the text boxes, in their own coordinates.
    void paint(QPainter &painter) const;
    static void paint(QPainter &painter, const Stroke &stroke);
    static void paint(QPainter &painter, const TextBox &box);
    // The type of a text box: its size in points as pixels of the page.
    static QFont textBoxFont(double fontSize);
    // The stroke's place moved by the offset.
    static Stroke moved(Stroke stroke, QPointF offset);
};
