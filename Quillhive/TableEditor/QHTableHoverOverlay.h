#pragma once
// The row affordances laid over the sheet's grid, in a narrow zone along its left edge: near a
// boundary between rows a round "+" marker that inserts a row there, over the middle of a row a
// grip of three lines that starts a row drag. The overlay takes no mouse events itself: the grid
// tells it where the pointer is and offers it each press, so every other click reaches the grid.

#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

class QTableView;

class QHTableHoverOverlay : public QWidget {
    Q_OBJECT

public:
    struct Hover {
        enum class Kind { none, rowBoundary, rowGrip };
        Kind kind = Kind::none;
        // The boundary (0 above the first row, k below row k - 1) or the row.
        int index = 0;
        QRect rect;
        friend bool operator==(const Hover &, const Hover &) = default;
    };

    explicit QHTableHoverOverlay(QTableView *tableView, QWidget *parent);

    std::function<void(int boundary)> onInsertRow;
    std::function<void(int row)> onDragRow;
    std::function<void(std::optional<QPoint> point)> onHoverPoint;

    static constexpr int proximity = 4;
    static constexpr int markerRadius = 9;
    static constexpr int gutterZoneWidth = 22;
    static constexpr int gripWidth = 14;

    const Hover &hover() const { return m_hover; }
    // What the pointer at point (overlay coordinates) shows.
    Hover hoverAt(QPoint point) const;
    void pointerMoved(QPoint point);
    void pointerLeft();
    // A press at point: true when it landed on the shown affordance and was used.
    bool handlePress(QPoint point);
    int redrawCount() const { return m_redraws; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setHover(const Hover &hover);

    QTableView *m_tableView = nullptr;
    Hover m_hover;
    int m_redraws = 0;
};
