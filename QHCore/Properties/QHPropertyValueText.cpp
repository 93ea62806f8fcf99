/*
 * Turns a property value between the text typed, the text stored in front matter and the text
 * shown. stored() and storedDate() write a form that no locale changes, plainNumber() and
 * parseDate() read it back, and displayNumber() and displayDate() write it for the locale, falling
 * back to the stored text when it does not read. The number readers differ on purpose:
 * parseNumber() takes what a user types in a locale, plainNumber() what stored() wrote. issue()
 * checks stored text, so it reads numbers with plainNumber() and uses the locale only for its
 * message.
 */
#include "QHPropertyValueText.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHDateTemplate.h"
#include "QHPlatform/QHNumberFormat.h"
#include "QHPlatform/QHUnicode.h"

#include <QStringList>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

QString QHPropertyValueText::oneLine(const QString &text)
{
    // Pieces are trimmed before the emptiness test, so a line of spaces between "a" and "b" adds
    // nothing and the result is "a b".
    QStringList pieces;
    qsizetype start = 0;
    const auto takePiece = [&](qsizetype end) {
        const QString piece = QHUnicode::trimmedWhitespace(text.mid(start, end - start));
        if (!piece.isEmpty())
            pieces.append(piece);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (QHUnicode::isNewline(text.at(i).unicode())) {
            takePiece(i);
            start = i + 1;
        }
    }
    // The last piece has no line break after it, so the loop has not taken it.
    takePiece(text.size());
    return pieces.join(u' ');
}

std::optional<double> QHPropertyValueText::plainNumber(const QString &text)
{
    // An empty text needs its own answer: strtod_l would stop where it started, which is also the
    // end of the text, and the test below would accept it as 0.
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text) {
        // The C library would skip leading spaces and stop at anything beyond ASCII.
        if (c.unicode() > 0x7F || c.unicode() <= 0x20)
            return std::nullopt;
    }
    // Made once and kept for the life of the process. Plain strtod follows the process locale, and
    // where that writes a decimal comma it would stop at the point of "1.5".
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // One byte per character, since only ASCII got through the loop; the loop also refuses NUL, so
    // the C string ends where the text does.
    const QByteArray bytes = text.toLatin1();
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // Anything left over refuses the whole text: "12kg" stops after the 2 and gives none, not 12.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

namespace {

QString localeName(const QLocale &locale)
{
    return locale.name();
}

// The shortest text that reads back as the same double.
QString shortestText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

std::optional<double> QHPropertyValueText::parseNumber(const QString &text, const QLocale &locale)
{
    const QString name = localeName(locale);
    const QHNumberFormat decimal(QHNumberFormat::Style::decimal, name);
    if (const std::optional<double> value = decimal.parse(text))
        return value;
    if (const std::optional<double> value = QHNumberFormat(QHNumberFormat::Style::currency, name).parse(text))
        return value;
    QString decimalSeparator = decimal.decimalSeparator();
    if (decimalSeparator.isEmpty())
        decimalSeparator = QStringLiteral(".");
    QString groupingSeparator = decimal.groupingSeparator();
    if (groupingSeparator.isEmpty())
        groupingSeparator = QStringLiteral(",");
    // The whole text read neither as a decimal nor as a currency amount, so the characters that
    // can't belong to a number are dropped: "12 km" becomes "12". Separators are matched character
    // by character because a locale's separator is a string.
    QString filtered;
    bool hasDigit = false;
    for (const QChar c : text) {
        const bool digit = c.isDigit();
        hasDigit = hasDigit || digit;
        if (digit || c == u'+' || c == u'-' || c == u'e' || c == u'E' || decimalSeparator.contains(c)
            || groupingSeparator.contains(c))
            filtered += c;
    }
    // Without a digit, what is left could be a lone sign, separator or "e", which is no number.
    if (!hasDigit)
        return std::nullopt;
    if (const std::optional<double> value = decimal.parse(filtered))
        return value;
    return QHNumberFormat(QHNumberFormat::Style::standard, localeName(QLocale::system())).parse(filtered);
}

std::optional<QString> QHPropertyValueText::stored(const QString &text, QHPropertyType type, const QLocale &locale)
{
    const QString line = oneLine(text);
    // An empty line is a valid result for a number too, and differs from none: empty means no
    // value, none means the text was not a number.
    if (type != QHPropertyType::number || line.isEmpty())
        return line;
    const std::optional<double> number = parseNumber(line, locale);
    if (!number)
        return std::nullopt;
    const double x = *number;
    // Whole numbers below 1e15 are written as plain digits, so "3.0" is stored as "3". The bound
    // keeps the cast well inside qint64 and below 2^53, where each whole double is exact; larger
    // ones go to shortestText() and may get an exponent.
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15)
        return QString::number(static_cast<qint64>(x));
    return shortestText(x);
}

QString QHPropertyValueText::displayNumber(const QString &text, const QLocale &locale)
{
    if (text.isEmpty())
        return text;
    const std::optional<double> number = plainNumber(text);
    if (!number)
        return text;
    QHNumberFormat format(QHNumberFormat::Style::decimal, localeName(locale));
    format.setMaximumFractionDigits(10);
    // Grouping goes by size without the sign: 9999 and -9999 stay ungrouped, 10000 and -10000 are
    // grouped.
    format.setGroupingUsed(std::fabs(*number) >= 10000);
    const QString shown = format.format(*number);
    return shown.isEmpty() ? text : shown;
}

std::optional<QDateTime> QHPropertyValueText::parseDate(const QString &text, bool includesTime)
{
    if (text.isEmpty())
        return std::nullopt;
    // The longer form is tried first; a bare day is accepted as well, so a value stored without a
    // time still reads after its property becomes a date with time.
    if (includesTime) {
        if (std::optional<QDateTime> date = QHDateOnly::localMinute().date(text))
            return date;
    }
    return QHDateOnly::local().date(text);
}

QString QHPropertyValueText::storedDate(const QDateTime &date, bool includesTime)
{
    return includesTime ? QHDateOnly::localMinute().string(date) : QHDateOnly::local().string(date);
}

QString QHPropertyValueText::displayDate(
    const QString &text, bool includesTime, bool includesWeekday, const QLocale &locale)
{
    const std::optional<QDateTime> date = parseDate(text, includesTime);
    if (!date)
        return text;
    // The template names the fields wanted, and the pattern made from it has the locale's order
    // and hour style. The time part follows includesTime, not the text, so a bare day is then
    // shown with a time too.
    QString dateTemplate = includesWeekday ? QStringLiteral("EEE d MMM yyyy") : QStringLiteral("d MMM yyyy");
    if (includesTime)
        dateTemplate += QStringLiteral(" jj:mm");
    const QString name = localeName(locale);
    const QString pattern = QHDateTemplate::pattern(dateTemplate, name);
    if (pattern.isEmpty())
        return text;
    const QString shown = QHDateFormatter::withPattern(pattern, name).format(*date);
    return shown.isEmpty() ? text : shown;
}

bool QHPropertyValueText::hasRules(const QHPropertyDefinition &definition)
{
    if (definition.isRequired)
        return true;
    // Must keep in step with the switch in issue(): a rule checked there but not listed here would
    // be missed by a caller that asks here first. Limits set for another kind, such as minValue on
    // a text, do not count.
    switch (definition.type) {
    case QHPropertyType::text:
    case QHPropertyType::url:
    case QHPropertyType::email:
    case QHPropertyType::phone:
        return definition.maxLength.has_value();
    case QHPropertyType::number:
        return definition.minValue || definition.maxValue;
    default:
        return false;
    }
}

// Emptiness is settled first, so an optional empty value breaks no rule and the limits see only
// real values. Lengths are counted in visible characters: five letters each followed by a
// combining accent are ten code units, yet fit a maxLength of 5.
std::optional<QString> QHPropertyValueText::issue(
    const QString &value, const QHPropertyDefinition &definition, const QLocale &locale)
{
    const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(value);
    // Only a required property tells a list of blank items from a value.
    const bool empty = trimmed.isEmpty()
        || (definition.isRequired && definition.type == QHPropertyType::multiSelect
            && QHMultiSelectValue::parse(trimmed).isEmpty());
    if (empty) {
        if (definition.isRequired)
            return QStringLiteral("Required");
        return std::nullopt;
    }
    switch (definition.type) {
    case QHPropertyType::text:
    case QHPropertyType::url:
    case QHPropertyType::email:
    case QHPropertyType::phone:
        // No text has more characters than code units: a short one needs no count.
        if (definition.maxLength && trimmed.size() > *definition.maxLength
            && QHUnicode::graphemeCount(trimmed) > *definition.maxLength)
            return QStringLiteral("At most %1 characters").arg(*definition.maxLength);
        return std::nullopt;
    case QHPropertyType::number: {
        if (!definition.minValue && !definition.maxValue)
            return std::nullopt;
        const std::optional<double> number = plainNumber(trimmed);
        // A text that is not a number breaks neither limit and is not reported.
        if (!number)
            return std::nullopt;
        // Both limits are inclusive: with a minValue of 1, "1" passes and "0.5" gives "At least
        // 1".
        if (definition.minValue && *number < *definition.minValue)
            return QStringLiteral("At least ") + displayNumber(shortestText(*definition.minValue), locale);
        if (definition.maxValue && *number > *definition.maxValue)
            return QStringLiteral("At most ") + displayNumber(shortestText(*definition.maxValue), locale);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}
