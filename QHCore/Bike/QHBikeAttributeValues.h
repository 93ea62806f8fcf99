#pragma once
// Values of the row attributes of a Bike outline that take more than their text: an estimate is
// an ISO 8601 duration ("PT1H30M", "P1W2D") read into weeks, days, hours and minutes.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace QHBikeAttributeValues {

// Fields are kept as read: 60 minutes and 1 hour are different values. Seconds are not kept.
struct Duration {
    qint64 weeks = 0;
    qint64 days = 0;
    qint64 hours = 0;
    qint64 minutes = 0;

    bool isZero() const { return weeks == 0 && days == 0 && hours == 0 && minutes == 0; }
    // Field by field, with no carrying.
    friend Duration operator+(const Duration &a, const Duration &b)
    {
        return { a.weeks + b.weeks, a.days + b.days, a.hours + b.hours, a.minutes + b.minutes };
    }
    Duration &operator+=(const Duration &other) { return *this = *this + other; }
    friend bool operator==(const Duration &, const Duration &) = default;

    // Whole hours carried out of the minutes; weeks and days as they are.
    Duration normalised() const;
    // The normalised non-zero parts, no separator: "1w2d", "1h30m"; empty for zero.
    QString text() const;
    // Weeks folded into days, parts joined by a space: "7d", "1d 2h 30m"; empty for zero.
    QString bikeTotalText() const;
};

// The fixed (value, label) choices of an attribute, a log name taking those of the attribute it
// logs; none for an attribute without a fixed list.
std::optional<QList<std::pair<QString, QString>>> choices(const QString &forName);

// "P", then numbers each followed by "W" or "D", and after "T" by "H", "M" or "S" (seconds are
// read and dropped); a unit given twice adds up. Years, months, fractions, signs, lower-case
// designators and anything else give none.
std::optional<Duration> duration(const QString &from);

// A raw estimate shown without reading it: "PT1H30M" as "1h30m"; a value without "P" unchanged.
QString humanDuration(const QString &value);

} // namespace QHBikeAttributeValues
