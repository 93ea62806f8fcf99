/*
 * Reads numeric dates by splitting the text into three fields, working out which is year, month
 * and day, and taking the start of that day in the current time zone. Text that does not fit gives
 * nullopt. The column test runs the same parse on its cells, without a given order, and compares
 * the share of successes with a threshold.
 */
#include "QHLooseDate.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHPlatform/QHDateTemplate.h"
#include "QHPlatform/QHUnicode.h"

namespace {

constexpr qsizetype longestText = 24;

// The limit of four digits keeps the value at 9999 or below, so the sum cannot overflow. Signs,
// inner spaces and non-ASCII digits are refused.
std::optional<int> smallNumber(const QString &field)
{
    if (field.isEmpty() || field.size() > 4)
        return std::nullopt;
    int value = 0;
    for (QChar c : field) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

// Compares where the letters stand: "d/M/y" gives 0 < 2, so day first. A pattern lacking either
// letter also counts as day first.
bool QHLooseDate::localeWritesDayFirst()
{
    const QString pattern = QHDateTemplate::pattern(QStringLiteral("yMd"));
    const qsizetype day = pattern.indexOf(u'd');
    const qsizetype month = pattern.indexOf(u'M');
    if (pattern.isEmpty() || day < 0 || month < 0)
        return true;
    return day < month;
}

std::optional<QDateTime> QHLooseDate::parse(const QString &text, std::optional<bool> dayFirst)
{
    const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(text);
    if (trimmed.isEmpty() || trimmed.size() > longestText)
        return std::nullopt;

    QStringList fields;
    QString field;
    for (QChar c : trimmed) {
        // Empty fields are dropped, so "1.2.2024." and "1--2/2024" still yield three.
        if (c == u'-' || c == u'/' || c == u'.') {
            if (!field.isEmpty())
                fields.append(field);
            field.clear();
        } else {
            field.append(c);
        }
    }
    if (!field.isEmpty())
        fields.append(field);
    if (fields.size() != 3)
        return std::nullopt;

    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> number = smallNumber(fields.at(i));
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }

    int year = 0;
    int month = 0;
    int day = 0;
    // The length of the text decides, not its value: four characters in front mean year, month,
    // day, and dayFirst is ignored.
    if (fields.at(0).size() == 4) {
        year = numbers[0];
        month = numbers[1];
        day = numbers[2];
    } else {
        const int a = numbers[0];
        const int b = numbers[1];
        bool first;
        // A number above 12 can only be the day and overrides dayFirst: "25/3/2024" is 25 March
        // even when it is false. The preference settles only cases such as "3/4/2024".
        if (a >= 13 && b <= 12)
            first = true;
        else if (b >= 13 && a <= 12)
            first = false;
        else if (a >= 13 && b >= 13)
            return std::nullopt;
        else
            first = dayFirst.has_value() ? *dayFirst : localeWritesDayFirst();
        day = first ? a : b;
        month = first ? b : a;
        year = numbers[2];
        // "29" becomes 2029 and "30" becomes 1930. A three-digit year is kept as written.
        if (fields.at(2).size() <= 2)
            year += year < 30 ? 2000 : 1900;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;

    // A day past the end of its month (31 April, 29 February 2023) names no date.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    const QDateTime start = QHCalendar::current().startOfDay(date);
    if (!start.isValid())
        return std::nullopt;
    return start;
}

bool QHLooseDate::isDateColumn(const QStringList &cells)
{
    qsizetype kept = 0;
    qsizetype dates = 0;
    for (const QString &cell : cells) {
        // An empty cell counts as blank too, since all_of holds for an empty range.
        const bool blank = std::all_of(cell.begin(), cell.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
        if (blank)
            continue;
        ++kept;
        if (parse(cell))
            ++dates;
    }
    return isDateColumn(kept, dates);
}

bool QHLooseDate::isDateColumn(qsizetype nonBlankCells, qsizetype dateCells)
{
    // Also keeps the division below from meeting zero. Three dates in five cells give 0.6 and
    // pass; one in two gives 0.5 and fails.
    if (nonBlankCells < 2)
        return false;
    return double(dateCells) / double(nonBlankCells) >= 0.6;
}
