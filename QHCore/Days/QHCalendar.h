#pragma once
// The Gregorian calendar in one time zone: which day an instant falls on, and which instant a
// day or a wall-clock time of a day begins at, with daylight-saving gaps and repeats resolved.

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <optional>

class QHCalendar {
public:
    // The user's calendar: the process's time zone at the moment of the call.
    static QHCalendar current();
    static QHCalendar utc();

    explicit QHCalendar(const QTimeZone &zone);

    const QTimeZone &timeZone() const { return m_zone; }

    // The calendar day on which the instant falls here.
    QDate day(const QDateTime &instant) const;
    // The wall-clock date and time of the instant here.
    QDateTime wallClock(const QDateTime &instant) const;

    // The first moment of the day (UTC); 00:00 unless a daylight-saving gap swallows midnight.
    QDateTime startOfDay(QDate day) const;
    QDateTime startOfDay(const QDateTime &instant) const { return startOfDay(day(instant)); }

    // The instant (UTC) at which this wall-clock time of the day happens: the first of two when
    // clocks go back over it, the first existing moment after the gap when they jump over it.
    // None for an invalid day or time.
    std::optional<QDateTime> moment(QDate day, QTime time) const;

    // Seconds east of UTC at the instant.
    int offsetFromUtc(const QDateTime &instant) const;

    friend bool operator==(const QHCalendar &a, const QHCalendar &b) { return a.m_zone == b.m_zone; }

private:
    int offsetAt(qint64 utcSeconds) const;

    QTimeZone m_zone;
};
