/*
 * Turns a list of note ids into painted cards. setIDs resets the model, the reset makes
 * invalidateLayout run the waterfall layout, and painting, hit testing and keyboard moves then
 * read their frames from that one layout. Frames are kept in content coordinates, while Qt's
 * events and rectangles are in viewport coordinates, so verticalOffset is added on the way in and
 * subtracted on the way out. Mouse handlers share the press fields: a press fills them, a drag
 * marks itself there, and the release decides from them. Selection changes reach the host through
 * selectionChanged unless m_quiet is set.
 */
#include "Quillhive/Gallery/QHGalleryCollectionView.h"

#include "QHCore/NoteFiles/QHNoteDrag.h"
#include "Quillhive/Gallery/QHGalleryCard.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

// ---- Model ----

QVariant QHGalleryModel::data(const QModelIndex &index, int role) const
{
    // Only noteIDRole has a value. The view paints the cards itself and so needs no display or
    // decoration role.
    if (!index.isValid() || index.row() >= m_ids.size() || role != noteIDRole)
        return {};
    return QVariant::fromValue(m_ids.at(index.row()));
}

// The invalid index stands for the space around the cards and takes drops; a card can be selected
// and dragged but is no drop target of its own.
Qt::ItemFlags QHGalleryModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

// Replaces the whole list as a model reset, so selection and current index are lost and a caller
// that wants them back must select again. The row index is filled before endResetModel because
// listeners may look up rows at once. With an id listed twice, say in rows 2 and 5, the later
// insert wins and row() gives 5.
void QHGalleryModel::setIDs(const QList<QUuid> &ids)
{
    beginResetModel();
    m_ids = ids;
    m_rows.clear();
    m_rows.reserve(ids.size());
    for (int i = 0; i < ids.size(); ++i)
        m_rows.insert(ids.at(i), i);
    endResetModel();
}

std::optional<QUuid> QHGalleryModel::noteID(int row) const
{
    if (row < 0 || row >= m_ids.size())
        return std::nullopt;
    return m_ids.at(row);
}

// ---- View ----

class QHGalleryCollectionView::HeightSource : public QHWaterfallLayoutDelegate {
public:
    explicit HeightSource(QHGalleryCollectionView *view)
        : m_view(view)
    {
    }
    bool waterfallLayoutShowsSectionHeaders(const QHWaterfallLayout &) const override { return false; }
    // Called during prepareLayout, so the model must already hold the new ids. A position without
    // an id gets the layout's own fallback height, and the host isn't asked.
    double waterfallLayoutHeightForItem(const QHWaterfallLayout &, const QHIndexPath &path, double width) const override
    {
        const std::optional<QUuid> id = m_view->m_model->noteID(path.item);
        return id ? m_view->m_host->cardHeight(*id, width) : QHWaterfallLayout::heightWithoutDelegate;
    }

private:
    QHGalleryCollectionView *m_view;
};

QHGalleryCollectionView::QHGalleryCollectionView(QHGalleryCollectionHost *host, QWidget *parent)
    : QAbstractItemView(parent)
    , m_host(host)
    , m_model(new QHGalleryModel(this))
    , m_heights(std::make_shared<HeightSource>(this))
{
    setObjectName(QStringLiteral("QHGalleryCollectionView"));
    // Set before the modelReset connection below: the base class connects its own reset here, so
    // it has dropped its old state by the time the layout is made anew.
    setModel(m_model);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectItems);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // Qt's own drop marker stays off; paintEvent draws m_dropIndicator instead, where the host has
    // put it.
    setDropIndicatorShown(false);
    setAutoScroll(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(NoEditTriggers);
    verticalScrollBar()->setSingleStep(24);
    m_layout.delegate = m_heights;
    // Row numbers mean nothing after a reset, so the right-clicked row goes, and the frames are
    // computed again for the new ids.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_rightClickedRow.reset();
        invalidateLayout();
    });
}

QHGalleryCollectionView::~QHGalleryCollectionView() = default;

// The order matters: the layout needs the width and count before it can prepare, and
// updateGeometries needs the resulting content height for the scroll range. A new range may show
// or hide the scroll bar and so change the viewport's width, which comes back through resizeEvent.
void QHGalleryCollectionView::invalidateLayout()
{
    const double width = viewport()->width();
    m_layout.view = QHWaterfallView { width, width, { m_model->rowCount() } };
    m_layout.prepareLayout();
    updateGeometries();
    viewport()->update();
}

int QHGalleryCollectionView::columnCount() const
{
    return m_layout.columnCount;
}

std::optional<QRectF> QHGalleryCollectionView::contentFrame(int row) const
{
    // Items are laid out in row order in one section.
    if (row < 0 || row >= m_layout.itemAttributes.size())
        return std::nullopt;
    return m_layout.itemAttributes.at(row).frame;
}

QRectF QHGalleryCollectionView::visibleContentRect() const
{
    return QRectF(0, verticalOffset(), viewport()->width(), viewport()->height());
}

// Asks the layout for what meets the rectangle and keeps the items only, so the rows returned can
// be used with contentFrame.
QList<int> QHGalleryCollectionView::rowsIn(const QRectF &contentRect) const
{
    QList<int> rows;
    for (const QHWaterfallAttributes &attributes : m_layout.attributesInRect(contentRect)) {
        if (attributes.kind == QHWaterfallAttributes::Kind::item)
            rows.append(attributes.indexPath.item);
    }
    return rows;
}

std::optional<int> QHGalleryCollectionView::rowAt(const QPoint &viewportPoint) const
{
    // From viewport to content: at y 40 with the view scrolled by 500, the point looked up is at y
    // 540.
    const QPointF point(viewportPoint.x(), viewportPoint.y() + verticalOffset());
    for (const int row : rowsIn(QRectF(point, QSizeF(1, 1)))) {
        // The layout is asked with a 1 by 1 rectangle, which can touch a card just beside the
        // point, so the frame itself has the last word.
        if (contentFrame(row)->contains(point))
            return row;
    }
    return std::nullopt;
}

// Replaces the selection; no rows clears it. Rows outside the model are passed over while
// selecting. The first row also becomes the current one, so the next arrow key starts there.
void QHGalleryCollectionView::selectRowsQuietly(const QList<int> &rows, bool scroll)
{
    // The former value is put back at the end rather than false, so a quiet call inside another
    // one doesn't end the outer silence.
    const bool quiet = std::exchange(m_quiet, true);
    QItemSelection selection;
    for (const int row : rows) {
        const QModelIndex index = m_model->index(row);
        if (index.isValid())
            selection.select(index, index);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.isEmpty()) {
        selectionModel()->setCurrentIndex(m_model->index(rows.first()), QItemSelectionModel::NoUpdate);
        if (scroll)
            scrollToRow(rows.first(), true);
    }
    m_quiet = quiet;
}

QList<int> QHGalleryCollectionView::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows.append(index.row());
    return rows;
}

// Centred always moves: a card centred at y 900 in a viewport 600 high gives 600. Otherwise the
// view moves only as far as needed, and not at all for a card fully in sight. The scroll bar
// clamps values beyond its range, so cards near either end need no special case.
void QHGalleryCollectionView::scrollToRow(int row, bool centred)
{
    const std::optional<QRectF> frame = contentFrame(row);
    if (!frame)
        return;
    QScrollBar *bar = verticalScrollBar();
    if (centred) {
        bar->setValue(int(frame->center().y() - viewport()->height() / 2.0));
        return;
    }
    const QRectF visible = visibleContentRect();
    if (frame->top() < visible.top())
        bar->setValue(int(frame->top()));
    else if (frame->bottom() > visible.bottom())
        bar->setValue(int(frame->bottom() - viewport()->height()));
}

void QHGalleryCollectionView::setDropIndicator(const std::optional<QRectF> &frame)
{
    // Setting the same marker again, as repeated drag moves can do, costs no repaint.
    if (m_dropIndicator == frame)
        return;
    m_dropIndicator = frame;
    viewport()->update();
}

QRect QHGalleryCollectionView::visualRect(const QModelIndex &index) const
{
    const std::optional<QRectF> frame = index.isValid() ? contentFrame(index.row()) : std::nullopt;
    if (!frame)
        return {};
    // Rounded outwards to whole pixels, so a card with a fractional frame is covered completely.
    return frame->translated(0, -verticalOffset()).toAlignedRect();
}

void QHGalleryCollectionView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (index.isValid())
        scrollToRow(index.row(), hint == PositionAtCenter);
}

QModelIndex QHGalleryCollectionView::indexAt(const QPoint &point) const
{
    const std::optional<int> row = rowAt(point);
    return row ? m_model->index(*row) : QModelIndex();
}

// Compares the centres of all cards with that of the starting card; half its width decides whether
// another card counts as the same column. None when nothing lies that way. On equal distance the
// lower row wins, as only a strictly smaller distance replaces the best.
std::optional<int> QHGalleryCollectionView::rowInDirection(int from, Qt::Key key) const
{
    const std::optional<QRectF> start = contentFrame(from);
    if (!start)
        return std::nullopt;
    const QPointF origin = start->center();
    std::optional<int> best;
    double bestDistance = 0;
    for (int row = 0; row < m_layout.itemAttributes.size(); ++row) {
        if (row == from)
            continue;
        const QRectF frame = m_layout.itemAttributes.at(row).frame;
        const QPointF centre = frame.center();
        const double dx = centre.x() - origin.x();
        const double dy = centre.y() - origin.y();
        bool ahead = false;
        double distance = 0;
        switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            // The same column, above or below.
            ahead = std::abs(dx) < start->width() / 2 && (key == Qt::Key_Up ? dy < 0 : dy > 0);
            distance = std::abs(dy);
            break;
        default:
            // The next column over, the card nearest in height.
            ahead = std::abs(dx) >= start->width() / 2 && (key == Qt::Key_Left ? dx < 0 : dx > 0);
            // Sideways distance weighs four times, so a nearer column is preferred. With columns
            // 210 apart, a card one column over and 30 lower scores 870, against 1680 for one two
            // columns over at the same height.
            distance = std::abs(dx) * 4 + std::abs(dy);
            break;
        }
        if (ahead && (!best || distance < bestDistance)) {
            best = row;
            bestDistance = distance;
        }
    }
    return best;
}

// Called by the base class for navigation keys. Without a current card the first one is taken;
// with no neighbour in the direction, or for an action not listed such as paging, the current card
// stays.
QModelIndex QHGalleryCollectionView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int count = m_model->rowCount();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return m_model->index(0);
    const int row = current.row();
    std::optional<int> next;
    switch (cursorAction) {
    case MoveUp:
        next = rowInDirection(row, Qt::Key_Up);
        break;
    case MoveDown:
        next = rowInDirection(row, Qt::Key_Down);
        break;
    case MoveLeft:
        next = rowInDirection(row, Qt::Key_Left);
        break;
    case MoveRight:
        next = rowInDirection(row, Qt::Key_Right);
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = count - 1;
        break;
    case MovePrevious:
        next = std::max(row - 1, 0);
        break;
    case MoveNext:
        next = std::min(row + 1, count - 1);
        break;
    default:
        break;
    }
    return m_model->index(next.value_or(row));
}

int QHGalleryCollectionView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

void QHGalleryCollectionView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    // The rectangle arrives in viewport coordinates and its corners may be in any order, hence
    // normalized before the shift into the content.
    const QRectF content = QRectF(rect.normalized()).translated(0, verticalOffset());
    QItemSelection selection;
    for (const int row : rowsIn(content)) {
        const QModelIndex index = m_model->index(row);
        selection.select(index, index);
    }
    // Applied even when no card was met, so a command that clears still empties the selection.
    selectionModel()->select(selection, command);
}

QRegion QHGalleryCollectionView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    // Takes in 4 pixels around the card as well as the card itself.
    for (const QModelIndex &index : selection.indexes())
        region += visualRect(index).adjusted(-4, -4, 4, 4);
    return region;
}

void QHGalleryCollectionView::updateGeometries()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // The furthest offset that still fills the viewport: a content height of 1200.3 in a viewport
    // of 700 gives 1201 - 700 = 501. Content shorter than the viewport gives 0, so nothing
    // scrolls.
    bar->setRange(0, std::max(0, int(std::ceil(m_layout.contentHeight)) - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

void QHGalleryCollectionView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const double offset = verticalOffset();
    // From here on everything is painted in content coordinates, so card frames and the drop
    // marker are used as they are.
    painter.translate(0, -offset);
    const double scale = m_host->cardScale();
    const QItemSelectionModel *selection = selectionModel();
    for (const int row : rowsIn(visibleContentRect())) {
        const std::optional<QUuid> id = m_model->noteID(row);
        const GalleryNoteData *data = id ? m_host->cardData(*id) : nullptr;
        // A card the host has no data for leaves its place empty; the others keep their frames.
        if (!data)
            continue;
        QHGalleryCard::paint(painter, *contentFrame(row), *data, m_host->cardImage(*id),
            selection->isSelected(m_model->index(row)), scale);
    }
    // Painted last, so the marker lies over the cards.
    if (m_dropIndicator) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QHTheme::shared().accentText());
        painter.drawRoundedRect(*m_dropIndicator, 2, 2);
    }
}

void QHGalleryCollectionView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    // The layout has no view until its first pass, so the first resize lays out whatever the
    // bounds check says. The host is told afterwards, when the frames already fit the new size.
    if (m_layout.shouldInvalidateForBoundsChange(QRectF(viewport()->rect())) || !m_layout.view)
        invalidateLayout();
    m_host->visibleAreaChanged();
}

// Moves no pixels: the scroll bar already holds the new offset, and a full repaint draws the cards
// there.
void QHGalleryCollectionView::scrollContentsBy(int, int)
{
    viewport()->update();
    m_host->visibleAreaChanged();
}

void QHGalleryCollectionView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    viewport()->update();
    // Whatever changes the selection without m_quiet is reported as the user's doing, so program
    // code should go through selectRowsQuietly.
    if (m_quiet)
        return;
    QList<int> rows;
    for (const QModelIndex &index : selected.indexes())
        rows.append(index.row());
    // Only newly selected rows count; a change that merely deselects, such as Escape, isn't
    // reported. The arrow flag and modifiers come from the key or mouse handler that ran last.
    if (!rows.isEmpty())
        m_host->selectionMadeByUser(rows, m_isArrowKeyDriven, m_selectionModifiers);
}

void QHGalleryCollectionView::keyPressEvent(QKeyEvent *event)
{
    // Stored before the key is handled, because selectionChanged runs inside the base call and
    // passes them to the host.
    m_selectionModifiers = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Escape:
        if (selectionModel()->hasSelection()) {
            clearSelection();
            return;
        }
        // With nothing to clear, the key is left unaccepted so that a parent widget can use it.
        event->ignore();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_host->openSelectedNote();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // With a single column there is no card to the side, so left and right leave the gallery;
        // with more they join up and down below.
        if (columnCount() == 1) {
            if (event->key() == Qt::Key_Left)
                m_host->leaveLeft();
            else
                m_host->leaveRight();
            return;
        }
        [[fallthrough]];
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // True just during the base call, in which moveCursor and selectionChanged run, so a later
        // click isn't taken for an arrow move.
        m_isArrowKeyDriven = true;
        QAbstractItemView::keyPressEvent(event);
        m_isArrowKeyDriven = false;
        return;
    }
    default:
        QAbstractItemView::keyPressEvent(event);
    }
}

void QHGalleryCollectionView::mousePressEvent(QMouseEvent *event)
{
    m_selectionModifiers = event->modifiers();
    m_dragBeganSinceMouseDown = false;
    m_pendingAlreadySelectedClick.reset();
    m_pressPoint = event->position().toPoint();
    m_pressRow = rowAt(m_pressPoint);
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && m_pressRow) {
        // Looked at before the base class handles the press. Afterwards a card clicked for the
        // first time would also be the only selected one, and its release would open it as a
        // second click.
        const QList<int> selected = selectedRows();
        if (selected == QList<int> { *m_pressRow })
            m_pendingAlreadySelectedClick = m_pressRow;
    }
    // A press on a selected card keeps a selection of several, so all of it can be dragged.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && m_pressRow
        && selectionModel()->isSelected(m_model->index(*m_pressRow)) && selectedRows().size() > 1) {
        setCurrentIndex(m_model->index(*m_pressRow));
        return;
    }
    QAbstractItemView::mousePressEvent(event);
}

void QHGalleryCollectionView::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the sum of both axes: with a start distance of 10, a move of 6 across and 4
    // down begins the drag. While the left button is held the base class isn't called, so it
    // starts neither a drag nor a rubber band of its own.
    if ((event->buttons() & Qt::LeftButton) && m_pressRow
        && (event->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        startDrag(Qt::MoveAction | Qt::CopyAction);
        // Cleared after startDrag, which reads it; further moves of the same press then can't
        // start a second drag.
        m_pressRow.reset();
        return;
    }
    if (!(event->buttons() & Qt::LeftButton))
        QAbstractItemView::mouseMoveEvent(event);
}

void QHGalleryCollectionView::mouseReleaseEvent(QMouseEvent *event)
{
    QAbstractItemView::mouseReleaseEvent(event);
    // A plain click on one card of a selection of several selects that card alone.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && m_pressRow
        && !m_dragBeganSinceMouseDown && selectedRows().size() > 1)
        selectionModel()->select(m_model->index(*m_pressRow), QItemSelectionModel::ClearAndSelect);
    m_pressRow.reset();
    // Taken out before the host is called, so no click stays pending. A press that became a drag
    // opens nothing.
    const std::optional<int> pending = std::exchange(m_pendingAlreadySelectedClick, std::nullopt);
    if (pending && !m_dragBeganSinceMouseDown)
        m_host->openNote(*pending);
}

void QHGalleryCollectionView::contextMenuEvent(QContextMenuEvent *event)
{
    const QPoint point = event->pos();
    const std::optional<int> row = rowAt(point);
    // Stored before the menu is shown, so the host can read it while building the menu; none for
    // empty space.
    m_rightClickedRow = row;
    // A right click within the selection keeps it, so the menu can act on several cards. Outside
    // it, the clicked card is selected quietly, since a menu shouldn't count as choosing the note.
    if (row && !selectionModel()->isSelected(m_model->index(*row)))
        selectRowsQuietly({ *row }, false);
    m_host->showContextMenu(point, row);
}

void QHGalleryCollectionView::startDrag(Qt::DropActions supportedActions)
{
    if (!m_pressRow)
        return;
    const std::optional<QByteArray> data = m_host->dragData(*m_pressRow);
    // Leaves before dragStarted, so the host sees dragStarted and dragEnded in pairs or not at
    // all.
    if (!data)
        return;
    // Set before the drag runs, so that a release after it neither narrows the selection nor opens
    // the note.
    m_dragBeganSinceMouseDown = true;
    m_host->dragStarted();
    auto *mime = new QMimeData;
    mime->setData(QHNoteDrag::mimeType, *data);
    auto *drag = new QDrag(this);
    // The drag takes ownership of the mime data, and Qt deletes the drag itself once it is over.
    drag->setMimeData(mime);
    if (const std::optional<QRectF> frame = contentFrame(*m_pressRow)) {
        QPixmap picture(frame->size().toSize());
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        const std::optional<QUuid> id = m_model->noteID(*m_pressRow);
        if (const GalleryNoteData *card = id ? m_host->cardData(*id) : nullptr)
            QHGalleryCard::paint(painter, QRectF(QPointF(0, 0), frame->size()), *card, m_host->cardImage(*id), true,
                m_host->cardScale());
        // Painting must end before the pixmap is scaled. A card of 240 by 300 becomes 160 by 200;
        // one narrower than 160 keeps its size.
        painter.end();
        drag->setPixmap(picture.scaledToWidth(std::min(picture.width(), 160), Qt::SmoothTransformation));
    }
    // Blocks until the drop or cancel. The resulting action isn't used: no rows are removed here,
    // and the list changes only through setIDs.
    drag->exec(supportedActions, Qt::MoveAction);
    m_host->dragEnded();
}

void QHGalleryCollectionView::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt gives a source only for drags begun in this application, which is how the host learns
    // where the data comes from.
    if (m_host->validateDrop(event->mimeData(), event->source() != nullptr, event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QHGalleryCollectionView::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_host->validateDrop(event->mimeData(), event->source() != nullptr, event->position().toPoint())) {
        event->setDropAction(Qt::MoveAction);
        // Plain accept keeps the move action just set; acceptProposedAction would put the proposed
        // one back.
        event->accept();
    } else {
        event->ignore();
    }
}

void QHGalleryCollectionView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_host->dropLeft();
    QAbstractItemView::dragLeaveEvent(event);
}

void QHGalleryCollectionView::dropEvent(QDropEvent *event)
{
    if (m_host->acceptDrop(event->mimeData(), event->source() != nullptr, event->position().toPoint())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
    // Follows a refused drop too, because Qt sends no leave event after a drop and the host would
    // otherwise not hear that the drag is over.
    m_host->dropLeft();
}

bool QHGalleryCollectionView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<int> row = rowAt(help->pos());
        const std::optional<QUuid> id = row ? m_model->noteID(*row) : std::nullopt;
        const GalleryNoteData *data = id ? m_host->cardData(*id) : nullptr;
        if (data) {
            // Laid out with the same frame and scale as in paintEvent, so the parts tested are
            // where they were drawn.
            const QHGalleryCard::Layout parts = QHGalleryCard::layout(*contentFrame(*row), *data, m_host->cardScale());
            const QHGalleryCard::Hit hit
                = QHGalleryCard::hitTest(parts, *data, QPointF(help->pos().x(), help->pos().y() + verticalOffset()));
            if (hit.part == QHGalleryCard::Hit::Part::pill) {
                QToolTip::showText(help->globalPos(), hit.tag, viewport());
                return true;
            }
            if (hit.part == QHGalleryCard::Hit::Part::ring) {
                QToolTip::showText(help->globalPos(),
                    QStringLiteral("%1 of %2 tasks done")
                        .arg(data->doneTaskCount)
                        .arg(data->doneTaskCount + data->activeTaskCount),
                    viewport());
                return true;
            }
        }
        // Over other parts of a card or empty space, a tip still showing from a pill or ring is
        // taken away.
        QToolTip::hideText();
        return true;
    }
    return QAbstractItemView::viewportEvent(event);
}
