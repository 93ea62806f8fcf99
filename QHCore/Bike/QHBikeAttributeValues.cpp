/*
 * Reads estimate durations into separate fields, writes them out in two short forms, and lists the
 * fixed choices of the attributes that have them. Parsing keeps the units as written; carrying
 * between units happens only when a text is made. The quick display form bypasses the parser and
 * edits the string itself, so it also accepts values the parser refuses.
 */
#include "QHBikeAttributeValues.h"

#include "QHBikeAttributeName.h"
#include "QHBikeStatus.h"

// Digits are collected until a letter arrives, which picks the field they go to: "P1W2DT30M" gives
// 1 week, 2 days and 30 minutes. "M" is accepted only after "T", and "W" and "D" only before it.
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
        // Every other character is treated as a designator, so signs and decimal points are
        // refused here or below. A designator without digits, or a number too large for 64 bits,
        // gives none.
        const qint64 number = digits.toLongLong(&ok);
        if (digits.isEmpty() || !ok)
            return std::nullopt;
        digits.clear();
        // Stays null for seconds, which must be well formed but are not stored. They still count
        // as a part, so "PT30S" is a zero duration and not none.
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
    // Refuses a value without any complete part, such as "PT", and one that ends in digits without
    // a designator, such as "PT15".
    if (!readPart || !digits.isEmpty())
        return std::nullopt;
    return result;
}

// Hours are not carried into days: 1500 minutes become 25 hours.
QHBikeAttributeValues::Duration QHBikeAttributeValues::Duration::normalised() const
{
    return { weeks, days, hours + minutes / 60, minutes % 60 };
}

QString QHBikeAttributeValues::Duration::text() const
{
    const Duration n = normalised();
    QString result;
    for (const auto &[value, unit] : { std::pair { n.weeks, u'w' }, { n.days, u'd' }, { n.hours, u'h' },
             { n.minutes, u'm' } })
        if (value != 0)
            result += QString::number(value) + QChar(unit);
    return result;
}

// Everything is first reduced to minutes, with a day of 24 hours, so large values do carry into
// days. 25 hours are 1500 minutes: 1 day, then a rest of 60, giving "1d 1h" where text() gives
// "25h".
QString QHBikeAttributeValues::Duration::bikeTotalText() const
{
    const qint64 total = ((weeks * 7 + days) * 24 + hours) * 60 + minutes;
    QStringList parts;
    if (total >= 1440)
        parts.append(QString::number(total / 1440) + u'd');
    const qint64 rest = total % 1440;
    if (rest > 59)
        parts.append(QString::number(rest / 60) + u'h');
    if (rest % 60 > 0)
        parts.append(QString::number(rest % 60) + u'm');
    return parts.join(u' ');
}

std::optional<QList<std::pair<QString, QString>>> QHBikeAttributeValues::choices(const QString &forName)
{
    using Choices = QList<std::pair<QString, QString>>;
    // Each call replaces the nine-character prefix with five characters, so the name shrinks and
    // the recursion ends.
    if (forName.startsWith(QHBikeAttributeName::logPrefix) && forName != QHBikeAttributeName::logDate)
        return choices(QStringLiteral("data-") + forName.mid(QHBikeAttributeName::logPrefix.size()));
    if (forName == QHBikeAttributeName::status)
        return QHBikeStatus::canonical();
    if (forName == QHBikeAttributeName::priority)
        return Choices { { QStringLiteral("3"), QStringLiteral("Low") }, { QStringLiteral("2"), QStringLiteral("Medium") },
            { QStringLiteral("1"), QStringLiteral("High") } };
    if (forName == QHBikeAttributeName::flagged) {
        // The lower-case value is what gets stored and compared; only the label is capitalised.
        Choices colours;
        for (const char *name : { "orange", "red", "purple", "blue", "yellow", "green", "gray" }) {
            QString value = QString::fromLatin1(name);
            QString label = value;
            label[0] = label[0].toUpper();
            colours.append({ value, label });
        }
        return colours;
    }
    if (forName == QHBikeAttributeName::estimate)
        return Choices { { QStringLiteral("PT5M"), QStringLiteral("5m") }, { QStringLiteral("PT15M"), QStringLiteral("15m") },
            { QStringLiteral("PT30M"), QStringLiteral("30m") }, { QStringLiteral("PT1H"), QStringLiteral("1h") },
            { QStringLiteral("PT2H"), QStringLiteral("2h") }, { QStringLiteral("PT4H"), QStringLiteral("4h") },
            { QStringLiteral("P1D"), QStringLiteral("1d") }, { QStringLiteral("P1W"), QStringLiteral("1w") } };
    return std::nullopt;
}

// Nothing is carried or checked: "PT90M" reads "90m". When only "P" or "PT" is given, nothing
// would remain, so the value is returned as it came.
QString QHBikeAttributeValues::humanDuration(const QString &value)
{
    if (!value.startsWith(u'P'))
        return value;
    QString rest = value.mid(1);
    rest.remove(u'T');
    rest = rest.toLower();
    return rest.isEmpty() ? value : rest;
}
