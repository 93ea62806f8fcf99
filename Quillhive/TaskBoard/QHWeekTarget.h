#pragma once
// What a column of the board's week grouping stands for: one calendar day of the coming week,
// everything later, or no date; and which of them a card's plan (its scheduled day, else its due
// day) falls in. Days are calendar days, so a week that crosses a change of the clocks or the
// turn of a year keeps one column per day.

#include "QHCore/Days/QHCalendar.h"

#include <QDate>
#include <QList>

#include <optional>

struct TaskCard;

class QHWeekTarget {
public:
    // In this order.
    enum class Kind : quint8 { day, later, noDate };

    // The week shows today and the six days after it as days of their own.
    static constexpr int daysShown = 7;

    static QHWeekTarget day(QDate date) { return QHWeekTarget(Kind::day, date); }
    static QHWeekTarget later() { return QHWeekTarget(Kind::later, {}); }
    static QHWeekTarget noDate() { return QHWeekTarget(Kind::noDate, {}); }

    // The targets of the week's columns in their order: today and the days up to six ahead,
    // later, no date. A day the calendar cannot form is left out.
    static QList<QHWeekTarget> columns(QDate today);
    // Where a plan falls: a day past or today counts as today, more than six days ahead as later.
    static QHWeekTarget of(const std::optional<QDateTime> &planned, QDate today, const QHCalendar &calendar);
    static QHWeekTarget of(const TaskCard &card, QDate today, const QHCalendar &calendar);

    Kind kind() const { return m_kind; }
    // The day of a day target; no date for the others.
    QDate date() const { return m_date; }

    friend bool operator==(const QHWeekTarget &, const QHWeekTarget &) = default;

private:
    QHWeekTarget(Kind kind, QDate date)
        : m_kind(kind)
        , m_date(date)
    {
    }

    Kind m_kind;
    QDate m_date;
};
