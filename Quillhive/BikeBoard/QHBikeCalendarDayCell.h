#pragma once
// A day of the Bike Board's calendar and the chips of the rows due on it. The cell paints its day
// number and the count of rows without a visible chip ("+2"), holds one chip per row as far as
// they fit, asks for the list of its rows on a click, and takes a card or chip dragged from this
// process, scrolling the weeks while the drag is held near their top or bottom edge. A chip shows
// a row's words in its tone; a double-click opens the row, a press that moves 4 points drags it
// like a card. The pane fills both; neither keeps anything else. Main thread only.

#include "QHCore/BikeBoardRules/QHBikeBoardRules.h"
#include "QHCore/BikeBoardRules/QHBikeCalendarRules.h"

#include <QColor>
#include <QDate>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;

class QHBikeCalendarChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int dragThreshold = 4;

    QHBikeCalendarChip(QHBikeTaskEntry entry, bool isOverdue, bool isSelected, QWidget *parent = nullptr);

    std::function<void()> onOpen;

    const QHBikeTaskEntry &entry() const { return m_entry; }
    bool isOverdue() const { return m_overdue; }
    bool isSelected() const { return m_selected; }
    QHBikeCalendar::ChipTone tone() const { return QHBikeCalendar::chipTone(m_entry.status, m_overdue); }
    QColor toneColor() const;
    // The words as shown, up to two lines.
    const QString &words() const { return m_words; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QHBikeTaskEntry m_entry;
    QString m_words;
    bool m_overdue = false;
    bool m_selected = false;
    std::optional<QPoint> m_pressAt;
};

class QHBikeCalendarDayCell : public QWidget {
    Q_OBJECT
public:
    using Rows = QHBikeCalendar::Rows;

    explicit QHBikeCalendarDayCell(QWidget *parent = nullptr);

    std::function<void(const QHBikeBoard::CardDragPayload &, QDate)> onDropCard;
    std::function<void(const QHBikeTaskEntry &)> onOpenEntry;
    std::function<void(QDate, const Rows &, QWidget *)> onShowDay;
    // A drop that is refused: not a drag of this process, or no payload.
    std::function<void()> onRefused;

    // Replaces what the cell shows; the old chips go.
    void setContent(QDate date, bool isToday, const Rows &rows, const QString &dayText, const QColor &dayColor,
        const QList<QHBikeCalendarChip *> &chips);
    std::optional<QDate> date() const { return m_date; }
    bool isToday() const { return m_isToday; }
    const Rows &cellEntries() const { return m_rows; }
    const QString &dayText() const { return m_dayText; }
    QColor dayColor() const { return m_dayColor; }
    const QList<QHBikeCalendarChip *> &chips() const { return m_chips; }
    // "+N" while rows have no visible chip, else empty.
    QString overflowText() const;
    bool isHighlighted() const { return m_highlighted; }
    void applyHighlight() { update(); }
    // A drop of the data from the drag's source: handed on with the cell's day, or refused.
    bool takeDrop(const QMimeData *data, const QObject *source);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void layoutChips();
    void setHighlighted(bool highlighted);
    void autoscroll(const QPoint &position);

    std::optional<QDate> m_date;
    bool m_isToday = false;
    Rows m_rows;
    QString m_dayText;
    QColor m_dayColor;
    QList<QHBikeCalendarChip *> m_chips;
    qsizetype m_rest = 0;
    bool m_highlighted = false;
};
