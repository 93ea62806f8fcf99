#include "QHFontTraits.h"

#include <QFontMetricsF>

#include <cmath>

bool QHFontTraits::isMonospaced(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal narrow = metrics.horizontalAdvance(QLatin1Char('i'));
    const qreal wide = metrics.horizontalAdvance(QLatin1Char('W'));
    const qreal digit = metrics.horizontalAdvance(QLatin1Char('0'));
    // Hinting may round one glyph differently: a hundredth of the width is noise, not design.
    const qreal tolerance = std::max<qreal>(0.01 * wide, 0.01);
    return narrow > 0 && std::abs(narrow - wide) <= tolerance && std::abs(digit - wide) <= tolerance;
}
