#pragma once
// The grid of the table sheet: a table view whose selection is one rectangle of cells (its
// anchor where it began, its focus where it ends; row -1 is the header row), painted by the view
// with its own grid that runs on past the data. Clicks, drags and keys become calls of the
// closures the sheet installs; the platform's row selection and click-to-edit never happen.

#include <QTableView>

#include <algorithm>

#include <functional>
#include <optional>

class QHTableHoverOverlay;
class QMimeData;

class QHSpreadsheetTableView : public QTableView {
    Q_OBJECT

public:
    struct CellRange {
        int anchorRow = 0;
        int anchorCol = 0;
        int focusRow = 0;
        int focusCol = 0;

        int minRow() const { return std::min(anchorRow, focusRow); }
        int maxRow() const { return std::max(anchorRow, focusRow); }
        int minCol() const { return std::min(anchorCol, focusCol); }
        int maxCol() const { return std::max(anchorCol, focusCol); }
        bool contains(int row, int column) const
        {
            return minRow() <= row && row <= maxRow() && minCol() <= column && column <= maxCol();
        }
        bool isSingleCell() const { return maxRow() == minRow() && maxCol() == minCol(); }
        static CellRange single(int row, int column) { return { row, column, row, column }; }
        friend bool operator==(const CellRange &, const CellRange &) = default;
    };
    enum class CellMoveDirection { left, right, up, down };

    explicit QHSpreadsheetTableView(QWidget *parent = nullptr);

    std::function<void(int row, int column)> onClickEmptyCell;
    std::function<void(int row, int column, int clickCount)> onCellClicked;
    std::function<void(int row, int column, std::optional<QString> initialText)> onCellShouldEdit;
    std::function<void(int row, int column)> onCellClearRequested;
    std::function<void(int row, int column, CellMoveDirection direction)> onCellMoveRequested;
    // A row dragged from the overlay's grip dropped above dropRow.
    std::function<bool(int source, int dropRow)> onRowDropped;

    const std::optional<CellRange> &selectedCellRange() const { return m_range; }
    // Redraws the view and its header only when the range differs.
    void setSelectedCellRange(const std::optional<CellRange> &range);
    bool isDraggingCellRange() const { return m_dragging; }
    static constexpr qreal dragThreshold = 4.0;

    // The range's rectangle in viewport coordinates, none when it is not all inside the table.
    std::optional<QRect> selectionRect() const;
    // The row a click at viewport y names: a row, or one at or past the end below the last row.
    int rowForEmptyClick(int y) const;
    // The boundary nearest y that a dragged row is dropped above (0 .. rows).
    int dropRowAt(int y) const;
    // A dragged row's payload dropped at viewport y: true when a row moved or stayed in place.
    bool dropRow(const QMimeData *data, int y);

    void setHoverOverlay(QHTableHoverOverlay *overlay) { m_overlay = overlay; }

    // The cell editor, while a cell is being edited.
    QWidget *cellEditor() const;
    int editedRow() const;
    int editedColumn() const;
    // Stores the editor's text through the model and closes it.
    void endCellEditing();

    static inline const char *rowMimeType = "application/x-com.quillhive.table-row";

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void trackDrag(QPointF point);

    std::optional<CellRange> m_range;
    bool m_tracking = false;
    bool m_dragging = false;
    QPointF m_pressPoint;
    int m_pressRow = -1;
    int m_pressColumn = -1;
    int m_pressClicks = 1;
    QHTableHoverOverlay *m_overlay = nullptr;
};
