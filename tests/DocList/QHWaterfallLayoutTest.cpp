/*
 * Lays out a few cards of known height and compares frames, headers, lookups, drop bars and
 * content size with numbers worked out by hand. laidOut sets a layout's delegate and view, runs
 * prepareLayout and hands the layout back; tests that need another state set the same fields
 * themselves. Both fields must be in place before prepareLayout, which reads them. The layout does
 * not keep its delegate alive, so a test that uses FixedHeights holds the shared pointer until the
 * pass is done. The figures rest on a padding of 20 at the edges and 16 between cards.
 */
#include "Quillhive/DocList/QHWaterfallLayout.h"

#include <gtest/gtest.h>

namespace {

// Answers with fixed heights per item, in layout order, and a header switch.
class FixedHeights : public QHWaterfallLayoutDelegate {
public:
    bool headers = false;
    QList<double> heights;
    // The count goes up inside a const override, hence mutable. Nothing sets it back, so a second
    // prepareLayout with the same delegate reads on from where the first one stopped.
    mutable int asked = 0;
    bool waterfallLayoutShowsSectionHeaders(const QHWaterfallLayout &) const override { return headers; }
    double waterfallLayoutHeightForItem(const QHWaterfallLayout &, const QHIndexPath &, double) const override
    {
        // Past the end of the list the answer is 250, so a test may leave heights empty. It
        // differs from the 300 used without a delegate, which keeps the two cases apart.
        return heights.value(asked++, 250);
    }
};

QHWaterfallLayout laidOut(double width, QList<int> counts, const std::shared_ptr<FixedHeights> &delegate = {})
{
    QHWaterfallLayout layout;
    layout.delegate = delegate;
    layout.view = QHWaterfallView { width, width, counts };
    layout.prepareLayout();
    return layout;
}

} // namespace

TEST(WaterfallLayout, ColumnCountAndWidthFollowTheVisibleWidth)
{
    struct Case {
        double width;
        int columns;
        double columnWidth;
    };
    // 1000 leaves 1000 - 40 - 2 * 16 = 928 for three columns, 591 leaves 591 - 40 - 16 = 535 for
    // two, and 200 leaves 160 for one.
    for (const Case &c : { Case { 1000, 3, 928.0 / 3 }, Case { 591, 2, 267.5 }, Case { 200, 1, 160 } }) {
        const auto layout = laidOut(c.width, { 1 });
        EXPECT_EQ(layout.columnCount, c.columns) << c.width;
        EXPECT_NEAR(layout.computedColumnWidth, c.columnWidth, 1e-9) << c.width;
        EXPECT_EQ(layout.contentWidth, c.width);
    }
    EXPECT_NEAR(laidOut(1000, { 1 }).computedColumnWidth, 309.33, 0.01);
}

TEST(WaterfallLayout, EachCardGoesIntoTheShortestColumnLeftmostFirst)
{
    auto delegate = std::make_shared<FixedHeights>();
    // Three equal columns take the first three cards left to right; then heights 100, 60, 60
    // (plus spacing) send the fourth card into the middle column.
    delegate->heights = { 84, 44, 44, 10 };
    const auto layout = laidOut(1000, { 4 }, delegate);
    ASSERT_EQ(layout.itemAttributes.size(), 4);
    const double c = layout.computedColumnWidth;
    EXPECT_EQ(layout.itemAttributes[0].frame, QRectF(20, 20, c, 84));
    EXPECT_EQ(layout.itemAttributes[1].frame, QRectF(20 + c + 16, 20, c, 44));
    EXPECT_EQ(layout.itemAttributes[2].frame, QRectF(20 + 2 * (c + 16), 20, c, 44));
    // The middle and right columns are both free at 20 + 44 + 16 = 80; the tie goes to the left
    // one.
    EXPECT_EQ(layout.itemAttributes[3].frame, QRectF(20 + c + 16, 80, c, 10));
    // The spacing under the lowest card is not counted, just the bottom padding: 124, not 140.
    EXPECT_EQ(layout.contentHeight, 20 + 84 + 20);
}

TEST(WaterfallLayout, HeadersSpanTheWidthAboveEachSection)
{
    auto delegate = std::make_shared<FixedHeights>();
    delegate->headers = true;
    delegate->heights = { 100, 200, 50 };
    const auto layout = laidOut(1000, { 2, 1 }, delegate);
    ASSERT_EQ(layout.headerAttributes.size(), 2);
    EXPECT_EQ(layout.headerAttributes[0].frame, QRectF(20, 20, 960, 32));
    EXPECT_EQ(layout.headerAttributes[0].indexPath, (QHIndexPath { 0, 0 }));
    // The header's 32 and a gap of 8 put the cards 40 below its top.
    EXPECT_EQ(layout.itemAttributes[0].frame.top(), 60);
    // The lowest card ends at 260; the second header stands 16 below it.
    EXPECT_EQ(layout.headerAttributes[1].frame, QRectF(20, 276, 960, 32));
    EXPECT_EQ(layout.headerAttributes[1].indexPath, (QHIndexPath { 1, 0 }));
    EXPECT_EQ(layout.itemAttributes[2].frame.top(), 276 + 40);
    // Columns start level again under each header. Had they kept their heights from the first
    // section, its empty third column would have taken this card.
    EXPECT_EQ(layout.itemAttributes[2].frame.left(), 20);
}

TEST(WaterfallLayout, HeightsWithoutADelegateAndEmptyContent)
{
    const auto plain = laidOut(1000, { 1 });
    EXPECT_EQ(plain.itemAttributes.at(0).frame.height(), 300);
    EXPECT_TRUE(plain.headerAttributes.isEmpty());

    auto gone = std::make_shared<FixedHeights>();
    QHWaterfallLayout layout;
    layout.delegate = gone;
    // Drops the last owner before the pass, so the layout finds an expired pointer and must fall
    // back as if no delegate had been set.
    gone.reset();
    layout.view = QHWaterfallView { 1000, 1000, { 1 } };
    layout.prepareLayout();
    EXPECT_EQ(layout.itemAttributes.at(0).frame.height(), 300) << "the delegate is held weakly";

    // With no sections the top and bottom paddings remain, 20 + 20.
    EXPECT_EQ(laidOut(1000, {}).contentHeight, 40);
    EXPECT_EQ(laidOut(1000, {}).contentSize(), QSizeF(1000, 40));
}

TEST(WaterfallLayout, WithoutAViewThePreviousPassStays)
{
    auto layout = laidOut(1000, { 2 });
    const auto before = layout.itemAttributes;
    layout.view.reset();
    layout.prepareLayout();
    EXPECT_EQ(layout.itemAttributes, before);
    EXPECT_FALSE(layout.shouldInvalidateForBoundsChange(QRectF(0, 0, 500, 500)));
}

TEST(WaterfallLayout, LookupsAndRectsListItemsBeforeHeaders)
{
    auto delegate = std::make_shared<FixedHeights>();
    delegate->headers = true;
    const auto layout = laidOut(1000, { 2 }, delegate);
    const auto all = layout.attributesInRect(QRectF(0, 0, 1000, 10000));
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].kind, QHWaterfallAttributes::Kind::item);
    EXPECT_EQ(all[1].kind, QHWaterfallAttributes::Kind::item);
    EXPECT_EQ(all[2].kind, QHWaterfallAttributes::Kind::sectionHeader);
    // The header runs from 20 to 52 and the cards start at 60, so a rect that ends at 30 meets the
    // header alone.
    EXPECT_EQ(layout.attributesInRect(QRectF(0, 0, 1000, 30)).size(), 1);
    EXPECT_EQ(layout.attributesForItem({ 0, 1 })->frame.left(), 20 + layout.computedColumnWidth + 16);
    EXPECT_FALSE(layout.attributesForItem({ 0, 2 }));
    EXPECT_TRUE(layout.attributesForHeader({ 0, 0 }));
    EXPECT_FALSE(layout.attributesForHeader({ 1, 0 }));
}

TEST(WaterfallLayout, OnlyAWidthChangeInvalidates)
{
    // Without a scroll view the new bounds' width counts.
    QHWaterfallLayout scrolled;
    scrolled.view = QHWaterfallView { std::nullopt, 1000, { 3 } };
    scrolled.prepareLayout();
    // Scrolling and a new height leave the columns as they are, so no new pass is needed.
    EXPECT_FALSE(scrolled.shouldInvalidateForBoundsChange(QRectF(0, 400, 1000, 700)));
    EXPECT_TRUE(scrolled.shouldInvalidateForBoundsChange(QRectF(0, 0, 800, 700)));

    // Inside a scroll view the clip view's width counts, not the new bounds.
    QHWaterfallLayout clipped;
    clipped.view = QHWaterfallView { 900, 1000, { 1 } };
    clipped.prepareLayout();
    EXPECT_EQ(clipped.contentWidth, 900);
    EXPECT_FALSE(clipped.shouldInvalidateForBoundsChange(QRectF(0, 0, 700, 700)));
    clipped.view->clipWidth = 850;
    EXPECT_TRUE(clipped.shouldInvalidateForBoundsChange(QRectF(0, 0, 700, 700)));
}

TEST(WaterfallLayout, FullWidthCards)
{
    const auto layout = laidOut(1000, { 1 });
    // The limit is a share of the 960 between the paddings: 816 is 85 percent of it and passes,
    // 815 falls short.
    EXPECT_TRUE(layout.spansFullWidth(QRectF(0, 0, 816, 10)));
    EXPECT_FALSE(layout.spansFullWidth(QRectF(0, 0, 815, 10)));

    QHWaterfallLayout detached;
    EXPECT_FALSE(detached.spansFullWidth(QRectF(0, 0, 5000, 10)));
    // With a single column a card counts as full width whatever its size, even without a view to
    // measure against.
    detached.columnCount = 1;
    EXPECT_TRUE(detached.spansFullWidth(QRectF(0, 0, 1, 10)));

    QHWaterfallLayout narrow;
    // A width of 30 is less than the two paddings, which leaves -10. Any card is wider than a
    // share of that, so the answer must be false before the comparison is made.
    narrow.view = QHWaterfallView { 30, 30, {} };
    narrow.columnCount = 2;
    EXPECT_FALSE(narrow.spansFullWidth(QRectF(0, 0, 500, 10)));
}

TEST(WaterfallLayout, DropIndicatorFrames)
{
    auto layout = laidOut(1000, { 2 });
    // Frames are overwritten after the pass to get one card of each sort: 960 wide spans the view
    // and gets a horizontal bar, 309 wide gets a vertical one.
    layout.itemAttributes[0].frame = QRectF(20, 100, 960, 200);
    layout.itemAttributes[1].frame = QRectF(345, 60, 309, 180);

    struct Case {
        std::optional<QHWaterfallDropHint> hint;
        QHIndexPath requested;
        std::optional<QRectF> frame;
    };
    // Bars are 4 thick and stand 2 off the card. After the wide card: 100 + 200 + 2 = 302; before
    // it: 100 - 2 - 4 = 94. Beside the narrow one: 345 - 2 - 4 = 339 and 345 + 309 + 2 = 656.
    const QList<Case> cases {
        { QHWaterfallDropHint { { 0, 0 }, QHWaterfallDropEdge::after }, { 0, 1 }, QRectF(20, 302, 960, 4) },
        { QHWaterfallDropHint { { 0, 0 }, QHWaterfallDropEdge::before }, { 0, 1 }, QRectF(20, 94, 960, 4) },
        { QHWaterfallDropHint { { 0, 1 }, QHWaterfallDropEdge::before }, { 0, 0 }, QRectF(339, 60, 4, 180) },
        { QHWaterfallDropHint { { 0, 1 }, QHWaterfallDropEdge::after }, { 0, 0 }, QRectF(656, 60, 4, 180) },
        // No hint, or an anchor not laid out: a bar before the requested card, if there is one.
        { std::nullopt, { 0, 1 }, QRectF(339, 60, 4, 180) },
        { QHWaterfallDropHint { { 3, 3 }, QHWaterfallDropEdge::after }, { 0, 1 }, QRectF(339, 60, 4, 180) },
        { std::nullopt, { 0, 9 }, std::nullopt },
    };
    for (const Case &c : cases) {
        layout.dropHint = c.hint;
        const auto indicator = layout.dropIndicatorBefore(c.requested);
        ASSERT_EQ(indicator.has_value(), c.frame.has_value());
        if (indicator) {
            EXPECT_EQ(indicator->frame, *c.frame);
            EXPECT_EQ(indicator->kind, QHWaterfallAttributes::Kind::interItemGap);
            // The indicator carries the requested path even when the hint places it at another
            // card, as in the first case.
            EXPECT_EQ(indicator->indexPath, c.requested);
        }
    }
}
