#pragma once
// The weeks of the task calendar as one painted widget inside its scroll area: a row of seven day
// cells per week, each with its number, its chips and, when not all fit, a "+n more" button. The
// cells and chips are drawn items: hit-testing, hover, clicks, drags and drops are done here and
// handed to the calendar view. Main thread only.

#include "Quillhive/TaskWidgets/TaskCard.h"

#include <QDate>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QWidget>

#include <optional>

class QHTaskCalendarView;

class QHCalendarWeeksDocument : public QWidget {
    Q_OBJECT

public:
    explicit QHCalendarWeeksDocument(QHTaskCalendarView *calendar);

    // The item under a point of the weeks.
    struct Hit {
        enum class Kind { none, day, chip, dot, more };
        Kind kind = Kind::none;
        QDate day;
        // The chip's card, for a chip or its dot.
        int index = -1;
        QRect rect;
    };
    Hit hitAt(const QPoint &position) const;
    // Empty for a day outside the weeks.
    QRect cellRect(QDate day) const;
    QRect chipRect(QDate day, int index) const;
    QRect moreRect(QDate day) const;
    int columnWidth() const;

    // The cell highlighted as a drop target, until the drag leaves or ends.
    std::optional<QDate> dropTarget() const { return m_dropTarget; }
    // Highlights the day for a moment.
    void flash(QDate day);
    bool isFlashing(QDate day) const { return m_flashing.contains(day); }
    void updateDay(QDate day);

    // The chips and "+n more" buttons of the weeks in view, in week, day and slot order, for
    // assistive technology: the day, the slot (-1 for the button), the name it reads.
    struct Item {
        QDate day;
        int index = -1;
        QString name;
        bool selected = false;
    };
    QList<Item> itemsInView() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void paintCell(QPainter &painter, QDate day, const QRect &rect) const;
    const QList<TaskCard> &cards(QDate day) const;
    void setDropTarget(const std::optional<QDate> &day);
    void setHovered(const Hit &hit);

    QHTaskCalendarView *m_calendar;
    // The press that may still become a click or a drag.
    struct Press {
        Hit hit;
        QPoint at;
        bool twice = false;
        bool dragged = false;
    };
    std::optional<Press> m_press;
    Hit m_hovered;
    std::optional<QDate> m_dropTarget;
    QSet<QDate> m_flashing;
};
