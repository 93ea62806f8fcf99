#pragma once
// The column header of the table sheet's grid: each section drawn as a header cell (background,
// the header half of the range highlight, grid lines, the name in its column's Markdown
// alignment), a menu affordance in the column under the pointer, an inline rename after a double
// click, the column menu, and Shift-drags from a header into the body reported to the sheet.

#include "QHCore/Lexer/QHTableData.h"

#include <QHeaderView>
#include <QPointer>

#include <functional>

class QLineEdit;
class QMenu;

namespace QHTableHeaderCell {

enum class SortDirection { none, ascending, descending };
// Where a title of size (width, height) is drawn in the cell frame.
QRectF titleRect(const QRectF &frame, qreal width, qreal height, QHTableData::Column::Alignment alignment,
    SortDirection sort);
QFont titleFont();

} // namespace QHTableHeaderCell

class QHEditableTableHeaderView : public QHeaderView {
    Q_OBJECT

public:
    explicit QHEditableTableHeaderView(QWidget *parent = nullptr);

    std::function<void(int column, const QString &name)> onRenameColumn;
    std::function<void(int column)> onPrepareHeaderMenu;
    std::function<void(int column, QPoint point)> onHeaderShiftDrag;
    std::function<void()> onHeaderShiftDragEnd;
    // Whether the table's range covers the header row in a column.
    std::function<bool(int column)> isColumnInSelection;

    void setColumnMenu(QMenu *menu) { m_menu = menu; }
    QMenu *columnMenu() const { return m_menu; }
    int hoveredColumn() const { return m_hoveredColumn; }
    QLineEdit *editField() const { return m_editField; }

    // The box in which the column menu's affordance shows, in the view's coordinates.
    QRect affordanceBox(int logicalIndex) const;
    bool isNearColumnEdge(QPoint point) const;
    void beginRenamingColumn(int logicalIndex);
    // The triangle a sort leaves on its column; a rebuild of the columns clears it.
    void setSortMark(int logicalIndex, QHTableHeaderCell::SortDirection direction);
    QHTableHeaderCell::SortDirection sortDirection(int logicalIndex) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void endRename(QLineEdit *field);
    QRect sectionRect(int logicalIndex) const;

    QPointer<QLineEdit> m_editField;
    QMenu *m_menu = nullptr;
    int m_hoveredColumn = -1;
    int m_sortColumn = -1;
    QHTableHeaderCell::SortDirection m_sortDirection = QHTableHeaderCell::SortDirection::none;
    int m_shiftColumn = -1;
    bool m_shiftReachedBody = false;
    QPoint m_shiftPress;
};
