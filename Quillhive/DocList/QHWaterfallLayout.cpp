/*
 * Places items of varying height in columns of equal width, each item going into the column that
 * is shortest so far. prepareLayout() reads the view's width and item counts, asks the delegate
 * for heights, and stores the frames and sizes that the queries read. It has to run again after
 * widths, counts, insets or spacing change, or the queries answer from old frames. The drop
 * indicator is worked out on each call from those frames and dropHint.
 */
#include "Quillhive/DocList/QHWaterfallLayout.h"

#include <algorithm>
#include <cmath>

double QHWaterfallLayout::visibleWidth() const
{
    // shouldInvalidateForBoundsChange() must make the same choice, as it compares with the width
    // stored from here.
    return view->clipWidth ? *view->clipWidth : view->boundsWidth;
}

void QHWaterfallLayout::prepareLayout()
{
    // Without a view the previous result stays, as nothing has been cleared yet.
    if (!view)
        return;
    itemAttributes.clear();
    headerAttributes.clear();

    contentWidth = visibleWidth();
    const double available = contentWidth - sectionInset.left() - sectionInset.right();
    const double spacing = interItemSpacing;
    // A zero divisor or a width beyond any count still gives one column.
    const double quotient = (available + spacing) / (minimumColumnWidth + spacing);
    const double truncated = std::isfinite(quotient) ? std::trunc(quotient) : 1;
    const int count = truncated >= 2 && truncated < 100000 ? int(truncated) : 1;
    columnCount = count;
    // One spacing was added to both sides of the division because n columns have n - 1 gaps. With
    // 620 available, spacing 10 and minimum 200, 630 / 210 gives 3 columns of (620 - 20) / 3 =
    // 200.
    const double columnWidth = (available - spacing * (count - 1)) / count;
    computedColumnWidth = columnWidth;

    // Each entry is the y at which the next item of that column starts.
    QList<double> heights(count, sectionInset.top());
    if (view->itemCounts.isEmpty()) {
        contentHeight = sectionInset.top() + sectionInset.bottom();
        return;
    }
    // Locked once, so the delegate stays alive for the whole pass.
    const auto owner = delegate.lock();
    for (int section = 0; section < view->itemCounts.size(); ++section) {
        if (owner && owner->waterfallLayoutShowsSectionHeaders(*this)) {
            // A header crosses all columns, so it starts at the lowest point reached: 310 for
            // columns at 310 and 250. All columns then go on from one y.
            const double y = *std::max_element(heights.cbegin(), heights.cend());
            headerAttributes.append({ QHWaterfallAttributes::Kind::sectionHeader, { section, 0 },
                QRectF(sectionInset.left(), y, available, headerHeight) });
            heights.fill(y + headerHeight + headerGap);
        }
        for (int item = 0; item < view->itemCounts.at(section); ++item) {
            // The first of equally short columns is the leftmost.
            const auto column = int(std::min_element(heights.cbegin(), heights.cend()) - heights.cbegin());
            const double x = sectionInset.left() + column * (columnWidth + spacing);
            const double y = heights.at(column);
            const QHIndexPath path { section, item };
            const double height
                = owner ? owner->waterfallLayoutHeightForItem(*this, path, columnWidth) : heightWithoutDelegate;
            itemAttributes.append({ QHWaterfallAttributes::Kind::item, path, QRectF(x, y, columnWidth, height) });
            // With two columns at 0 and spacing 10, heights 100, 40 and 30 go left, right, right
            // and leave 110 and 90.
            heights[column] = y + height + spacing;
        }
    }
    contentHeight = *std::max_element(heights.cbegin(), heights.cend()) - spacing + sectionInset.bottom();
}

QList<QHWaterfallAttributes> QHWaterfallLayout::attributesInRect(const QRectF &rect) const
{
    QList<QHWaterfallAttributes> found;
    // Items come before headers whatever their position. A frame that merely touches the rect's
    // edge is left out, as intersects() needs a shared area.
    for (const auto *list : { &itemAttributes, &headerAttributes }) {
        for (const auto &attributes : *list) {
            if (attributes.frame.intersects(rect))
                found.append(attributes);
        }
    }
    return found;
}

namespace {

std::optional<QHWaterfallAttributes> firstAt(const QList<QHWaterfallAttributes> &list, const QHIndexPath &path)
{
    const auto it = std::find_if(
        list.cbegin(), list.cend(), [&](const QHWaterfallAttributes &entry) { return entry.indexPath == path; });
    return it == list.cend() ? std::nullopt : std::optional<QHWaterfallAttributes>(*it);
}

} // namespace

std::optional<QHWaterfallAttributes> QHWaterfallLayout::attributesForItem(const QHIndexPath &indexPath) const
{
    return firstAt(itemAttributes, indexPath);
}

std::optional<QHWaterfallAttributes> QHWaterfallLayout::attributesForHeader(const QHIndexPath &indexPath) const
{
    return firstAt(headerAttributes, indexPath);
}

bool QHWaterfallLayout::shouldInvalidateForBoundsChange(const QRectF &newBounds) const
{
    if (!view)
        return false;
    const double width = view->clipWidth ? *view->clipWidth : newBounds.width();
    // A change of height or scroll position alone asks for no new layout.
    return width != contentWidth;
}

bool QHWaterfallLayout::spansFullWidth(const QRectF &frame) const
{
    if (view) {
        const double available = view->boundsWidth - sectionInset.left() - sectionInset.right();
        // Insets that use up the whole width leave nothing to compare with, so the column count
        // decides.
        if (available > 0)
            return frame.width() >= fullWidthShare * available;
    }
    return columnCount == 1;
}

std::optional<QHWaterfallAttributes> QHWaterfallLayout::dropIndicatorBefore(const QHIndexPath &indexPath) const
{
    const double bar = indicatorThickness;
    const double gap = indicatorOffset;
    // The hint wins while its anchor item is laid out; otherwise the card at indexPath is used.
    if (dropHint) {
        if (const auto anchor = attributesForItem(dropHint->anchorItem)) {
            const QRectF f = anchor->frame;
            const bool before = dropHint->edge == QHWaterfallDropEdge::before;
            QRectF frame;
            // Full-width cards stack, so the bar lies above or below; others get an upright bar at
            // their side. With bar 2 and gap 3, a full-width card with its top at 100 has the bar
            // from 95 to 97.
            if (spansFullWidth(f))
                frame = QRectF(f.left(), before ? f.top() - bar - gap : f.bottom() + gap, f.width(), bar);
            else
                frame = QRectF(before ? f.left() - bar - gap : f.right() + gap, f.top(), bar, f.height());
            return QHWaterfallAttributes { QHWaterfallAttributes::Kind::interItemGap, indexPath, frame };
        }
    }
    const auto card = attributesForItem(indexPath);
    // A path with no card, such as one past the last item, gives no indicator.
    if (!card)
        return std::nullopt;
    const QRectF f = card->frame;
    return QHWaterfallAttributes { QHWaterfallAttributes::Kind::interItemGap, indexPath,
        QRectF(f.left() - bar - gap, f.top(), bar, f.height()) };
}
