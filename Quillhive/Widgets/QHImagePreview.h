#pragma once
// The preview of a picture reference that the editor and the table editor show while the pointer
// rests on it: the picture fitted into a 360-point square, never smaller than 80 by 60 points,
// scaled proportionally up or down inside that frame, in a popover that a click elsewhere closes.

#include <QImage>
#include <QSize>
#include <QSizeF>

#include <optional>

class QHPopover;
class QWidget;

namespace QHImagePreview {

inline constexpr int side = 360;
inline constexpr QSize floor { 80, 60 };

// The popover's size for a picture of that size in points: scaled to fit the square when it is
// larger (fractions of a point dropped), then raised to the floor; none without a size.
std::optional<QSize> popoverSize(const QSizeF &picture);
// The popover showing the image, of the size for the picture's own size; none without a size.
QHPopover *makePopover(const QImage &image, const QSizeF &pictureSize, QWidget *parent);

} // namespace QHImagePreview
