#pragma once
// The daily-notes calendar's month: six weeks of days, Monday first in every locale, days with a
// daily note in red, today on a pale orange disc and the selected day in a ring. A double click
// or Return asks to open the day's note; the arrow keys move the selection.

#include <QDate>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QHCalendarGridView : public QWidget {
    Q_OBJECT
public:
    struct DayCell {
        QDate date;
        int dayNumber = 0;
        bool isCurrentMonth = false;
    };

    static constexpr int weekdayHeaderHeight = 18;
    static constexpr int cellSize = 28;
    static constexpr int rows = 6;
    static constexpr int cols = 7;

    explicit QHCalendarGridView(QWidget *parent = nullptr);

    // A day inside the month shown.
    QDate displayedMonth;
    std::optional<QDate> selectedDate;
    // Day keys ("yyyyMMdd") of the daily notes.
    QSet<QString> datesWithNotes;
    std::function<void(const QDate &)> onDateClicked;
    std::function<void(const QDate &)> onSelectionChanged;
    // Today, from the clock unless a test sets it.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    const QList<DayCell> &cells() const { return m_cells; }
    void rebuildCells();
    // The day under a point of the view; none in the header band or beside the grid.
    std::optional<QDate> date(const QPointF &point) const;
    std::optional<int> selectedIndex() const;
    void moveSelection(int offset);
    QRectF cellRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    qreal leftEdge() const { return (width() - cols * cellSize) / 2.0; }

    QList<DayCell> m_cells;
};
