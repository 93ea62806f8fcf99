#pragma once
// A neat table measured a few rows at a time: first each row's cell texts and the widths they ask
// for, then, once every row is read, the columns fitted into the line and each row's height at
// those widths. A table measured whole gives its layout; the layout of the rows read so far fits
// the columns to those rows and gives every other row one line. The measurement keeps its own
// copy of the table's text, so later edits of the note do not reach it. Main thread only (text
// layout needs the application's fonts).

#include "Quillhive/EditorLayout/QHNeatTableLayout.h"

#include <QElapsedTimer>
#include <QFont>

class QHNeatTableMeasurement {
public:
    // The table's rows in the note's styled text, measured in the cell font for the line's width
    // less its padding (inner).
    QHNeatTableMeasurement(const QList<QHNeatTableLayout::Row> &rows, const QHMutableAttributedString &note,
        const QFont &font, qreal inner);

    qsizetype rowCount() const { return m_rows.size(); }
    // Rows whose cells have been read, the separator rows (read at once) among them.
    qsizetype rowsRead() const { return m_read; }
    bool isComplete() const { return m_read == m_rows.size() && m_heightsDone == m_rows.size(); }
    // The height of a row of one line, the least a row takes.
    qreal oneLineRowHeight() const { return 8 + m_lineHeight; }

    // Reads the rows of [first, end) not read yet.
    void readRows(qsizetype first, qsizetype end);
    // Reads the rows left, then measures the rows' heights, until the work done in this call
    // nears the budget (at least one step is taken); true when the table is measured.
    bool measureFor(qint64 budgetMS);
    // Everything left, at once.
    void measureAll();

    // The table's layout once it is measured; before, the layout of the rows read so far.
    // Nothing when no row has a cell or an alignment.
    std::optional<QHNeatTableLayout> layout() const;

private:
    void readRow(qsizetype index);
    // The columns fitted to the rows read so far, with their cells; no row heights.
    QHNeatTableLayout fitted() const;
    qreal heightOf(qsizetype index, const QList<qreal> &widths) const;

    QList<QHNeatTableLayout::Row> m_rows;
    // The table's text from its first row's start: the rows' ranges are read against it.
    QHMutableAttributedString m_text;
    qsizetype m_offset = 0;
    QFont m_font;
    qreal m_inner = 0;
    qreal m_lineHeight = 0;

    QList<bool> m_isRead;
    qsizetype m_read = 0;
    QList<QList<QHMutableAttributedString>> m_cells;
    QList<Qt::Alignment> m_alignments;
    // Per column, the widest word and the widest whole cell of the rows read, padding included.
    QList<qreal> m_minimum;
    QList<qreal> m_natural;
    // Once every row is read: the fitted columns and the heights of the rows measured at them.
    std::optional<QHNeatTableLayout> m_whole;
    qsizetype m_heightsDone = 0;
};
