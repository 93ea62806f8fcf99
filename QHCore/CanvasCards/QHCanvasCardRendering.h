#pragma once
// Board cards laid out and drawn: the kind of card a node is and its colours, the layouts of
// text, shape, attachment, link, board and fallback cards, the small markup of card text, and the
// painter that draws a layout with QPainter. No state; any thread may call it.

#include "QHCore/CanvasCards/QHCanvasCardLayout.h"
#include "QHCore/CanvasCards/QHCanvasLinkPreview.h"
#include "QHCore/CanvasCards/QHCanvasNoteContent.h"
#include "QHCore/CanvasCards/QHCanvasPalette.h"
#include "QHCore/CanvasCards/QHWhiteboardTaskListContent.h"
#include "QHCore/Rendering/QHCanvasCardRenderer.h"
#include "QHCore/Rendering/QHInlineImage.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <optional>

// What a card's layout depends on besides its node.
struct QHCanvasCardInputs {
    QHCanvasPalette palette = QHCanvasPalette::plain();
    bool boardIsMissing = false;
    std::shared_ptr<QHCanvasPictureSource> pictures;
    std::optional<QHLinkPreview> linkPreview;
    // Note cards: the note's digest (none when the note is not in the collection), the look of
    // its tag pills, the heading or title to highlight, how far below the visible body to keep
    // laying out (the greatest finite value lays out everything) and the height kept for a
    // picture whose size is not known yet.
    std::optional<QHCanvasNoteContent> note;
    std::function<std::optional<QHCanvasTagStyle>(const QHCanvasTag &)> tagStyle;
    std::optional<QString> band;
    qreal reach = 0;
    std::optional<qreal> unknownPictureHeight;
    // Task-list cards: what the card lists (none while nothing was loaded) and the pill colours
    // of a tone (QHCanvasToneColors::standard of the palette when not set).
    std::optional<QHWhiteboardTaskListContent> taskList;
    std::function<QHCanvasToneColors(QHTaskCardText::Tone)> taskTone;
};

namespace QHCanvasCardRenderer {

constexpr qreal minimumTextHeight = 44;
constexpr qreal defaultNoteHeight = 420;
constexpr qreal minimumNoteHeight = 90;
// Text and shape cards lay out at most this many characters of their text.
constexpr qsizetype laidOutTextLimit = 20000;
// The largest side of a card bitmap; a larger card is drawn at a lower scale and shown enlarged.
constexpr int largestRasterSide = 4096;
// The largest side a bitmap may have at all.
constexpr int largestBitmapSide = 16383;

QHCanvasCardLayout layout(const QHCanvasNode &node, const QHCanvasCardInputs &inputs);
// The height a new card for the node gets, within 90...420.
qreal newNoteHeight(const QHCanvasNode &node, const QHCanvasCardInputs &inputs);

QHCanvasCardLayout shapeCardLayout(
    const QHCanvasNode &node, QHCanvasShape shape, const std::optional<QColor> &tint, const QHCanvasPalette &palette);
QHCanvasCardLayout attachmentCardLayout(const QHCanvasNode &node, const QColor &fill, const QColor &border,
    const std::optional<QColor> &tint, const QHCanvasPalette &palette,
    const std::shared_ptr<QHCanvasPictureSource> &pictures);
QHCanvasCardLayout linkCardLayout(const QHCanvasNode &node, const QColor &fill, const QColor &border,
    const QHCanvasPalette &palette, const std::optional<QHLinkPreview> &linkPreview,
    const std::shared_ptr<QHCanvasPictureSource> &pictures);
QHCanvasCardLayout boardCardLayout(const QHCanvasNode &node, const QColor &fill, const QColor &border,
    const QHCanvasPalette &palette, bool boardIsMissing, qreal width);
QHCanvasCardLayout noteCardLayout(const QHCanvasNode &node, const QColor &fill, const QColor &border,
    const QHCanvasPalette &palette, const QHCanvasCardInputs &inputs);
// The task-list card: a header with the title, the count and the list button over a scrolling
// body of section captions, task rows and the line that leads to the Tasks view.
QHCanvasCardLayout taskListCardLayout(const QHCanvasNode &node, const std::optional<QHWhiteboardTaskListContent> &content,
    const QHCanvasPalette &palette, const QColor &fill, const QColor &border,
    const std::function<QHCanvasToneColors(QHTaskCardText::Tone)> &tone);
// The strike-through lines of a text set in the rectangle, one per line of text.
QList<QHCanvasCardLayout::Element> strikeLines(const QHCanvasText &text, const QColor &color, const QRectF &rect);
QHCanvasCardLayout fallbackCardLayout(
    const QHCanvasNode &node, const QColor &fill, const QColor &border, const QHCanvasPalette &palette, qreal width);
QSizeF pictureSize(const QHInlineImage &image, const QSizeF &naturalSize, qreal maxWidth);

struct StyledText {
    QHCanvasText text;
    struct Link {
        QString target;
        int start = 0;
        int length = 0;
    };
    QList<Link> links;
};
// Wiki links ("[[target|label]]"), "**bold**" and "*italic*" in the system font, links in the
// preview link colour.
StyledText styledText(const QString &text, const QHCanvasPalette &palette, bool centered, qreal size);
// Where each link's text lies when the text is set in the rectangle: one rectangle per line.
QList<QHCanvasCardLayout::LinkTarget> linkRects(
    const QList<StyledText::Link> &links, const QHCanvasText &text, const QRectF &rect);
// The card's text with at most laidOutTextLimit characters, ended with "…" when cut.
QString laidOutText(const QString &text);

// Draws the layout with the painter's origin at the card's top left, in points.
void draw(const QHCanvasCardLayout &layout, QPainter &painter);
void drawElements(const QList<QHCanvasCardLayout::Element> &elements, QPainter &painter, bool showsOpenArrows,
    QHCanvasPictureSource *pictures, bool darkPictures);
void drawBody(const QHCanvasCardLayout &layout, QPainter &painter);
void drawText(const QHCanvasText &text, const QRectF &rect, QPainter &painter);
// A transparent bitmap of ⌈width × scale⌉ by ⌈height × scale⌉ pixels with that device pixel ratio,
// so that drawing happens in points; none when a side is not finite or lies outside 1...16383.
std::optional<QImage> makeBitmap(qreal width, qreal height, qreal scale);
// Paints in points into a bitmap made by makeBitmap.
void paintInPoints(QImage &bitmap, const std::function<void(QPainter &)> &paint);
// The scale at most `scale` at which a size fits largestRasterSide pixels on either side.
qreal fittedScale(const QSizeF &size, qreal scale);
// The layout's picture at the scale; a null image when no bitmap can be made.
QImage image(const QHCanvasCardLayout &layout, qreal scale);
struct Label {
    QImage image;
    QSizeF size;
};
// A one-line label, on a rounded pill of the background when one is given.
std::optional<Label> labelImage(
    const QString &text, qreal size, bool bold, const QColor &color, const std::optional<QColor> &background, qreal scale);

} // namespace QHCanvasCardRenderer
