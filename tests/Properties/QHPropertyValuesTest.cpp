#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHCore/Properties/QHPropertyValueText.h"

#include <gtest/gtest.h>

#include <cmath>

using Form = QHMultiSelectValue::Form;

TEST(PropertyValueText, OneLine)
{
    EXPECT_EQ(QHPropertyValueText::oneLine(QStringLiteral("a\n  b  \n\nc")), QStringLiteral("a b c"));
    EXPECT_EQ(QHPropertyValueText::oneLine(QStringLiteral("x\r\ny\u2028z\u0085w\x0bv")), QStringLiteral("x y z w v"));
    EXPECT_EQ(
        QHPropertyValueText::oneLine(QStringLiteral(" keep inner  spaces ")), QStringLiteral("keep inner  spaces"));
    EXPECT_EQ(QHPropertyValueText::oneLine(QStringLiteral("\n\n")), QString());
}

TEST(PropertyValueText, PlainNumbers)
{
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
    EXPECT_TRUE(std::isnan(*QHPropertyValueText::plainNumber(QStringLiteral("nan"))));
}

TEST(MultiSelectValue, Forms)
{
    EXPECT_EQ(QHMultiSelectValue::form(QStringLiteral(" [a] ")), Form::flow);
    for (const QString &text : { QStringLiteral("["), QStringLiteral("[]x"), QStringLiteral("a, [b]") })
        EXPECT_EQ(QHMultiSelectValue::form(text), Form::comma) << qPrintable(text);
}

TEST(MultiSelectValue, Parsing)
{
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
    const QStringList items = { QStringLiteral("yes"), QStringLiteral("x:y"), QStringLiteral("-1"),
        QStringLiteral("12"), QStringLiteral("plain"), QStringLiteral("a\\\"b") };
    EXPECT_EQ(QHMultiSelectValue::serialize(items, Form::flow),
        QStringLiteral("[\"yes\", \"x:y\", \"-1\", \"12\", plain, \"a\\\\\\\"b\"]"));
    EXPECT_EQ(QHMultiSelectValue::parse(QHMultiSelectValue::serialize(items, Form::flow)), items);
    EXPECT_EQ(QHMultiSelectValue::serialize(items, Form::comma), QStringLiteral("yes, x:y, -1, 12, plain, a\\\"b"));
    for (Form form : { Form::comma, Form::flow }) {
        EXPECT_EQ(QHMultiSelectValue::serialize({}, form), QString());
        EXPECT_EQ(QHMultiSelectValue::serialize({ QStringLiteral("  "), QString() }, form), QString());
    }
    const QStringList comma = { QStringLiteral("a,b") };
    EXPECT_EQ(QHMultiSelectValue::parse(QHMultiSelectValue::serialize(comma, Form::comma)).size(), 2);
    EXPECT_EQ(QHMultiSelectValue::parse(QHMultiSelectValue::serialize(comma, Form::flow)), comma);

    EXPECT_EQ(QHMultiSelectValue::serialize({ QStringLiteral("a") }, QStringLiteral("[b]")), QStringLiteral("[a]"));
    EXPECT_EQ(QHMultiSelectValue::serialize({ QStringLiteral("a") }, QStringLiteral(" ")), QStringLiteral("a"));
    EXPECT_EQ(QHMultiSelectValue::serialize({ QStringLiteral("a") }, std::nullopt), QStringLiteral("a"));

    EXPECT_TRUE(QHMultiSelectValue::contains(QStringLiteral("[red, blue]"), QStringLiteral(" RED ")));
    EXPECT_FALSE(QHMultiSelectValue::contains(QStringLiteral("[red, blue]"), QStringLiteral("re")));
    EXPECT_EQ(QHMultiSelectValue::displayString(QStringLiteral("[a, \"b\", c]")), QStringLiteral("a, b, c"));
}
