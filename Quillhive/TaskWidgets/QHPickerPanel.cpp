/*
 * Gives the pickers their window, their rows and their ways of closing from outside. A row travels
 * as a QHPickerRow, is stored in a list item under the data roles below, and is read back from
 * them by the delegate that paints it and by the column readers. A subclass fills the list, then
 * calls placeAndShow, which ties the panel to its parent and starts the application-wide watch;
 * orderOut undoes both. Events from outside lead to closeFromOutside, where the subclass decides
 * whether and how to close.
 */
#include "QHPickerPanel.h"

#include "Quillhive/Widgets/QHPanelPlacement.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The title has no role here: it is the item's own text, under Qt::DisplayRole.
enum Role { symbolRole = Qt::UserRole + 1, colorRole, symbolColorRole, checkRole, checkColorRole, suffixRole, detailRole,
    detailColorRole };

QStringList column(const QListWidget &list, int role)
{
    QStringList values;
    for (int row = 0; row < list.count(); ++row)
        values.append(list.item(row)->data(role).toString());
    return values;
}

// Writes each role even when its value is empty, so refilling a row wipes what it showed before,
// such as a tick.
void fill(QListWidgetItem &item, const QHPickerRow &row)
{
    item.setText(row.title);
    item.setData(symbolRole, row.symbol);
    item.setData(colorRole, row.color);
    item.setData(symbolColorRole, row.symbolColor);
    item.setData(checkRole, row.check);
    item.setData(checkColorRole, row.checkColor);
    item.setData(suffixRole, row.suffix);
    item.setData(detailRole, row.detail);
    item.setData(detailColorRole, row.detailColor);
}

} // namespace

QPoint QHPickerPanelPlacement::origin(const QRect &anchor, const QSize &size)
{
    return QHPanelPlacement::place(anchor, size).origin;
}

void QHPickerRow::addTo(QListWidget &list) const
{
    // Building the item with the list as its parent appends it and gives the list ownership.
    auto *item = new QListWidgetItem(&list);
    fill(*item, *this);
}

void QHPickerRow::updateIn(QListWidget &list, int row) const
{
    if (QListWidgetItem *item = list.item(row))
        fill(*item, *this);
}

QStringList QHPickerRow::titles(const QListWidget &list)
{
    return column(list, Qt::DisplayRole);
}

QStringList QHPickerRow::details(const QListWidget &list)
{
    return column(list, detailRole);
}

QStringList QHPickerRow::checks(const QListWidget &list)
{
    return column(list, checkRole);
}

QStringList QHPickerRow::suffixes(const QListWidget &list)
{
    return column(list, suffixRole);
}

QSize QHPickerRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // This and the panel's height both use rowHeight, so a whole number of rows fits.
    return { option.rect.width(), QHPickerPanelPlacement::rowHeight };
}

void QHPickerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    QStyledItemDelegate::paint(painter, background, index);

    painter->save();
    // rest is the space still free, and each part drawn takes its share of it. In a row 260 wide
    // that starts at 0 it runs from 8 to 251.
    QRect rest = option.rect.adjusted(8, 0, -8, 0);
    const QString symbol = index.data(symbolRole).toString();
    const QString check = index.data(checkRole).toString();
    if (!symbol.isEmpty()) {
        const QRect box(rest.left(), rest.center().y() - 8, 16, 16);
        const QPixmap mask = QHSymbolImage::templateImage(symbol, 16, painter->device()->devicePixelRatioF());
        painter->drawPixmap(box, QHSymbolImage::tinted(mask, index.data(symbolColorRole).value<QColor>()));
        // QRect::right() is the last pixel inside, hence the + 1: a box from 8 to 23 leaves the
        // rest starting at 32.
        rest.setLeft(box.right() + 1 + 8);
    } else if (index.data(checkRole).isValid()) {
        // fill stores even an empty check, and a QVariant holding an empty string is valid, so
        // unticked rows keep this column too and their titles line up with the ticked ones.
        QFont font = option.font;
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(index.data(checkColorRole).value<QColor>());
        const QRect box(rest.left(), rest.top(), 14, rest.height());
        painter->drawText(box, Qt::AlignCenter, check);
        rest.setLeft(box.right() + 1 + 4);
    }
    const QString detail = index.data(detailRole).toString();
    QFont font = option.font;
    font.setPixelSize(13);
    if (!detail.isEmpty()) {
        QFont medium = font;
        medium.setWeight(QFont::Medium);
        painter->setFont(medium);
        painter->setPen(index.data(detailColorRole).value<QColor>());
        // The detail takes its place before the title, so that a long title is cut short in front
        // of it.
        const int width = painter->fontMetrics().horizontalAdvance(detail);
        painter->drawText(QRect(rest.right() - width, rest.top(), width + 1, rest.height()), Qt::AlignVCenter, detail);
        rest.setRight(rest.right() - width - 8);
    }
    painter->setFont(font);
    painter->setPen(index.data(colorRole).value<QColor>());
    const QString title = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
        rest.width());
    painter->drawText(rest, Qt::AlignVCenter, title);
    const QString suffix = index.data(suffixRole).toString();
    if (!suffix.isEmpty()) {
        // The suffix follows the title as drawn, cut short or not.
        const int used = painter->fontMetrics().horizontalAdvance(title);
        QFont small = font;
        small.setPixelSize(11);
        painter->setFont(small);
        painter->setPen(index.data(detailColorRole).value<QColor>());
        painter->drawText(rest.adjusted(used, 0, 0, 0), Qt::AlignVCenter, suffix);
    }
    painter->restore();
}

QHPickerPanel::QHPickerPanel(int width)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_width(width)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::NoFocus);
    resize(width, 200);
    auto *layout = new QVBoxLayout(this);
    // Keeps the layout from imposing a minimum size of its own on the window; the height is set
    // from the row count.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // 6 above, 4 below, the label's 22 and the spacing of 4 make up the 36 that height() adds to
    // the rows.
    layout->setContentsMargins(0, 6, 0, 4);
    layout->setSpacing(4);
    m_filterLabel = new QLabel(this);
    // Typed text that looks like HTML is shown as it is, not read as markup.
    m_filterLabel->setTextFormat(Qt::PlainText);
    m_filterLabel->setContentsMargins(10, 0, 10, 0);
    m_filterLabel->setFixedHeight(22);
    layout->addWidget(m_filterLabel);
    m_list = new QListWidget(this);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A view does not take ownership of its delegate, so the list is made its parent.
    m_list->setItemDelegate(new QHPickerRowDelegate(m_list));
    layout->addWidget(m_list);
    // No desktop lets us watch clicks in other applications: leaving the application closes it.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible())
            closeFromOutside();
    });
}

QHPickerPanel::~QHPickerPanel()
{
    removeClickOutsideWatch();
}

QHPanelParentTracker &QHPickerPanel::parentTracker()
{
    if (!m_parentTracker) {
        // Made on first use. The weak pointer turns a call after the panel's end into nothing.
        m_parentTracker = std::make_unique<QHPanelParentTracker>(this, [self = QPointer(this)] {
            if (self)
                self->closeFromOutside();
        });
    }
    return *m_parentTracker;
}

int QHPickerPanel::selectedRow() const
{
    return m_list->currentRow();
}

void QHPickerPanel::placeAndShow(const QRect &anchor, QWidget *parent, int height)
{
    const QSize size(m_width, height);
    // Set before the geometry, since a fixed height left from an earlier opening would hold the
    // new one back.
    setFixedHeight(height);
    setGeometry(QRect(QHPickerPanelPlacement::origin(anchor, size), size));
    parentTracker().attach(parent);
    QFrame::show();
    raise();
    removeClickOutsideWatch();
    qApp->installEventFilter(this);
    m_watching = true;
}

void QHPickerPanel::orderOut()
{
    removeClickOutsideWatch();
    parentTracker().detach();
    hide();
}

void QHPickerPanel::removeClickOutsideWatch()
{
    if (m_watching)
        qApp->removeEventFilter(this);
    m_watching = false;
}

void QHPickerPanel::resizeToRows(int rows)
{
    // 3 rows give 120 pixels and 14 give 316, the height of 10; the others are reached by
    // scrolling.
    setFixedHeight(QHPickerPanelPlacement::height(std::clamp(rows, 1, QHPickerPanelPlacement::maximumRows)));
}

void QHPickerPanel::select(int row, bool scroll)
{
    m_list->setCurrentRow(row);
    if (QListWidgetItem *item = m_list->item(row); item && scroll)
        m_list->scrollToItem(item);
}

bool QHPickerPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The click still goes on to what it hit.
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const auto *widget = qobject_cast<QWidget *>(watched);
        const bool inPanel = widget && widget->window() == this;
        if ((press->button() == Qt::LeftButton || press->button() == Qt::RightButton) && !inPanel)
            closeFromOutside();
    }
    return QFrame::eventFilter(watched, event);
}
