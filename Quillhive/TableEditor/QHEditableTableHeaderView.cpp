/*
 * Draws a table's column header and handles its mouse gestures: a menu arrow on the hovered
 * column, a sort triangle, renaming in place and a shift-drag that extends from the header into
 * the table. The view changes no table data itself; it reports through callbacks, which are tested
 * before each call, and reads titles and alignments from the model. Columns are tracked by logical
 * index, so marks and edits stay with their column when sections are moved. A shift-press is held
 * back from the base class until release, when it is either dropped as a drag or replayed as a
 * click.
 */
#include "QHEditableTableHeaderView.h"

#include "Quillhive/Themes/QHTheme.h"

#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

#include <cstdlib>

namespace QHTableHeaderCell {

// With a sort mark, 34 pixels at the right are kept free for the triangle and the menu arrow. In a
// frame 100 wide that leaves 100 - 8 - 34 = 58 for the title, and a right-aligned title 30 wide
// starts at 100 - 4 - 34 - 30 = 32. Centring uses the whole frame and takes no account of the
// reserve.
QRectF titleRect(const QRectF &frame, qreal width, qreal height, QHTableData::Column::Alignment alignment,
    SortDirection sort)
{
    const qreal reserve = sort == SortDirection::none ? 0 : 34;
    const qreal available = frame.width() - 8 - reserve;
    qreal x = frame.left() + 4;
    if (alignment == QHTableData::Column::Alignment::center)
        x = frame.left() + (frame.width() - width) * 0.5;
    else if (alignment == QHTableData::Column::Alignment::right)
        x = frame.right() - 4 - reserve - width;
    return QRectF(x, frame.top() + (frame.height() - height) * 0.5, std::min(available, width), height);
}

// Used for both the painted title and the rename field, so the text keeps its size when editing
// starts.
QFont titleFont()
{
    QFont font;
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace QHTableHeaderCell

namespace {

// The model supplies the alignment as an int under Qt::UserRole of the horizontal header; no model
// or no value means none.
QHTableData::Column::Alignment alignmentOf(const QAbstractItemModel *model, int section)
{
    if (!model)
        return QHTableData::Column::Alignment::none;
    const QVariant value = model->headerData(section, Qt::Horizontal, Qt::UserRole);
    return value.isValid() ? QHTableData::Column::Alignment(value.toInt()) : QHTableData::Column::Alignment::none;
}

} // namespace

QHEditableTableHeaderView::QHEditableTableHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsMovable(true);
    setSectionsClickable(false);
    setHighlightSections(false);
    // The hover arrow follows move events that arrive with no button held.
    setMouseTracking(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QRect QHEditableTableHeaderView::sectionRect(int logicalIndex) const
{
    return QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height());
}

// The box runs from 22 to 6 pixels before the section's right edge. For a section from 0 to 100 it
// starts at 78 and ends short of 95, where the edge zone of isNearColumnEdge begins.
QRect QHEditableTableHeaderView::affordanceBox(int logicalIndex) const
{
    const QRect section = sectionRect(logicalIndex);
    return QRect(section.left() + section.width() - 22, section.top(), 16, section.height());
}

// Covers 5 pixels on both sides of each section's right edge, so an edge at 100 claims 95 to 105.
// Presses and double-clicks there are left to the base class, which handles resizing.
bool QHEditableTableHeaderView::isNearColumnEdge(QPoint point) const
{
    for (int i = 0; i < count(); ++i) {
        const QRect section = sectionRect(i);
        if (std::abs(point.x() - (section.left() + section.width())) <= 5)
            return true;
    }
    return false;
}

void QHEditableTableHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QHTheme &theme = QHTheme::shared();
    const QRectF frame = rect;
    painter->save();
    painter->fillRect(frame, theme.tableEditorHeaderBackground());
    // The half-pixel inset puts the one-pixel outline on pixel centres, inside the section.
    if (isColumnInSelection && isColumnInSelection(logicalIndex)) {
        painter->fillRect(frame, theme.tableEditorRangeSelectionFill());
        painter->setPen(QPen(theme.tableEditorRangeSelectionStroke(), 1));
        painter->drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter->setPen(QPen(theme.tableEditorGridLine(), 1));
    painter->drawLine(QPointF(frame.left(), frame.bottom() + 0.5), QPointF(frame.right() + 1, frame.bottom() + 0.5));
    painter->drawLine(QPointF(frame.right() + 0.5, frame.top()), QPointF(frame.right() + 0.5, frame.bottom() + 1));
    const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const QFont font = QHTableHeaderCell::titleFont();
    const QFontMetricsF metrics(font);
    const QRectF target = QHTableHeaderCell::titleRect(QRectF(frame.left(), frame.top(), frame.width() + 1,
                                                           frame.height() + 1),
        metrics.horizontalAdvance(title), metrics.height(), alignmentOf(model(), logicalIndex),
        sortDirection(logicalIndex));
    painter->setFont(font);
    painter->setPen(theme.tableEditorHeaderText());
    // The rectangle is already placed for the column's alignment, so the text is drawn from its
    // left. ElideNone returns the title whole; one that is too long is cut at the rectangle
    // without an ellipsis.
    painter->drawText(target, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        metrics.elidedText(title, Qt::ElideNone, target.width()));
    if (const QHTableHeaderCell::SortDirection sort = sortDirection(logicalIndex);
        sort != QHTableHeaderCell::SortDirection::none) {
        const qreal x = frame.right() + 1 - 28;
        const qreal y = frame.center().y();
        // y grows downwards, so -3 puts the tip above the centre and the base 3 below it:
        // ascending points up, and +3 flips the triangle.
        const qreal tip = sort == QHTableHeaderCell::SortDirection::ascending ? -3 : 3;
        QPolygonF triangle;
        triangle << QPointF(x, y + tip) << QPointF(x + 3, y - tip) << QPointF(x - 3, y - tip);
        QColor colour = theme.tableEditorHeaderLineText();
        colour.setAlphaF(0.7f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->drawPolygon(triangle);
    }
    painter->restore();
}

// The background is filled first so that the area past the last section is covered too, and the
// arrow is drawn last, over the painted sections.
void QHEditableTableHeaderView::paintEvent(QPaintEvent *event)
{
    {
        // This painter must end before the base class opens its own, as a widget takes only one
        // active painter at a time; hence the inner scope.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), QHTheme::shared().tableEditorHeaderBackground());
    }
    QHeaderView::paintEvent(event);
    // The hovered index may be out of date if columns were removed since the last mouse move.
    if (m_hoveredColumn < 0 || m_hoveredColumn >= count())
        return;
    QPainter painter(viewport());
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(QHTheme::shared().tableEditorHeaderText());
    painter.drawText(affordanceBox(m_hoveredColumn), Qt::AlignCenter, QStringLiteral("⌄"));
}

void QHEditableTableHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // During a shift-drag the base class sees no moves and the hover mark stays put. The point
    // goes through global coordinates because the header and the table body have different
    // origins: over the header, y in the body is negative.
    if (m_shiftColumn >= 0) {
        if (auto *table = qobject_cast<QTableView *>(parentWidget())) {
            const QPoint inTable = table->viewport()->mapFromGlobal(viewport()->mapToGlobal(point));
            // Once set, the flag stays set for the rest of the drag, so returning to the header
            // does not turn the gesture back into a click.
            if (inTable.y() >= 0)
                m_shiftReachedBody = true;
            if (onHeaderShiftDrag)
                onHeaderShiftDrag(m_shiftColumn, inTable);
        }
        return;
    }
    const int column = logicalIndexAt(point);
    if (column != m_hoveredColumn) {
        m_hoveredColumn = column;
        viewport()->update();
    }
    QHeaderView::mouseMoveEvent(event);
}

void QHEditableTableHeaderView::leaveEvent(QEvent *event)
{
    if (m_hoveredColumn != -1) {
        m_hoveredColumn = -1;
        viewport()->update();
    }
    QHeaderView::leaveEvent(event);
}

void QHEditableTableHeaderView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const int column = logicalIndexAt(point);
    if (event->button() == Qt::LeftButton && column >= 0 && !isNearColumnEdge(point)) {
        beginRenamingColumn(column);
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

// Tries the menu arrow first, then the shift-press, and leaves the rest to the base class for
// moving and resizing. The edge test matters in narrow columns: one 25 wide at 100 has its arrow
// box from 103, while the edge at 100 claims up to 105.
void QHEditableTableHeaderView::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const int column = logicalIndexAt(point);
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier) && column >= 0
        && affordanceBox(column).contains(point) && !isNearColumnEdge(point)) {
        // The callback runs before the popup so that it can fit the menu to this column.
        if (onPrepareHeaderMenu)
            onPrepareHeaderMenu(column);
        if (m_menu)
            m_menu->popup(viewport()->mapToGlobal(point));
        return;
    }
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier) && column >= 0
        && qobject_cast<QTableView *>(parentWidget())) {
        m_shiftColumn = column;
        m_shiftReachedBody = false;
        m_shiftPress = point;
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void QHEditableTableHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_shiftColumn >= 0) {
        // Cleared before the callback, so code run from there already finds the drag over.
        m_shiftColumn = -1;
        if (onHeaderShiftDragEnd)
            onHeaderShiftDragEnd();
        // The pointer never reached the body, so the gesture was a click on the header. The
        // withheld press is rebuilt at its first position and sent with the release; the qualified
        // calls bypass this class's own handlers, which would start another shift-drag.
        if (!m_shiftReachedBody) {
            QMouseEvent press(QEvent::MouseButtonPress, m_shiftPress, mapToGlobal(m_shiftPress), Qt::LeftButton,
                Qt::LeftButton, event->modifiers());
            QHeaderView::mousePressEvent(&press);
            QHeaderView::mouseReleaseEvent(event);
        }
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void QHEditableTableHeaderView::contextMenuEvent(QContextMenuEvent *event)
{
    const int column = logicalIndexAt(event->pos());
    if (column >= 0 && onPrepareHeaderMenu)
        onPrepareHeaderMenu(column);
    if (m_menu)
        m_menu->popup(event->globalPos());
}

// Opens a line edit over the section; endRename takes the result when editing finishes. An edit
// still open is abandoned: its signals are blocked, so losing focus or being deleted does not
// report its text.
void QHEditableTableHeaderView::beginRenamingColumn(int logicalIndex)
{
    if (logicalIndex < 0 || logicalIndex >= count())
        return;
    if (m_editField) {
        m_editField->blockSignals(true);
        m_editField->deleteLater();
    }
    auto *field = new QLineEdit(viewport());
    field->setText(model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString());
    field->setFont(QHTableHeaderCell::titleFont());
    field->setFrame(false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, QHTheme::shared().tableEditorHeaderText());
    palette.setColor(QPalette::Base, QHTheme::shared().tableEditorHeaderBackground());
    field->setPalette(palette);
    switch (alignmentOf(model(), logicalIndex)) {
    case QHTableData::Column::Alignment::center:
        field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        break;
    case QHTableData::Column::Alignment::right:
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default:
        field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
    // Kept on the field itself, so endRename reports the column the edit was opened for.
    field->setProperty("column", logicalIndex);
    field->setGeometry(sectionRect(logicalIndex).adjusted(2, 1, -2, -1));
    connect(field, &QLineEdit::editingFinished, this, [this, field] { endRename(field); });
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    // With nothing selected and the cursor at the end, typing adds to the title instead of
    // replacing it.
    field->deselect();
    field->setCursorPosition(int(field->text().size()));
    m_editField = field;
}

void QHEditableTableHeaderView::endRename(QLineEdit *field)
{
    // editingFinished can come twice, once for Return and again when hiding the field takes its
    // focus. The mark is set before hide(), so the second call returns here and the rename is
    // reported once.
    if (!field || field->property("ended").toBool())
        return;
    field->setProperty("ended", true);
    QString name = field->text();
    // Only spaces and tabs at the ends are removed: "\t Due date " becomes "Due date". A name left
    // empty is not reported, so the old title stays.
    while (!name.isEmpty() && (name.front() == u' ' || name.front() == u'\t'))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == u' ' || name.back() == u'\t'))
        name.chop(1);
    const int column = field->property("column").toInt();
    field->hide();
    field->deleteLater();
    if (m_editField == field)
        m_editField = nullptr;
    // Called last, when the field is hidden and no longer current, so the callback may start
    // another rename. An unchanged name is reported too.
    if (!name.isEmpty() && onRenameColumn)
        onRenameColumn(column, name);
}

// Only sets the mark and sorts nothing. One column at most carries it, and the whole viewport is
// repainted because both the old and the new column change.
void QHEditableTableHeaderView::setSortMark(int logicalIndex, QHTableHeaderCell::SortDirection direction)
{
    m_sortColumn = direction == QHTableHeaderCell::SortDirection::none ? -1 : logicalIndex;
    m_sortDirection = direction;
    viewport()->update();
}

QHTableHeaderCell::SortDirection QHEditableTableHeaderView::sortDirection(int logicalIndex) const
{
    // The test for a negative index is needed because -1 also stands for no sorted column and
    // would otherwise match it.
    return logicalIndex == m_sortColumn && logicalIndex >= 0 ? m_sortDirection : QHTableHeaderCell::SortDirection::none;
}
