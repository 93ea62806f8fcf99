/*
 * Scales a byte count by thousands until its rounded value stays below 1000 or the units run out,
 * then writes it in the locale's digits and trims the zeros after the decimal point.
 */
#include "QHByteCountFormatter.h"

#include <cmath>

namespace QHByteCountFormatter {

QString fileString(qint64 bytes, const QLocale &locale)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const QString sign = bytes < 0 ? locale.negativeSign() : QString();
    // Converting to double before taking the absolute value matters for the smallest qint64, whose
    // negation would overflow.
    const double magnitude = std::fabs(double(bytes));
    if (magnitude < 1000)
        return sign + QString::number(qint64(magnitude))
            + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    static const char *const units[] = { "KB", "MB", "GB", "TB", "PB", "EB" };
    double value = magnitude / 1000;
    int unit = 0;
    for (;;) {
        const int decimals = unit == 0 ? 0 : unit == 1 ? 1 : 2;
        const double scale = std::pow(10.0, decimals);
        // Halves go to the even neighbour, as the platform's number formatting does.
        const double rounded = std::nearbyint(value * scale) / scale;
        // Testing the rounded value keeps "1000 KB" from appearing: 999,600 bytes are 999.6 KB,
        // which round to 1000, so the loop goes on with 0.9996 and gives "1 MB".
        if (rounded >= 1000 && unit + 1 < int(std::size(units))) {
            value /= 1000;
            ++unit;
            continue;
        }
        QString number = locale.toString(rounded, 'f', decimals);
        if (decimals > 0) {
            const QString point = locale.decimalPoint();
            while (number.endsWith(locale.zeroDigit()) && number.contains(point))
                number.chop(1);
            if (number.endsWith(point))
                number.chop(point.size());
        }
        return sign + number + u' ' + QLatin1String(units[unit]);
    }
}

} // namespace QHByteCountFormatter
