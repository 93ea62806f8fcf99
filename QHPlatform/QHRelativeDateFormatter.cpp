/*
 * Turns the distance between two moments into a signed count of one unit and lets ICU phrase it.
 * The moments are first put in order, so that all counting works on a non-negative span, and the
 * direction returns as the sign at the end. Where ICU cannot open a formatter or format the
 * number, the result is the plain short date.
 */
#include "QHRelativeDateFormatter.h"

#include <QLocale>

#include <unicode/ureldatefmt.h>

#include <cstdlib>
#include <memory>

namespace {

struct Closer {
    void operator()(URelativeDateTimeFormatter *formatter) const { ureldatefmt_close(formatter); }
};

// Hands ownership to the caller; null means that no formatter could be opened, which the caller
// has to check.
std::unique_ptr<URelativeDateTimeFormatter, Closer> openFormatter(UDateRelativeDateTimeFormatterStyle style)
{
    const QLocale locale;
    const QByteArray name = locale.language() == QLocale::C ? QByteArray("en") : locale.name().toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    URelativeDateTimeFormatter *formatter
        = ureldatefmt_open(name.constData(), nullptr, style, UDISPCTX_CAPITALIZATION_NONE, &status);
    if (U_FAILURE(status)) {
        if (formatter)
            ureldatefmt_close(formatter);
        return nullptr;
    }
    return std::unique_ptr<URelativeDateTimeFormatter, Closer>(formatter);
}

QString formatted(const QDateTime &date, const QDateTime &relativeTo, UDateRelativeDateTimeFormatterStyle style)
{
    // Whole calendar units between the two moments, as a calendar counts them, largest first.
    const bool past = date < relativeTo;
    const QDateTime from = (past ? date : relativeTo).toLocalTime();
    const QDateTime to = (past ? relativeTo : date).toLocalTime();
    double offset = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // The difference of month numbers overstates an unfinished month. From 31 January to 1 March
    // it gives 2, but two months on is 31 March, past the end, so the answer is 1.
    const auto wholeMonths = [&] {
        int months = (to.date().year() - from.date().year()) * 12 + to.date().month() - from.date().month();
        if (months > 0 && from.addMonths(months) > to)
            --months;
        return months;
    };
    const int months = wholeMonths();
    const qint64 seconds = from.secsTo(to);
    // The first unit that fits at least once wins, so the order of the tests matters. Years and
    // months come from the calendar, the smaller units from elapsed seconds. Integer division
    // drops the remainder: 10 days become 1 week, 90 seconds 1 minute.
    if (months >= 12) {
        offset = months / 12;
        unit = UDAT_REL_UNIT_YEAR;
    } else if (months >= 1) {
        offset = months;
        unit = UDAT_REL_UNIT_MONTH;
    } else if (seconds >= 7 * 86400) {
        offset = seconds / (7 * 86400);
        unit = UDAT_REL_UNIT_WEEK;
    } else if (seconds >= 86400) {
        offset = seconds / 86400;
        unit = UDAT_REL_UNIT_DAY;
    } else if (seconds >= 3600) {
        offset = seconds / 3600;
        unit = UDAT_REL_UNIT_HOUR;
    } else if (seconds >= 60) {
        offset = seconds / 60;
        unit = UDAT_REL_UNIT_MINUTE;
    } else {
        offset = seconds;
    }
    // ICU reads a negative number as past and a positive one as future: -2 hours gives "2 hours
    // ago", 2 gives "in 2 hours".
    if (past)
        offset = -offset;

    // One formatter per thread: ICU formatters are not to be shared between threads.
    thread_local const auto shortFormatter = openFormatter(UDAT_STYLE_SHORT);
    // Both styles are opened on a thread's first call, with the default locale of that moment, and
    // kept until the thread ends.
    thread_local const auto longFormatter = openFormatter(UDAT_STYLE_LONG);
    const auto &formatter = style == UDAT_STYLE_LONG ? longFormatter : shortFormatter;
    if (!formatter)
        return QLocale().toString(date, QLocale::ShortFormat);
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    // The numeric form keeps the number, "1 day ago" where the other ICU call may say "yesterday".
    // A text too long for the buffer sets a failure and takes the fallback below.
    const int32_t length = ureldatefmt_formatNumeric(formatter.get(), offset, unit, buffer, 128, &status);
    if (U_FAILURE(status))
        return QLocale().toString(date, QLocale::ShortFormat);
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

} // namespace

QString QHRelativeDateFormatter::abbreviated(const QDateTime &date, const QDateTime &relativeTo)
{
    return formatted(date, relativeTo, UDAT_STYLE_SHORT);
}

QString QHRelativeDateFormatter::full(const QDateTime &date, const QDateTime &relativeTo)
{
    return formatted(date, relativeTo, UDAT_STYLE_LONG);
}
