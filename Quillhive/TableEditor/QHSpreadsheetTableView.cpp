/*
 * Turns mouse, key and drop events on a table view into one cell range and calls to installed
 * closures. A left press on a cell only arms tracking; movement past the threshold makes it a
 * range drag, and release without one selects the cell and reports the click. Painting lays the
 * range's fill under the cells and the grid and outline over them. The base class sees only the
 * events handed on explicitly, so its own selection and editing stay out of the way. Editing state
 * is read from the base view's current index.
 */
#include "QHSpreadsheetTableView.h"

#include "QHTableHoverOverlay.h"

#include "Quillhive/Themes/QHTheme.h"

#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <climits>

QHSpreadsheetTableView::QHSpreadsheetTableView(QWidget *parent)
    : QTableView(parent)
{
    setShowGrid(false);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(NoSelection);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(DropOnly);
    setWordWrap(true);
    setTabKeyNavigation(false);
    // Hidden, the vertical header still supplies the row heights and the default height used as
    // the pitch below the data.
    verticalHeader()->hide();
}

void QHSpreadsheetTableView::setSelectedCellRange(const std::optional<CellRange> &range)
{
    // Anchor and focus are compared, not just the rectangle, so the same cells selected from the
    // opposite corner count as a change.
    if (range == m_range)
        return;
    m_range = range;
    viewport()->update();
    // The column header shows part of the range too, so it must repaint along with the body.
    horizontalHeader()->viewport()->update();
}

std::optional<QRect> QHSpreadsheetTableView::selectionRect() const
{
    const int rows = model() ? model()->rowCount() : 0;
    const int columns = model() ? model()->columnCount() : 0;
    // Only maxRow is checked against the header row: a range from -1 to 2 passes and is drawn from
    // row 0 down, while one wholly in the header has no rectangle here.
    if (!m_range || m_range->maxRow() < 0 || m_range->maxRow() >= rows || m_range->minCol() < 0
        || m_range->maxCol() >= columns)
        return std::nullopt;
    const int top = rowViewportPosition(std::max(m_range->minRow(), 0));
    const int bottom = rowViewportPosition(m_range->maxRow()) + rowHeight(m_range->maxRow());
    int left = INT_MAX;
    int right = INT_MIN;
    // Columns can stand in another visual order than their logical one, so the outer edges are
    // found over all the columns of the range, not taken from its two ends.
    for (int c = m_range->minCol(); c <= m_range->maxCol(); ++c) {
        left = std::min(left, columnViewportPosition(c));
        right = std::max(right, columnViewportPosition(c) + columnWidth(c));
    }
    // A QRect built from two points includes its bottom right pixel, hence the subtraction of 1.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

int QHSpreadsheetTableView::rowForEmptyClick(int y) const
{
    const int rows = model() ? model()->rowCount() : 0;
    if (const int row = rowAt(y); row >= 0)
        return row;
    const int pitch = verticalHeader()->defaultSectionSize();
    // Without rows the empty grid starts at the scrolled origin rather than below a last row.
    const int base = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : -verticalOffset();
    if (pitch <= 0)
        return rows;
    // With 3 rows ending at 72 and a pitch of 24, y = 100 gives 3 + 28 / 24 = row 4. The lower
    // bound of 0 keeps the result at or past the end.
    return rows + std::max(0, (y - base) / pitch);
}

int QHSpreadsheetTableView::dropRowAt(int y) const
{
    const int rows = model() ? model()->rowCount() : 0;
    const int row = rowAt(y);
    if (row < 0)
        return y < 0 ? 0 : rows;
    // The row's midpoint decides. For a row at 60 that is 30 high, y = 74 drops above it and y =
    // 75 below it.
    return y < rowViewportPosition(row) + rowHeight(row) / 2 ? row : row + 1;
}

bool QHSpreadsheetTableView::dropRow(const QMimeData *data, int y)
{
    bool ok = false;
    // The payload is the source row's index as decimal text. Missing or non-numeric data leaves ok
    // false, and the closure is not called.
    const int source = QString::fromLatin1(data->data(QString::fromLatin1(rowMimeType))).toInt(&ok);
    return ok && onRowDropped && onRowDropped(source, dropRowAt(y));
}

QWidget *QHSpreadsheetTableView::cellEditor() const
{
    if (state() != EditingState)
        return nullptr;
    // The editor is looked up through the current index, so editedRow and editedColumn depend on
    // the edited cell staying current.
    return indexWidget(currentIndex());
}

int QHSpreadsheetTableView::editedRow() const
{
    return cellEditor() ? currentIndex().row() : -1;
}

int QHSpreadsheetTableView::editedColumn() const
{
    return cellEditor() ? currentIndex().column() : -1;
}

void QHSpreadsheetTableView::endCellEditing()
{
    if (QWidget *editor = cellEditor()) {
        // The commit has to come before the close, since closing discards the editor and the text
        // in it. NoHint keeps the view from opening a neighbouring cell afterwards.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void QHSpreadsheetTableView::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        const int r = rowAt(point.y());
        const int c = columnAt(point.x());
        // A right press inside the range keeps it, so a context menu can act on all its cells;
        // outside, the range moves to the cell pressed.
        if (r >= 0 && c >= 0 && (!m_range || !m_range->contains(r, c)))
            setSelectedCellRange(CellRange::single(r, c));
        QTableView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The overlay gets the press first, in its own coordinates. If it takes it, focus, range and
    // tracking stay as they were.
    if (m_overlay && m_overlay->handlePress(m_overlay->mapFrom(viewport(), point)))
        return;
    setFocus(Qt::MouseFocusReason);
    const int r = rowAt(point.y());
    const int c = columnAt(point.x());
    if (r < 0 || c < 0) {
        setSelectedCellRange(std::nullopt);
        m_dragging = false;
        const int targetRow = rowForEmptyClick(point.y());
        const int columns = model() ? model()->columnCount() : 0;
        if (columns == 0)
            return;
        // A press below the rows keeps the column it hit; one right of the columns falls back to
        // the last column.
        const int targetColumn = c >= 0 ? c : columns - 1;
        if (onClickEmptyCell)
            onClickEmptyCell(targetRow, targetColumn);
        return;
    }
    // Shift extends from the existing anchor and arms no tracking, so the following release
    // reports no click.
    if (event->modifiers() & Qt::ShiftModifier) {
        if (!m_range)
            setSelectedCellRange(CellRange { r, c, r, c });
        else
            setSelectedCellRange(CellRange { m_range->anchorRow, m_range->anchorCol, r, c });
        return;
    }
    // The range is left alone until the release or the start of a drag settles what this press
    // means.
    m_tracking = true;
    m_dragging = false;
    m_pressPoint = event->position();
    m_pressRow = r;
    m_pressColumn = c;
    m_pressClicks = 1;
}

void QHSpreadsheetTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends this in place of the second press, so it repeats the press handling. The first
    // release has already reported a count of 1; the second reports 2. Tracking is unset if the
    // press missed the cells or was taken by the overlay.
    mousePressEvent(event);
    if (m_tracking)
        m_pressClicks = 2;
}

void QHSpreadsheetTableView::trackDrag(QPointF position)
{
    const QPoint point = position.toPoint();
    if (!m_dragging) {
        const QPointF delta = position - m_pressPoint;
        // Squared lengths avoid a root: a move of (3, 2) gives 13, under 16, and is still a click,
        // while (3, 3) gives 18 and starts the drag. Once started, a drag stays one even if the
        // pointer returns to where it began.
        if (delta.x() * delta.x() + delta.y() * delta.y() < dragThreshold * dragThreshold)
            return;
        m_dragging = true;
        setSelectedCellRange(CellRange::single(m_pressRow, m_pressColumn));
    }
    const int rows = model()->rowCount();
    const int columns = model()->columnCount();
    int r = rowAt(point.y());
    int c = columnAt(point.x());
    // Outside the cells the focus sticks to the nearest edge: above the viewport to row 0, past
    // the last row to the last one. Columns work alike.
    if (r < 0)
        r = point.y() < 0 ? 0 : std::max(0, rows - 1);
    if (c < 0)
        c = point.x() < 0 ? 0 : std::max(0, columns - 1);
    setSelectedCellRange(CellRange { m_pressRow, m_pressColumn, r, c });
    scrollTo(model()->index(r, c));
}

void QHSpreadsheetTableView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (m_tracking && (event->buttons() & Qt::LeftButton)) {
        trackDrag(event->position());
        return;
    }
    if (m_overlay)
        m_overlay->pointerMoved(m_overlay->mapFrom(viewport(), point));
}

void QHSpreadsheetTableView::leaveEvent(QEvent *event)
{
    if (m_overlay)
        m_overlay->pointerLeft();
    QTableView::leaveEvent(event);
}

void QHSpreadsheetTableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    if (!m_tracking)
        return;
    m_tracking = false;
    // The press state is cleared before the closure runs, so a closure that re-enters the view
    // finds no press pending. A finished drag keeps its range and reports no click.
    const bool dragged = m_dragging;
    m_dragging = false;
    if (dragged)
        return;
    setSelectedCellRange(CellRange::single(m_pressRow, m_pressColumn));
    if (onCellClicked)
        onCellClicked(m_pressRow, m_pressColumn, m_pressClicks);
}

void QHSpreadsheetTableView::keyPressEvent(QKeyEvent *event)
{
    if (!m_range || m_range->minCol() < 0) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Number pad keys, and arrow keys on macOS, carry the keypad modifier, which would defeat the
    // exact comparison with Shift below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    const int rows = model()->rowCount();
    const int columns = model()->columnCount();
    if (arrow && mods == Qt::ShiftModifier) {
        int r = m_range->focusRow + (key == Qt::Key_Down) - (key == Qt::Key_Up);
        int c = m_range->focusCol + (key == Qt::Key_Right) - (key == Qt::Key_Left);
        // The clamp also brings a focus in the header row, -1, into the body: Down gives 0, and Up
        // gives -2, raised to 0.
        r = std::clamp(r, 0, std::max(0, rows - 1));
        c = std::clamp(c, 0, std::max(0, columns - 1));
        setSelectedCellRange(CellRange { m_range->anchorRow, m_range->anchorCol, r, c });
        scrollTo(model()->index(r, c));
        return;
    }
    // Editing, clearing and moving start from the anchor, not the focus. An anchor in the header
    // row counts as row 0.
    const int row = std::max(0, m_range->anchorRow);
    const int column = std::max(0, m_range->anchorCol);
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QTableView::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
        if (onCellShouldEdit)
            onCellShouldEdit(row, column, std::nullopt);
        return;
    }
    // With several cells selected these keys pass through to the base class: their text is a
    // control character or 0x7f, which the typing test below rejects.
    if (m_range->isSingleCell() && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        if (onCellClearRequested)
            onCellClearRequested(row, column);
        return;
    }
    std::optional<CellMoveDirection> direction;
    if (key == Qt::Key_Tab)
        direction = CellMoveDirection::right;
    else if (key == Qt::Key_Backtab)
        direction = CellMoveDirection::left;
    else if (key == Qt::Key_Left)
        direction = CellMoveDirection::left;
    else if (key == Qt::Key_Right)
        direction = CellMoveDirection::right;
    else if (key == Qt::Key_Down)
        direction = CellMoveDirection::down;
    else if (key == Qt::Key_Up)
        direction = CellMoveDirection::up;
    if (direction) {
        // The range is not moved here; the closure decides where the selection goes.
        if (onCellMoveRequested)
            onCellMoveRequested(row, column, *direction);
        return;
    }
    const QString text = event->text();
    // Typing a printable character, a space included, starts an edit with that text as its initial
    // content.
    if (!text.isEmpty() && text.front() >= QChar(0x20) && text.front() != QChar(0x7f)) {
        if (onCellShouldEdit)
            onCellShouldEdit(row, column, text);
        return;
    }
    QTableView::keyPressEvent(event);
}

void QHSpreadsheetTableView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect clip = event->rect();
    if (const std::optional<QRect> selection = selectionRect()) {
        const QRect area = selection->intersected(clip);
        if (!area.isEmpty()) {
            painter.fillRect(area, QHTheme::shared().tableEditorRangeSelectionFill());
        }
    }
    // The base class opens its own painter on the viewport, and only one may be active on it at a
    // time. Fill, cells and grid therefore take turns.
    painter.end();
    QTableView::paintEvent(event);

    painter.begin(viewport());
    QPainterPath grid;
    const int rows = model() ? model()->rowCount() : 0;
    const int pitch = verticalHeader()->defaultSectionSize();
    // A pitch of 0 would keep the loop below the data from ever advancing.
    if (pitch > 0) {
        auto horizontal = [&](int y) {
            if (y >= clip.top() && y <= clip.bottom() + 1) {
                grid.moveTo(clip.left(), y + 0.5);
                grid.lineTo(clip.right() + 1, y + 0.5);
            }
        };
        for (int r = 0; r < rows; ++r)
            horizontal(rowViewportPosition(r));
        // Lines go on from the bottom of the last row, which may be taller than the pitch, so they
        // match the rows rowForEmptyClick counts.
        for (int y = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : -verticalOffset();
             y <= clip.bottom() + 1; y += pitch)
            horizontal(y);
    }
    const QHeaderView *header = horizontalHeader();
    int lastRight = -horizontalOffset();
    int lastWidth = 0;
    // Visual order makes lastRight and lastWidth end up with the rightmost section shown, from
    // which the empty columns continue.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const int x = columnViewportPosition(logical) + columnWidth(logical);
        if (x >= clip.left() && x <= clip.right() + 1) {
            grid.moveTo(x - 0.5, clip.top());
            grid.lineTo(x - 0.5, clip.bottom() + 1);
        }
        lastRight = x;
        lastWidth = columnWidth(logical);
    }
    const int step = header->count() > 0 ? lastWidth : 60;
    // If every section is hidden the width stays 0, and the loop would not end.
    if (step > 0) {
        for (int x = lastRight + step; x <= clip.right() + 1; x += step) {
            if (x >= clip.left()) {
                grid.moveTo(x - 0.5, clip.top());
                grid.lineTo(x - 0.5, clip.bottom() + 1);
            }
        }
    }
    painter.setPen(QPen(QHTheme::shared().tableEditorGridLine(), 1));
    painter.drawPath(grid);
    if (const std::optional<QRect> selection = selectionRect()) {
        const QRect area = selection->intersected(clip);
        if (!area.isEmpty()) {
            painter.setPen(QPen(QHTheme::shared().tableEditorRangeSelectionStroke(), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

void QHSpreadsheetTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(rowMimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QHSpreadsheetTableView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(rowMimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QHSpreadsheetTableView::dropEvent(QDropEvent *event)
{
    if (!dropRow(event->mimeData(), event->position().toPoint().y())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
