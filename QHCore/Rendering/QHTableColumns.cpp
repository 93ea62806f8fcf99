/*
 * Layout arithmetic for table grids, free of any state. Column fitting works from minimum and
 * natural widths and tells whether the table must scroll; the offset functions then bound that
 * scrolling. The text functions find the words of a cell and insert invisible break characters.
 */
#include "QHCore/Rendering/QHTableColumns.h"

#include <algorithm>
#include <cmath>

namespace QHTableColumns {

Fit fit(const QList<qreal> &minimum, const QList<qreal> &natural, qreal available)
{
    // Surplus entries of the longer list are ignored.
    const qsizetype n = std::min(minimum.size(), natural.size());
    if (n == 0)
        return {};
    QList<qreal> mins;
    QList<qreal> nats;
    qreal sumMin = 0;
    qreal sumNat = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // Negative minimums count as 0 and no natural width lies below its minimum, so the slack
        // of a column is never negative.
        const qreal low = std::max<qreal>(0, minimum.at(i));
        const qreal wide = std::max(natural.at(i), low);
        mins.append(low);
        nats.append(wide);
        sumMin += low;
        sumNat += wide;
    }
    if (available <= 0 || available >= sumNat)
        return { nats, false };
    Fit result;
    if (available > sumMin) {
        // Here sumNat exceeds sumMin, so the divisor is positive. Minimums 50 and 50, naturals 100
        // and 200, available 200: the room of 100 is shared 50 to 150, giving 75 and 125.
        for (qsizetype i = 0; i < n; ++i)
            result.widths.append(mins.at(i) + (available - sumMin) * (nats.at(i) - mins.at(i)) / (sumNat - sumMin));
        return result;
    }
    // With 300 available, readable is 200: minimums 100 and 250 with naturals 150 and 400 give 150
    // and 250, together 400, which scrolls.
    const qreal readable = readableColumn(available);
    qreal total = 0;
    for (qsizetype i = 0; i < n; ++i) {
        result.widths.append(std::min(nats.at(i), std::max(mins.at(i), readable)));
        total += result.widths.back();
    }
    // Half a point of tolerance keeps rounding from switching scrolling on.
    result.scrolls = available + 0.5 < total;
    return result;
}

qreal readableColumn(qreal available)
{
    return std::max<qreal>(200, available * 0.5);
}

namespace {

bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case 0x09:
    case 0x0A:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

QList<QHRange> wordRanges(const QString &text)
{
    QList<QHRange> ranges;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isSeparator(text.at(i))) {
            if (start >= 0)
                ranges.append({ start, i - start });
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    if (start >= 0)
        ranges.append({ start, text.size() - start });
    return ranges;
}

void breakBeforeFileTypes(QHMutableAttributedString &string)
{
    const QString text = string.string();
    if (text.size() < 3)
        return;
    QList<qsizetype> stops;
    for (qsizetype i = 2; i < text.size(); ++i) {
        const QChar blank = text.at(i - 2);
        const QChar c = text.at(i);
        if (text.at(i - 1) == u'.' && (blank == u'\t' || blank == u' ' || blank == QChar(0xA0)) && !c.isSurrogate()
            && c.isLetterOrNumber())
            stops.append(i - 1);
    }
    // Working from the back keeps the earlier positions valid. For the same reason the joiner
    // after the full stop goes in before the space ahead of it.
    for (auto it = stops.crbegin(); it != stops.crend(); ++it) {
        string.replaceCharacters({ *it + 1, 0 }, QString(QChar(0x2060)));
        string.replaceCharacters({ *it, 0 }, QString(QChar(0x200B)));
    }
}

qreal furthestOffset(qreal tableWidth, qreal available)
{
    return std::max<qreal>(0, std::ceil(tableWidth - available));
}

qreal clamped(qreal offset, qreal tableWidth, qreal available)
{
    // The upper bound is never negative, so the result is not either.
    return std::min(furthestOffset(tableWidth, available), std::max<qreal>(0, offset));
}

} // namespace QHTableColumns
