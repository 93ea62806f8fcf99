#pragma once
// The paper a drawing is made on: plain, or ruled with narrow, medium or wide lines and an
// optional margin, in one of six light tints. It is painted into the saved picture and recorded in
// the picture's XMP metadata (an iTXt chunk "XML:com.adobe.xmp" of the PNG), and the last paper
// chosen is remembered for new drawings. Values and pure functions; any thread.

#include "QHCore/Drawings/QHDrawingTheme.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QHUserDefaults;
class QPainter;

struct QHDrawingPaper {
    enum class Style { plain, narrowLines, mediumLines, wideLines };
    enum class Colour { white, cream, yellow, green, blue, grey };

    struct Line {
        enum class Kind { rule, margin };
        QPointF from;
        QPointF to;
        Kind kind = Kind::rule;
        bool operator==(const Line &) const = default;
    };

    struct Ink {
        QHDrawingTheme::RGB paper;
        QHDrawingTheme::RGB rule;
        QHDrawingTheme::RGB margin;
        QHDrawingTheme::RGB colour(Line::Kind kind) const { return kind == Line::Kind::margin ? margin : rule; }
        bool operator==(const Ink &) const = default;
    };

    struct Path {
        Line::Kind kind;
        QPainterPath path;
        qreal width;
    };

    Style style = Style::plain;
    Colour colour = Colour::white;
    bool staysLight = false;
    bool hasMargin = true;

    bool operator==(const QHDrawingPaper &) const = default;

    static QHDrawingPaper plainWhite() { return {}; }
    // The width of ruled lines in the saved picture, in points.
    static constexpr qreal lineWidth = 1.5;
    // The namespace of the paper's properties in the XMP packets we write.
    static inline const QString xmpNamespace = QStringLiteral("http://ns.quillhive.app/drawing/1.0/");
    static inline const QString styleKey = QStringLiteral("drawingPaperStyle");
    static inline const QString colourKey = QStringLiteral("drawingPaperColour");
    static inline const QString staysLightKey = QStringLiteral("drawingPaperStaysLight");
    static inline const QString marginKey = QStringLiteral("drawingPaperMargin");

    static QList<Style> allStyles();
    static QList<Colour> allColours();
    static QString rawValue(Style style);
    static QString rawValue(Colour colour);
    // A style's raw value, the older "cornell" and "margin" meaning medium lines.
    static std::optional<Style> styleNamed(const QString &raw);
    static std::optional<Colour> colourNamed(const QString &raw);
    static QString title(Style style);
    static QString title(Colour colour);
    static std::optional<qreal> lineSpacing(Style style);
    static QHDrawingTheme::RGB rgb(Colour colour);
    // The deeper tint that shows a colour in a chooser.
    static QHDrawingTheme::RGB swatch(Colour colour);

    // Whether every coordinate of the rectangle is finite (no infinite or undefined rectangle).
    static bool isFinite(const QRectF &rect);

    // Only a ruled paper defines a sheet on the page.
    bool coversPage() const { return style != Style::plain; }
    // The ruled lines on the page (y grows downwards), rules top to bottom, then the margin.
    QList<Line> lines(const QRectF &page) const;
    // The top of the page down to a line and a half below the first rule under the content, at
    // the page's full width; none for plain paper and degenerate rectangles.
    std::optional<QRectF> sheet(const QRectF &content, const QRectF &page) const;
    // One path per kind that has lines, rules first.
    QList<Path> paths(const QRectF &rect, qreal width) const;
    Ink ink(bool dark) const;
    void drawLines(QPainter &painter, const QRectF &page, bool dark, qreal width = lineWidth) const;
    void draw(QPainter &painter, const QRectF &page, bool dark, qreal width = lineWidth) const;
    // A small picture of the paper on a 1200 by 800 template; null when it has no pixels.
    QImage thumbnail(qreal width, qreal scale, bool dark) const;

    // The XMP packet that records this paper.
    QByteArray metadata() const;
    // PNG data with the packet of this paper spliced in after the header (replacing any packet).
    std::optional<QByteArray> withMetadata(const QByteArray &png) const;

    static QHDrawingPaper defaultPaper(const QHUserDefaults &defaults);
    static void setDefaultPaper(const QHDrawingPaper &paper, QHUserDefaults &defaults);

    // The paper recorded in PNG data, a PNG file, or an XMP packet; none without one.
    static std::optional<QHDrawingPaper> read(const QByteArray &png);
    static std::optional<QHDrawingPaper> readFile(const QString &path);
    static std::optional<QHDrawingPaper> readMetadata(const QByteArray &xmp);
};

size_t qHash(const QHDrawingPaper &paper, size_t seed = 0);
