#pragma once
// The calendar beside the Bike Board: week rows from a year back to a year ahead, each day with
// the board's rows due on it as chips, a month title that follows the scroll, previous and next
// month and "Today". A click on a day lists its rows in a popover; a card or chip dropped on a
// day is handed to the board with that day. Every day cell is made once with the pane and filled
// again only when what it shows changed. Main thread only.

#include "QHCore/BikeBoardRules/QHBikeBoardRules.h"
#include "QHCore/BikeBoardRules/QHBikeCalendarRules.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBikeCalendarDayCell;
class QHPopover;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QToolButton;

// The document of the weeks' scroll area: the day cells, week row 0 at the top.
class QHBikeCalendarWeeksDocument : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class QHBikeCalendarPane : public QWidget {
    Q_OBJECT
public:
    using Rows = QHBikeCalendar::Rows;
    using Key = QHBikeCalendar::Key;

    explicit QHBikeCalendarPane(QWidget *parent = nullptr);
    ~QHBikeCalendarPane() override;

    std::function<void(const QHBikeBoard::CardDragPayload &, QDate)> onDropCard;
    std::function<void(const QHBikeTaskEntry &)> onOpenEntry;
    // A drop a day refused.
    std::function<void()> onRefused;
    // Today, from the clock unless a test sets it.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // The rows the board shows; those with a due day go on their days.
    void setEntries(const Rows &rows);
    const QHash<QDate, Rows> &entriesByDay() const { return m_entriesByDay; }
    std::optional<Key> selectedKey;
    // Fills again the cells whose rows, selection or being today changed.
    void refreshDayCells();
    // Brings the date's week to the top, as far as the weeks scroll; nothing outside the weeks.
    void scrollTo(QDate date, bool animated);
    void applyTheme();

    void stepMonth(int months);
    void previousMonth() { stepMonth(-1); }
    void nextMonth() { stepMonth(1); }
    void jumpToToday();
    std::optional<QDate> topVisibleWeekStart() const;
    // Every row of the day in a popover beside the anchor.
    void showDay(QDate day, const Rows &rows, QWidget *anchor);

    const QList<QDate> &weekStartDates() const { return m_weekStartDates; }
    QHBikeCalendarDayCell *dayCell(QDate day) const { return m_dayCellsByDate.value(day); }
    qsizetype dayCellCount() const { return m_dayCellsByDate.size(); }
    QLabel *titleLabel() const { return m_titleLabel; }
    const QList<QToolButton *> &navButtons() const { return m_navButtons; }
    QPushButton *todayButton() const { return m_todayButton; }
    const QList<QLabel *> &weekdayLabels() const { return m_weekdayLabels; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    QHBikeCalendarWeeksDocument *weeksDocument() const { return m_weeksDocument; }
    QHPopover *dayPopover() const;
    bool isScrollAnimating() const;
    // Cells filled since the pane was made, and grid layouts run: for tests and the benchmark.
    int refilledCellCount() const { return m_refilledCells; }
    int gridLayoutCount() const { return m_gridLayouts; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUp();
    void layoutPane();
    void layoutGrid();
    void updateTitle();
    void closeDayPopover();

    QPointer<QHPopover> m_dayPopover;
    QLabel *m_titleLabel = nullptr;
    QList<QToolButton *> m_navButtons;
    QPushButton *m_todayButton = nullptr;
    QList<QLabel *> m_weekdayLabels;
    QScrollArea *m_scrollArea = nullptr;
    QHBikeCalendarWeeksDocument *m_weeksDocument = nullptr;
    QList<QDate> m_weekStartDates;
    QHash<QDate, QHBikeCalendarDayCell *> m_dayCellsByDate;
    QHash<QDate, size_t> m_daySignatures;
    qreal m_lastGridLayoutWidth = 0;
    bool m_needsInitialScrollToToday = true;
    QString m_lastTitle;
    QHash<QDate, Rows> m_entriesByDay;
    QPointer<QPropertyAnimation> m_scrollAnimation;
    int m_refilledCells = 0;
    int m_gridLayouts = 0;
};
