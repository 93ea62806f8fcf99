/*
 * Works out where the parts of a note's gallery card go, paints them, and tells which part a point
 * lies on. layout turns the card's rectangle, the note data and a scale into rectangles, using
 * flowPills for the tags; paint calls it afresh, while hitTest takes a layout already made. Clicks
 * therefore match the picture only when both come from the same card, data and scale. No state is
 * kept between calls, and the colours come from the shared theme.
 */
#include "Quillhive/Gallery/QHGalleryCard.h"

#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Sidebar/QHIconPickerPopover.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace QHGalleryCard {

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// The floor of one point keeps a tiny scale from asking Qt for a size of zero, which it rejects.
QFont systemFont(double points, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPointSizeF(std::max(points, 1.0));
    font.setWeight(weight);
    return font;
}

double lineHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

} // namespace

// The result has one entry per size, in the same order. A pill that finds no room keeps an empty
// entry, so an index still leads to the right tag.
Flow flowPills(const QList<QSizeF> &sizes, double width)
{
    Flow flow;
    flow.frames.resize(sizes.size());
    if (width <= 0 || sizes.isEmpty())
        return flow;
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    int row = 0;
    QList<QRectF> placed(sizes.size());
    QList<bool> shown(sizes.size(), false);
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const QSizeF size = sizes.at(i);
        // The first pill of a row never wraps, even when it is too wide; it is cut to the width
        // further down.
        if (x > 0 && x + size.width() > width) {
            // The first pill that does not fit in the last row moves the counter to maxRows and
            // leaves x alone. A later, narrower pill that would still fit then meets the other
            // branch and is dropped too, so no tag appears after a hidden one.
            ++row;
            if (row >= maxRows)
                continue;
            y += rowHeight + rowSpacing;
            x = 0;
            rowHeight = 0;
        } else if (row >= maxRows) {
            continue;
        }
        // Cuts only a pill that stands first in its row: at width 100, a pill of 140 becomes 100,
        // and the next one wraps.
        const double shownWidth = std::min(width - x, size.width());
        placed[i] = QRectF(x, y, shownWidth, size.height());
        shown[i] = true;
        x += shownWidth + pillSpacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    flow.height = y + rowHeight;
    // The first row at the bottom of the flow, the second above it.
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // Mirrors the rows within the flow. With two rows 20 high and a spacing of 4 the height is
        // 44: the first row moves from 0 to 24, the second from 24 to 0.
        if (shown.at(i))
            flow.frames[i] = QRectF(placed.at(i).x(), flow.height - placed.at(i).y() - placed.at(i).height(),
                placed.at(i).width(), placed.at(i).height());
    }
    return flow;
}

QList<Arc> ringArcs(qint64 active, qint64 done, qint64 overdue)
{
    QList<Arc> arcs;
    // Without active tasks there is no ring, even when some are done; showsRing uses the same
    // limit.
    if (active <= 0 || active + done <= 0)
        return arcs;
    // The arcs follow one another and fill the circle. With 3 active, 1 done and 1 overdue, a step
    // is 90 degrees: done runs from -90 to 0, overdue from 0 to 90, and the other active tasks
    // from 90 to 270.
    const double step = 360.0 / double(active + done);
    double start = -90;
    if (done > 0) {
        arcs.append({ Arc::Kind::done, start, start + done * step });
        start += done * step;
    }
    // Overdue tasks are counted among the active ones, so they are capped at that number and taken
    // off the rest.
    const qint64 late = std::min(active, overdue);
    if (late > 0) {
        arcs.append({ Arc::Kind::overdue, start, start + late * step });
        start += late * step;
    }
    if (const qint64 rest = active - late; rest > 0)
        arcs.append({ Arc::Kind::active, start, start + rest * step });
    return arcs;
}

// Overdue tasks are not added, being part of the active ones: 1 done and 3 active give "1/4".
QString caption(const GalleryNoteData &data)
{
    return QString::number(data.doneTaskCount) + u'/' + QString::number(data.doneTaskCount + data.activeTaskCount);
}

bool showsRing(const GalleryNoteData &data)
{
    return data.activeTaskCount >= 1;
}

QFont titleFont(double scale)
{
    return systemFont(10 * scale);
}

QFont captionFont(double scale)
{
    QFont font = systemFont(11 * scale, QFont::Medium);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont pillFont(double scale)
{
    return systemFont(12 * scale, QFont::DemiBold);
}

// The added width is what paint uses around the name: 7 before the icon, 16 for it, 4 after it and
// 8 at the end, 35 in all. The added height is 3 above and 3 below. Change these together.
QSizeF pillSize(const QString &tag, double scale)
{
    const QFont font = pillFont(scale);
    const QFontMetricsF metrics(font);
    return { metrics.horizontalAdvance(tag) + 35 * scale, lineHeight(font) + 6 * scale };
}

Layout layout(const QRectF &card, const GalleryNoteData &data, double scale)
{
    const double s = scale;
    Layout result;
    result.card = card;
    // The ring is placed first because it narrows the room for the tags, whose height in turn
    // decides where the snapshot starts.
    const bool ring = showsRing(data);
    if (ring) {
        result.ring = QRectF(card.right() - 10 * s - 30 * s, card.top() + 10 * s, 30 * s, 30 * s);
        const double height = lineHeight(captionFont(s));
        result.caption = QRectF(result.ring->center().x() - 30 * s, result.ring->bottom() + 2 * s, 60 * s, height);
    }
    const double flowLeft = card.left() + 12 * s;
    const double flowRight = ring ? result.ring->left() - 8 * s : card.right() - 12 * s;
    // On a very narrow card this is 0, and flowPills then places no pill.
    const double flowWidth = std::max(flowRight - flowLeft, 0.0);
    QList<QSizeF> sizes;
    for (const QString &tag : data.tagNames)
        sizes.append(pillSize(tag, s));
    const Flow flow = flowPills(sizes, flowWidth);
    result.tagFlow = QRectF(flowLeft, card.top() + 15 * s, flowWidth, data.tagNames.isEmpty() ? 0 : flow.height);
    // Moves the frames from the flow's own coordinates to the card's. Empty entries are kept, so
    // pills and tag names stay in step.
    for (const std::optional<QRectF> &frame : flow.frames)
        result.pills.append(frame ? std::optional<QRectF>(frame->translated(result.tagFlow.topLeft())) : std::nullopt);

    result.separator = QRectF(card.left() + 10 * s, card.bottom() - 32 * s - 1, card.width() - 20 * s, 1);
    // Without tags the flow is 0 high, so the snapshot starts 25 units below the card's top, 15
    // for the flow's offset and 10 for the gap.
    const double snapshotTop = result.tagFlow.bottom() + (data.tagNames.isEmpty() ? 10 * s : 6 * s);
    result.snapshot
        = QRectF(card.left(), snapshotTop, card.width(), std::max(result.separator.top() - 4 * s - snapshotTop, 0.0));

    const QFont font = titleFont(s);
    const QFontMetricsF metrics(font);
    // The taller of the text line and the favourite mark sets the height, and all footer parts are
    // centred on its middle.
    const double footerHeight = std::max(lineHeight(font), data.isFavourite ? 12 * s : 0.0);
    const double footerBottom = card.bottom() - 8 * s;
    const double centre = footerBottom - footerHeight / 2;
    const double dateWidth = metrics.horizontalAdvance(data.dateString);
    result.date = QRectF(card.right() - 12 * s - dateWidth, centre - lineHeight(font) / 2, dateWidth, lineHeight(font));
    const double favouriteWidth = data.isFavourite ? 12 * s + 4 * s : 0;
    // The date keeps its full width and the title gets what is left. At scale 1, a card 200 wide
    // with a date of 50 leaves 120 for the title, or 104 with the favourite mark.
    const double titleRoom = std::max(result.date.left() - 8 * s - (card.left() + 10 * s) - favouriteWidth, 0.0);
    // No wider than the text itself, so the mark sits right after a short title.
    const double titleWidth = std::min(metrics.horizontalAdvance(data.displayTitle), titleRoom);
    result.title = QRectF(card.left() + 10 * s, centre - lineHeight(font) / 2, titleWidth, lineHeight(font));
    if (data.isFavourite)
        result.favourite = QRectF(result.title.right() + 4 * s, centre - 6 * s, 12 * s, 12 * s);
    return result;
}

// The point must be in the same coordinates as the card given to layout. Hidden pills cannot be
// hit, and a point on neither a pill nor the ring gives a default Hit.
Hit hitTest(const Layout &layout, const GalleryNoteData &data, const QPointF &point)
{
    for (qsizetype i = 0; i < layout.pills.size() && i < data.tagNames.size(); ++i) {
        if (layout.pills.at(i) && layout.pills.at(i)->contains(point))
            return { Hit::Part::pill, data.tagNames.at(i) };
    }
    if ((layout.ring && layout.ring->contains(point)) || (layout.caption && layout.caption->contains(point)))
        return { Hit::Part::ring, {} };
    return {};
}

void paint(QPainter &painter, const QRectF &card, const GalleryNoteData &data, const QImage &snapshot, bool selected,
    double scale)
{
    const double s = scale;
    const QHTheme &theme = QHTheme::shared();
    const QColor light = theme.lightText();
    const QColor accent = theme.accentText();
    const Layout parts = layout(card, data, s);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // The shadow below the card, then the card and its border.
    const double radius = 10 * s;
    const double shadow = QHMacThemeNames::isDark(theme.name()) ? 0.45 : 0.16;
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    painter.fillPath(shape.translated(0, 2), withAlpha(Qt::black, shadow * 0.6));
    const QColor fill = selected ? withAlpha(accent, 0.06) : theme.backgroundText();
    // The selected fill is only 6 percent opaque, so the plain background goes under it; otherwise
    // the shadow would show through.
    if (selected)
        painter.fillPath(shape, theme.backgroundText());
    painter.fillPath(shape, fill);

    // The picture of the text, from its top-left corner, cut off where its area ends.
    if (!snapshot.isNull()) {
        // The clip needs its own save and restore, or it would also cut off the pills, ring and
        // footer drawn later.
        painter.save();
        QPainterPath clip;
        clip.addRect(parts.snapshot);
        // Crossing the area with the card's outline keeps the picture inside the rounded corners.
        // It is drawn unscaled.
        painter.setClipPath(clip.intersected(shape));
        painter.drawImage(parts.snapshot.topLeft(), snapshot);
        painter.restore();
    }

    // The pills.
    const QFont pill = pillFont(s);
    for (qsizetype i = 0; i < parts.pills.size() && i < data.tagNames.size(); ++i) {
        if (!parts.pills.at(i))
            continue;
        const QRectF frame = *parts.pills.at(i);
        const QString &name = data.tagNames.at(i);
        // A tag without a colour of its own takes the light text colour, and one without a symbol
        // takes "tag".
        const QColor tint = data.tagTints.value(name, light);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(tint, 0.08));
        painter.drawRoundedRect(frame, 8 * s, 8 * s);
        const QRectF iconRect(frame.left() + 7 * s, frame.center().y() - 8 * s, 16 * s, 16 * s);
        const QHIconImage icon
            = QHIconPickerPopover::iconImage(data.tagSymbols.value(name, QStringLiteral("tag")), tint, 16 * s);
        if (!icon.pixmap.isNull())
            painter.drawPixmap(iconRect, icon.pixmap, QRectF(QPointF(0, 0), icon.pixmap.size()));
        // Ends 8 units before the pill's edge, so the name of a pill cut by flowPills is shortened
        // with an ellipsis.
        const QRectF label(iconRect.right() + 4 * s, frame.top() + 3 * s,
            std::max(frame.right() - 8 * s - (iconRect.right() + 4 * s), 0.0), frame.height() - 6 * s);
        painter.setFont(pill);
        painter.setPen(tint);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(pill).elidedText(name, Qt::ElideRight, label.width()));
    }

    // The ring and its caption.
    if (parts.ring) {
        const QRectF bounds = *parts.ring;
        // The 3-wide stroke is centred on the circle, so the inset keeps it inside the ring's box:
        // at scale 1 the radius is 12 and the stroke reaches 13.5 of the 15 available.
        const double r = std::min(bounds.width(), bounds.height()) * 0.5 - 3;
        const QRectF circle(bounds.center().x() - r, bounds.center().y() - r, 2 * r, 2 * r);
        for (const Arc &arc : ringArcs(data.activeTaskCount, data.doneTaskCount, data.overdueTaskCount)) {
            const QColor colour = arc.kind == Arc::Kind::done ? theme.taskCircleDone()
                : arc.kind == Arc::Kind::overdue              ? theme.taskCircleOverdue()
                                                              : theme.taskCircleActive();
            QPen pen(colour, 3);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Counter-clockwise on screen from the bottom: Qt's angles run counter-clockwise from
            // three o'clock, in sixteenths of a degree.
            painter.drawArc(circle, int(std::lround(arc.startDegrees * 16)),
                int(std::lround((arc.endDegrees - arc.startDegrees) * 16)));
        }
        painter.setFont(captionFont(s));
        // A single overdue task is enough to colour the whole caption.
        painter.setPen(data.overdueTaskCount >= 1 ? theme.taskCircleOverdue() : light);
        painter.drawText(*parts.caption, Qt::AlignHCenter | Qt::AlignTop, caption(data));
    }

    painter.fillRect(parts.separator, withAlpha(light, 0.15));

    // The footer.
    const QFont font = titleFont(s);
    painter.setFont(font);
    painter.setPen(light);
    painter.drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(font).elidedText(data.displayTitle, Qt::ElideRight, parts.title.width()));
    if (parts.favourite) {
        // Made for the device's pixel ratio, so the whole pixmap is taken as the source and fitted
        // to the mark's rectangle.
        const QPixmap mark = QHSymbolImage::tinted(
            QHSymbolImage::templateImage(QStringLiteral("mappin.and.ellipse"), parts.favourite->width(),
                painter.device() ? painter.device()->devicePixelRatioF() : 1.0),
            light);
        if (!mark.isNull())
            painter.drawPixmap(*parts.favourite, mark, QRectF(QPointF(0, 0), mark.size()));
    }
    painter.drawText(parts.date, Qt::AlignRight | Qt::AlignVCenter, data.dateString);

    painter.setBrush(Qt::NoBrush);
    // Drawn last, so that the snapshot cannot cover the border; selection makes it thicker and
    // gives it the accent colour.
    painter.setPen(QPen(selected ? accent : withAlpha(light, 0.15), selected ? 2.5 : 1));
    painter.drawRoundedRect(card, radius, radius);
    painter.restore();
}

} // namespace QHGalleryCard
