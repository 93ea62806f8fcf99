#pragma once
// The one place where calendar days and the few machine stamps become text and back, so that every
// file any of our programs writes holds the same text for the same day.

#include "QHCore/Days/QHCalendar.h"
#include "QHPlatform/QHDateFormatter.h"

#include <QDateTime>
#include <QString>

#include <optional>

class QHDateOnly {
public:
    // A shared machine formatter: a fixed pattern in "en_US_POSIX" and the Gregorian calendar, in
    // UTC or in whatever time zone the process has at the moment of each call.
    class Formatter {
    public:
        QString pattern() const { return m_pattern; }
        bool followsCurrentTimeZone() const { return !m_utc; }
        QHCalendar calendar() const;

        QString string(const QDateTime &date) const;
        // The instant the whole text names, read in the formatter's zone: none unless every
        // character fits the pattern and the fields name a real day and time.
        std::optional<QDateTime> date(const QString &text) const;

        Formatter(const Formatter &) = delete;
        Formatter &operator=(const Formatter &) = delete;

    private:
        friend class QHDateOnly;
        Formatter(const QString &pattern, bool utc);
        bool fitsPattern(const QString &text) const;

        QString m_pattern;
        bool m_utc;
        // One character per character of a written value: '9' for a digit, else the literal.
        QString m_shape;
        // Reads and writes wall-clock fields in UTC; the zone arithmetic is QHCalendar's, so that
        // days and their starts agree with every other date computation.
        QHDateFormatter m_fields;
    };

    // "yyyy-MM-dd" in the current time zone.
    static const Formatter &local();
    // "yyyy-MM-dd" in UTC.
    static const Formatter &utc();
    // "yyyyMMdd" in the current time zone.
    static const Formatter &localDayKey();
    // "yyyyMMdd" in UTC.
    static const Formatter &utcDayKey();
    // "yyyy-MM-dd'T'HH:mm" in the current time zone.
    static const Formatter &localMinute();
    // "yyyy-MM-dd HHmm" in the current time zone.
    static const Formatter &localFileStamp();

    static QString localString(const QDateTime &date) { return local().string(date); }
    static QString utcString(const QDateTime &date) { return utc().string(date); }
    // The start of the local day the text names.
    static std::optional<QDateTime> localDate(const QString &text) { return local().date(text); }
    // Midnight UTC of the day the text names.
    static std::optional<QDateTime> utcDate(const QString &text) { return utc().date(text); }

    // The shared local formatter whose pattern is exactly this one; none for any other pattern
    // (the UTC ones included), and the caller builds a formatter in the user's locale instead.
    static const Formatter *machineFormatter(const QString &pattern);

    // The stored text of a date property: a date-time property tries an RFC 3339 stamp, then
    // the local minute; a date-only one tries the local day, then an RFC 3339 stamp.
    static std::optional<QDateTime> propertyDate(const QString &text, bool includeTime);

private:
    // An RFC 3339 internet date-time ("2024-05-01T09:30:00Z", "…+02:00"), without fractions.
    static std::optional<QDateTime> internetDateTime(const QString &text);
};
