/*
 * Works out a bounded size for a picture and builds a popover around a widget that paints it. The
 * size is settled first, so a null image or an empty size creates no widget at all.
 */
#include "QHImagePreview.h"

#include "QHPopover.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The picture fitted into the view, keeping its proportions, centred.
class FittedPicture : public QWidget {
public:
    explicit FittedPicture(QImage image)
        : m_image(std::move(image))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Raising a side to the floor can change the proportions, so the image is fitted again
        // here. One of 720 by 90 gets a view of 360 by 60 and is drawn 360 by 45, with 7.5 free
        // above and below.
        const QSizeF shown = m_image.deviceIndependentSize().scaled(size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

} // namespace

std::optional<QSize> QHImagePreview::popoverSize(const QSizeF &picture)
{
    // The negated comparisons turn away NaN as well as zero and negative sides.
    if (!(picture.width() > 0) || !(picture.height() > 0))
        return std::nullopt;
    double width = picture.width();
    double height = picture.height();
    // Multiplied before dividing, so that the longer side lands on 360 exactly.
    if (width >= height && width > side) {
        height = std::floor(height * side / width);
        width = side;
    } else if (height > width && height > side) {
        width = std::floor(width * side / height);
        height = side;
    }
    return QSize(std::max(int(width), floor.width()), std::max(int(height), floor.height()));
}

QHPopover *QHImagePreview::makePopover(const QImage &image, const QSizeF &pictureSize, QWidget *parent)
{
    const std::optional<QSize> size = image.isNull() ? std::nullopt : popoverSize(pictureSize);
    if (!size)
        return nullptr;
    auto *view = new FittedPicture(image);
    view->setFixedSize(*size);
    auto *popover = new QHPopover(parent);
    // Closing deletes the popover, so a caller that keeps the pointer needs a guarded one.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setBehavior(QHPopover::Behavior::semitransient);
    popover->setContentWidget(view);
    popover->setContentSize(*size);
    return popover;
}
