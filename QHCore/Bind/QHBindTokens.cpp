/*
 * Fills "{name}" placeholders in a template with values from a bind context. One pass from left to
 * right copies plain text and hands each name to a lookup that picks the context field and formats
 * it as digits, Roman numerals, words or a date. A lookup without a value leaves the placeholder
 * in the text, braces included. Inserted values are not scanned again, so braces inside a title
 * stay plain text.
 */
#include "QHBindTokens.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHNumberFormat.h"
#include "QHPlatform/QHUnicode.h"

#include <array>

namespace QHBindTokenResolver {

// Takes the largest value that still fits until nothing is left: 1994 gives M, CM, XC, IV. Numbers
// outside 1 to 3999 have no numeral.
std::optional<QString> romanNumeral(qint64 number)
{
    if (number < 1 || number > 3999)
        return std::nullopt;
    // The order must stay descending with the subtractive pairs in place; without 900, that number
    // would come out as "DCCCC".
    static constexpr std::array<std::pair<int, const char *>, 13> pairs { { { 1000, "M" }, { 900, "CM" }, { 500, "D" },
        { 400, "CD" }, { 100, "C" }, { 90, "XC" }, { 50, "L" }, { 40, "XL" }, { 10, "X" }, { 9, "IX" }, { 5, "V" },
        { 4, "IV" }, { 1, "I" } } };
    QString out;
    for (const auto &[value, letters] : pairs) {
        while (number >= value) {
            out += QLatin1String(letters);
            number -= value;
        }
    }
    return out;
}

QString capitalised(const QString &text)
{
    QString out = text;
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        // Only these four characters start a new word, so "twenty-one" becomes "Twenty-one". Other
        // non-letters leave wordStart alone, so "(draft" becomes "(Draft".
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            wordStart = true;
            continue;
        }
        if (c.isLetter()) {
            out[i] = wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        }
    }
    return out;
}

namespace {

QString spelledOut(qint64 number, const QLocale &locale)
{
    const QHNumberFormat format(QHNumberFormat::Style::spellOut, locale.name());
    QString words = format.format(static_cast<double>(number));
    // Digits stand in when the formatter yields no words.
    if (words.isEmpty())
        words = QString::number(number);
    return capitalised(words);
}

// "fiction/my-book" gives "my-book"; a name without a slash is returned whole, and one ending in a
// slash gives an empty string.
QString lastSegment(const QString &tagName)
{
    const qsizetype slash = tagName.lastIndexOf(u'/');
    return slash < 0 ? tagName : tagName.mid(slash + 1);
}

// Names are matched exactly, case included. No value and an empty string differ: the first keeps
// the placeholder visible, the second makes it vanish.
std::optional<QString> valueOf(const QString &key, const QHBindTokenContext &c)
{
    // Chapter 0 has no numeral, so "{n_roman_upper}" stays as written while "{n}" gives "0".
    const auto roman = [](const std::optional<qint64> &n, bool lower) -> std::optional<QString> {
        if (!n)
            return std::nullopt;
        const std::optional<QString> numeral = romanNumeral(*n);
        if (!numeral)
            return std::nullopt;
        return lower ? numeral->toLower() : *numeral;
    };
    const auto decimal = [](const std::optional<qint64> &n) -> std::optional<QString> {
        if (!n)
            return std::nullopt;
        return QString::number(*n);
    };
    const auto word = [&c](const std::optional<qint64> &n) -> std::optional<QString> {
        if (!n)
            return std::nullopt;
        return spelledOut(*n, c.locale);
    };
    if (key == u"n")
        return decimal(c.chapterNumber);
    if (key == u"n_roman_upper")
        return roman(c.chapterNumber, false);
    if (key == u"n_roman_lower")
        return roman(c.chapterNumber, true);
    if (key == u"n_word")
        return word(c.chapterNumber);
    if (key == u"title")
        return c.chapterTitle;
    if (key == u"notetitle")
        return c.noteTitle;
    if (key == u"part_n")
        return decimal(c.partNumber);
    if (key == u"part_n_roman_upper")
        return roman(c.partNumber, false);
    if (key == u"part_n_roman_lower")
        return roman(c.partNumber, true);
    if (key == u"part_n_word")
        return word(c.partNumber);
    if (key == u"tag_name")
        return c.tagName;
    if (key == u"tag_display_name") {
        // "fiction/my_first-book" becomes "My First Book".
        QString name = lastSegment(c.tagName);
        name.replace(u'-', u' ').replace(u'_', u' ');
        return capitalised(name);
    }
    if (key == u"tag_leaf")
        return lastSegment(c.tagName);
    if (key == u"author") {
        if (c.author.isEmpty())
            return std::nullopt;
        return c.author;
    }
    if (key == u"author_surname") {
        // The surname is the last word between spaces, so a single name is its own surname. A
        // blank author gives no value.
        const QStringList words = QHUnicode::trimmedWhitespaceAndNewlines(c.author).split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            return std::nullopt;
        return words.last();
    }
    if (key == u"date")
        return QHDateFormatter::withStyles(QHDateFormatter::Style::full, QHDateFormatter::Style::none, c.locale.name())
            .format(c.date);
    if (key == u"date_iso")
        return QHDateOnly::utcString(c.date);
    if (key == u"wordcount")
        return decimal(c.wordcount);
    return std::nullopt;
}

} // namespace

QString resolve(const QString &templateText, const QHBindTokenContext &context)
{
    QString out;
    out.reserve(templateText.size());
    const qsizetype size = templateText.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = templateText[i];
        // Doubled braces are tested before placeholders, so "{{n}}" comes out as "{n}" and, for
        // chapter 3, "{{{n}}}" as "{3}".
        if (c == u'{' && i + 1 < size && templateText[i + 1] == u'{') {
            out += u'{';
            i += 2;
        } else if (c == u'}' && i + 1 < size && templateText[i + 1] == u'}') {
            out += u'}';
            i += 2;
        } else if (c == u'{') {
            const qsizetype close = templateText.indexOf(u'}', i + 1);
            // Without a closing brace anywhere after it, the opening one is ordinary text.
            if (close < 0) {
                out += c;
                ++i;
                continue;
            }
            const QString key = templateText.mid(i + 1, close - i - 1);
            if (const std::optional<QString> value = valueOf(key, context))
                out += *value;
            else
                out += QStringView(templateText).mid(i, close - i + 1);
            i = close + 1;
        } else {
            // A single "}" outside a placeholder also ends up here and is copied.
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace QHBindTokenResolver
