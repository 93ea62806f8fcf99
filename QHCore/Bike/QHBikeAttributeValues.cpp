#include "QHBikeAttributeValues.h"

std::optional<QHBikeAttributeValues::Duration> QHBikeAttributeValues::duration(const QString &from)
{
    if (from.size() < 2 || from.front() != u'P')
        return std::nullopt;
    Duration result;
    QString digits;
    bool inTime = false;
    bool readPart = false;
    for (qsizetype i = 1; i < from.size(); ++i) {
        const QChar c = from.at(i);
        if (c == u'T') {
            // Digits without a designator before the time part are dropped ("P1T2H" is 2 hours).
            digits.clear();
            inTime = true;
            continue;
        }
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
            continue;
        }
        bool ok = false;
        const qint64 number = digits.toLongLong(&ok);
        if (digits.isEmpty() || !ok)
            return std::nullopt;
        digits.clear();
        qint64 *field = nullptr;
        if (inTime) {
            if (c == u'H')
                field = &result.hours;
            else if (c == u'M')
                field = &result.minutes;
            else if (c != u'S')
                return std::nullopt;
        } else if (c == u'W') {
            field = &result.weeks;
        } else if (c == u'D') {
            field = &result.days;
        } else {
            return std::nullopt;
        }
        // A sum past the field's range reads as nothing rather than as a wrapped number.
        if (field && __builtin_add_overflow(*field, number, field))
            return std::nullopt;
        readPart = true;
    }
    if (!readPart || !digits.isEmpty())
        return std::nullopt;
    return result;
}
