#pragma once
// The styled text of a board card: runs of font and colour over one paragraph style, laid out
// with QTextLayout in points (fonts are sized in board points, whatever the screen's resolution).
// Values only; any thread may lay them out and draw them.

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;
class QTextLayout;

// What one run of card text is set with.
struct QHCanvasTextAttributes {
    QFont font;
    QColor color;
    bool centered = false;
    // Extra space between lines, in points.
    qreal lineSpacing = 0;
    // Every line exactly this tall, when set.
    std::optional<qreal> lineHeight;
};

struct QHCanvasText {
    struct Run {
        int start = 0;
        int length = 0;
        QFont font;
        QColor color;
    };
    QString text;
    QList<Run> runs;
    // The paragraph style, taken from the first run appended.
    bool centered = false;
    qreal lineSpacing = 0;
    std::optional<qreal> lineHeight;

    void append(const QString &piece, const QHCanvasTextAttributes &attributes);
    bool isEmpty() const { return text.isEmpty(); }

    // The height of the text wrapped at the width (at least 1), rounded up to a whole point.
    qreal measuredHeight(qreal width) const;
    // The natural size of the text on one line, unrounded.
    QSizeF naturalSize() const;
    // Draws the lines that fit wholly in the rectangle; nothing for an empty rectangle.
    void draw(QPainter &painter, const QRectF &rect) const;

    // The text wrapped at the width; lines whose bottom lies below maxHeight are dropped when
    // maxHeight is given. Without colours the runs differ only where their faces do, which is
    // all that measuring needs.
    void layOut(QTextLayout &layout, qreal width, std::optional<qreal> maxHeight, bool withColours = true) const;
    // The height of a layout made by layOut without a height limit, unrounded.
    qreal layoutHeight(const QTextLayout &layout) const;
};

using QHCanvasTextRef = std::shared_ptr<const QHCanvasText>;

namespace QHCanvasCardRenderer {

// The interface face at a size in points, bold or italic copies of it. Card fonts come from these
// functions: they are sized against the text device, and kept per thread so that each face is
// looked up once.
QFont systemFont(qreal size, bool bold = false, bool italic = false);
// "Charter" when installed, else "Georgia", else the serif style hint.
QFont serifFont(qreal size);
QFont fixedFont(qreal size);
// The device that card fonts are resolved against: 72 dots per inch, so one point is one unit.
const QPaintDevice *textDevice();

QHCanvasTextAttributes textAttributes(const QFont &font, const QColor &color, bool centered, qreal lineSpacing);
QHCanvasTextAttributes lineHeightAttributes(const QFont &font, const QColor &color, qreal lineHeight);

} // namespace QHCanvasCardRenderer
