/*
 * Runs a database view as two side by side tables over one model: the title column on the left,
 * the other columns on the right, with one shared selection and joined vertical scrolling. A view
 * passed to display() has its columns laid out, then reloadRows() fetches either notes or items
 * away from the painting code, and setItems() swaps the new rows into the model. Cells are not
 * stored: the delegate and the model ask cell() for each one, and note contents are looked up in
 * batches as rows come to be painted. Header clicks, resizes and moves are written back into
 * currentView and handed on through onViewChanged. A generation number raised by display() makes
 * late results of an earlier view fall away, and the rebuilding, dragging and scroll syncing flags
 * keep the tables' own signals from being taken for user actions.
 */
#include "Quillhive/DatabaseViews/QHNativeDatabaseViewController.h"

#include "QHCore/DatabaseViews/QHItemView.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Properties/QHPropertySchemaSource.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOverloaded.h"
#include "Quillhive/DatabaseViews/QHBikeItemSource.h"
#include "Quillhive/DatabaseViews/QHDatabaseViewFetch.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {

using Cell = QHDatabaseCell;

// One answer for the whole process, shared by every controller. As a static inside the function it
// is built on first use, so it can be set at any point in start-up.
std::function<bool()> &foldersAttachedAnswer()
{
    static std::function<bool()> answer;
    return answer;
}

// The rows and the view's columns; every cell comes from the controller as it is painted.
class TableModel final : public QAbstractTableModel {
public:
    explicit TableModel(QHNativeDatabaseViewController *controller)
        : QAbstractTableModel(controller)
        , m_controller(controller)
    {
    }

    // Tells both tables that the columns themselves changed. For new rows alone use replaceRows,
    // which leaves the header state standing.
    void reset() { beginResetModel(), endResetModel(); }
    // New rows under the same columns, which keep their widths, places and hidden states.
    void replaceRows(QList<TableItem> &rows, QList<TableItem> replacement)
    {
        // Qt wants a last row that is not below the first, and an empty list would give the range
        // 0 to -1, so both steps are skipped when they have nothing to do.
        if (!rows.isEmpty()) {
            beginRemoveRows({}, 0, int(rows.size()) - 1);
            rows.clear();
            endRemoveRows();
        }
        if (!replacement.isEmpty()) {
            beginInsertRows({}, 0, int(replacement.size()) - 1);
            rows = std::move(replacement);
            endInsertRows();
        }
    }

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_controller->items().size());
    }
    // Counts every column of the view for both tables. Each table hides the ones the other shows,
    // so a logical column number is an index into currentView->columns in either of them.
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() || !m_controller->currentView ? 0 : int(m_controller->currentView->columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        // Reached for display text and tool tips only. A call can lead to a store lookup when the
        // row's note has not been read yet.
        const Cell cell = m_controller->cell(index.row(), index.column());
        return role == Qt::DisplayRole ? QVariant(cell.text) : QVariant(cell.toolTip);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Rows that are not data rows stay enabled but cannot be selected, so a click on a group
        // header leaves no header row in the selection.
        const auto &items = m_controller->items();
        if (index.row() < 0 || index.row() >= items.size() || !items.at(index.row()).isDataRow())
            return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || !m_controller->currentView
            || section >= m_controller->currentView->columns.size())
            return {};
        const QHDatabaseColumn &column = m_controller->currentView->columns.at(section);
        if (role == Qt::DisplayRole)
            return column.headerLabel();
        if (role == Qt::DecorationRole) {
            // The icon is left out when the symbol is not available, and the header then shows its
            // label alone.
            const QString symbol = QHDatabaseCells::columnSymbolName(column);
            if (QHSymbolImage::exists(symbol))
                return QHSymbolImage::icon(symbol, QHEditorColors::secondaryLabel());
        }
        return {};
    }

private:
    QHNativeDatabaseViewController *m_controller;
};

// Paints every cell from what the controller says it shows; no widget per cell.
class CellDelegate final : public QStyledItemDelegate {
public:
    CellDelegate(QHNativeDatabaseViewController *controller, bool titleTable)
        : QStyledItemDelegate(controller)
        , m_controller(controller)
        , m_titleTable(titleTable)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Asks the controller directly and not through the model's data(), since text and tool tip
        // alone do not carry the kind, weight, tags or check state needed here.
        const Cell cell = m_controller->cell(index.row(), index.column());
        painter->save();
        const QColor label = option.palette.color(QPalette::Text);
        // A neutral tint for the selected row, whether the window is in front or not.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, QHEditorColors::withAlpha(label, 0.1));
        QFont font = option.font;
        font.setPointSize(cell.pointSize);
        font.setWeight(cell.weight);
        painter->setFont(font);
        // An invalid colour in the cell means the table's normal text colour.
        const QColor color = cell.color.isValid() ? cell.color : label;
        const QRect inner = option.rect.adjusted(4, 0, -4, 0);
        switch (cell.kind) {
        case Cell::Kind::empty:
            break;
        case Cell::Kind::text:
        case Cell::Kind::title: {
            painter->setPen(color);
            const QString shown = painter->fontMetrics().elidedText(cell.text, Qt::ElideRight, inner.width());
            painter->drawText(inner, int(cell.alignment | Qt::AlignVCenter), shown);
            break;
        }
        case Cell::Kind::groupHeader: {
            // Without a chevron the text starts 8 pixels in. With one, the chevron takes pixels 6
            // to 22 and the text starts at 26, the same 26 that editorEvent() uses as the edge of
            // the clickable part.
            int x = option.rect.left() + 8;
            if (cell.collapsed) {
                const QRectF chevron(option.rect.left() + 6, option.rect.center().y() - 8, 16, 16);
                // The image is drawn for the device's pixel ratio, so the chevron stays sharp on
                // high density screens.
                const QImage image = QHSymbolImage::drawn(*cell.collapsed ? QStringLiteral("chevron.right")
                                                                          : QStringLiteral("chevron.down"),
                    chevron.size(), QRectF(QPointF(2, 2), QSizeF(12, 12)), QHEditorColors::secondaryLabel(),
                    painter->device()->devicePixelRatioF());
                if (!image.isNull())
                    painter->drawImage(chevron.topLeft(), image);
                x = option.rect.left() + 26;
            }
            painter->setPen(color);
            painter->drawText(QRect(x, option.rect.top(), option.rect.right() - x - 4, option.rect.height()),
                int(Qt::AlignLeft | Qt::AlignVCenter), cell.text);
            break;
        }
        case Cell::Kind::checkbox: {
            // A 14 by 14 box round the middle of the cell. The tick's points are offsets from its
            // top left corner, so they have to be scaled along with the box.
            const QRectF box(option.rect.center().x() - 7, option.rect.center().y() - 7, 14, 14);
            painter->setRenderHint(QPainter::Antialiasing);
            const QColor accent = QHEditorColors::accent();
            if (cell.checked) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(accent);
                painter->drawRoundedRect(box, 3, 3);
                painter->setPen(QPen(Qt::white, 2));
                painter->drawPolyline(QList<QPointF> { box.topLeft() + QPointF(3, 7), box.topLeft() + QPointF(6, 10),
                    box.topLeft() + QPointF(11, 4) });
            } else {
                painter->setPen(QPen(QHEditorColors::secondaryLabel(), 1.2));
                painter->setBrush(Qt::NoBrush);
                // Half a pixel inwards on each side, so that the outline's stroke falls roughly
                // within the area that the filled box covers.
                painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            }
            break;
        }
        case Cell::Kind::tags: {
            painter->setRenderHint(QPainter::Antialiasing);
            const QFontMetrics metrics(font);
            int x = inner.left();
            const int height = metrics.height() + 2;
            const int top = option.rect.center().y() - height / 2;
            for (const QString &tag : cell.tags) {
                // Five pixels of padding on each side of the text. A tag 30 pixels wide makes a
                // chip of 40, and the next chip starts 43 pixels further on.
                const int width = metrics.horizontalAdvance(tag) + 10;
                // Chips are drawn whole or not at all: the first one that would pass the right
                // edge ends the row, even if a later, shorter one would fit.
                if (x + width > inner.right())
                    break;
                const QRect chip(x, top, width, height);
                painter->setPen(Qt::NoPen);
                painter->setBrush(QHEditorColors::withAlpha(QHEditorColors::accent(), 0.1));
                painter->drawRoundedRect(chip, 4, 4);
                painter->setPen(color);
                painter->drawText(chip, Qt::AlignCenter, tag);
                x += width + 3;
            }
            if (cell.moreTags > 0) {
                QFont plain = font;
                plain.setWeight(QFont::Normal);
                painter->setFont(plain);
                painter->setPen(QHEditorColors::secondaryLabel());
                // The width is held at zero or more, because after the last chip x can already lie
                // past the inner right edge.
                painter->drawText(QRect(x, option.rect.top(), std::max(0, inner.right() - x), option.rect.height()),
                    int(Qt::AlignLeft | Qt::AlignVCenter), QStringLiteral("+") + QString::number(cell.moreTags));
            }
            break;
        }
        }
        painter->restore();
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
        const QModelIndex &index) override
    {
        // The chevron of an outline group's header, in the title table.
        if (!m_titleTable || event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto &items = m_controller->items();
        if (index.row() >= items.size())
            return false;
        // Two conditions, as a group header is not always foldable: cell() fills in collapsed only
        // for groups of Bike rows, so the headers of other views ignore the click.
        const TableItem::Group *group = items.at(index.row()).group();
        const Cell cell = m_controller->cell(index.row(), index.column());
        if (!group || !cell.collapsed)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->position().x() > option.rect.left() + 26)
            return false;
        // Starts a reload that replaces the rows, so group and items must not be used after this
        // call.
        m_controller->toggleGroupCollapse(group->key);
        return true;
    }

private:
    QHNativeDatabaseViewController *m_controller;
    bool m_titleTable;
};

// Settings that both tables need alike. Rows must have the same heights and scroll by pixel in
// both, or one scroll value would not show the same row on the two sides.
QTableView *makeTable(QWidget *parent)
{
    auto *table = new QTableView(parent);
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setFrameShape(QFrame::NoFrame);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->verticalHeader()->hide();
    // Fixed keeps the user from dragging row heights, while setItems() can still give group and
    // footer rows a height of their own.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(QHNativeDatabaseViewController::rowHeight);
    table->verticalHeader()->setMinimumSectionSize(QHNativeDatabaseViewController::rowHeight);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    // Limits for dragging any column. rebuildColumns() later raises the lower one to 136 for the
    // title table.
    header->setMinimumSectionSize(50);
    header->setMaximumSectionSize(600);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    // The delegate tints the selected row itself.
    QPalette palette = table->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
    table->setPalette(palette);
    return table;
}

} // namespace

// The strip over the divider between the two tables: dragging it sets the title pane's width.
class QHDatabaseDividerGrab final : public QWidget {
public:
    explicit QHDatabaseDividerGrab(QHNativeDatabaseViewController *controller)
        : QWidget(controller)
        , m_controller(controller)
    {
        setCursor(Qt::SizeHorCursor);
        setObjectName(QStringLiteral("dividerGrab"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Positions are taken in global coordinates because the strip moves along with the pane,
        // and a position relative to the strip would shift under the pointer during the drag.
        m_start = event->globalPosition().x();
        m_controller->m_isDraggingDivider = true;
        m_controller->m_dividerDragStartWidth = m_controller->titlePaneWidth();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The width is worked out from the start of the drag, not from the last move, so nothing
        // is lost when the pane stops at a limit and the pointer comes back.
        if (m_controller->m_isDraggingDivider)
            m_controller->setTitlePaneWidth(m_controller->m_dividerDragStartWidth + event->globalPosition().x() - m_start);
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        // The flag has to be cleared before the section is resized. The resize then reaches
        // columnResized() as a finished change, so the new width is stored and reported once, at
        // the end of the drag.
        m_controller->m_isDraggingDivider = false;
        m_controller->m_titleTable->horizontalHeader()->resizeSection(0, int(m_controller->titlePaneWidth()) - 4);
    }

private:
    QHNativeDatabaseViewController *m_controller;
    qreal m_start = 0;
};

void QHNativeDatabaseViewController::setFoldersAttached(std::function<bool()> attached)
{
    foldersAttachedAnswer() = std::move(attached);
}

// False as long as no answer has been set, since calling an empty std::function would throw.
bool QHNativeDatabaseViewController::foldersAttached()
{
    return foldersAttachedAnswer() && foldersAttachedAnswer()();
}

// The selection model is built from m_model, and members are initialised in the order the class
// declares them, so m_model has to be declared ahead of m_selection.
QHNativeDatabaseViewController::QHNativeDatabaseViewController(QWidget *parent)
    : QWidget(parent)
    , m_model(new TableModel(this))
    , m_titleTable(makeTable(this))
    , m_mainTable(makeTable(this))
    , m_selection(new QItemSelectionModel(m_model, this))
    , m_infoBar(new QLabel(this))
    , m_separator(new QWidget(this))
    , m_dividerGrab(new QHDatabaseDividerGrab(this))
    , m_focusOverlay(new QWidget(this))
    , m_bikeSource(new QHBikeItemSource(this))
    , m_dateFormatter(QHDateFormatter::withStyles(
          QHDateFormatter::Style::medium, QHDateFormatter::Style::shortStyle, QLocale().name()))
{
    m_titleTable->setObjectName(QStringLiteral("titleTable"));
    m_mainTable->setObjectName(QStringLiteral("mainTable"));
    m_infoBar->setObjectName(QStringLiteral("infoBar"));
    QFont infoFont = m_infoBar->font();
    infoFont.setPointSize(12);
    m_infoBar->setFont(infoFont);
    QPalette infoPalette = m_infoBar->palette();
    infoPalette.setColor(QPalette::WindowText, QHEditorColors::secondaryLabel());
    m_infoBar->setPalette(infoPalette);
    m_separator->setAutoFillBackground(true);
    QPalette separatorPalette = m_separator->palette();
    separatorPalette.setColor(QPalette::Window, palette().color(QPalette::Mid));
    m_separator->setPalette(separatorPalette);
    // The focus frame lies over the cells, so it has to let clicks through to the table below.
    m_focusOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_focusOverlay->setStyleSheet(QStringLiteral("border: 2px solid palette(highlight); border-radius: 3px;"));
    m_focusOverlay->hide();
    for (QTableView *table : { m_titleTable, m_mainTable }) {
        table->setModel(m_model);
        // After setModel(), which gives the table a selection model of its own. This call replaces
        // it with the shared one, so a row selected in one table is selected in both.
        table->setSelectionModel(m_selection);
        table->setItemDelegate(new CellDelegate(this, table == m_titleTable));
        connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &QHNativeDatabaseViewController::headerClicked);
        // Fires for changes made by code as well as by the user. columnResized() tells them apart
        // by the rebuilding flag.
        connect(table->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { columnResized(logical, size); });
        connect(table, &QTableView::clicked, this, [this, table](const QModelIndex &index) {
            tableSingleClick(table, index);
        });
        connect(table, &QTableView::doubleClicked, this, [this, table](const QModelIndex &index) {
            tableDoubleClick(table, index);
        });
        table->installEventFilter(this);
    }
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] { updateCellFocusOverlay(); });
    // The overlay is a separate widget and does not move with the table's contents, so each scroll
    // has to place it again.
    connect(m_mainTable->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateCellFocusOverlay(); });
    connect(m_mainTable->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateCellFocusOverlay(); });
    // The bars are only hidden. Their values still drive and follow the main table through the
    // join below.
    m_titleTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_titleTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the main table's columns can be dragged to a new place, which keeps the title column
    // first.
    m_mainTable->horizontalHeader()->setSectionsMovable(true);
    connect(m_mainTable->horizontalHeader(), &QHeaderView::sectionMoved, this,
        [this](int, int oldVisual, int newVisual) { columnMoved(oldVisual, newVisual); });
    // The two tables scroll together vertically; the main one alone sideways.
    const auto join = [this](QScrollBar *from, QScrollBar *to) {
        connect(from, &QScrollBar::valueChanged, this, [this, to](int value) {
            // Stops the echo. If the main table scrolls to 520 and the title table's range ends at
            // 500, the title bar's own signal would otherwise pull the main table back to 500.
            if (m_isSyncingScroll)
                return;
            m_isSyncingScroll = true;
            to->setValue(value);
            m_isSyncingScroll = false;
        });
    };
    join(m_titleTable->verticalScrollBar(), m_mainTable->verticalScrollBar());
    join(m_mainTable->verticalScrollBar(), m_titleTable->verticalScrollBar());

    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    for (const QString &name : { QStringLiteral("com.quillhive.cacheRebuilt"), QStringLiteral("com.quillhive.tagsChanged") })
        center.addObserver(name, this, QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) {
            dataChanged();
        });
    // Gives the children a first layout before any view is shown. rebuildColumns() replaces this
    // width with that of the title column.
    setTitlePaneWidth(284);
}

QHNativeDatabaseViewController::~QHNativeDatabaseViewController() = default;

// The title table's geometry is the only place the current pane width is kept, so
// setTitlePaneWidth(titlePaneWidth()) means lay out again at the same width.
double QHNativeDatabaseViewController::titlePaneWidth() const
{
    return m_titleTable->width();
}

// Places all the child widgets, not only the title pane, so it also serves for window resizes and
// info text changes. At a width of 284 the title table takes 0 to 283, the separator sits at 284,
// the main table starts at 285 and the grab strip covers 279 to 288.
void QHNativeDatabaseViewController::setTitlePaneWidth(double width)
{
    width = std::max(std::min(width, titlePaneMaxWidth), titlePaneMinWidth);
    // The tables start below the info line, with 8 pixels above it and 6 beneath. A text height of
    // 16 puts them at 30.
    const int top = m_infoBar->sizeHint().height() + 8 + 6;
    const int w = int(std::lround(width));
    m_infoBar->setGeometry(12, 8, std::max(0, this->width() - 24), m_infoBar->sizeHint().height());
    m_titleTable->setGeometry(0, top, w, std::max(0, height() - top));
    m_separator->setGeometry(w, top, 1, std::max(0, height() - top));
    m_dividerGrab->setGeometry(w - 5, top, 10, std::max(0, height() - top));
    m_mainTable->setGeometry(w + 1, top, std::max(0, this->width() - w - 1), std::max(0, height() - top));
    // The strip overlaps both tables, and has to be on top to receive the mouse.
    m_dividerGrab->raise();
}

// A whole divider drag in one call. From 284 with a dx of 40, limits allowing, the pane becomes
// 324 and the title section 320, and columnResized() then stores 320 and arrives at 324 again.
void QHNativeDatabaseViewController::dragDivider(double dx)
{
    m_isDraggingDivider = true;
    m_dividerDragStartWidth = titlePaneWidth();
    setTitlePaneWidth(m_dividerDragStartWidth + dx);
    m_isDraggingDivider = false;
    m_titleTable->horizontalHeader()->resizeSection(0, int(titlePaneWidth()) - 4);
}

void QHNativeDatabaseViewController::resizeEvent(QResizeEvent *)
{
    setTitlePaneWidth(titlePaneWidth());
    updateCellFocusOverlay();
}

// A store set on this controller comes first, then the shared container. Reloads compare this
// result before and after a fetch, to notice that the store was exchanged meanwhile.
std::shared_ptr<QHModelStore> QHNativeDatabaseViewController::store() const
{
    return m_store ? m_store : QHModelContainer::shared().container();
}

// The source decides which of the two loading paths a view takes: with one it shows items, without
// one it shows notes.
bool QHNativeDatabaseViewController::isItemView() const
{
    return currentView && currentView->source.has_value();
}

void QHNativeDatabaseViewController::reportPending(int count)
{
    pendingChangeCount = count;
    if (onPendingChangesChanged)
        onPendingChangesChanged(count);
}

void QHNativeDatabaseViewController::display(const QHDatabaseView &view)
{
    currentView = view;
    m_lastNavigatedNoteID.reset();
    // Results still on their way were started under the old number and are dropped when they
    // arrive.
    ++m_notesReloadGeneration;
    reportPending(0);
    rebuildColumns();
    if (!isItemView())
        setItems({});
    reloadRows(true);
}

void QHNativeDatabaseViewController::rebuildColumns()
{
    if (!currentView)
        return;
    // Everything below makes the headers send resize and move signals, and hiding a section even
    // reports a size of 0. The flag keeps these out of the stored columns, so a path that returned
    // early without clearing it would block user changes too.
    m_isRebuildingColumns = true;
    static_cast<TableModel *>(m_model)->reset();
    const QList<QHDatabaseColumn> &columns = currentView->columns;
    for (QTableView *table : { m_titleTable, m_mainTable }) {
        QHeaderView *header = table->horizontalHeader();
        for (int logical = 0; logical < columns.size(); ++logical) {
            // Brings visual order back to logical order from the left. Places before this one are
            // already right, so moving the section here cannot disturb them.
            if (header->visualIndex(logical) != logical)
                header->moveSection(header->visualIndex(logical), logical);
        }
        for (int i = 0; i < columns.size(); ++i) {
            // The title table shows only column 0 and the main table all but column 0. For column
            // 0 in the main table, false == true gives false, so it is hidden there.
            const bool shown = (table == m_titleTable) == (i == 0);
            table->setColumnHidden(i, !shown);
            header->resizeSection(i, int(std::lround(QHDatabaseCells::columnWidth(columns.at(i), i == 0))));
        }
    }
    m_titleTable->horizontalHeader()->setMinimumSectionSize(136);
    if (!columns.isEmpty())
        setTitlePaneWidth(QHDatabaseCells::columnWidth(columns.first(), true) + 4);
    updateSortIndicator();
    m_isRebuildingColumns = false;
}

void QHNativeDatabaseViewController::updateSortIndicator()
{
    for (QTableView *table : { m_titleTable, m_mainTable }) {
        QHeaderView *header = table->horizontalHeader();
        header->setSortIndicatorShown(false);
        if (!currentView || !currentView->sortColumn)
            continue;
        const auto &columns = currentView->columns;
        for (int i = 0; i < columns.size(); ++i) {
            // Only the table that shows the column gets the arrow; in the other table the column
            // is hidden and the loop goes past it.
            if (table->isColumnHidden(i) || columns.at(i).sortKey() != *currentView->sortColumn)
                continue;
            header->setSortIndicatorShown(true);
            header->setSortIndicator(i, currentView->sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
            break;
        }
    }
}

void QHNativeDatabaseViewController::headerClicked(int logical)
{
    if (m_isRebuildingColumns || !currentView || logical < 0 || logical >= currentView->columns.size())
        return;
    const QString key = currentView->columns.at(logical).sortKey();
    // A view without a sort column compares unequal to any key, so a first click sorts upwards and
    // each further click on the same column turns the order round.
    if (currentView->sortColumn == key) {
        currentView->sortAscending = !currentView->sortAscending;
    } else {
        currentView->sortColumn = key;
        currentView->sortAscending = true;
    }
    if (onViewChanged)
        onViewChanged(*currentView);
    // Sorting is not done in the table: the rows are fetched again with the changed view.
    reloadRows(true);
    updateSortIndicator();
}

void QHNativeDatabaseViewController::columnResized(int logical, int newSize)
{
    if (m_isRebuildingColumns || !currentView || logical < 0 || logical >= currentView->columns.size())
        return;
    QHDatabaseColumn &column = currentView->columns[logical];
    // An unchanged width ends here, so onViewChanged hears only of real changes.
    if (column.width && *column.width == double(newSize))
        return;
    column.width = double(newSize);
    // When the user drags the title column's own edge, the pane follows it. During a divider drag
    // the pane is already being set from the pointer.
    if (logical == 0 && !m_isDraggingDivider)
        setTitlePaneWidth(newSize + 4);
    if (onViewChanged)
        onViewChanged(*currentView);
}

void QHNativeDatabaseViewController::columnMoved(int oldVisual, int newVisual)
{
    if (m_isRebuildingColumns || !currentView || oldVisual == newVisual)
        return;
    // The main table's first place holds the hidden title column: its places count from 1.
    const int from = oldVisual;
    const int to = newVisual;
    // A move that touches the title's place, or one out of range, is refused. The header has
    // already moved its section by then, so the rebuild puts it back in the stored order.
    if (from < 1 || to < 1 || from >= currentView->columns.size() || to >= currentView->columns.size()) {
        rebuildColumns();
        return;
    }
    // Visual places match list indexes here because each rebuild restores that order. Moving place
    // 1 to 3 turns Title, A, B, C into Title, B, C, A, and the rebuild then makes the header match
    // the list again.
    currentView->columns.move(from, to);
    rebuildColumns();
    if (onViewChanged)
        onViewChanged(*currentView);
}

void QHNativeDatabaseViewController::reloadRows(bool explicitReload)
{
    if (!currentView)
        return;
    if (isItemView()) {
        const bool outlines = currentView->source != QHItemSource::noteTasks;
        // Outline views need a finished scan first. The callback fills bikeItems before it calls
        // reloadRows() again, so the second pass goes on to reloadItems() and does not scan once
        // more.
        if (outlines && !bikeItems) {
            setInfo(QStringLiteral("Scanning your Bike outlines…"));
            const QUuid id = currentView->id;
            // The scan may finish after the controller is gone, and the callback checks this
            // pointer before it touches any member.
            QPointer<QHNativeDatabaseViewController> self(this);
            m_bikeSource->scan([self, id](const QHBikeItemSource::Report &report) {
                if (!self)
                    return;
                self->bikeItems = report.items;
                // The scanned items are kept in any case, but the rows are reloaded only if the
                // view that asked for them is still the one shown.
                if (self->currentView && self->currentView->id == id)
                    self->reloadRows(true);
            });
            return;
        }
        reloadItems();
        return;
    }
    // Dropped even if the fetched rows end up only counted as pending, so the rows on screen read
    // their notes afresh the next time they are painted.
    emptyLookups();
    reloadNotes(explicitReload);
}

void QHNativeDatabaseViewController::reloadNotes(bool explicitReload)
{
    // One notes fetch at a time. Requests that arrive meanwhile fold into a single further run,
    // which counts as explicit if any one of them was.
    if (m_notesReloadRunning) {
        m_notesReloadPending = true;
        m_notesReloadPendingRequested = m_notesReloadPendingRequested || explicitReload;
        return;
    }
    m_notesReloadRunning = true;
    if (m_items.isEmpty())
        setInfo(QStringLiteral("Loading…"));
    const int generation = m_notesReloadGeneration;
    const std::shared_ptr<QHModelStore> container = store();
    // A copy, so that the fetch and the rows built from it use the same columns and sorting even
    // if currentView changes before the result arrives.
    const QHDatabaseView view = *currentView;
    QHDatabaseViewFetch::runOffMain(this, view, container,
        [this, generation, container, view, explicitReload](std::optional<QList<QHDatabaseGroup>> groups) {
            // Cleared before the result is judged, for dropped results too. Otherwise each later
            // request would only be queued.
            m_notesReloadRunning = false;
            const bool current = generation == m_notesReloadGeneration
                && container == store() && currentView && !isItemView();
            if (current) {
                if (!groups) {
                    // The index could not be read: the rows shown stay, and Refresh tries again.
                    reportPending(pendingChangeCount + 1);
                } else if (explicitReload || !windowIsActive) {
                    showNotesRows(QHDatabaseTableRows::notesRows(view, *groups));
                } else {
                    reportPending(pendingChangeCount + 1);
                }
            }
            if (m_notesReloadPending) {
                // Read and cleared before the new run starts, so the run begins with no request
                // left over. It goes through reloadRows() because the view may have become an item
                // view in the meantime.
                const bool requested = m_notesReloadPendingRequested;
                m_notesReloadPending = false;
                m_notesReloadPendingRequested = false;
                reloadRows(requested);
            }
        });
}

void QHNativeDatabaseViewController::showNotesRows(const NotesRows &rows)
{
    // Has to be read before setItems(), which removes the rows and the selection with them.
    const std::optional<QUuid> previous = selectedNoteID();
    setItems(QHDatabaseTableRows::tableItems(rows));
    setInfo(QHDatabaseTableRows::notesInfo(rows.totalCount));
    if (windowIsActive && previous) {
        for (int row = 0; row < m_items.size(); ++row) {
            const TableItem::Note *note = m_items.at(row).note();
            if (note && note->id == *previous) {
                // The same note is selected again at its new row, without taking the keyboard
                // focus. If it is no longer in the list, the first data row is chosen below.
                selectRow(row, false);
                return;
            }
        }
    }
    selectFirstDataRow();
}

void QHNativeDatabaseViewController::reloadItems()
{
    const QHDatabaseView view = *currentView;
    const int generation = m_notesReloadGeneration;
    const std::shared_ptr<QHModelStore> container = store();
    m_itemsRunning = true;
    // Views of note tasks can get here without a scan, and then pass an empty list.
    QHDatabaseViewFetch::runItemsOffMain(this, view, container, bikeItems.value_or(QList<QHItem>()),
        [this, generation, container](QHItemViewResult result) {
            m_itemsRunning = false;
            // A result is used only if display() has not run since, the store is the same and the
            // view still shows items. This lets showItemRows() use currentView without a check of
            // its own.
            if (generation != m_notesReloadGeneration || container != store()
                || !isItemView())
                return;
            showItemRows(result);
        });
}

void QHNativeDatabaseViewController::showItemRows(const QHItemViewResult &result)
{
    const QHItemView itemView = QHItemView::projecting(*currentView);
    lastItemResult = result;
    // Folded groups are remembered by their key text, which means something only under one
    // grouping. A new grouping therefore starts with all groups open.
    if (result.groups && itemView.groupKey != m_collapsedGroupKey) {
        m_collapsedGroupKey = itemView.groupKey;
        m_collapsedGroups.clear();
    }
    setItems(QHDatabaseTableRows::itemRows(itemView, result, m_collapsedGroups));
    if (currentView->source == QHItemSource::noteTasks) {
        const qsizetype n = result.items.size();
        setInfo(n ? QString::number(n) + (n == 1 ? QStringLiteral(" task") : QStringLiteral(" tasks"))
                  : QStringLiteral("No tasks in this collection."));
    } else {
        setInfo(QHDatabaseTableRows::itemsInfo(result.items, foldersAttached()));
    }
    selectFirstDataRow();
}

void QHNativeDatabaseViewController::setItems(QList<TableItem> items)
{
    keepOrDropTextField(items);
    // Emptied before the model announces the new rows, since the tables may ask cell() for them at
    // once. The property types are dropped as well, so they are loaded again with the next rows.
    emptyLookups();
    m_types.reset();
    static_cast<TableModel *>(m_model)->replaceRows(m_items, std::move(items));
    for (QTableView *table : { m_titleTable, m_mainTable }) {
        for (int row = 0; row < m_items.size(); ++row) {
            // New rows start at the default height. Both tables get the same exceptions, which
            // keeps their rows level and their scroll ranges alike.
            if (!m_items.at(row).isDataRow())
                table->setRowHeight(row, groupRowHeight);
        }
    }
}

void QHNativeDatabaseViewController::emptyLookups()
{
    m_resolvedNotes.clear();
    m_missingNotes.clear();
}

// Finds the note behind a row, or null for rows without a note and for notes the store did not
// return. The pointer leads into m_resolvedNotes, so use it at once and do not keep it past
// another lookup or emptyLookups().
const QHViewNote *QHNativeDatabaseViewController::note(int row)
{
    if (row < 0 || row >= m_items.size() || !currentView)
        return nullptr;
    const TableItem::Note *item = m_items.at(row).note();
    if (!item)
        return nullptr;
    if (const auto found = m_resolvedNotes.constFind(item->id); found != m_resolvedNotes.cend())
        return &*found;
    // Ids that were not found are remembered, or each repaint of such a row would query the store
    // again.
    if (m_missingNotes.contains(item->id))
        return nullptr;
    QList<QUuid> batch;
    // One lookup covers up to 20 rows before and 99 after, so scrolling does not cost a query per
    // row. Row 50 reads rows 30 to 149, and row 5 reads 0 to 104, or fewer if the list ends
    // sooner.
    const int end = std::min<int>(row + 100, int(m_items.size()));
    for (int r = std::max(row - 20, 0); r < end; ++r) {
        const TableItem::Note *other = m_items.at(r).note();
        if (other && !m_resolvedNotes.contains(other->id) && !m_missingNotes.contains(other->id))
            batch.append(other->id);
    }
    ++m_lookupCount;
    for (QHViewNote &found : QHDatabaseViewFetch::lookup(*currentView, store(), batch))
        m_resolvedNotes.insert(found.id, std::move(found));
    for (const QUuid &id : std::as_const(batch)) {
        if (!m_resolvedNotes.contains(id))
            m_missingNotes.insert(id);
    }
    const auto found = m_resolvedNotes.constFind(item->id);
    return found == m_resolvedNotes.cend() ? nullptr : &*found;
}

// The definitions are loaded on the first question after each setItems() and kept under lower case
// names, so the match ignores case. An unknown name gives nullopt, which propertyCell() receives
// as it is.
std::optional<QHPropertyType> QHNativeDatabaseViewController::typeOf(const QString &name)
{
    if (!m_types) {
        m_types.emplace();
        for (const QHPropertyDefinition &definition : QHPropertySchemaSource::registered()->loadAll())
            m_types->insert(definition.name.toLower(), definition.type);
    }
    const auto found = m_types->constFind(name.toLower());
    return found == m_types->cend() ? std::nullopt : std::optional(*found);
}

// The single source for what a cell shows, used by painting, tool tips and chevron clicks.
// Positions outside the rows or columns give a default cell, so callers need not check first.
QHDatabaseCell QHNativeDatabaseViewController::cell(int row, int column)
{
    if (row < 0 || row >= m_items.size() || !currentView || column < 0 || column >= currentView->columns.size())
        return {};
    const TableItem &item = m_items.at(row);
    const QHDatabaseColumn &viewColumn = currentView->columns.at(column);
    if (const TableItem::Group *group = item.group()) {
        Cell cell;
        cell.kind = Cell::Kind::groupHeader;
        cell.weight = QFont::Bold;
        // The title goes in column 0 only, as in "Work  (3)" for a group of three. The other
        // columns still return a header cell, but an empty one.
        if (column == 0) {
            cell.text = group->key + QStringLiteral("  (") + QString::number(group->count) + u')';
            if (currentView->source == QHItemSource::bikeRows)
                cell.collapsed = m_collapsedGroups.contains(group->key);
        }
        return cell;
    }
    if (const TableItem::Footer *footer = item.footer())
        return QHDatabaseCells::footerCell(column == 0, viewColumn, footer->count, footer->values);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (const QHItem *entry = item.item()) {
        if (const auto *field = std::get_if<QHItemField>(&viewColumn.kind))
            return QHDatabaseCells::itemFieldCell(*field, *entry, now);
        // Item rows can fill item field columns only; any other column stays blank.
        return {};
    }
    const QHViewNote *found = note(row);
    if (!found)
        return {};
    return std::visit(QHOverloaded {
                          [&](QHDatabaseColumn::BuiltInColumn builtIn) {
                              return QHDatabaseCells::builtInCell(builtIn, *found, m_dateFormatter, now);
                          },
                          [&](const QHDatabaseColumn::UserProperty &property) {
                              return QHDatabaseCells::propertyCell(property.name, typeOf(property.name), *found);
                          },
                          [&](const QHComputedColumn &computed) {
                              return QHDatabaseCells::computedCell(
                                  computed, *found, currentView->taskGroup, QHQueryExecutor::Moment::current());
                          },
                          [&](const QHItemField &) {
                              // The reverse case, an item field column on a note row: a text cell
                              // with nothing in it.
                              Cell cell;
                              cell.kind = Cell::Kind::text;
                              cell.color = QHEditorColors::tertiaryLabel();
                              return cell;
                          },
                      },
        viewColumn.kind);
}

// Gives nothing when no row is selected or the selected row is not a note, as with items.
std::optional<QUuid> QHNativeDatabaseViewController::selectedNoteID() const
{
    const QModelIndexList rows = m_selection->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    const int row = rows.first().row();
    if (row < 0 || row >= m_items.size())
        return std::nullopt;
    const TableItem::Note *note = m_items.at(row).note();
    return note ? std::optional(note->id) : std::nullopt;
}

void QHNativeDatabaseViewController::selectRow(int row, bool focus)
{
    if (row < 0 || row >= m_items.size())
        return;
    m_selection->select(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Moves the current index without touching the selection just made. Scrolling the title table
    // is enough, because the joined bars bring the main table along.
    m_selection->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    m_titleTable->scrollTo(m_model->index(row, 0));
    if (focus)
        m_mainTable->setFocus();
}

// Skips group headers and other rows that cannot be selected. With no data row at all, the
// selection and the focus stay as they are.
void QHNativeDatabaseViewController::selectFirstDataRow()
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).isDataRow()) {
            selectRow(row, true);
            return;
        }
    }
}

QString QHNativeDatabaseViewController::info() const
{
    return m_infoBar->text();
}

void QHNativeDatabaseViewController::setInfo(const QString &text)
{
    m_infoBar->setText(text);
    // The text can change the label's size hint, and the tables start right beneath it, so
    // everything is laid out again.
    setTitlePaneWidth(titlePaneWidth());
}

void QHNativeDatabaseViewController::toggleGroupCollapse(const QString &key)
{
    if (m_collapsedGroups.contains(key))
        m_collapsedGroups.remove(key);
    else
        m_collapsedGroups.insert(key);
    // The folded set is applied while rows are built in showItemRows(), so the rows have to be
    // fetched and built again for the change to show.
    reloadRows(true);
}

// Called when the cache was rebuilt or tags changed. An inactive window reloads at once, while an
// active one keeps its rows and only reports one more pending change.
void QHNativeDatabaseViewController::dataChanged()
{
    if (!currentView)
        return;
    if (!windowIsActive) {
        reloadRows(false);
        return;
    }
    reportPending(pendingChangeCount + 1);
}
