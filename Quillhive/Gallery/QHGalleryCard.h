#pragma once
// One note's card in the gallery, drawn, not built of widgets: the tag pills in at most two rows
// beside a ring of the task counts with "done/total" under it, the picture of the rendered text,
// a thin line, and a footer of title, favourite mark and date. Every length is its base value
// times the card scale, except the border, the line and the ring's stroke. Main thread only.

#include "Quillhive/Gallery/QHGalleryValues.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace QHGalleryCard {

inline constexpr double pillSpacing = 4;
inline constexpr double rowSpacing = 4;
inline constexpr int maxRows = 2;

// The frames of pills of the given sizes flowed into a width, in a view whose first row lies at
// the bottom (y grows upwards there, as the card was first drawn); none for a hidden pill. The
// height is the rows' height.
struct Flow {
    QList<std::optional<QRectF>> frames;
    double height = 0;
};
Flow flowPills(const QList<QSizeF> &sizes, double width);

// One arc of the ring: angles in degrees, counter-clockwise from the bottom.
struct Arc {
    enum class Kind { done, overdue, active };
    Kind kind;
    double startDegrees;
    double endDegrees;
    friend bool operator==(const Arc &, const Arc &) = default;
};
QList<Arc> ringArcs(qint64 active, qint64 done, qint64 overdue);
// "done/total"; the ring and this caption show only with one or more open tasks.
QString caption(const GalleryNoteData &data);
bool showsRing(const GalleryNoteData &data);

// Where each part of a card lies in its frame.
struct Layout {
    QRectF card;
    QRectF tagFlow;
    // One per tag, none for the hidden ones.
    QList<std::optional<QRectF>> pills;
    std::optional<QRectF> ring;
    std::optional<QRectF> caption;
    QRectF snapshot;
    QRectF separator;
    QRectF title;
    std::optional<QRectF> favourite;
    QRectF date;
};

QFont titleFont(double scale);
QFont captionFont(double scale);
QFont pillFont(double scale);
QSizeF pillSize(const QString &tag, double scale);

Layout layout(const QRectF &card, const GalleryNoteData &data, double scale);

// What lies under a point of the card.
struct Hit {
    enum class Part { none, pill, ring };
    Part part = Part::none;
    QString tag;
};
Hit hitTest(const Layout &layout, const GalleryNoteData &data, const QPointF &point);

void paint(QPainter &painter, const QRectF &card, const GalleryNoteData &data, const QImage &snapshot, bool selected,
    double scale);

} // namespace QHGalleryCard
