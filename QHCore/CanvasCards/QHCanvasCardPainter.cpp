/*
 * Paints a laid-out card with QPainter, either onto a caller's painter or into a fresh transparent
 * QImage. draw() lays down the background and border, then the fixed elements, the scrolled body
 * and the overlay, so later layers cover earlier ones. Each layer goes through drawElements() to
 * drawElement(), which picks the drawing code by the variant's type. Coordinates are in points
 * from the card's top left corner. The image functions size a bitmap with makeBitmap() and let
 * paintInPoints() map points to pixels, so the same drawing code serves any scale.
 */
#include "QHCore/CanvasCards/QHCanvasCardRendering.h"

#include "QHCore/Canvas/QHCanvasGeometry.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

using Layout = QHCanvasCardLayout;

namespace {

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Qt's own pen defaults are square caps and bevel joins, so both are set here. Round caps reach
// half the pen width past each end point; callers that need exact ends pass Qt::FlatCap.
QPen capPen(const QColor &colour, qreal width, Qt::PenCapStyle cap = Qt::RoundCap, Qt::PenJoinStyle join = Qt::MiterJoin)
{
    QPen pen(colour, width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(join);
    return pen;
}

// Changes the painter's pen and brush without putting them back; drawElement() restores them.
// drawEllipse() takes radii, hence the halved diameter.
void fillDot(QPainter &painter, const QPointF &centre, qreal diameter, const QColor &colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

// An arc around the centre from `from` over `sweep` radians, angles growing clockwise on screen
// (y down).
QPainterPath arc(const QPointF &centre, qreal radius, qreal from, qreal sweep)
{
    QPainterPath path;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt measures arc angles in degrees, counterclockwise from three o'clock, so both angles are
    // negated to run clockwise. arcMoveTo() starts the path on the arc; without it arcTo() would
    // first draw a line from the path's origin.
    path.arcMoveTo(box, -qRadiansToDegrees(from));
    path.arcTo(box, -qRadiansToDegrees(from), -qRadiansToDegrees(sweep));
    return path;
}

// Device pixels per logical unit along x, taken as the length of the transformed x unit vector.
// Unlike m11 alone, this holds under rotation: at 90 degrees m11 is 0 while the length is still
// the scale.
qreal horizontalScale(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    return std::hypot(t.m11(), t.m12());
}

void triangle(QPainter &painter, const QColor &colour, const QPointF &a, const QPointF &b, const QPointF &c)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    painter.fillPath(path, colour);
}

// Points down, with its middle 7 below the top of the rect rather than at the rect's centre, so it
// stays level with the first line of a taller row.
void openChevron(QPainter &painter, const QRectF &r, const QColor &colour)
{
    const qreal x = r.center().x();
    const qreal y = r.top() + 7;
    triangle(painter, colour, { x - 3.5, y - 2.1 }, { x + 3.5, y - 2.1 }, { x, y + 2.8 });
}

// Draws one element. `pictures` may be null, in which case pictures show their fill and nothing is
// requested. The branches are chosen at compile time, so an element type without a branch draws
// nothing and raises no error.
void drawElement(const Layout::Element &element, QPainter &painter, bool showsOpenArrows,
    QHCanvasPictureSource *pictures, bool darkPictures)
{
    std::visit(
        [&](const auto &e) {
            using T = std::decay_t<decltype(e)>;
            // Branches freely change pen, brush, clip and render hints; this save and the restore
            // at the end keep that from reaching the next element. A branch must not return early,
            // or the restore is skipped.
            painter.save();
            if constexpr (std::is_same_v<T, Layout::Text>) {
                if (e.text)
                    QHCanvasCardRenderer::drawText(*e.text, e.rect, painter);
            } else if constexpr (std::is_same_v<T, Layout::Chevron>) {
                if (e.open) {
                    openChevron(painter, e.rect, e.color);
                } else {
                    const qreal x = e.rect.center().x();
                    const qreal y = e.rect.top() + 7;
                    triangle(painter, e.color, { x - 2.1, y - 3.5 }, { x + 2.8, y }, { x - 2.1, y + 3.5 });
                }
            } else if constexpr (std::is_same_v<T, Layout::OpenArrow>) {
                if (showsOpenArrows)
                    openChevron(painter, e.rect, e.color);
            } else if constexpr (std::is_same_v<T, Layout::Pill>) {
                // The radius is capped at half the height, which gives full semicircular ends: a
                // pill 16 high with radius 10 uses 8.
                painter.fillPath(roundedRect(e.rect, std::min(e.rect.height() / 2, e.radius)), e.color);
            } else if constexpr (std::is_same_v<T, Layout::Box>) {
                const QPainterPath path = roundedRect(e.rect, e.radius);
                painter.fillPath(path, e.fill);
                if (e.stroke) {
                    painter.setPen(QPen(*e.stroke, 1));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawPath(path);
                }
            } else if constexpr (std::is_same_v<T, Layout::DashedBox>) {
                QPen pen(e.stroke, 1);
                // Dash lengths are in pen widths and caps are added to each dash. With Qt's
                // default square caps at width 1, a 4 on, 3 off pattern would look like 5 on, 2
                // off.
                pen.setCapStyle(Qt::FlatCap);
                pen.setDashPattern({ 4, 3 });
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(roundedRect(e.rect, e.radius));
            } else if constexpr (std::is_same_v<T, Layout::Line>) {
                painter.setPen(capPen(e.color, e.width, Qt::FlatCap));
                painter.drawLine(e.start, e.end);
            } else if constexpr (std::is_same_v<T, Layout::DashedLine>) {
                QPen pen(e.color, 1);
                pen.setCapStyle(Qt::FlatCap);
                pen.setDashPattern({ 3, 2 });
                painter.setPen(pen);
                painter.drawLine(e.start, e.end);
            } else if constexpr (std::is_same_v<T, Layout::Image>) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(e.rect, e.image);
            } else if constexpr (std::is_same_v<T, Layout::Picture>) {
                const QPainterPath clip = roundedRect(e.rect, 6);
                QImage bitmap;
                if (pictures) {
                    // The longer side in device pixels: a 120 by 80 rect at scale 2 asks for 240.
                    // The same figure goes to want() and image(), so the request and the lookup
                    // agree.
                    const qreal pixels = std::max(e.rect.width(), e.rect.height()) * horizontalScale(painter);
                    pictures->want(e.reference, pixels);
                    bitmap = pictures->image(e.reference, pixels, darkPictures);
                }
                // Until the source has an image, the rounded area is filled as a placeholder.
                if (bitmap.isNull()) {
                    painter.fillPath(clip, e.fill);
                } else {
                    // Intersecting keeps the clip already set by drawBody(); replacing it would
                    // let a half-scrolled picture paint outside the body frame.
                    painter.setClipPath(clip, Qt::IntersectClip);
                    painter.setRenderHint(QPainter::SmoothPixmapTransform);
                    painter.drawImage(e.rect, bitmap);
                }
            } else if constexpr (std::is_same_v<T, Layout::AwaitedPicture>) {
                // Paints nothing and only asks for the picture, at the pixel width it would need.
                if (pictures)
                    pictures->want(e.reference, e.width * horizontalScale(painter));
            } else if constexpr (std::is_same_v<T, Layout::Checkbox>) {
                QHCanvasCardRenderer::drawTaskBox(e.rect, e.state, e.colors, false, painter);
            } else if constexpr (std::is_same_v<T, Layout::TaskCircle>) {
                const int total = e.active + e.done;
                if (total >= 1) {
                    const QPointF centre = e.rect.center();
                    // One less than half the side, so the outer half of the 2 wide stroke stays
                    // inside the rect.
                    const qreal radius = std::min(e.rect.width(), e.rect.height()) / 2 - 1;
                    const qreal per = 2 * M_PI / total;
                    // Overdue tasks are counted as part of the active ones. Capping them keeps the
                    // last share from going negative and makes the three shares add up to the
                    // total, so the ring closes exactly once.
                    const int overdue = std::min(e.active, e.overdue);
                    // Starts at twelve o'clock and runs clockwise. With 1 done, 3 active and 2
                    // overdue, each task takes a quarter turn: a quarter green, a half red, then a
                    // quarter in the link colour.
                    qreal angle = -M_PI / 2;
                    painter.setBrush(Qt::NoBrush);
                    for (const auto &[count, colour] : { std::pair { e.done, QColor::fromRgbF(0.2f, 0.68f, 0.38f) },
                             std::pair { overdue, QColor::fromRgbF(0.86f, 0.26f, 0.24f) },
                             std::pair { e.active - overdue, e.colors.link } }) {
                        // An empty share must be skipped, since round caps would still leave a dot
                        // for an arc of no length.
                        if (count <= 0)
                            continue;
                        painter.setPen(capPen(colour, 2));
                        painter.drawPath(arc(centre, radius, angle, per * count));
                        angle += per * count;
                    }
                }
            } else if constexpr (std::is_same_v<T, Layout::CardControl>) {
                painter.fillPath(roundedRect(e.rect, 7), e.fill);
                painter.setPen(capPen(e.ink, 2));
                const qreal mx = e.rect.center().x(), my = e.rect.center().y();
                painter.drawLine(QPointF(mx - 7, my - 5.5), QPointF(mx + 7, my - 5.5));
                painter.drawLine(QPointF(mx - 2, my), QPointF(mx + 7, my));
                painter.drawLine(QPointF(mx - 7, my + 5.5), QPointF(mx + 7, my + 5.5));
            } else if constexpr (std::is_same_v<T, Layout::ListControl>) {
                painter.fillPath(roundedRect(e.rect, 7), e.fill);
                const qreal mx = e.rect.center().x(), my = e.rect.center().y();
                for (qreal dx : { -6.5, 0.0, 6.5 })
                    fillDot(painter, { mx + dx, my }, 4.4, e.ink);
            } else if constexpr (std::is_same_v<T, Layout::StatusCircle>) {
                const QRectF a = e.rect.adjusted(1, 1, -1, -1);
                // The marks are designed on a 16 unit wide circle and scaled by u. A rect 18 wide
                // leaves 16 after the inset, so u is 1; the stroke widths have lower limits so
                // that small circles stay readable.
                const qreal u = a.width() / 16;
                const qreal mx = a.center().x(), my = a.center().y();
                painter.setPen(capPen(e.color, std::max(1.4 * u, 1.0)));
                painter.setBrush(Qt::NoBrush);
                if (e.status == 3) {
                    painter.drawEllipse(a);
                    painter.drawLine(QPointF(mx - 2.9 * u, my - 2.9 * u), QPointF(mx + 2.9 * u, my + 2.9 * u));
                    painter.drawLine(QPointF(mx + 2.9 * u, my - 2.9 * u), QPointF(mx - 2.9 * u, my + 2.9 * u));
                } else if (e.status == 2) {
                    QPainterPath circle;
                    circle.addEllipse(a);
                    painter.fillPath(circle, e.color);
                    // The tick is drawn in the paper colour over the filled disc, so it must come
                    // after the fill.
                    painter.setPen(capPen(e.paper, std::max(1.8 * u, 1.2), Qt::RoundCap, Qt::RoundJoin));
                    QPainterPath check;
                    check.moveTo(a.left() + 4.4 * u, my + 0.2 * u);
                    check.lineTo(a.left() + 7 * u, my + 2.8 * u);
                    check.lineTo(a.left() + 11.8 * u, my - 2.6 * u);
                    painter.drawPath(check);
                } else if (e.status == 1) {
                    painter.drawEllipse(a);
                    painter.save();
                    // The full ring is already drawn; this clip limits the fill to the left half,
                    // giving a half-filled circle.
                    painter.setClipRect(QRectF(a.left(), a.top(), a.width() / 2, a.height()), Qt::IntersectClip);
                    QPainterPath circle;
                    circle.addEllipse(a);
                    painter.fillPath(circle, e.color);
                    painter.restore();
                } else {
                    painter.drawEllipse(a);
                }
            } else if constexpr (std::is_same_v<T, Layout::HoldRing>) {
                if (e.progress > 0) {
                    painter.setPen(capPen(e.color, 2));
                    painter.setBrush(Qt::NoBrush);
                    // Progress above 1 is held at a full turn. At 0.25 the arc runs from twelve to
                    // three o'clock.
                    painter.drawPath(arc(e.rect.center(), e.rect.width() / 2 - 1, -M_PI / 2, 2 * M_PI * std::min(e.progress, 1.0)));
                }
            } else if constexpr (std::is_same_v<T, Layout::RowMenu>) {
                const qreal mx = e.rect.center().x(), my = e.rect.center().y();
                for (qreal dx : { -4.5, 0.0, 4.5 })
                    fillDot(painter, { mx + dx, my }, 2.8, e.color);
            } else if constexpr (std::is_same_v<T, Layout::BoardGlyph>) {
                // The bottom 7 are kept for the stand. In a rect 20 high the screen spans 1 to 12,
                // and the stem runs from 12 down to the foot at 19.
                const QRectF screen = QRectF(e.rect.left(), e.rect.top(), e.rect.width(), e.rect.height() - 7).adjusted(1, 1, -1, -1);
                painter.setPen(capPen(e.color, 1.6, Qt::FlatCap));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(roundedRect(screen, 3));
                painter.setPen(capPen(e.color, 1.6));
                const qreal mx = e.rect.center().x();
                painter.drawLine(QPointF(mx, screen.bottom()), QPointF(mx, e.rect.bottom() - 1));
                painter.drawLine(QPointF(mx - 6, e.rect.bottom() - 1), QPointF(mx + 6, e.rect.bottom() - 1));
            } else if constexpr (std::is_same_v<T, Layout::PlayMark>) {
                QPainterPath disc;
                disc.addEllipse(e.rect);
                painter.fillPath(disc, QColor::fromRgbF(0, 0, 0, 0.6f));
                // The triangle's left edge is moved in by a further 12 percent of the inset box,
                // because a triangle centred by its bounds looks too far left. In a 100 wide rect
                // it runs from about 36 to 68.
                const QRectF c = e.rect.adjusted(0.32 * e.rect.width(), 0.28 * e.rect.height(), -0.32 * e.rect.width(),
                    -0.28 * e.rect.height());
                triangle(painter, Qt::white, { c.left() + 0.12 * c.width(), c.top() }, { c.right(), c.center().y() },
                    { c.left() + 0.12 * c.width(), c.bottom() });
            }
            painter.restore();
        },
        element);
}

} // namespace

// Below one pixel per point the scale goes into the painter's transform instead of the device
// pixel ratio, where Qt would set text larger than its points.
void QHCanvasCardRenderer::paintInPoints(QImage &bitmap, const std::function<void(QPainter &)> &paint)
{
    const qreal scale = bitmap.devicePixelRatio();
    if (scale < 1)
        bitmap.setDevicePixelRatio(1);
    {
        // The inner block ends the painter before the image's pixel ratio is changed back. At a
        // scale of 0.5 the painter carries the 0.5 itself, so `paint` works in points either way
        // and horizontalScale() still reports 0.5.
        QPainter painter(&bitmap);
        if (scale < 1)
            painter.scale(scale, scale);
        paint(painter);
    }
    bitmap.setDevicePixelRatio(scale);
}

void QHCanvasCardRenderer::drawText(const QHCanvasText &text, const QRectF &rect, QPainter &painter)
{
    text.draw(painter, rect);
}

// Paints in list order, so later elements cover earlier ones.
void QHCanvasCardRenderer::drawElements(const QList<Layout::Element> &elements, QPainter &painter,
    bool showsOpenArrows, QHCanvasPictureSource *pictures, bool darkPictures)
{
    for (const Layout::Element &element : elements)
        drawElement(element, painter, showsOpenArrows, pictures, darkPictures);
}

// Draws the scrolled part of the card inside bodyFrame, then the edge fades and the top rule,
// which stay put while the content moves. Does nothing without a frame of positive height.
void QHCanvasCardRenderer::drawBody(const Layout &layout, QPainter &painter)
{
    if (!layout.bodyFrame || layout.bodyFrame->height() <= 0)
        return;
    const QRectF v = *layout.bodyFrame;
    const qreal o = layout.scrollOffset;
    painter.save();
    // The clip is set before the translation, so it stays at the frame's place on the card. In the
    // other order it would move up with the content.
    painter.setClipRect(v, Qt::IntersectClip);
    painter.translate(0, -o);
    QList<Layout::Element> visible;
    for (const Layout::Element &element : layout.body) {
        const auto [top, bottom] = Layout::verticalExtent(element);
        // Body elements are in unscrolled coordinates, so the frame is shifted by the offset for
        // the test. With a frame from 40 to 240 and an offset of 100, elements touching 140 to 340
        // are kept.
        if (bottom < v.top() + o || top > v.bottom() + o)
            continue;
        visible.append(element);
    }
    drawElements(visible, painter, layout.showsOpenArrows, layout.pictures.get(), layout.darkPictures);
    painter.restore();

    if (layout.background) {
        const QColor opaque = *layout.background;
        QColor clear = opaque;
        clear.setAlphaF(0);
        const auto fade = [&](const QRectF &rect, const QColor &top, const QColor &bottom) {
            QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
            gradient.setColorAt(0, top);
            gradient.setColorAt(1, bottom);
            painter.fillRect(rect, gradient);
        };
        // Shown only once content has scrolled off the top. Limiting each fade to half the frame
        // keeps the two from overlapping in a low frame.
        if (o > 0)
            fade(QRectF(1, v.top(), v.width() - 2, std::min(v.height() / 2, 16.0)), opaque, clear);
        // The bottom fade goes away only when the layout is complete and scrolled to its end; an
        // incomplete layout keeps it even at the largest offset.
        if (!(layout.isComplete && o >= layout.maxScrollOffset())) {
            const qreal f = std::min(v.height() / 2, 60.0);
            fade(QRectF(1, v.bottom() - f, v.width() - 2, f), clear, opaque);
        }
    }
    // Drawn after the fades, or the top one would cover it.
    if (layout.ruleColor && (o > 0 || layout.startsAtSection)) {
        painter.save();
        painter.setPen(QPen(*layout.ruleColor, 1));
        painter.drawLine(QPointF(12, v.top()), QPointF(v.right() - 12, v.top()));
        painter.restore();
    }
}

void QHCanvasCardRenderer::draw(const Layout &layout, QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF card(QPointF(0, 0), layout.size);
    if (!layout.shape) {
        const qreal half = layout.borderWidth / 2;
        // A stroke is centred on its path, so insetting by half the border keeps it inside the
        // card: a border of 2 on a card 200 wide runs along 1 and 199 and covers 0 to 2 and 198 to
        // 200.
        const QRectF rect = card.adjusted(half, half, -half, -half);
        const qreal radius = std::min(layout.cornerRadius, std::min(rect.width(), rect.height()) / 2);
        // A card smaller than its border gives a negative side and so a negative radius, which is
        // raised to 0.
        const QPainterPath outline = roundedRect(rect, std::max(radius, 0.0));
        if (layout.background)
            painter.fillPath(outline, *layout.background);
        if (layout.border && layout.borderWidth > 0) {
            painter.setPen(QPen(*layout.border, layout.borderWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(outline);
        }
    } else {
        // Shaped cards ignore cornerRadius and borderWidth: the stroke is fixed at 1.5, and its
        // outer 0.75 fits in the inset of 1.
        const QPainterPath outline = QHCanvasGeometry::outline(*layout.shape, card.adjusted(1, 1, -1, -1));
        if (layout.background)
            painter.fillPath(outline, *layout.background);
        if (layout.border) {
            painter.setPen(QPen(*layout.border, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(outline);
        }
    }
    painter.setPen(Qt::NoPen);
    // Open arrows are switched off here and for the overlay; only the body follows
    // layout.showsOpenArrows.
    drawElements(layout.elements, painter, false, layout.pictures.get(), layout.darkPictures);
    if (layout.bodyFrame)
        drawBody(layout, painter);
    drawElements(layout.overlay, painter, false, layout.pictures.get(), layout.darkPictures);
    painter.restore();
}

// Takes a size in points and returns a cleared bitmap, rounded up to whole pixels: 100.2 points at
// scale 2 give 201. Returns nothing for a side that is empty, not finite or over the limit, or
// when the image can't be allocated.
std::optional<QImage> QHCanvasCardRenderer::makeBitmap(qreal width, qreal height, qreal scale)
{
    const qreal pw = std::ceil(width * scale);
    const qreal ph = std::ceil(height * scale);
    // The finite test is needed because NaN fails each of the comparisons and would otherwise
    // reach the int conversion.
    if (!std::isfinite(pw) || !std::isfinite(ph) || pw < 1 || ph < 1 || pw > largestBitmapSide || ph > largestBitmapSide)
        return std::nullopt;
    QImage image(int(pw), int(ph), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    return image;
}

// Lowers the scale just enough for the longer side to fit and never raises it. If the limit were
// 1001, a side of 4000 points would get at most 0.25.
qreal QHCanvasCardRenderer::fittedScale(const QSizeF &size, qreal scale)
{
    const qreal longest = std::max(size.width(), size.height());
    // Negated so that a NaN length also leaves the scale unchanged.
    if (!(longest > 0) || !std::isfinite(longest))
        return scale;
    // A little under the limit, so that rounding up never passes it.
    return std::min(scale, (largestRasterSide - 1) / longest);
}

// Keeps the requested scale, so a card too large for it gives a null image, not a coarser one;
// callers need to check for that.
QImage QHCanvasCardRenderer::image(const Layout &layout, qreal scale)
{
    auto bitmap = makeBitmap(layout.size.width(), layout.size.height(), scale);
    if (!bitmap)
        return {};
    paintInPoints(*bitmap, [&layout](QPainter &painter) { draw(layout, painter); });
    return *bitmap;
}

std::optional<QHCanvasCardRenderer::Label> QHCanvasCardRenderer::labelImage(const QString &text, qreal size, bool bold,
    const QColor &color, const std::optional<QColor> &background, qreal scale)
{
    QHCanvasText label;
    label.append(text, textAttributes(systemFont(size, bold), color, false, 0));
    const QSizeF natural = label.naturalSize();
    const qreal p = background ? 5 : 0;
    const qreal th = std::ceil(natural.height());
    // With a background, text measuring 40.3 by 12.4 gives a label 52 by 16: 5 of padding on each
    // side, 41 for the text and 1 to spare, and 13 plus 3 in height.
    const qreal w = 2 * p + std::ceil(natural.width()) + 1;
    const qreal h = background ? th + 3 : th;
    // A label too long for a bitmap at the scale is drawn at a lower one and shown enlarged.
    auto bitmap = makeBitmap(w, h, fittedScale(QSizeF(w, h), scale));
    if (!bitmap)
        return std::nullopt;
    paintInPoints(*bitmap, [&](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (background)
            painter.fillPath(roundedRect(QRectF(0, 0, w, h), 5), *background);
        // The text rect is the whole label width, more than the text measures, so the text has
        // room on its line.
        label.draw(painter, QRectF(p, (h - th) / 2, w, th));
    });
    // The size is in points and doesn't depend on the scale chosen, so a bitmap made at a lower
    // scale still takes up the right space.
    return Label { *bitmap, QSizeF(w, h) };
}
