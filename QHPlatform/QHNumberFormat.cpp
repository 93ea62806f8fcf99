/*
 * Wraps one ICU number formatter, opened in the constructor and closed with the object. A
 * formatter that fails to open is left null, and the other methods check for that and answer with
 * an empty result or do nothing. Parsing and formatting hand QString's UTF-16 units to ICU
 * directly.
 */
#include "QHNumberFormat.h"

#include <unicode/unum.h>

struct QHNumberFormat::Impl {
    UNumberFormat *format = nullptr;
    ~Impl()
    {
        if (format)
            unum_close(format);
    }
};

QHNumberFormat::QHNumberFormat(Style style, const QString &localeName)
    : d(std::make_unique<Impl>())
{
    const UNumberFormatStyle icuStyle = style == Style::currency ? UNUM_CURRENCY
        : style == Style::decimal                               ? UNUM_DECIMAL
        : style == Style::spellOut                              ? UNUM_SPELLOUT
                                                                : UNUM_DEFAULT;
    const QByteArray locale = localeName.toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    d->format = unum_open(icuStyle, nullptr, 0, locale.constData(), nullptr, &status);
    // U_FAILURE passes over warnings, such as a fallback to another locale's data, so such a
    // formatter stays valid.
    if (U_FAILURE(status) && d->format) {
        unum_close(d->format);
        d->format = nullptr;
    }
}

QHNumberFormat::~QHNumberFormat() = default;

bool QHNumberFormat::isValid() const
{
    return d->format != nullptr;
}

std::optional<double> QHNumberFormat::parse(const QString &text) const
{
    if (!d->format || text.isEmpty())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t position = 0;
    const auto length = static_cast<int32_t>(text.size());
    const double value
        = unum_parseDouble(d->format, reinterpret_cast<const UChar *>(text.utf16()), length, &position, &status);
    // ICU stops at the first character it cannot use and still succeeds: "12abc" leaves position
    // at 2 of 5, so the result is none.
    if (U_FAILURE(status) || position != length)
        return std::nullopt;
    return value;
}

QString QHNumberFormat::format(double value) const
{
    if (!d->format)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    // A first call without a buffer only measures. It reports an overflow along with the needed
    // length, so that one failure is expected: 1234.5 written as "1,234.5" needs 7.
    const int32_t needed = unum_formatDouble(d->format, value, nullptr, 0, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    QString out(needed, Qt::Uninitialized);
    // ICU calls return at once when status already holds a failure, so the overflow must be
    // cleared first.
    status = U_ZERO_ERROR;
    unum_formatDouble(d->format, value, reinterpret_cast<UChar *>(out.data()), needed, nullptr, &status);
    // The buffer has no room for ICU's terminator, which brings a warning; QString keeps its own
    // terminator.
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return {};
    return out;
}

void QHNumberFormat::setMaximumFractionDigits(int digits)
{
    if (d->format)
        unum_setAttribute(d->format, UNUM_MAX_FRACTION_DIGITS, digits);
}

void QHNumberFormat::setGroupingUsed(bool used)
{
    if (d->format)
        unum_setAttribute(d->format, UNUM_GROUPING_USED, used ? 1 : 0);
}

namespace {

QString symbol(const UNumberFormat *format, UNumberFormatSymbol which)
{
    if (!format)
        return {};
    // A symbol longer than 16 units makes ICU report an overflow, which gives an empty string
    // rather than a cut one.
    UChar buffer[16];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = unum_getSymbol(format, which, buffer, 16, &status);
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

} // namespace

QString QHNumberFormat::decimalSeparator() const
{
    return symbol(d->format, UNUM_DECIMAL_SEPARATOR_SYMBOL);
}

QString QHNumberFormat::groupingSeparator() const
{
    return symbol(d->format, UNUM_GROUPING_SEPARATOR_SYMBOL);
}
