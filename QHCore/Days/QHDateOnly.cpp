/*
 * Converts between instants and fixed-pattern date text in two stages. The formatter's
 * QHDateFormatter handles wall-clock fields labelled as UTC, and QHCalendar moves between those
 * fields and real instants in the zone. Text being read must first match a shape derived from the
 * pattern; then its fields are read, and the calendar resolves them. The shared formatters are
 * function-local statics, built on first use.
 */
#include "QHDateOnly.h"

#include "QHPlatform/QHInternetDateTime.h"

namespace {

const QString posixLocale = QStringLiteral("en_US_POSIX");

// Turns "yyyy-MM-dd'T'HH:mm" into "9999-99-99T99:99". This counts on one digit for each pattern
// letter, so a pattern such as "MMM", which writes a month name, would reject its own output.
QString shapeOf(const QString &pattern)
{
    QString shape;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            // A doubled quote stands for one literal quote, inside or outside a quoted run; the
            // extra step skips its second half.
            if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                shape.append(u'\'');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (!quoted && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
            shape.append(u'9');
        } else {
            shape.append(c);
        }
    }
    return shape;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QHDateOnly::Formatter::Formatter(const QString &pattern, bool utc)
    : m_pattern(pattern)
    , m_utc(utc)
    , m_shape(shapeOf(pattern))
    , m_fields(QHDateFormatter::withPattern(pattern, posixLocale, QTimeZone::utc()))
{
}

QHCalendar QHDateOnly::Formatter::calendar() const
{
    return m_utc ? QHCalendar::utc() : QHCalendar::current();
}

// "2024-5-1" fails on length alone, 8 against 10. Passing this check also guarantees that the
// fixed positions read in date() exist and hold ASCII digits.
bool QHDateOnly::Formatter::fitsPattern(const QString &text) const
{
    if (text.size() != m_shape.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar expected = m_shape.at(i);
        if (expected == u'9' ? !isAsciiDigit(text.at(i)) : text.at(i) != expected)
            return false;
    }
    return true;
}

QString QHDateOnly::Formatter::string(const QDateTime &date) const
{
    if (!date.isValid())
        return {};
    // wallClock returns the local reading labelled as UTC, and m_fields formats in UTC, so the
    // zone offset is applied exactly once.
    return m_fields.format(calendar().wallClock(date));
}

std::optional<QDateTime> QHDateOnly::Formatter::date(const QString &text) const
{
    if (!fitsPattern(text))
        return std::nullopt;
    // The day pattern of every stored date, read without the formatter; what is no real day goes
    // to the formatter, which decides.
    if (m_pattern == QLatin1String("yyyy-MM-dd")) {
        // For "2024-05-01" the three calls read from positions 0, 5 and 8 and give 2024, 5 and 1.
        const auto number = [&](qsizetype from, qsizetype length) {
            int value = 0;
            for (qsizetype i = from; i < from + length; ++i)
                value = value * 10 + (text.at(i).unicode() - u'0');
            return value;
        };
        const QDate day(number(0, 4), number(5, 2), number(8, 2));
        if (day.isValid() && day.year() > 0)
            return calendar().moment(day, QTime(0, 0));
    }
    const std::optional<QDateTime> fields = m_fields.parse(text);
    if (!fields)
        return std::nullopt;
    return calendar().moment(fields->date(), fields->time());
}

const QHDateOnly::Formatter &QHDateOnly::local()
{
    static const Formatter formatter(QStringLiteral("yyyy-MM-dd"), false);
    return formatter;
}

const QHDateOnly::Formatter &QHDateOnly::utc()
{
    static const Formatter formatter(QStringLiteral("yyyy-MM-dd"), true);
    return formatter;
}

const QHDateOnly::Formatter &QHDateOnly::localDayKey()
{
    static const Formatter formatter(QStringLiteral("yyyyMMdd"), false);
    return formatter;
}

const QHDateOnly::Formatter &QHDateOnly::utcDayKey()
{
    static const Formatter formatter(QStringLiteral("yyyyMMdd"), true);
    return formatter;
}

const QHDateOnly::Formatter &QHDateOnly::localMinute()
{
    static const Formatter formatter(QStringLiteral("yyyy-MM-dd'T'HH:mm"), false);
    return formatter;
}

const QHDateOnly::Formatter &QHDateOnly::localFileStamp()
{
    static const Formatter formatter(QStringLiteral("yyyy-MM-dd HHmm"), false);
    return formatter;
}

// local() and utc() share one pattern, so the text cannot tell them apart and the local one is
// returned. The pointer refers to a static, so the caller must not delete it.
const QHDateOnly::Formatter *QHDateOnly::machineFormatter(const QString &pattern)
{
    for (const Formatter *formatter : { &local(), &localDayKey(), &localMinute(), &localFileStamp() }) {
        if (formatter->pattern() == pattern)
            return formatter;
    }
    return nullptr;
}

std::optional<QDateTime> QHDateOnly::propertyDate(const QString &text, bool includeTime)
{
    if (includeTime) {
        if (auto stamp = internetDateTime(text))
            return stamp;
        return localMinute().date(text);
    }
    // A full stamp is longer than the ten characters of a day, so it falls through to the second
    // attempt. Its instant is returned as it stands, not moved to the start of a day.
    if (auto day = localDate(text))
        return day;
    return internetDateTime(text);
}

std::optional<QDateTime> QHDateOnly::internetDateTime(const QString &text)
{
    return QHInternetDateTime::parse(text);
}
