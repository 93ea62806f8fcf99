/*
 * Draws a sidebar row straight from the controller's model and cell content, without keeping any
 * state of its own beyond the controller reference. paint() handles section headers first and
 * returns early; other rows are laid out from both ends, with the icon at the left and the count
 * or add button at the right, and the title gets what remains between them. The order matters,
 * because the trailing part fixes the width to which the title is shortened.
 */
#include "QHSidebarCellDelegate.h"

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"
#include "Quillhive/Sidebar/QHIconPickerPopover.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QFontDatabase>
#include <QPainter>

namespace {

QFont systemFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font;
    // The size is in pixels, not points, so the text keeps its proportion to the fixed row heights
    // whatever the screen's font resolution.
    font.setPixelSize(int(std::round(pixelSize)));
    font.setWeight(weight);
    return font;
}

QPixmap tintedSymbol(const QString &symbol, qreal pointSize, const QColor &color, qreal dpr)
{
    QPixmap mask = QHSymbolImage::templateImage(symbol, pointSize, dpr);
    // An unknown symbol falls back to a question mark. If that is missing too, the null pixmap is
    // passed on and drawCentred() skips it.
    if (mask.isNull())
        mask = QHSymbolImage::templateImage(QStringLiteral("questionmark"), pointSize, dpr);
    return mask.isNull() ? mask : QHSymbolImage::tinted(mask, color);
}

void drawCentred(QPainter *painter, const QRectF &box, const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return;
    // The size is taken in logical units: a pixmap 44 pixels wide at a ratio of 2 counts as 22, so
    // it is shifted left by 11 from the centre.
    const QSizeF size = pixmap.deviceIndependentSize();
    painter->drawPixmap(QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2), pixmap);
}

} // namespace

QHSidebarCellDelegate::QHSidebarCellDelegate(QHContainerOutlineViewController &controller, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_controller(controller)
{
}

double QHSidebarCellDelegate::externalFilenameFontSize()
{
    const double size = QHUserDefaults::standard().doubleForKey(QStringLiteral("externalFilenameFontSize"));
    // An out-of-range value is not moved to the nearest limit: 20 gives 11.5, not 18.
    return size >= 9 && size <= 18 ? size : 11.5;
}

QSize QHSidebarCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<SidebarItem> item = m_controller.model()->item(index);
    const int height = item && item->kind() == SidebarItem::Kind::sectionHeader ? 24 : 28;
    return QSize(option.rect.width() > 0 ? option.rect.width() : 200, height);
}

void QHSidebarCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<SidebarItem> item = m_controller.model()->item(index);
    if (!item)
        return;
    const QHTheme &theme = QHTheme::shared();
    const QRect cell = option.rect;
    // The painter is shared with the view and other rows, so each way out after this save() needs
    // its own restore(), including the early return for headers.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    if (item->kind() == SidebarItem::Kind::sectionHeader) {
        painter->setFont(systemFont(10, QFont::Bold));
        painter->setPen(theme.lightText());
        painter->drawText(
            cell.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, m_controller.cellContent(*item).title);
        painter->restore();
        return;
    }

    const QHSidebarCellContent content = m_controller.cellContent(*item);
    // Selection is read from the controller rather than from the option's state flags, so the
    // highlight colours follow the controller's selected item.
    const bool selected = m_controller.selectedItem() == item;
    const QColor white(Qt::white);

    // Icon: 22 × 22 at the leading edge.
    const QRectF iconBox(cell.left() + 4, cell.center().y() - 11 + 0.5, 22, 22);
    const QColor iconTint = selected ? white : content.iconTint;
    if (content.drawnIcon) {
        const QHIconImage icon = QHIconPickerPopover::iconImage(content.symbol, content.tint, 22, dpr);
        // A template icon carries only a shape, so the symbol is drawn again in the row's tint.
        // Other icons bring their own colours and stay as they are, even in a selected row.
        if (icon.isTemplate)
            drawCentred(painter, iconBox, tintedSymbol(content.symbol, 13, iconTint, dpr));
        else
            drawCentred(painter, iconBox, icon.pixmap);
    } else {
        drawCentred(painter, iconBox, tintedSymbol(content.symbol, 13, iconTint, dpr));
    }

    // Trailing corner: the count or the add button, never both.
    int trailing = cell.right() - 8;
    if (!content.addButtonTitle.isEmpty()) {
        const QRect button = m_controller.outlineView()->addButtonRect(index);
        drawCentred(painter, button,
            tintedSymbol(QStringLiteral("plus.circle"), 15, selected ? white : theme.lightText(), dpr));
        trailing = button.left() - 4;
    } else if (!content.countText.isEmpty()) {
        QFont countFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        countFont.setPixelSize(10);
        painter->setFont(countFont);
        QColor countColor = selected ? white : content.countColor;
        if (selected)
            countColor.setAlphaF(0.7f);
        painter->setPen(countColor);
        // The width is measured after setFont(), so it fits the count's own font. The minimum of
        // 20 lets short counts take equal room, so that the titles beside them end at the same
        // place.
        const int width = std::max(20, painter->fontMetrics().horizontalAdvance(content.countText));
        const QRect countRect(cell.right() - 8 - width, cell.top(), width, cell.height());
        painter->drawText(countRect, Qt::AlignRight | Qt::AlignVCenter, content.countText);
        trailing = countRect.left() - 4;
    }

    // Title between the icon and the trailing corner.
    QFont titleFont;
    if (content.externalFont) {
        titleFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // Rounding goes away from zero at the half, so the default of 11.5 is drawn at 12 pixels.
        titleFont.setPixelSize(int(std::round(externalFilenameFontSize())));
    } else {
        titleFont = systemFont(13, content.mediumWeight ? QFont::Medium : QFont::Normal);
    }
    painter->setFont(titleFont);
    painter->setPen(selected ? white : content.titleColor);
    // For a cell from 0 to 199 the icon box ends at 26 and the title starts at 32. With nothing
    // trailing, the title ends at 191 and is 159 wide; a count 20 wide moves that end to 167 and
    // leaves 135. In a very narrow sidebar the width stops at 0 instead of going negative.
    const QRect titleRect(
        int(iconBox.right()) + 6, cell.top(), std::max(0, trailing - int(iconBox.right()) - 6), cell.height());
    // External file names are cut in the middle so that the extension stays readable; other titles
    // lose their end.
    const QString title = painter->fontMetrics().elidedText(
        content.title, content.externalFont ? Qt::ElideMiddle : Qt::ElideRight, titleRect.width());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter->restore();
}
