/*
 * Formats and parses dates through an ICU formatter kept in a private Impl. Both factories open it
 * with openFormat() and then note whether ICU knows the zone; for a zone it does not know,
 * format() sets a fixed offset before writing each instant. The Impl's mutex covers each use of
 * the handle after construction. When opening fails the handle stays null, and parsing then gives
 * none and formatting an empty string.
 */
#include "QHDateFormatter.h"

#include <unicode/udat.h>
#include <unicode/ucal.h>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace {
bool icuKnowsZone(const QString &id);
}

// Sole owner of the ICU handle. Copies of a formatter get their own Impl with a cloned handle, so
// no two close the same one.
struct QHDateFormatter::Impl {
    UDateFormat *format = nullptr;
    // A zone ICU has no rules for (a POSIX rule string in TZ): each instant is written at the
    // zone's offset then, so the wall clock and any zone letters still say the same moment.
    std::optional<QTimeZone> foreignZone;
    // ICU formatters keep parse state: one caller at a time.
    mutable std::mutex lock;

    void noteForeignZone(const QTimeZone &zone)
    {
        // An invalid zone stands for the system's here as in zoneId(), so the zone tested is the
        // one the formatter was opened with.
        const QTimeZone resolved = zone.isValid() ? zone : QTimeZone::systemTimeZone();
        if (format && resolved.isValid() && !icuKnowsZone(QString::fromLatin1(resolved.id())))
            foreignZone = resolved;
    }

    ~Impl()
    {
        if (format)
            udat_close(format);
    }
};

namespace {

UDateFormatStyle icuStyle(QHDateFormatter::Style style)
{
    switch (style) {
    case QHDateFormatter::Style::none:
        return UDAT_NONE;
    case QHDateFormatter::Style::shortStyle:
        return UDAT_SHORT;
    case QHDateFormatter::Style::medium:
        return UDAT_MEDIUM;
    case QHDateFormatter::Style::longStyle:
        return UDAT_LONG;
    case QHDateFormatter::Style::full:
        return UDAT_FULL;
    }
    return UDAT_NONE;
}

QByteArray icuLocale(const QString &locale)
{
    QByteArray id = locale.toLatin1();
    // "en_US" becomes "en_US@calendar=gregorian". A locale that already carries keywords after "@"
    // is passed on unchanged.
    if (!id.contains('@'))
        id += "@calendar=gregorian";
    return id;
}

QString zoneId(const QTimeZone &zone)
{
    return QString::fromLatin1(zone.isValid() ? zone.id() : QTimeZone::systemTimeZoneId());
}

bool icuKnowsZone(const QString &id)
{
    UErrorCode status = U_ZERO_ERROR;
    UChar canonical[128];
    UBool isSystemId = false;
    ucal_getCanonicalTimeZoneID(reinterpret_cast<const UChar *>(id.utf16()), static_cast<int32_t>(id.size()),
        canonical, 128, &isSystemId, &status);
    // ICU also accepts custom offset ids without an error but does not count them as system ids,
    // so success alone is not enough.
    return U_SUCCESS(status) && isSystemId;
}

// ICU's own spelling of a fixed offset: "GMT+01:00".
QString offsetZoneId(int seconds)
{
    // The sign is written separately, so the arithmetic runs on the absolute value: -12600 seconds
    // are 210 minutes, written "GMT-03:30".
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("GMT%1%2:%3")
        .arg(QChar(seconds < 0 ? u'-' : u'+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

void setFormatZone(UDateFormat *format, const QString &id)
{
    UErrorCode status = U_ZERO_ERROR;
    // With no locale given, the new calendar takes its week settings from ICU's default locale,
    // which may differ from the formatter's; hence the copying below.
    UCalendar *calendar = ucal_open(reinterpret_cast<const UChar *>(id.utf16()), static_cast<int32_t>(id.size()),
        nullptr, UCAL_GREGORIAN, &status);
    if (U_FAILURE(status))
        return;
    // Keep the formatter's calendar settings; only the zone changes.
    const UCalendar *current = udat_getCalendar(format);
    ucal_setGregorianChange(calendar, ucal_getGregorianChange(current, &status), &status);
    ucal_setAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK, ucal_getAttribute(current, UCAL_FIRST_DAY_OF_WEEK));
    ucal_setAttribute(calendar, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK,
        ucal_getAttribute(current, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK));
    ucal_setAttribute(calendar, UCAL_LENIENT, ucal_getAttribute(current, UCAL_LENIENT));
    // The formatter takes a copy of the calendar, so ours still has to be closed.
    udat_setCalendar(format, calendar);
    ucal_close(calendar);
}

UDateFormat *openFormat(UDateFormatStyle timeStyle, UDateFormatStyle dateStyle, const QString &locale,
    const QTimeZone &zone, const QString &pattern)
{
    const QString tz = zoneId(zone);
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat *fmt = udat_open(timeStyle, dateStyle, icuLocale(locale).constData(),
        reinterpret_cast<const UChar *>(tz.utf16()), static_cast<int32_t>(tz.size()),
        pattern.isEmpty() ? nullptr : reinterpret_cast<const UChar *>(pattern.utf16()),
        pattern.isEmpty() ? 0 : static_cast<int32_t>(pattern.size()), &status);
    if (U_FAILURE(status)) {
        if (fmt)
            udat_close(fmt);
        return nullptr;
    }
    // ICU formatters start out lenient. Strict parsing refuses the 30th of February instead of
    // rolling it over into March.
    udat_setLenient(fmt, false);
    return fmt;
}

} // namespace

QHDateFormatter::QHDateFormatter(std::unique_ptr<Impl> impl)
    : d(std::move(impl))
{
}

QHDateFormatter QHDateFormatter::withStyles(Style date, Style time, const QString &locale, const QTimeZone &zone)
{
    auto impl = std::make_unique<Impl>();
    // ICU takes the time style before the date style, the reverse of this function's own order.
    impl->format = openFormat(icuStyle(time), icuStyle(date), locale, zone, {});
    impl->noteForeignZone(zone);
    return QHDateFormatter(std::move(impl));
}

QHDateFormatter QHDateFormatter::withPattern(const QString &pattern, const QString &locale, const QTimeZone &zone)
{
    auto impl = std::make_unique<Impl>();
    impl->format = openFormat(UDAT_PATTERN, UDAT_PATTERN, locale, zone, pattern);
    impl->noteForeignZone(zone);
    return QHDateFormatter(std::move(impl));
}

QHDateFormatter::QHDateFormatter(const QHDateFormatter &other)
    : d(std::make_unique<Impl>())
{
    // Cloning reads state that a parse or format on another thread may be changing, so the source
    // is locked. The new object is not yet visible to others and needs no lock.
    std::lock_guard guard(other.d->lock);
    UErrorCode status = U_ZERO_ERROR;
    if (other.d->format) {
        d->format = udat_clone(other.d->format, &status);
        // A failed clone leaves this copy invalid rather than failing the constructor.
        if (U_FAILURE(status))
            d->format = nullptr;
    }
    d->foreignZone = other.d->foreignZone;
}

QHDateFormatter &QHDateFormatter::operator=(const QHDateFormatter &other)
{
    if (this != &other) {
        // The clone is complete before the old Impl is given up; after the swap, the temporary
        // closes the old handle as it goes out of scope.
        QHDateFormatter copy(other);
        std::swap(d, copy.d);
    }
    return *this;
}

QHDateFormatter::~QHDateFormatter() = default;

bool QHDateFormatter::isValid() const
{
    return d && d->format;
}

void QHDateFormatter::setLenient(bool lenient)
{
    if (!isValid())
        return;
    std::lock_guard guard(d->lock);
    udat_setLenient(d->format, lenient);
}

std::optional<QDateTime> QHDateFormatter::parse(const QString &text) const
{
    if (!isValid() || text.isEmpty())
        return std::nullopt;
    std::lock_guard guard(d->lock);
    UErrorCode status = U_ZERO_ERROR;
    int32_t position = 0;
    const UDate date = udat_parse(d->format, reinterpret_cast<const UChar *>(text.utf16()),
        static_cast<int32_t>(text.size()), &position, &status);
    // ICU stops at the first character it cannot use and still reports success. For "yyyy-MM-dd",
    // ten characters followed by "x" leave the position at 10 against a size of 11, and the text
    // is refused.
    if (U_FAILURE(status) || position != text.size())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date), Qt::UTC);
}

QString QHDateFormatter::format(const QDateTime &instant) const
{
    if (!isValid() || !instant.isValid())
        return {};
    std::lock_guard guard(d->lock);
    UErrorCode status = U_ZERO_ERROR;
    const UDate date = static_cast<UDate>(instant.toMSecsSinceEpoch());
    // The offset is worked out anew for each instant, because it can change with daylight saving.
    // This alters the shared formatter, so it must happen under the lock.
    if (d->foreignZone)
        setFormatZone(d->format, offsetZoneId(d->foreignZone->offsetFromUtc(instant)));
    // The first pass has no buffer and only measures, so an overflow status is the expected
    // result.
    const int32_t needed = udat_format(d->format, date, nullptr, 0, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    QString out(needed, Qt::Uninitialized);
    // ICU functions return at once when handed a failed status, so the overflow must be cleared
    // before the second pass.
    status = U_ZERO_ERROR;
    udat_format(d->format, date, reinterpret_cast<UChar *>(out.data()), needed, nullptr, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return {};
    return out;
}
