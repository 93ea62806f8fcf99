/*
 * Chooses the wording for a date by testing from the nearest span to the farthest, so each test
 * may assume that the earlier ones failed. Minutes are plain elapsed time, while today, yesterday
 * and the week follow the calendar's days and zone. Weekdays and dates go through formatters
 * cached per thread.
 */
#include "QHRelativeDateText.h"

#include "QHPlatform/QHDateFormatter.h"

#include <QTimeZone>

#include <optional>

namespace {

// ICU formatters may not be shared between threads, and building one costs far more than a
// row's text, so each thread keeps its own three for the language and zone it last used.
struct Formatters {
    QString locale;
    QByteArray zone;
    std::optional<QHDateFormatter> weekday;
    std::optional<QHDateFormatter> dayAndMonth;
    std::optional<QHDateFormatter> dayMonthAndYear;
};

Formatters &formattersFor(const QLocale &locale, const QTimeZone &zone)
{
    thread_local Formatters formatters;
    const QString localeName = locale.name();
    // The three are built together, so testing one for presence is enough. The returned reference
    // shows other formatters once this thread asks for another language or zone.
    if (!formatters.weekday || formatters.locale != localeName || formatters.zone != zone.id()) {
        formatters.locale = localeName;
        formatters.zone = zone.id();
        formatters.weekday = QHDateFormatter::withPattern(QStringLiteral("EEEE"), localeName, zone);
        formatters.dayAndMonth = QHDateFormatter::withPattern(QStringLiteral("d MMM"), localeName, zone);
        formatters.dayMonthAndYear = QHDateFormatter::withPattern(QStringLiteral("d MMM yyyy"), localeName, zone);
    }
    return formatters;
}

} // namespace

QString relativeDateText(const QDateTime &date)
{
    return relativeDateText(date, QDateTime::currentDateTimeUtc(), QHCalendar::current());
}

QString relativeDateText(const QDateTime &date, const QDateTime &now, const QHCalendar &calendar, const QLocale &locale)
{
    // Negative for a date in the future, which reads as just now.
    const qint64 seconds = date.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("Just now");
    // Whole minutes, rounded down: 119 seconds read "1m ago". This comes before the day tests, so
    // 23:45 seen at 00:30 is "45m ago", not "Yesterday".
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral("m ago");
    const QDate day = calendar.day(date);
    const QDate today = calendar.day(now);
    if (day == today)
        return QString::number(seconds / 3600) + QStringLiteral("h ago");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");

    Formatters &formatters = formattersFor(locale, calendar.timeZone());
    const QDateTime wallClock = calendar.wallClock(now);
    // Seven calendar days back at the same wall-clock time, so a clock change does not shift the
    // limit. The limit itself is excluded: on a Wednesday at 15:00, last Wednesday at 16:00 still
    // gets its weekday, but 15:00 gets a date.
    if (const std::optional<QDateTime> weekAgo = calendar.moment(wallClock.date().addDays(-7), wallClock.time());
        weekAgo && date > *weekAgo)
        return formatters.weekday->format(date);
    return dayAndMonthText(date, now, calendar, locale);
}

QString dayAndMonthText(const QDateTime &date, const QDateTime &now, const QHCalendar &calendar, const QLocale &locale)
{
    Formatters &formatters = formattersFor(locale, calendar.timeZone());
    // Years are compared in the calendar's zone, not in UTC.
    if (calendar.day(date).year() == calendar.day(now).year())
        return formatters.dayAndMonth->format(date);
    return formatters.dayMonthAndYear->format(date);
}
