#pragma once

// The gallery's column layout: cards of different heights placed in equal columns, each card in
// the column that is shortest at that moment, with a full-width header per section when the
// gallery groups its cards. Pure geometry: the view it lays out is described by a value, and
// every result (frames, headers, the drop indicator) is a value too.

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

struct QHIndexPath {
    int section = 0;
    int item = 0;
    friend bool operator==(const QHIndexPath &, const QHIndexPath &) = default;
};

enum class QHWaterfallDropEdge { before, after };

struct QHWaterfallDropHint {
    QHIndexPath anchorItem;
    QHWaterfallDropEdge edge = QHWaterfallDropEdge::before;
    friend bool operator==(const QHWaterfallDropHint &, const QHWaterfallDropHint &) = default;
};

struct QHWaterfallAttributes {
    enum class Kind { item, sectionHeader, interItemGap };
    Kind kind = Kind::item;
    QHIndexPath indexPath;
    QRectF frame;
    friend bool operator==(const QHWaterfallAttributes &, const QHWaterfallAttributes &) = default;
};

class QHWaterfallLayout;

class QHWaterfallLayoutDelegate {
public:
    virtual ~QHWaterfallLayoutDelegate() = default;
    virtual bool waterfallLayoutShowsSectionHeaders(const QHWaterfallLayout &layout) const = 0;
    virtual double waterfallLayoutHeightForItem(
        const QHWaterfallLayout &layout, const QHIndexPath &indexPath, double columnWidth) const
        = 0;
};

// What the layout reads of the view it lays out.
struct QHWaterfallView {
    // The width of the enclosing scroll view's visible area; none when the view does not scroll.
    std::optional<double> clipWidth;
    // The view's own bounds width.
    double boundsWidth = 0;
    // The number of items of each section, in section order.
    QList<int> itemCounts;
};

class QHWaterfallLayout {
public:
    static constexpr double headerHeight = 32;
    static constexpr double headerGap = 8;
    static constexpr double heightWithoutDelegate = 300;
    static constexpr double indicatorThickness = 4;
    static constexpr double indicatorOffset = 2;
    static constexpr double fullWidthShare = 0.85;

    // Held weakly: the layout never keeps the gallery alive.
    std::weak_ptr<const QHWaterfallLayoutDelegate> delegate;
    int columnCount = 3;
    double minimumColumnWidth = 260;
    double interItemSpacing = 16;
    QMarginsF sectionInset { 20, 20, 20, 20 };
    std::optional<QHWaterfallDropHint> dropHint;
    QList<QHWaterfallAttributes> itemAttributes;
    QList<QHWaterfallAttributes> headerAttributes;
    double contentHeight = 0;
    double contentWidth = 0;
    double computedColumnWidth = 0;
    // None until the layout belongs to a view.
    std::optional<QHWaterfallView> view;

    // One full pass over the view's counts and the delegate's answers; without a view the
    // results of the previous pass stay.
    void prepareLayout();
    QSizeF contentSize() const { return { contentWidth, contentHeight }; }
    // Items whose frames meet the rectangle, then headers, each in stored order.
    QList<QHWaterfallAttributes> attributesInRect(const QRectF &rect) const;
    std::optional<QHWaterfallAttributes> attributesForItem(const QHIndexPath &indexPath) const;
    std::optional<QHWaterfallAttributes> attributesForHeader(const QHIndexPath &indexPath) const;
    // Only a change of the visible width asks for a new pass; scrolling never does.
    bool shouldInvalidateForBoundsChange(const QRectF &newBounds) const;
    // Whether a card is as wide as the content.
    bool spansFullWidth(const QRectF &frame) const;
    // The bar that shows where a dragged card would land.
    std::optional<QHWaterfallAttributes> dropIndicatorBefore(const QHIndexPath &indexPath) const;

private:
    double visibleWidth() const;
};
