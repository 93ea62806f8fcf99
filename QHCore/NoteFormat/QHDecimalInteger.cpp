/*
 * Accumulates an unsigned magnitude, checking the bound before each digit, and applies the sign
 * last.
 */
#include "QHDecimalInteger.h"

#include <limits>

namespace QHDecimalInteger {

std::optional<qint64> parse(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    // The negative side reaches one further: 9223372036854775808 is accepted after a minus sign
    // and refused without one.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c - u'0';
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // Subtracting as unsigned wraps, so the lowest qint64 needs no overflowing signed negation.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

} // namespace QHDecimalInteger
