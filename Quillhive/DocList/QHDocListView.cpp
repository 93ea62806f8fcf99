#include "Quillhive/DocList/QHDocListView.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int rowMargin = 8;
constexpr int ringSize = 16;

} // namespace

QSize QHDocListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics metrics(option.font);
    // Title and date line, preview line, and room for the picture strip's height.
    return { 200, rowMargin * 2 + metrics.height() * 3 };
}

void QHDocListDelegate::paintTaskRing(
    QPainter *painter, const QRectF &rect, const QHNoteCellData &cell, const QPalette &palette)
{
    const qint64 total = cell.activeTaskCount + cell.doneTaskCount;
    if (total <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(palette.color(QPalette::Mid), 2));
    painter->drawEllipse(rect);
    const int doneSpan = int(-5760 * cell.doneTaskCount / total);
    painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
    painter->drawArc(rect, 90 * 16, doneSpan);
    if (cell.overdueTaskCount > 0) {
        painter->setPen(QPen(QColor(Qt::red), 2));
        painter->drawArc(rect, 90 * 16 + doneSpan, int(-5760 * cell.overdueTaskCount / total));
    }
    painter->restore();
}

void QHDocListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QHNoteCellData cell = index.data(QHDocListModel::cellRole).value<QHNoteCellData>();
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QRect area = option.rect.adjusted(rowMargin, rowMargin, -rowMargin, -rowMargin);
    const QFontMetrics metrics(option.font);
    QRect titleRect(area.left(), area.top(), area.width(), metrics.height());

    // The ring and the favourite pin sit at the right of the title line.
    int right = titleRect.right();
    if (cell.activeTaskCount + cell.doneTaskCount > 0) {
        paintTaskRing(painter, QRectF(right - ringSize, titleRect.top(), ringSize, ringSize), cell, option.palette);
        right -= ringSize + 4;
    }
    if (cell.isFavourite) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xE0, 0x8A, 0x00));
        const QRectF pin(right - 10, titleRect.top() + 2, 10, 10);
        painter->drawEllipse(pin);
        painter->drawRect(QRectF(pin.center().x() - 1, pin.bottom(), 2, 5));
        painter->restore();
        right -= 14;
    }
    titleRect.setRight(right);

    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(text);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(bold).elidedText(cell.displayTitle, Qt::ElideRight, titleRect.width()));
    painter->setFont(option.font);
    const QRect second(area.left(), titleRect.bottom() + 2, area.width(), metrics.height());
    painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter, cell.dateString);
    if (!cell.subtitle.isEmpty()) {
        const QRect third(area.left(), second.bottom() + 2, area.width(), metrics.height());
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        painter->drawText(third, Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(cell.subtitle, Qt::ElideRight, third.width()));
    }
    painter->restore();
}

QHDocListView::QHDocListView(QWidget *parent)
    : QListView(parent)
{
    setItemDelegate(new QHDocListDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void QHDocListView::setHasLoaded(bool loaded)
{
    m_hasLoaded = loaded;
    viewport()->update();
}

void QHDocListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (!m_hasLoaded || (model() && model()->rowCount() > 0))
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect(), Qt::AlignCenter, emptyText());
}
