#pragma once
// A Markdown table measured as an aligned grid (a neat table): the rows it was measured from and
// what they measured to. Plain values; the layout holds its own copies of the cell texts.

#include "QHCore/Lexer/Paragraph.h"
#include "QHPlatform/QHMutableAttributedString.h"
#include "QHPlatform/QHRange.h"

#include <QList>
#include <QUuid>
#include <Qt>

struct QHNeatTableLayout {
    // One line of the table: a table paragraph of the note's paragraph model.
    struct Row {
        QHRange range;
        TableRole role = TableRole::none;
        QUuid id;
        // The paragraph's children are folded: the table shows as its first line, not as a grid.
        bool folded = false;
        friend bool operator==(const Row &, const Row &) = default;
    };

    // Fitted width of each column, the 16 points of cell padding included.
    QList<qreal> columnWidths;
    // One per row, in row order; 0 for the separator row.
    QList<qreal> rowHeights;
    // Per row, the display text of its cells in column order; the separator row has none, and a
    // row may have fewer cells than there are columns.
    QList<QList<QHMutableAttributedString>> cells;
    // Per column, from the separator row: Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
    QList<Qt::Alignment> alignments;
    // The width the columns were fitted into (never below 0).
    qreal available = 0;
    // The columns are wider than available: the table scrolls sideways.
    bool scrolls = false;

    friend bool operator==(const QHNeatTableLayout &, const QHNeatTableLayout &) = default;

    qreal tableWidth() const
    {
        qreal sum = 0;
        for (const qreal w : columnWidths)
            sum += w;
        return sum;
    }
};
