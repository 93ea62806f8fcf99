#pragma once
// The geometry rules of a Markdown table drawn as an aligned grid in the editor: fitting column
// widths into the width the editor offers (or scrolling the table sideways instead), where a
// cell's text may break, and how far a sideways-scrolling table may be shifted. Widths in points.

#include "QHPlatform/QHMutableAttributedString.h"
#include "QHPlatform/QHRange.h"

#include <QList>
#include <QString>

namespace QHTableColumns {

struct Fit {
    QList<qreal> widths;
    // The table does not fit even at its minimum widths: it scrolls sideways.
    bool scrolls = false;
    friend bool operator==(const Fit &, const Fit &) = default;
};

// Columns fitted into available: natural widths when they fit, the room above the minimums
// shared by slack when the minimums fit, else readable widths that scroll.
Fit fit(const QList<qreal> &minimum, const QList<qreal> &natural, qreal available);
// Half the available width, never less than 200.
qreal readableColumn(qreal available);
// The runs of the text between separators (blanks and line breaks), in text order.
QList<QHRange> wordRanges(const QString &text);
// Lets a cell break before a file-type suffix written after a blank (" .pdf"), keeping the full
// stop with the suffix: a zero-width space goes before the full stop, a word joiner after it.
void breakBeforeFileTypes(QHMutableAttributedString &string);
// The largest permitted sideways shift: none for a table no wider than the room.
qreal furthestOffset(qreal tableWidth, qreal available);
qreal clamped(qreal offset, qreal tableWidth, qreal available);

} // namespace QHTableColumns
