/*
 * Measures a table in small steps that can be spread over several calls. The constructor copies
 * the table's text and reads the separator rows; readRow turns each other row into cells and
 * raises the widths its columns ask for. Once every row is read, fitted() shares out the line's
 * width and heightOf wraps the cells at the resulting columns, one row after another. A final
 * height must wait for the last row, because that row can still change every column. Drawing a
 * cell uses the same text setup as measuring it, so at equal width the lines break alike.
 */
#include "QHNeatTableMeasurement.h"

#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorLayout/macOSLayoutManagerPrivate.h"

#include "QHCore/Rendering/QHTableColumns.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// Cells hold this much padding in all: 8 points either side.
constexpr qreal kCellPadding = 16;

Qt::Alignment alignmentOf(const QString &cell)
{
    const QString t = cell.trimmed();
    // ":--:" is centred, "--:" right and ":--" left. The size test keeps a lone ":" out of the
    // centred case, since it both starts and ends with a colon; it counts as right-aligned.
    if (t.size() > 1 && t.startsWith(u':') && t.endsWith(u':'))
        return Qt::AlignHCenter;
    if (t.endsWith(u':'))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

// A cell's text set in a QTextLayout: one line without a width, else wrapped at width.
void layOutCell(QTextLayout &layout, const QHMutableAttributedString &cell, const QFont &font, qreal width,
    Qt::Alignment alignment = Qt::AlignLeft)
{
    QList<QTextLayout::FormatRange> formats;
    for (const QHAttributedString::Run &run : cell.runs())
        if (run.range.length > 0)
            formats.append({ int(run.range.location), int(run.range.length), qhLayoutTextFormat(run.attributes) });
    QTextOption option;
    // A width of 0 means unwrapped, not infinitely narrow, so callers that want wrapping must pass
    // a positive width.
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(alignment);
    layout.setText(cell.string());
    layout.setFont(font);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Leading counts in the line's height, as it does in the one-line height the constructor
        // computes.
        line.setLeadingIncluded(true);
        line.setLineWidth(width > 0 ? width : 1e6);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

qreal naturalWidth(const QHMutableAttributedString &cell, const QFont &font)
{
    if (cell.length() == 0)
        return 0;
    QTextLayout layout;
    layOutCell(layout, cell, font, 0);
    qreal width = 0;
    // Text without wrapping can still hold several lines when it contains line separators, so the
    // widest one counts.
    for (int i = 0; i < layout.lineCount(); ++i)
        width = std::max(width, layout.lineAt(i).naturalTextWidth());
    return width;
}

qreal wrappedHeight(const QHMutableAttributedString &cell, const QFont &font, qreal width)
{
    QTextLayout layout;
    layOutCell(layout, cell, font, width);
    return layout.boundingRect().height();
}

} // namespace

void qhDrawNeatTableCell(QPainter &painter, const QHMutableAttributedString &cell, const QFont &font,
    const QRectF &rect, Qt::Alignment align)
{
    QTextLayout layout;
    layOutCell(layout, cell, font, rect.width(), align);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    layout.draw(&painter, rect.topLeft());
    painter.restore();
}

QHNeatTableMeasurement::QHNeatTableMeasurement(
    const QList<QHNeatTableLayout::Row> &rows, const QHMutableAttributedString &note, const QFont &font, qreal inner)
    : m_rows(rows)
    , m_font(font)
    , m_inner(inner)
    , m_isRead(rows.size(), false)
    , m_cells(rows.size())
{
    if (!rows.isEmpty()) {
        // Row ranges are positions in the note while m_text starts at the first row, so each later
        // use subtracts m_offset: with a first row at 120, a row at 150 is read from 30.
        m_offset = rows.first().range.location;
        m_text = note.attributedSubstring({ m_offset, rows.last().range.end() - m_offset });
    }
    const QFontMetricsF metrics(font);
    m_lineHeight = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    // The last separator row gives the alignments; separators have no cells to measure.
    const QString text = m_text.string();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).role != TableRole::separator)
            continue;
        const QHRange row { rows.at(i).range.location - m_offset, rows.at(i).range.length };
        m_alignments.clear();
        for (const QHRange &r : macOSLayoutManager::neatTableCellRanges(row, text))
            m_alignments.append(alignmentOf(text.mid(r.location, r.length)));
        m_isRead[i] = true;
        ++m_read;
    }
    const qsizetype columns = m_alignments.size();
    // Each column of the separator row starts at the padding alone, so a column whose cells are
    // all empty still gets 16 points.
    m_minimum.fill(kCellPadding, columns);
    m_natural.fill(kCellPadding, columns);
}

void QHNeatTableMeasurement::readRow(qsizetype index)
{
    const QHRange row { m_rows.at(index).range.location - m_offset, m_rows.at(index).range.length };
    QList<QHMutableAttributedString> cells;
    for (const QHRange &r : macOSLayoutManager::neatTableCellRanges(row, m_text.string()))
        cells.append(macOSLayoutManager::neatTableCellText(m_text.attributedSubstring(r), m_font));
    // A row may have more cells than the separator row; the extra columns start at the padding
    // too. m_alignments does not grow with them, so it can be shorter than the list of widths.
    if (cells.size() > m_natural.size()) {
        m_minimum.resize(cells.size(), kCellPadding);
        m_natural.resize(cells.size(), kCellPadding);
    }
    for (qsizetype k = 0; k < cells.size(); ++k) {
        const QHMutableAttributedString &cell = cells.at(k);
        // Rounded up so that a fraction of a point cannot force a wrap: a cell 41.3 points wide
        // asks for 42 + 16 = 58.
        m_natural[k] = std::max(m_natural[k], std::ceil(naturalWidth(cell, m_font)) + kCellPadding);
        for (const QHRange &word : QHTableColumns::wordRanges(cell.string()))
            m_minimum[k] = std::max(
                m_minimum[k], std::ceil(naturalWidth(cell.attributedSubstring(word), m_font)) + kCellPadding);
    }
    m_cells[index] = std::move(cells);
    m_isRead[index] = true;
    ++m_read;
}

void QHNeatTableMeasurement::readRows(qsizetype first, qsizetype end)
{
    // The bounds are clamped to the table, and rows already read are passed over, so overlapping
    // requests count no row twice in m_read.
    for (qsizetype i = std::max<qsizetype>(first, 0); i < end && i < m_rows.size(); ++i)
        if (!m_isRead.at(i))
            readRow(i);
}

qreal QHNeatTableMeasurement::heightOf(qsizetype index, const QList<qreal> &widths) const
{
    if (m_rows.at(index).role == TableRole::separator)
        return 0;
    qreal height = m_lineHeight;
    const QList<QHMutableAttributedString> &cells = m_cells.at(index);
    // The text wraps inside the padding: a 58-point column leaves 42. The floor of 1 matters
    // because a width of 0 would switch wrapping off in layOutCell.
    for (qsizetype k = 0; k < cells.size() && k < widths.size(); ++k)
        if (cells.at(k).length() > 0)
            height = std::max(
                height, std::ceil(wrappedHeight(cells.at(k), m_font, std::max<qreal>(1, widths.at(k) - kCellPadding))));
    // The same 8 points are in oneLineRowHeight(), so a row of one line keeps its height when it
    // goes from unread to measured.
    return 8 + height;
}

QHNeatTableLayout QHNeatTableMeasurement::fitted() const
{
    QHNeatTableLayout layout;
    const QHTableColumns::Fit fit = QHTableColumns::fit(m_minimum, m_natural, m_inner);
    layout.columnWidths = fit.widths;
    layout.cells = m_cells;
    layout.alignments = m_alignments;
    layout.available = std::max<qreal>(0, m_inner);
    layout.scrolls = fit.scrolls;
    return layout;
}

bool QHNeatTableMeasurement::measureFor(qint64 budgetMS)
{
    QElapsedTimer clock;
    clock.start();
    qint64 longestStep = 0;
    qsizetype nextUnread = 0;
    while (!isComplete()) {
        const qint64 stepStart = clock.nsecsElapsed();
        // Rows can have been read out of order through readRows, so the search skips them; it
        // starts from the top again in each call.
        while (nextUnread < m_rows.size() && m_isRead.at(nextUnread))
            ++nextUnread;
        if (nextUnread < m_rows.size()) {
            readRow(nextUnread);
        } else if (!m_whole) {
            // Fitting is a step of its own, taken once no row is left unread; from then on the
            // widths stay fixed while the heights are appended in row order.
            m_whole = fitted();
        } else {
            m_whole->rowHeights.append(heightOf(m_heightsDone, m_whole->columnWidths));
            ++m_heightsDone;
        }
        const qint64 now = clock.nsecsElapsed();
        // With a budget of 8 ms, 6 ms spent and a longest step of 2 ms, the loop ends, since 6 + 2
        // reaches 8. The test follows the step, so even a budget of 0 makes progress.
        longestStep = std::max(longestStep, now - stepStart);
        // Another step as long as the longest so far would overrun the budget.
        if (now + longestStep >= budgetMS * 1'000'000)
            break;
    }
    return isComplete();
}

void QHNeatTableMeasurement::measureAll()
{
    readRows(0, m_rows.size());
    if (!m_whole)
        m_whole = fitted();
    // Continues from m_heightsDone, so heights already appended by measureFor are kept and not
    // added again.
    for (; m_heightsDone < m_rows.size(); ++m_heightsDone)
        m_whole->rowHeights.append(heightOf(m_heightsDone, m_whole->columnWidths));
}

std::optional<QHNeatTableLayout> QHNeatTableMeasurement::layout() const
{
    if (m_natural.isEmpty())
        return std::nullopt;
    if (isComplete())
        return m_whole;
    // A provisional fit is not stored in m_whole, because rows still unread may widen the columns.
    // Each call before completion therefore fits and wraps the rows read so far anew.
    QHNeatTableLayout layout = fitted();
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        layout.rowHeights.append(m_isRead.at(i) ? heightOf(i, layout.columnWidths) : oneLineRowHeight());
    return layout;
}
