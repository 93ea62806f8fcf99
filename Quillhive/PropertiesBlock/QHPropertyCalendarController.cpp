/*
 * Builds its child widgets once, on first show or an explicit load(), and positions them by hand
 * from the calendar's size hint. Clicks on the calendar, edits of the clock and the jump button
 * end in report(), which passes date() to onChange, while the clear button passes nullopt
 * directly. The child pointers are null until load() has run, so date() must not be called
 * earlier.
 */
#include "QHPropertyCalendarController.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QTimeEdit>

#include <algorithm>

QHPropertyCalendarController::QHPropertyCalendarController(
    std::optional<QDateTime> initialDate, bool includesTime, QWidget *parent)
    : QWidget(parent)
    , m_initialDate(std::move(initialDate))
    , m_includesTime(includesTime)
{
}

int QHPropertyCalendarController::contentWidth(int fittingWidth)
{
    // A calendar 150 wide gives 200 and one 260 wide gives 280; load() then centres it at x 25 or
    // 10.
    return std::max(200, fittingWidth + 20);
}

void QHPropertyCalendarController::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    // Local time keeps the day right for a value held in UTC, which could otherwise show as the
    // neighbouring day.
    const QDateTime start = m_initialDate.value_or(QDateTime::currentDateTime()).toLocalTime();
    m_calendar = new QCalendarWidget(this);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setSelectedDate(start.date());
    connect(m_calendar, &QCalendarWidget::clicked, this, [this] { report(); });
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { report(); });
    const QSize calendarSize = m_calendar->sizeHint();
    int fw = calendarSize.width();
    int fh = calendarSize.height();
    if (m_includesTime) {
        m_time = new QTimeEdit(this);
        m_time->setDisplayFormat(QStringLiteral("HH:mm"));
        // Seconds are dropped, and setting the time before connecting keeps this first value from
        // being reported as a change.
        m_time->setTime(QTime(start.time().hour(), start.time().minute()));
        connect(m_time, &QTimeEdit::timeChanged, this, [this] { report(); });
        fh += m_time->sizeHint().height() + 4;
        fw = std::max(fw, m_time->sizeHint().width());
    }
    m_today = new QPushButton(m_includesTime ? QStringLiteral("Now") : QStringLiteral("Today"), this);
    connect(m_today, &QPushButton::clicked, this, [this] {
        const QDateTime now = QDateTime::currentDateTime();
        {
            // With both widgets blocked, one press gives exactly one report, made below even when
            // the date and time stay the same.
            const QSignalBlocker calendarBlock(m_calendar);
            m_calendar->setSelectedDate(now.date());
        }
        if (m_time) {
            const QSignalBlocker timeBlock(m_time);
            m_time->setTime(QTime(now.time().hour(), now.time().minute()));
        }
        report();
    });
    const int w = contentWidth(fw);
    // The 52 is 10 above the calendar, 8 before the buttons, 24 for them and 10 below.
    const int h = fh + 52;
    const int x = (w - fw) / 2;
    m_calendar->setGeometry(x, 10, fw, calendarSize.height());
    if (m_time)
        m_time->setGeometry(x, 10 + calendarSize.height() + 4, fw, m_time->sizeHint().height());
    int buttonWidth = w - 20;
    if (allowsClear) {
        buttonWidth = (buttonWidth - 8) / 2;
        m_clear = new QPushButton(QStringLiteral("Clear"), this);
        m_clear->setGeometry(10 + buttonWidth + 8, h - 10 - 24, buttonWidth, 24);
        connect(m_clear, &QPushButton::clicked, this, [this] {
            if (onChange)
                onChange(std::nullopt);
        });
    }
    m_today->setGeometry(10, h - 10 - 24, buttonWidth, 24);
    m_preferred = QSize(w, h);
    resize(m_preferred);
}

void QHPropertyCalendarController::showEvent(QShowEvent *event)
{
    load();
    QWidget::showEvent(event);
}

QDateTime QHPropertyCalendarController::date() const
{
    // Without a clock the value is midnight of the chosen day.
    const QTime time = m_time ? m_time->time() : QTime(0, 0);
    return QDateTime(m_calendar->selectedDate(), time);
}

void QHPropertyCalendarController::report()
{
    if (onChange)
        onChange(date());
}
