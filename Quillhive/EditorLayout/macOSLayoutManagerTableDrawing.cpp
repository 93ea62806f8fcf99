// Drawing a neat table's grid into the lines of its rows: header shading, the selection of a
// table selected as a whole, the cell texts, borders and separators, fades at the edges of a
// table scrolled sideways, and the selection border.

#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorLayout/macOSLayoutManagerPrivate.h"

#include "QHCore/Rendering/QHTableColumns.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace {

// Paints one table over the text area in layers, later ones covering earlier ones: header shading,
// selection wash, cell texts, grid lines, edge fades and the selection border. Column widths and
// row heights come from neatTableLayout, while each row's top comes from the position of its
// block. Edges are rounded to whole units, so that fills and one-unit lines meet without seams.
// Clip, opacity and pen changes stay between the painter's save and restore.
qreal roundHalfAway(qreal v)
{
    return std::round(v);
}

// Replaces the colour's alpha rather than multiplying it; the colour is a copy, so the palette's
// own stays as it was.
QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

// Expects the whole table in document order: the first row decides the sideways offset, folding,
// dimming and selection for all of them.
void macOSLayoutManager::drawNeatTable(QPainter &painter, const QList<QHNeatTableLayout::Row> &rows)
{
    if (rows.isEmpty() || !m_storage)
        return;
    const LineFragment firstLine = lineFragment(rows.first().range.location);
    const std::optional<QHNeatTableLayout> measured = neatTableLayout(rows, firstLine.rect.width());
    // Row heights are read by row index below, so a layout with another number of rows can't be
    // used.
    if (!measured || measured->rowHeights.size() != rows.size())
        return;
    const QHNeatTableLayout &layout = *measured;
    const QHCanvasPreviewColors &palette = previewColors();
    const qreal left = roundHalfAway(firstLine.rect.left() + m_container.lineFragmentPadding());
    const qreal tableWidth = layout.tableWidth();
    const qreal maxShift = QHTableColumns::furthestOffset(tableWidth, layout.available);
    qreal s = 0;
    // The offset is kept under the first row's id and counts as 0 when there is none. It is
    // clamped again here because the widths may have changed since it was stored.
    if (layout.scrolls && !rows.first().folded)
        s = QHTableColumns::clamped(m_neatTableOffsets.value(rows.first().id, 0), tableWidth, layout.available);
    const qreal shift = roundHalfAway(s);
    const qreal width = roundHalfAway(tableWidth);
    // With left at 20 and a shift of 50 the grid starts at -30, and the clip below hides its first
    // 50 units.
    const qreal x0 = left - shift;

    // A row is one paragraph of one line, so its line's top is its paragraph's top: no row needs
    // laying out for it.
    QList<qreal> tops;
    // The first row's block has 4 units of air above the grid. A single row measured at 30 in a
    // block at y 100 gives a top of 104 and a bottom of 134.
    for (qsizetype i = 0; i < rows.size(); ++i)
        tops.append(roundHalfAway(blockOrigin(blockIndexAt(rows.at(i).range.location)).y() + (i == 0 ? 4 : 0)));
    const qreal top = tops.first();
    const qreal bottom = roundHalfAway(tops.last() + layout.rowHeights.last());
    // Rows outside the frame being drawn are passed over.
    const QRectF dirty = m_frameDirtyRect.value_or(QRectF(0, top, 1, bottom - top));
    // Edges count as shown. With no frame rectangle the fallback spans the table's full height, so
    // every row passes; only the vertical extent is compared.
    const auto shown = [&](qsizetype i) {
        return tops.at(i) <= dirty.bottom() && tops.at(i) + layout.rowHeights.at(i) >= dirty.top();
    };

    painter.save();
    if (layout.scrolls)
        painter.setClipRect(
            QRectF(left, top - 1, roundHalfAway(layout.available), bottom - top + 2), Qt::IntersectClip);
    // Multiplied into the present opacity, so a painter that is already translucent stays so.
    if (isDimmedAt(rows.first().range.location))
        painter.setOpacity(painter.opacity() * tertiaryLabelAlpha());

    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i).role == TableRole::header && shown(i))
            painter.fillRect(QRectF(x0, tops.at(i), width, layout.rowHeights.at(i)), palette.tableHeader);

    std::optional<QColor> border;
    if (m_selectedNeatTable && m_selectedNeatTable->contains(rows.first().range.location)) {
        const bool focused = textViewIsFocused();
        const QPalette system = QGuiApplication::palette();
        // The editor's own selection colour while focused, the desktop's unemphasized one otherwise.
        const QColor fill
            = focused ? QHTheme::shared().selectionColor() : system.color(QPalette::Inactive, QPalette::Highlight);
        // Filled before the texts and lines, so the wash doesn't cover them.
        painter.fillRect(QRectF(x0, top, width, bottom - top), withAlpha(fill, 0.6));
        border
            = focused ? system.color(QPalette::Active, QPalette::Highlight) : qhLabelColours(themeIsDark()).secondary;
    }

    const QFont font = neatTableCellFont();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).role == TableRole::separator || !shown(i))
            continue;
        qreal x = x0;
        const QList<QHMutableAttributedString> &cells = layout.cells.at(i);
        for (qsizetype k = 0; k < layout.columnWidths.size(); ++k) {
            const qreal columnWidth = layout.columnWidths.at(k);
            // A row with fewer cells than columns leaves the rest blank; cells beyond the last
            // column aren't drawn.
            if (k < cells.size()) {
                const Qt::Alignment alignment = k < layout.alignments.size() ? layout.alignments.at(k) : Qt::AlignLeft;
                // A column of 100 in a row of 30 leaves a text box of 84 by 22. The minimum of 1
                // keeps the box from turning inside out in a very narrow column.
                const QRectF rect(x + 8, tops.at(i) + 4, std::max<qreal>(1, columnWidth - 16),
                    std::max<qreal>(1, layout.rowHeights.at(i) - 8));
                qhDrawNeatTableCell(painter, cells.at(k), font, rect, alignment);
            }
            x += columnWidth;
        }
    }

    const QColor line = palette.tableBorder;
    painter.fillRect(QRectF(x0, top, width, 1), line);
    painter.fillRect(QRectF(x0, bottom - 1, width, 1), line);
    painter.fillRect(QRectF(x0, top, 1, bottom - top), line);
    painter.fillRect(QRectF(x0 + width - 1, top, 1, bottom - top), line);
    for (qsizetype i = 1; i < rows.size(); ++i)
        if (rows.at(i).role != TableRole::separator && shown(i))
            painter.fillRect(QRectF(x0, tops.at(i), width, 1), line);
    qreal sum = 0;
    for (qsizetype k = 0; k + 1 < layout.columnWidths.size(); ++k) {
        sum += layout.columnWidths.at(k);
        // Rounds the running sum, not each width, so errors don't add up: two columns of 33.4 put
        // their lines at 33 and 67. The last column has no line here because the outline closes
        // it.
        painter.fillRect(QRectF(roundHalfAway(x0 + sum), top, 1, bottom - top), line);
    }

    if (layout.scrolls) {
        const QColor c = QHTheme::shared().backgroundText().toRgb();
        const QColor c1 = withAlpha(c, 1);
        // The same colour at alpha 0, so the gradient changes only in opacity and not in hue.
        const QColor c0 = withAlpha(c, 0);
        const auto fade = [&](const QRectF &strip, const QColor &from, const QColor &to) {
            QLinearGradient gradient(
                QPointF(strip.left(), strip.center().y()), QPointF(strip.right(), strip.center().y()));
            gradient.setColorAt(0, from);
            gradient.setColorAt(1, to);
            painter.fillRect(strip, gradient);
        };
        if (shift > 0.5)
            fade(QRectF(left, top, 28, bottom - top), c1, c0);
        // The shift is rounded and the limit isn't, hence the half unit: at a limit of 300.4 the
        // shift ends at 300 and the right fade still goes away.
        if (shift < maxShift - 0.5)
            fade(QRectF(roundHalfAway(layout.available) + left - 28, top, 28, bottom - top), c0, c1);
    }

    if (border) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withAlpha(*border, 0.9), 2));
        painter.setBrush(Qt::NoBrush);
        // A pen of width 2 straddles its path, so moving the path in by 1 keeps the stroke inside
        // the table's edge.
        painter.drawRect(QRectF(x0, top, width, bottom - top).adjusted(1, 1, -1, -1));
    }
    painter.restore();
}
