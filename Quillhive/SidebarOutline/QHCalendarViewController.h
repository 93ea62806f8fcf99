#pragma once
// The daily-notes calendar below the sidebar: a month header with paging buttons over the grid of
// days, the days that have a daily note marked, and "qhOpenDailyNote" posted for the day the user
// opens. Each showing starts on the current month with today selected.

#include "Quillhive/SidebarOutline/QHCalendarGridView.h"

#include <QWidget>

class QLabel;
class QToolButton;

// Posted with the calendar as object and the chosen day under "date" (its local start).
inline const QString qhOpenDailyNote = QStringLiteral("qhOpenDailyNote");

class QHCalendarViewController : public QWidget {
    Q_OBJECT
public:
    explicit QHCalendarViewController(QWidget *parent = nullptr);

    QLabel *monthLabel() const { return m_monthLabel; }
    QToolButton *prevButton() const { return m_prevButton; }
    QToolButton *nextButton() const { return m_nextButton; }
    QHCalendarGridView *calendarGrid() const { return m_grid; }
    const QSet<QString> &datesWithNotes() const { return m_datesWithNotes; }
    QDate displayedMonth;

    // The day keys of the daily notes that are not in the trash, from a new index context.
    void reloadDatesWithNotes();
    void applyDisplayedMonth();
    void shiftMonth(int months);
    void prevMonth() { shiftMonth(-1); }
    void nextMonth() { shiftMonth(1); }
    // The keyboard chose a day: the grid follows it into its month.
    void dateChosen(const QDate &date);
    void openDailyNote(const QDate &date);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_monthLabel;
    QToolButton *m_prevButton;
    QToolButton *m_nextButton;
    QHCalendarGridView *m_grid;
    QSet<QString> m_datesWithNotes;
};
