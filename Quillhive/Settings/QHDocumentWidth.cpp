/*
 * Works out the empty space on each side of the editor's text from the chosen width, the font and
 * the room in the view.
 */
#include "QHDocumentWidth.h"

#include <QFontMetricsF>

#include <algorithm>

std::optional<int> QHDocumentWidths::charactersPerLine(QHDocumentWidth width)
{
    switch (width) {
    case QHDocumentWidth::full:
        return std::nullopt;
    case QHDocumentWidth::wide:
        return 120;
    case QHDocumentWidth::medium:
        return 95;
    case QHDocumentWidth::narrow:
        return 75;
    }
    return std::nullopt;
}

double QHDocumentWidths::horizontalInset(QHDocumentWidth width, const QFont &font, double availableWidth)
{
    const std::optional<int> characters = charactersPerLine(width);
    if (!characters)
        return minimumInset;
    // Measured on ordinary prose rather than one letter, so proportional fonts get a fair average.
    static const QString sample = QStringLiteral("the quick brown fox jumps over a lazy dog and");
    const double averageCharacter = QFontMetricsF(font).horizontalAdvance(sample) / sample.size();
    const double textWidth = averageCharacter * *characters;
    // With characters averaging 7 pixels the narrow width needs 525: a view of 1000 gets 237.5 a
    // side, one of 500 the minimum of 8.
    return std::max((availableWidth - textWidth) * 0.5, minimumInset);
}
