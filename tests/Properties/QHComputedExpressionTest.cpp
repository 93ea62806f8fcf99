/*
 * Tests the formulas of computed columns as data: their JSON form, their names and the renaming of
 * the properties they use; none is calculated. A formula is written with toJson and read with
 * fromJson, which accepts exactly one known case and throws QHJsonCodingError otherwise.
 * everyKindOfFormula supplies the samples, and some tests pick one by its index. Bad input is
 * given as raw JSON text through object() and readingError().
 */
#include "QHCore/Properties/QHComputedExpression.h"
#include "QHPlatform/QHJsonText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

using Expr = QHComputedExpression;

namespace {

// Text that does not parse gives an empty object, so a typing error in a test's JSON looks like
// "{}" and is reported as a wrong number of keys.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The description of the error reading the text throws; empty when it reads.
QString readingError(const char *json)
{
    try {
        Expr::fromJson(object(json));
        return {};
    } catch (const QHJsonCodingError &error) {
        // Only the coding error is turned into text; another exception would leave the function
        // and fail the test.
        return error.errorDescription();
    }
}

// The order matters, because tests take the comparison as element 5; add new kinds at the end. The
// numbers include zero, a whole number, a fraction and a negative one, and dividing by 0 is fine
// here since nothing is worked out.
QList<Expr> everyKindOfFormula()
{
    return {
        Expr::DaysUntilDue {},
        Expr::DaysSinceModified {},
        Expr::TotalTaskCount {},
        Expr::TaskCompletionPercent {},
        Expr::PropertyMath { QStringLiteral("Estimate"), Expr::MathOp::divide, 0 },
        Expr::Comparison { Expr::Operand::property(QStringLiteral("Estimate")), Expr::ComparisonOp::greaterThan,
            Expr::Operand::constant(3) },
        Expr::FieldMath { Expr::Operand::builtInField(Expr::BuiltInField::doneTaskCount), Expr::MathOp::subtract,
            Expr::Operand::constant(0.25) },
        Expr::Aggregate { Expr::AggregateOp::average, Expr::Operand::property(QStringLiteral("Cost")) },
        Expr::TaskList { Expr::TaskFilter::overdue },
        Expr::DateDifference { Expr::DateOperand::builtInDate(Expr::BuiltInDateField::dateCreated),
            Expr::DateOperand::now(), Expr::DateUnit::weeks },
        Expr::DateOffset { Expr::DateOperand::property(QStringLiteral("Due")), -1.5, Expr::DateUnit::hours },
    };
}

} // namespace

TEST(ComputedExpression, EveryFormulaReadsBackEqualWithTheSameHash)
{
    for (const Expr &formula : everyKindOfFormula()) {
        // Goes through real bytes and not just a QJsonObject, so what the text form does to
        // numbers and strings is tested as well.
        const QByteArray text = QJsonDocument(formula.toJson()).toJson();
        const Expr read = Expr::fromJson(QJsonDocument::fromJson(text).object());
        EXPECT_EQ(read, formula) << text.constData();
        // Equal formulas must hash equally, or a formula read back would not be found in a QHash
        // or QSet.
        EXPECT_EQ(qHash(read), qHash(formula)) << text.constData();
    }
    const QHComputedColumn column { QUuid::createUuid(), QStringLiteral("Left"), everyKindOfFormula()[5] };
    EXPECT_EQ(QHComputedColumn::fromJson(column.toJson()), column);
}

TEST(ComputedExpression, TheWrittenFormOfAComparisonNamesCasesAndLabels)
{
    // The form is nested: the case name, then its labelled values. A value without a label is
    // stored under "_0", and keys are in alphabetical order. Files already written depend on this
    // form, so a change here means they may no longer read.
    EXPECT_EQ(QHJsonText::pretty(everyKindOfFormula()[5].toJson()),
        QByteArray("{\n"
                   "  \"comparison\" : {\n"
                   "    \"lhs\" : {\n"
                   "      \"property\" : {\n"
                   "        \"name\" : \"Estimate\"\n"
                   "      }\n"
                   "    },\n"
                   "    \"op\" : \"greaterThan\",\n"
                   "    \"rhs\" : {\n"
                   "      \"constant\" : {\n"
                   "        \"_0\" : 3\n"
                   "      }\n"
                   "    }\n"
                   "  }\n"
                   "}"));
    // A case without values still needs an object, even an empty one; the bare name would not read
    // back.
    EXPECT_EQ(QHJsonText::pretty(Expr(Expr::DaysUntilDue {}).toJson()), QByteArray("{\n  \"daysUntilDue\" : {}\n}"));
}

TEST(ComputedExpression, ReadingRefusesWhatIsNotExactlyOneCase)
{
    const QString oneKey = QStringLiteral("Invalid number of keys found, expected one.");
    // The description readingError gives when nothing was thrown.
    const QString reads;
    // No text is expected, only that some error comes, for failures whose wording is not fixed
    // here.
    const std::optional<QString> failsSomehow;
    // Only keys that name a case are counted. "constant" beside "note" therefore reads, while
    // "property" beside "constant" is refused, both for the formula and for an operand inside it.
    // Values are strict: "Days" is no unit, "1" in quotes is no number, and null or a missing
    // member is not replaced by a default.
    const struct {
        const char *json;
        std::optional<QString> error;
    } cases[] = {
        { R"({})", oneKey },
        { R"({"daysUntilDue": {}, "totalTaskCount": {}})", oneKey },
        { R"({"aggregate": {"op": "sum", "source": {}}})", oneKey },
        { R"({"aggregate": {"op": "sum", "source": {"property": {"name": "a"}, "constant": {"_0": 1}}}})", oneKey },
        { R"({"aggregate": {"op": "sum", "source": {"constant": {"_0": 1}, "note": 2}}})", reads },
        { R"({"daysUntilDue": {"extra": 1}, "comment": "x"})", reads },
        { R"({"dateDifference": {"from": {"now": {"x": 1}}, "to": {"now": {}}, "unit": "days"}})", reads },
        { R"({"daysUntilDue": null})", failsSomehow },
        { R"({"daysUntilDue": "x"})", failsSomehow },
        { R"({"dateOffset": {"base": {"now": true}, "amount": 1, "unit": "days"}})", failsSomehow },
        { R"({"dateOffset": {"base": {"now": {}}, "amount": 1, "unit": "Days"}})", failsSomehow },
        { R"({"dateOffset": {"base": {"now": {}}, "amount": "1", "unit": "days"}})", failsSomehow },
        { R"({"dateOffset": {"base": {"now": {}}, "unit": "days"}})", failsSomehow },
        { R"({"propertyMath": {"propertyName": null, "operation": "add", "operand": 1}})", failsSomehow },
    };
    for (const auto &c : cases) {
        const QString error = readingError(c.json);
        // Asks whether a text is expected at all; for rows marked reads it is present but empty,
        // so they are compared here too.
        if (c.error)
            EXPECT_EQ(error, *c.error) << c.json;
        else
            EXPECT_FALSE(error.isEmpty()) << c.json;
    }
}

TEST(ComputedExpression, StrayMembersAreDroppedAndWholeNumbersStayWhole)
{
    const Expr read = Expr::fromJson(object(R"({"aggregate": {"op": "max", "source": {"constant": {"_0": 3}, "note": 2}}})"));
    EXPECT_EQ(read, Expr(Expr::Aggregate { Expr::AggregateOp::max, Expr::Operand::constant(3.0) }));
    const QByteArray written = QHJsonText::pretty(read.toJson());
    EXPECT_FALSE(written.contains("note")) << written.constData();
    // The line break right after 3 shows that no ".0" follows and that "_0" is the last member, so
    // the dropped "note" left no trace.
    EXPECT_TRUE(written.contains("\"_0\" : 3\n")) << written.constData();
}

TEST(ComputedExpression, ANumberThatIsNotFiniteIsNotWritten)
{
    // JSON has no form for infinity or NaN, and Qt's own writer would turn them into null, losing
    // the number without an error. toJson has to throw instead, also when the number sits inside
    // an operand, as in the FieldMath sample.
    const double infinity = std::numeric_limits<double>::infinity();
    for (const Expr &formula : { Expr(Expr::PropertyMath { QStringLiteral("a"), Expr::MathOp::add, infinity }),
             Expr(Expr::FieldMath { Expr::Operand::constant(std::nan("")), Expr::MathOp::add,
                 Expr::Operand::constant(1) }),
             Expr(Expr::DateOffset { Expr::DateOperand::now(), -infinity, Expr::DateUnit::days }) }) {
        try {
            formula.toJson();
            // Reached only when toJson returns, which is the failure being looked for.
            ADD_FAILURE() << "written";
        } catch (const QHJsonCodingError &error) {
            EXPECT_EQ(error.errorCase(), QHJsonCodingError::Case::invalidValue);
        }
    }
}

TEST(ComputedExpression, ColumnsNeedAllThreeMembers)
{
    const QJsonObject expression = Expr(Expr::TotalTaskCount {}).toJson();
    const QJsonObject whole { { "id", "6F9619FF-8B86-D011-B42D-00C04FC964FF" }, { "label", "Tasks" },
        { "expression", expression } };
    // The whole object has to read first; otherwise the refusals below could have another cause
    // than the member taken out.
    EXPECT_NO_THROW(QHComputedColumn::fromJson(whole));
    for (const char *missing : { "id", "label", "expression" }) {
        // A fresh copy each round, so exactly one member is missing at a time.
        QJsonObject partial = whole;
        partial.remove(QLatin1StringView(missing));
        EXPECT_THROW(QHComputedColumn::fromJson(partial), QHJsonCodingError) << missing;
    }
}

TEST(ComputedExpression, NamesAndCaseLists)
{
    // The names use the real signs, U+2212 for minus and U+2260 for not equal, not the hyphen or
    // "!=" of the keyboard.
    EXPECT_EQ(QHComputed::displayName(Expr::MathOp::subtract), QString(QChar(0x2212)));
    EXPECT_EQ(QHComputed::displayName(Expr::ComparisonOp::notEqual), QString(QChar(0x2260)));
    EXPECT_EQ(QHComputed::fromRawValue<Expr::DateUnit>(QStringLiteral("days")), Expr::DateUnit::days);
    // Raw values match by exact case; an unknown one gives nullopt and does not throw.
    EXPECT_EQ(QHComputed::fromRawValue<Expr::DateUnit>(QStringLiteral("Days")), std::nullopt);
    // The number and the last case are fixed, so adding a built-in field means changing these two
    // lines.
    EXPECT_EQ(QHComputed::allCases<Expr::BuiltInField>().size(), 8);
    EXPECT_EQ(QHComputed::allCases<Expr::BuiltInField>().last(), Expr::BuiltInField::taskCompletionPercent);
    // The formula and the built-in field of the same name are shown differently: "Total Task
    // Count" here, "Total Tasks" for the field.
    EXPECT_EQ(Expr(Expr::TotalTaskCount {}).displayName(), QStringLiteral("Total Task Count"));
    EXPECT_EQ(QHComputed::displayName(Expr::BuiltInField::totalTaskCount), QStringLiteral("Total Tasks"));
    EXPECT_EQ(Expr::DateOperand::property(QStringLiteral("Due")).displayName(), QStringLiteral("Due"));
    EXPECT_EQ(Expr::DateOperand::now().displayName(), QStringLiteral("Now"));
}

TEST(ComputedExpression, RenamingReachesEveryPlaceThatNamesAProperty)
{
    const QString from = QStringLiteral("Caf\u00e9");
    // The same word as above, but with the accent as a character of its own (e followed by
    // U+0301). The two differ in their code units and must still count as one property name.
    const QString decomposed = QStringLiteral("Cafe\u0301");
    const Expr::Operand p = Expr::Operand::property(decomposed);
    const Expr::DateOperand d = Expr::DateOperand::property(from);
    // Pairs of a formula and what renaming should make of it. The comparison names the property on
    // both sides, so stopping at the first hit would be noticed; constants, operators and units
    // have to come through unchanged.
    const QList<std::pair<Expr, Expr>> cases {
        { Expr::PropertyMath { from, Expr::MathOp::add, 1 }, Expr::PropertyMath { "Cost", Expr::MathOp::add, 1 } },
        { Expr::Comparison { p, Expr::ComparisonOp::equal, p },
            Expr::Comparison { Expr::Operand::property("Cost"), Expr::ComparisonOp::equal,
                Expr::Operand::property("Cost") } },
        { Expr::FieldMath { Expr::Operand::constant(2), Expr::MathOp::multiply, p },
            Expr::FieldMath { Expr::Operand::constant(2), Expr::MathOp::multiply, Expr::Operand::property("Cost") } },
        { Expr::Aggregate { Expr::AggregateOp::sum, p },
            Expr::Aggregate { Expr::AggregateOp::sum, Expr::Operand::property("Cost") } },
        { Expr::DateDifference { d, Expr::DateOperand::now(), Expr::DateUnit::days },
            Expr::DateDifference { Expr::DateOperand::property("Cost"), Expr::DateOperand::now(),
                Expr::DateUnit::days } },
        { Expr::DateOffset { d, 2, Expr::DateUnit::days },
            Expr::DateOffset { Expr::DateOperand::property("Cost"), 2, Expr::DateUnit::days } },
    };
    for (const auto &[before, after] : cases) {
        EXPECT_TRUE(before.usesProperty(from)) << before.displayName().toStdString();
        EXPECT_EQ(before.renamingProperty(from, QStringLiteral("Cost")), after) << before.displayName().toStdString();
        // Different accent forms are equal, but case is not: a small "c" names another property.
        EXPECT_FALSE(before.usesProperty(QStringLiteral("caf\u00e9"))) << before.displayName().toStdString();
    }
    // "all" is the filter of the task list here and not a property, so a search through the
    // written values would wrongly find it.
    for (const Expr &untouched : { Expr(Expr::TaskList { Expr::TaskFilter::all }), Expr(Expr::DaysUntilDue {}) })
        EXPECT_FALSE(untouched.usesProperty(QStringLiteral("all")));
}
