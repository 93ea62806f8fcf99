/*
 * Carries the finished geometry of a card from the layout code to whatever draws it or resolves a
 * click. Drawn things are plain values in one variant, held in separate lists for the card, its
 * scrolling body and the overlay. Hit targets are stored apart from them and do not move when the
 * body scrolls: the query methods apply scrollOffset instead, so that one field has to be right
 * for every answer about the body.
 */
#pragma once
// One laid-out board card: its size, outline and colours, what to draw, an optional scrollable
// body, and the hit targets a click needs. The record never refers back to its node; copies
// share the texts, images and picture source. Card coordinates: origin at the card's top left,
// y down; body coordinates are where the body's content lies with the body scrolled to the top.

#include "QHCore/CanvasCards/QHCanvasPictureSource.h"
#include "QHCore/CanvasCards/QHCanvasText.h"
#include "QHCore/Canvas/QHCanvasDocument.h"
#include "QHCore/Rendering/QHCanvasPreviewColors.h"
#include "QHCore/Rendering/QHCanvasTaskState.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <variant>

struct QHCanvasCardLayout {
    // The heading is what foldTarget() returns; isFolded decides whether the target answers while
    // open arrows are hidden.
    struct FoldTarget {
        QString heading;
        bool isFolded = false;
        QRectF rect;
        friend bool operator==(const FoldTarget &, const FoldTarget &) = default;
    };
    // All three rectangles are in body coordinates, and the circle and menu are looked at only
    // once the row holds the point.
    struct TaskRowTarget {
        QUuid id;
        QRectF row;
        QRectF circle;
        QRectF menu;
        friend bool operator==(const TaskRowTarget &, const TaskRowTarget &) = default;
    };
    // "row" means the rest of the row, where neither the circle nor the menu was hit.
    enum class TaskRowPart { circle, menu, row };
    // A link that wraps over several lines has one entry for each line, all with the same target.
    struct LinkTarget {
        QString target;
        QRectF rect;
        friend bool operator==(const LinkTarget &, const LinkTarget &) = default;
    };

    // The things a card draws.
    struct Text {
        QHCanvasTextRef text;
        QRectF rect;
    };
    struct Chevron {
        QRectF rect;
        bool open = false;
        QColor color;
    };
    struct OpenArrow {
        QRectF rect;
        QColor color;
    };
    struct Pill {
        QRectF rect;
        QColor color;
        qreal radius = 0;
    };
    struct Box {
        QRectF rect;
        QColor fill;
        std::optional<QColor> stroke;
        qreal radius = 0;
    };
    struct DashedBox {
        QRectF rect;
        QColor stroke;
        qreal radius = 0;
    };
    // Has two ends in place of a rect, so verticalExtent() treats it and DashedLine separately.
    struct Line {
        QPointF start;
        QPointF end;
        QColor color;
        qreal width = 1;
    };
    struct DashedLine {
        QPointF start;
        QPointF end;
        QColor color;
    };
    struct Image {
        QImage image;
        QRectF rect;
    };
    // Names its picture by reference and carries no pixels, unlike Image. The rect is already
    // fitted to the picture's aspect.
    struct Picture {
        QString reference;
        QRectF rect;
        QColor fill;
    };
    // Marks the place of a picture whose size the source could not give yet. The rect is the whole
    // area open to it, since there is no aspect to fit.
    struct AwaitedPicture {
        QString reference;
        QRectF rect;
        qreal width = 0;
    };
    struct Checkbox {
        QRectF rect;
        QHCanvasTaskState state = QHCanvasTaskState::open;
        QHCanvasPreviewColors colors;
    };
    struct TaskCircle {
        QRectF rect;
        int active = 0;
        int done = 0;
        int overdue = 0;
        QHCanvasPreviewColors colors;
    };
    struct CardControl {
        QRectF rect;
        QColor fill;
        QColor ink;
    };
    struct ListControl {
        QRectF rect;
        QColor fill;
        QColor ink;
    };
    struct StatusCircle {
        QRectF rect;
        int status = 0;
        QColor color;
        QColor paper;
    };
    struct HoldRing {
        QRectF rect;
        qreal progress = 0;
        QColor color;
    };
    struct RowMenu {
        QRectF rect;
        QColor color;
    };
    struct BoardGlyph {
        QRectF rect;
        QColor color;
    };
    struct PlayMark {
        QRectF rect;
    };
    using Element = std::variant<Text, Chevron, OpenArrow, Pill, Box, DashedBox, Line, DashedLine, Image, Picture,
        AwaitedPicture, Checkbox, TaskCircle, CardControl, ListControl, StatusCircle, HoldRing, RowMenu, BoardGlyph,
        PlayMark>;

    static constexpr qreal cardControlSide = 30;

    QSizeF size;
    QList<Element> elements;
    std::optional<QColor> background;
    std::optional<QColor> border;
    qreal borderWidth = 1;
    // Set for cards drawn as a shape, which have no corner radius or shadow; rounded cards leave
    // it unset.
    std::optional<QHCanvasShape> shape;
    qreal cornerRadius = 0;
    bool hasShadow = false;
    // In body coordinates, unlike elements, so scrolling changes only scrollOffset.
    QList<Element> body;
    QList<Element> overlay;
    // The window onto the body, in card coordinates. While it is unset, task rows, fold targets
    // and the show-all target cannot be hit.
    std::optional<QRectF> bodyFrame;
    bool startsAtSection = false;
    std::optional<QColor> ruleColor;
    // How far the content has moved up. Nothing here limits it, so whoever sets it should keep it
    // within 0 and maxScrollOffset().
    qreal scrollOffset = 0;
    // Height of the body's content, not of its frame; the difference is what can be scrolled.
    qreal bodyHeight = 0;
    bool isComplete = true;
    bool showsOpenArrows = false;
    QList<FoldTarget> foldTargets;
    // In body coordinates when there is a bodyFrame, otherwise in card coordinates.
    QList<LinkTarget> linkTargets;
    // May be null; attachment and link cards then show their placeholder and await no picture.
    std::shared_ptr<QHCanvasPictureSource> pictures;
    bool darkPictures = false;
    // Holds a reference whether or not its picture's size is known yet.
    QSet<QString> pictureReferences;
    std::optional<QRectF> cardControl;
    bool isClipped = false;
    // Read by newNoteHeight() to size a new note; layouts that do not measure content leave it 0.
    qreal contentHeight = 0;
    QList<TaskRowTarget> taskRows;
    std::optional<QRectF> showAllTarget;

    struct TaskRowHit {
        QUuid id;
        TaskRowPart part;
        friend bool operator==(const TaskRowHit &, const TaskRowHit &) = default;
    };
    // The slop is added to a fixed reach of 4 around the circle and the menu.
    std::optional<TaskRowHit> taskRow(const QPointF &point, qreal slop) const;
    std::optional<QRectF> taskMenuRect(const QUuid &id) const;
    // Cut to the body frame, unlike taskMenuRect().
    std::optional<QRectF> taskRowRect(const QUuid &id) const;
    bool isOnShowAll(const QPointF &point) const;
    qreal maxScrollOffset() const;
    bool canScroll() const;
    std::optional<QString> link(const QPointF &point) const;
    std::optional<QString> foldTarget(const QPointF &point, qreal slop) const;

    // The element's vertical extent, for the body's visible band.
    static std::pair<qreal, qreal> verticalExtent(const Element &element);
};
