#pragma once
// What a date or date-with-time value's popover holds: a calendar (and a clock for a date with
// time), a button that jumps to today or now and, unless the property is required, one that
// clears the value. Every change reports through one callback; none means cleared.

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QCalendarWidget;
class QPushButton;
class QTimeEdit;

class QHPropertyCalendarController : public QWidget {
public:
    QHPropertyCalendarController(std::optional<QDateTime> initialDate, bool includesTime, QWidget *parent = nullptr);

    std::function<void(std::optional<QDateTime>)> onChange;
    // Set before the view is built; without it there is no "Clear".
    bool allowsClear = true;

    // Builds the views; showing the controller does it when it has not run.
    void load();
    // The content width for the calendar's own width: at least 200, else 10 beside it.
    static int contentWidth(int fittingWidth);

    QDateTime date() const;
    QCalendarWidget *calendar() const { return m_calendar; }
    QTimeEdit *timeEdit() const { return m_time; }
    QPushButton *todayButton() const { return m_today; }
    QPushButton *clearButton() const { return m_clear; }
    QSize preferredContentSize() const { return m_preferred; }
    QSize sizeHint() const override { return m_preferred; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void report();

    std::optional<QDateTime> m_initialDate;
    bool m_includesTime;
    QCalendarWidget *m_calendar = nullptr;
    QTimeEdit *m_time = nullptr;
    QPushButton *m_today = nullptr;
    QPushButton *m_clear = nullptr;
    QSize m_preferred;
    bool m_loaded = false;
};
