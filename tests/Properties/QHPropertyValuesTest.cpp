/*
 * Covers how property values move between what a person types, the text that is stored and the
 * text that is shown. Lists are parsed and written in a comma form or a bracketed flow form.
 * Numbers and dates are stored independently of locale and formatted for a given one, and text
 * that cannot be read as the expected kind is shown unchanged. The final test checks a value
 * against its definition, building on the same parsing and formatting, and reports a single broken
 * rule.
 */
#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHCore/Properties/QHPropertyValueText.h"

#include <gtest/gtest.h>

#include <cmath>

using Form = QHMultiSelectValue::Form;

TEST(PropertyValueText, OneLine)
{
    // Lines are trimmed, blank ones dropped and the rest joined with one space. Blanks inside a
    // line stay as they are, as the "inner  spaces" case shows.
    EXPECT_EQ(QHPropertyValueText::oneLine(QStringLiteral("a\n  b  \n\nc")), QStringLiteral("a b c"));
    // A CRLF pair gives one space, and the Unicode line separator, next line and vertical tab also
    // count as line breaks.
    EXPECT_EQ(QHPropertyValueText::oneLine(QStringLiteral("x\r\ny\u2028z\u0085w\x0bv")), QStringLiteral("x y z w v"));
    EXPECT_EQ(
        QHPropertyValueText::oneLine(QStringLiteral(" keep inner  spaces ")), QStringLiteral("keep inner  spaces"));
    EXPECT_EQ(QHPropertyValueText::oneLine(QStringLiteral("\n\n")), QString());
}

TEST(PropertyValueText, PlainNumbers)
{
    // The whole text must be a number written with a point, and nothing is trimmed, so a blank at
    // either end is refused. Exponents and hexadecimal are read: 0x1A is 16 + 10 = 26. The last
    // row is an Arabic-Indic digit, refused because only ASCII digits count.
    const struct {
        QString text;
        std::optional<double> value;
    } cases[] = {
        { QStringLiteral("12"), 12 },
        { QStringLiteral("-1"), -1 },
        { QStringLiteral("+3.25e2"), 325 },
        { QStringLiteral("0x1A"), 26 },
        { QStringLiteral(".5"), 0.5 },
        { QStringLiteral(" 12"), std::nullopt },
        { QStringLiteral("12 "), std::nullopt },
        { QStringLiteral("1,5"), std::nullopt },
        { QStringLiteral("12kg"), std::nullopt },
        { QString(), std::nullopt },
        { QStringLiteral("\u0661"), std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHPropertyValueText::plainNumber(c.text), c.value) << qPrintable(c.text);
    EXPECT_TRUE(std::isinf(*QHPropertyValueText::plainNumber(QStringLiteral("-Infinity"))));
    // NaN is not equal to itself, so it cannot sit in the table above, which compares with
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(*QHPropertyValueText::plainNumber(QStringLiteral("nan"))));
}

TEST(MultiSelectValue, Forms)
{
    // The flow form needs an opening and a separate closing bracket around the trimmed text; a
    // lone "[" is an ordinary comma list.
    EXPECT_EQ(QHMultiSelectValue::form(QStringLiteral(" [a] ")), Form::flow);
    for (const QString &text : { QStringLiteral("["), QStringLiteral("[]x"), QStringLiteral("a, [b]") })
        EXPECT_EQ(QHMultiSelectValue::form(text), Form::comma) << qPrintable(text);
}

TEST(MultiSelectValue, Parsing)
{
    // Quotes have meaning only in the flow form and only at the start of an item: there they
    // protect commas, while in a comma list they are plain characters. Inside double quotes a
    // backslash yields the next character itself, so \n becomes the letter n; inside single quotes
    // a doubled quote stands for one. Text between a closing quote and the next comma is dropped,
    // and an unclosed quote runs to the end of the list. Empty items vanish, even quoted ones.
    const struct {
        QString text;
        QStringList items;
    } cases[] = {
        { QStringLiteral("a, b,,c ,"), { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") } },
        { QStringLiteral("[a, \"b, c\", d]"), { QStringLiteral("a"), QStringLiteral("b, c"), QStringLiteral("d") } },
        { QStringLiteral("['it''s']"), { QStringLiteral("it's") } },
        { QStringLiteral("[\"say \\\"hi\\\" \\n\"]"), { QStringLiteral("say \"hi\" n") } },
        { QStringLiteral("[\"\"]"), {} },
        { QStringLiteral("[]"), {} },
        { QStringLiteral(", ,"), {} },
        { QStringLiteral("[a, \"open, rest]"), { QStringLiteral("a"), QStringLiteral("open, rest") } },
        { QStringLiteral("\"b, c\""), { QStringLiteral("\"b"), QStringLiteral("c\"") } },
        { QStringLiteral("[\"q\" dropped, x]"), { QStringLiteral("q"), QStringLiteral("x") } },
        { QStringLiteral("[it\"s, [n]]"), { QStringLiteral("it\"s"), QStringLiteral("[n]") } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHMultiSelectValue::parse(c.text), c.items) << qPrintable(c.text);
}

TEST(MultiSelectValue, Writing)
{
    // The flow form quotes items that could be read as something other than text, such as yes, -1
    // and 12, as well as those holding a colon, quote or backslash. The last item has one
    // backslash and one quote, and each gains a backslash when written.
    const QStringList items = { QStringLiteral("yes"), QStringLiteral("x:y"), QStringLiteral("-1"),
        QStringLiteral("12"), QStringLiteral("plain"), QStringLiteral("a\\\"b") };
    EXPECT_EQ(QHMultiSelectValue::serialize(items, Form::flow),
        QStringLiteral("[\"yes\", \"x:y\", \"-1\", \"12\", plain, \"a\\\\\\\"b\"]"));
    EXPECT_EQ(QHMultiSelectValue::parse(QHMultiSelectValue::serialize(items, Form::flow)), items);
    // The comma form writes items as they are, without quotes or escapes.
    EXPECT_EQ(QHMultiSelectValue::serialize(items, Form::comma), QStringLiteral("yes, x:y, -1, 12, plain, a\\\"b"));
    // A list with nothing but blank items is written as empty text in both forms, not as a pair of
    // brackets.
    for (Form form : { Form::comma, Form::flow }) {
        EXPECT_EQ(QHMultiSelectValue::serialize({}, form), QString());
        EXPECT_EQ(QHMultiSelectValue::serialize({ QStringLiteral("  "), QString() }, form), QString());
    }
    // An item that contains a comma survives only the flow form; the comma form reads it back as
    // two items, "a" and "b".
    const QStringList comma = { QStringLiteral("a,b") };
    EXPECT_EQ(QHMultiSelectValue::parse(QHMultiSelectValue::serialize(comma, Form::comma)).size(), 2);
    EXPECT_EQ(QHMultiSelectValue::parse(QHMultiSelectValue::serialize(comma, Form::flow)), comma);

    // Here the second argument is the value being replaced. A bracketed one keeps the flow form; a
    // blank or absent one leads to the comma form.
    EXPECT_EQ(QHMultiSelectValue::serialize({ QStringLiteral("a") }, QStringLiteral("[b]")), QStringLiteral("[a]"));
    EXPECT_EQ(QHMultiSelectValue::serialize({ QStringLiteral("a") }, QStringLiteral(" ")), QStringLiteral("a"));
    EXPECT_EQ(QHMultiSelectValue::serialize({ QStringLiteral("a") }, std::nullopt), QStringLiteral("a"));

    // Whole items are compared, trimmed and without regard to case, so "re" does not match "red".
    EXPECT_TRUE(QHMultiSelectValue::contains(QStringLiteral("[red, blue]"), QStringLiteral(" RED ")));
    EXPECT_FALSE(QHMultiSelectValue::contains(QStringLiteral("[red, blue]"), QStringLiteral("re")));
    EXPECT_EQ(QHMultiSelectValue::displayString(QStringLiteral("[a, \"b\", c]")), QStringLiteral("a, b, c"));
}

namespace {

// The case tables hold references to these locales, so they must outlive the tests. Naming them
// also keeps the results independent of the machine's own locale.
const QLocale english(QStringLiteral("en_US"));
const QLocale german(QStringLiteral("de_DE"));

} // namespace

TEST(PropertyValueText, StoredNumbersAreLocaleFree)
{
    // Typed text is read by the rules of the locale and stored with a point and no grouping:
    // "1.234,5" in German is 1234.5. Trailing zeros, the sign of a negative zero, units and
    // currency signs are dropped. Empty input gives an empty string, which clears the value,
    // whereas nullopt means that no number was found.
    const struct {
        const char *text;
        const QLocale &locale;
        std::optional<QString> stored;
    } cases[] = {
        { "  3.0 ", english, QStringLiteral("3") },
        { "1,234.5", english, QStringLiteral("1234.5") },
        { "-0", english, QStringLiteral("0") },
        { "0.1", english, QStringLiteral("0.1") },
        { "12 kg", english, QStringLiteral("12") },
        { "$12.50", english, QStringLiteral("12.5") },
        { "abc", english, std::nullopt },
        { "", english, QString() },
        { "1.234,5", german, QStringLiteral("1234.5") },
        { "1,5", german, QStringLiteral("1.5") },
        { "12,50\u00a0\u20ac", german, QStringLiteral("12.5") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHPropertyValueText::stored(QString::fromUtf8(c.text), QHPropertyType::number, c.locale), c.stored)
            << c.text << " in " << c.locale.name().toStdString();

    // 1e20 is beyond the range of a 64-bit integer. The exact spelling is left open; the stored
    // text only has to read back as the same number.
    const std::optional<QString> big
        = QHPropertyValueText::stored(QStringLiteral("100,000,000,000,000,000,000"), QHPropertyType::number, english);
    ASSERT_TRUE(big);
    EXPECT_EQ(QHPropertyValueText::plainNumber(*big), 1e20) << qPrintable(*big);
    EXPECT_EQ(QHPropertyValueText::stored(QStringLiteral("a\n  b  \n\nc"), QHPropertyType::text, english),
        QStringLiteral("a b c"));
}

TEST(PropertyValueText, NumbersAndDatesAreShownInTheLocale)
{
    // Grouping starts at five integer digits, so 9999 and 1234.5 stay ungrouped while 12345.678
    // gains a separator. Stored text that is not a plain number, such as "1,5", is shown as it
    // stands.
    const struct {
        const char *stored;
        const QLocale &locale;
        const char *shown;
    } numbers[] = {
        { "12345.678", english, "12,345.678" },
        { "9999", english, "9999" },
        { "1234.5", english, "1234.5" },
        { "0.1", english, "0.1" },
        { "n/a", english, "n/a" },
        { "1,5", english, "1,5" },
        { "12345.678", german, "12.345,678" },
        { "0.1", german, "0,1" },
    };
    for (const auto &c : numbers)
        EXPECT_EQ(QHPropertyValueText::displayNumber(QString::fromUtf8(c.stored), c.locale), QString::fromUtf8(c.shown))
            << c.stored << " in " << c.locale.name().toStdString();

    // The time flag must fit the stored text: a value with a time shown as a plain date comes back
    // unchanged, as does text that is no date. The English time has a narrow no-break space before
    // PM.
    const struct {
        const char *stored;
        bool time;
        bool weekday;
        const QLocale &locale;
        const char *shown;
    } dates[] = {
        { "2024-03-05", false, true, english, "Tue, Mar 5, 2024" },
        { "2024-03-05", false, false, english, "Mar 5, 2024" },
        { "2024-03-05T14:30", true, false, english, "Mar 5, 2024, 2:30\u202fPM" },
        { "2024-03-05", false, true, german, "Di., 5. M\u00e4rz 2024" },
        { "2024-03-05T14:30", true, false, german, "5. M\u00e4rz 2024, 14:30" },
        { "2024-03-05T14:30", false, false, german, "2024-03-05T14:30" },
        { "5 March", false, false, english, "5 March" },
    };
    for (const auto &c : dates)
        EXPECT_EQ(QHPropertyValueText::displayDate(QString::fromUtf8(c.stored), c.time, c.weekday, c.locale),
            QString::fromUtf8(c.shown))
            << c.stored << " in " << c.locale.name().toStdString();
}

TEST(PropertyValueText, DatesReadAndWriteInTheLocalZone)
{
    // A day without a time is accepted where a time is allowed and becomes midnight in the local
    // zone. The reverse is refused: a text with a time is not cut down to a day.
    const std::optional<QDateTime> day = QHPropertyValueText::parseDate(QStringLiteral("2024-03-05"), true);
    ASSERT_TRUE(day);
    EXPECT_EQ(day->toLocalTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(QHPropertyValueText::storedDate(*day, true), QStringLiteral("2024-03-05T00:00"));
    EXPECT_EQ(QHPropertyValueText::parseDate(QStringLiteral("2024-03-05T10:00"), false), std::nullopt);
    EXPECT_EQ(QHPropertyValueText::parseDate(QString(), true), std::nullopt);
    // One minute before the new year, a detour through UTC would move the date to the next day in
    // zones west of Greenwich. The seconds are zero because the stored text ends at the minute.
    const QDateTime minute(QDate(2024, 12, 31), QTime(23, 59));
    EXPECT_EQ(QHPropertyValueText::storedDate(minute, false), QStringLiteral("2024-12-31"));
    EXPECT_EQ(QHPropertyValueText::parseDate(QHPropertyValueText::storedDate(minute, true), true), minute);
}

TEST(PropertyValueText, IssuesNameTheFirstRuleTheValueBreaks)
{
    const auto definition = [](QHPropertyType type, bool required) {
        QHPropertyDefinition made;
        made.type = type;
        made.isRequired = required;
        return made;
    };
    QHPropertyDefinition text = definition(QHPropertyType::text, false);
    text.maxLength = 10;
    QHPropertyDefinition number = definition(QHPropertyType::number, false);
    // The limits contradict each other on purpose: 5 is below 10 and above 3, so the expected
    // message shows that the minimum is checked first.
    number.minValue = 10;
    number.maxValue = 3;
    QHPropertyDefinition ceiling = definition(QHPropertyType::number, true);
    // A limit with five integer digits and a fraction shows that messages format numbers in the
    // given locale.
    ceiling.maxValue = 12345.5;
    // Lists without items and blank text break "Required", but an unticked checkbox is a value.
    // Length is counted in visible characters after trimming: trailing blanks are free, and ten
    // letters each followed by a combining accent are 10 characters although they take 20 code
    // units. "1,5" is not a plain number, so the limits are not applied to it.
    const struct {
        const char *value;
        QHPropertyDefinition definition;
        const QLocale &locale;
        std::optional<QString> issue;
    } cases[] = {
        { "[ ]", definition(QHPropertyType::multiSelect, true), english, QStringLiteral("Required") },
        { " , ,", definition(QHPropertyType::multiSelect, true), english, QStringLiteral("Required") },
        { "false", definition(QHPropertyType::checkbox, true), english, std::nullopt },
        { " \n", definition(QHPropertyType::date, true), english, QStringLiteral("Required") },
        { "", definition(QHPropertyType::date, false), english, std::nullopt },
        { "abcdefghijk", text, english, QStringLiteral("At most 10 characters") },
        { "abcdefghij   ", text, english, std::nullopt },
        { "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", text, english, std::nullopt },
        { "5", number, english, QStringLiteral("At least 10") },
        { "1,5", number, english, std::nullopt },
        { "20000", ceiling, english, QStringLiteral("At most 12,345.5") },
        { "20000", ceiling, german, QStringLiteral("At most 12.345,5") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHPropertyValueText::issue(QString::fromUtf8(c.value), c.definition, c.locale), c.issue) << c.value;
}
