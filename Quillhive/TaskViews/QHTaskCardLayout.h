#pragma once
// The geometry of a task card in the task lists, shared by the row heights and the painting, so
// that the height given to a row and what is drawn in it agree. Pure values in logical pixels.

#include <QList>
#include <QRectF>

namespace QHTaskCardLayout {

inline constexpr qreal cardInset = 16;
inline constexpr qreal cardVerticalInset = 4;
inline constexpr qreal statusInset = 14;
inline constexpr qreal statusSide = 26;
inline constexpr qreal statusGap = 8;
inline constexpr qreal textTrailingInset = 14;
inline constexpr qreal smallestTextWidth = 60;
inline constexpr qreal wordsTop = 10;
inline constexpr qreal movedOnGap = 4;
inline constexpr qreal movedOnHeight = 16;
inline constexpr qreal pillsGap = 6;
inline constexpr qreal pillHeight = 22;
inline constexpr qreal pillRowGap = 4;
inline constexpr qreal pillGap = 6;
inline constexpr qreal whereGap = 6;
inline constexpr qreal whereIconWidth = 14;
inline constexpr qreal whereIconHeight = 16;
inline constexpr qreal whereLabelGap = 4;
inline constexpr qreal commentGap = 3;
inline constexpr qreal bottomInset = 10;
inline constexpr qreal headerHeight = 38;
inline constexpr qreal moreHeight = 30;
inline constexpr qreal indentPerDepth = 16;

// The width of the card's text column in a row of that width.
qreal textWidth(qreal rowWidth, qreal indent);
// How many rows the pills of these widths take in the text column; 0 without pills.
int pillLineCount(const QList<int> &pillWidths, qreal textWidth);
// Where each pill goes inside the flow, its top left at (0, 0).
QList<QRectF> pillFrames(const QList<int> &pillWidths, qreal textWidth);

struct Content {
    qreal wordsHeight = 0;
    bool showsMovedOn = false;
    int pillRows = 0;
    // 0 without a comment.
    qreal commentHeight = 0;
};
qreal height(const Content &content);

struct Geometry {
    QRectF card;
    QRectF status;
    QRectF words;
    QRectF movedOn;
    QRectF pills;
    QRectF whereIcon;
    QRectF where;
    QRectF comment;
};
// The card's rectangle in a row: inset 16 plus the indent at the leading side, 16 at the
// trailing side, 4 above and below; empty when no width is left.
QRectF cardRect(const QRectF &row, qreal indent);
Geometry geometry(const QRectF &row, qreal indent, const Content &content, qreal wordsLineHeight);

} // namespace QHTaskCardLayout
