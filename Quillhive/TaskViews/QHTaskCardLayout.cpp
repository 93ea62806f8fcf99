/*
 * Stacks the parts of a task card from the top down, once to sum a row height and once to place
 * each rectangle. A caller measures its text at textWidth, turns pill widths into a row count with
 * pillLineCount and hands both over in Content. height and geometry then add up the same gaps, so
 * a gap changed in one has to change in the other. Nothing is stored between calls.
 */
#include "QHTaskCardLayout.h"

#include <algorithm>

namespace QHTaskCardLayout {

qreal textWidth(qreal rowWidth, qreal indent)
{
    // Equals the width geometry gives the words: a row of 400 without indent leaves 400 - 16 - 16
    // - 14 - 26 - 8 - 14 = 306.
    return std::max(smallestTextWidth,
        rowWidth - (indent + cardInset) - cardInset - statusInset - statusSide - statusGap - textTrailingInset);
}

QList<QRectF> pillFrames(const QList<int> &pillWidths, qreal available)
{
    QList<QRectF> frames;
    qreal x = 0;
    qreal y = 0;
    for (const int pill : pillWidths) {
        const qreal width = std::min<qreal>(available, pill);
        // Widths 60, 50 and 40 in 120: the second runs from 66 to 116, the third would end at 162
        // and so starts a new row at y 26.
        if (x > 0 && x + width > available) {
            y += pillHeight + pillRowGap;
            x = 0;
        }
        frames.append(QRectF(x, y, width, pillHeight));
        x += width + pillGap;
    }
    return frames;
}

int pillLineCount(const QList<int> &pillWidths, qreal available)
{
    if (pillWidths.isEmpty())
        return 0;
    const QList<QRectF> frames = pillFrames(pillWidths, available);
    // A last top of 26 gives (26 + 4) / 26, cut to 1, plus 1: two rows.
    return int((frames.last().top() + pillRowGap) / (pillHeight + pillRowGap)) + 1;
}

qreal height(const Content &content)
{
    // The 14 is cardVerticalInset plus wordsTop, which geometry adds separately.
    const qreal words = content.wordsHeight + 14 + (content.showsMovedOn ? movedOnGap + movedOnHeight : 0);
    const int rows = content.pillRows;
    const qreal pills = rows >= 1 ? rows * pillHeight + (rows - 1) * pillRowGap + pillsGap : 0;
    const qreal comment = content.commentHeight > 0 ? content.commentHeight + commentGap : 0;
    return words + pills + whereGap + whereIconHeight + comment + bottomInset + cardVerticalInset;
}

QRectF cardRect(const QRectF &row, qreal indent)
{
    const qreal x = row.left() + indent + cardInset;
    const qreal width = std::max<qreal>(row.right() - x - cardInset, 0);
    const qreal height = std::max<qreal>(row.height() - 2 * cardVerticalInset, 0);
    return QRectF(x, row.top() + cardVerticalInset, width, height);
}

Geometry geometry(const QRectF &row, qreal indent, const Content &content, qreal wordsLineHeight)
{
    Geometry g;
    g.card = cardRect(row, indent);
    const qreal wordsLeft = g.card.left() + statusInset + statusSide + statusGap;
    const qreal width = std::max(smallestTextWidth, g.card.right() - textTrailingInset - wordsLeft);
    g.words = QRectF(wordsLeft, g.card.top() + wordsTop, width, content.wordsHeight);
    // Centred on the first line of the words, however many lines follow.
    g.status = QRectF(g.card.left() + statusInset, g.words.top() + wordsLineHeight / 2 - statusSide / 2, statusSide,
        statusSide);
    qreal y = g.words.bottom();
    if (content.showsMovedOn) {
        g.movedOn = QRectF(wordsLeft, y + movedOnGap, width, movedOnHeight);
        y = g.movedOn.bottom();
    }
    const int rows = content.pillRows;
    if (rows > 0) {
        g.pills = QRectF(wordsLeft, y + pillsGap, width, rows * pillHeight + (rows - 1) * pillRowGap);
        y = g.pills.bottom();
    }
    g.whereIcon = QRectF(wordsLeft, y + whereGap, whereIconWidth, whereIconHeight);
    const qreal whereLeft = g.whereIcon.right() + whereLabelGap;
    g.where = QRectF(whereLeft, g.whereIcon.top(), std::max<qreal>(wordsLeft + width - whereLeft, 0), whereIconHeight);
    if (content.commentHeight > 0)
        g.comment = QRectF(wordsLeft, g.whereIcon.bottom() + commentGap, width, content.commentHeight);
    return g;
}

} // namespace QHTaskCardLayout
