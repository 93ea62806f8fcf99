// The rules of views over items on a fixed today, a Monday: text, number and date tests, the
// outline name test, unresolved fields and the combiners.

#include "QHCore/DatabaseViews/QHItemRuleEvaluator.h"
#include "QHCore/Days/QHDateOnly.h"
#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using B = QHItemField::BuiltIn;
using Op = QHItemRuleOperator;

// Monday 10 March 2025, mid-morning, in the process's zone.
QHItemMoment monday()
{
    // Being a Monday, this day has offset 0 as the first day of its week, which the week windows
    // below rely on.
    const QHCalendar calendar = QHCalendar::current();
    return { *calendar.moment(QDate(2025, 3, 10), QTime(10, 30)), calendar };
}

// Counts from the same date as monday(); the two must be changed together, or every window below
// shifts.
QString day(int offset)
{
    return QDate(2025, 3, 10).addDays(offset).toString(Qt::ISODate);
}

QHItemRule rule(const QString &key, Op op, const QString &value = {})
{
    return { QUuid::createUuid(), key, op, value };
}

// Passes the fixed moment, so no result depends on the clock. The resolving map supplies the
// fields that cannot be read from a key alone, such as computed ones.
bool holds(const QHItem &item, const QHItemRule &r, const QList<QHPropertyDefinition> &schema = {},
    const QHItemRuleEvaluator::Resolving &resolving = {})
{
    return QHItemRuleEvaluator::matches(item, r, schema, resolving, monday());
}

QHItem dueOn(const QString &due)
{
    QHItem item;
    item.due = due;
    return item;
}

} // namespace

TEST(QHItemRules, DateWindowsFromAMonday)
{
    // From and to are day offsets from Monday, both included. A window written 1 to 0 holds no
    // day: a negative count matches nothing, not even today. Before and after have no bound of
    // their own on one side, so there the edge of the tested range stands in.
    const struct {
        Op op;
        const char *value;
        int from;
        int to;
    } windows[] = {
        { Op::isOverdue, "", -40, -1 },
        { Op::isToday, "", 0, 0 },
        { Op::isThisWeek, "", 0, 6 },
        { Op::isNextWeek, "", 7, 13 },
        { Op::withinNextDays, "0", 0, 0 },
        { Op::withinNextDays, "+2", 0, 2 },
        { Op::withinNextDays, "-2", 1, 0 },
        { Op::withinLastDays, "3", -3, 0 },
        { Op::withinLastDays, "-3", 1, 0 },
        { Op::onDate, "2025-03-12", 2, 2 },
        { Op::before, "2025-03-12", -40, 1 },
        { Op::after, "2025-03-12", 3, 40 },
    };
    for (const auto &w : windows) {
        // Trying all 81 days for each rule shows where a window ends as well as that it matches
        // inside.
        for (int offset = -40; offset <= 40; ++offset) {
            const bool expected = offset >= w.from && offset <= w.to;
            EXPECT_EQ(holds(dueOn(day(offset)), rule("built:due", w.op, w.value)), expected)
                << QHItemRule::rawValue(w.op).toStdString() << " " << w.value << " on day " << offset;
        }
    }
    // The count must be a whole number with nothing around it. Today lies in every window of zero
    // or more days, so a match here would mean that the value had been read as a number after all.
    for (const char *never : { "2 ", " 2", "", "two", "2.0", "99999999999999999999" })
        EXPECT_FALSE(holds(dueOn(day(0)), rule("built:due", Op::withinNextDays, never))) << never;
    // The smallest qint64 has no positive counterpart, so negating it would overflow, and today
    // plus the largest lies beyond every date. Both must match nothing instead of wrapping round
    // to a valid day.
    const QString smallest = QString::number(std::numeric_limits<qint64>::min());
    const QString largest = QString::number(std::numeric_limits<qint64>::max());
    EXPECT_FALSE(holds(dueOn(day(-1)), rule("built:due", Op::withinLastDays, smallest)));
    EXPECT_FALSE(holds(dueOn(day(0)), rule("built:due", Op::withinLastDays, smallest)));
    EXPECT_FALSE(holds(dueOn(day(0)), rule("built:due", Op::withinNextDays, largest))) << "a sum past every day";
    // The date tests want a plain day, so a due date with a time is not today even on that day; it
    // still counts as not empty.
    EXPECT_FALSE(holds(dueOn(day(0) + "T09:00"), rule("built:due", Op::isToday)));
    EXPECT_TRUE(holds(dueOn(day(0) + "T09:00"), rule("built:due", Op::isNotEmpty)));
    EXPECT_FALSE(holds(dueOn(day(0)), rule("built:due", Op::contains, "2025"))) << "no text tests on dates";
    EXPECT_FALSE(holds(dueOn(day(0)), rule("built:due", Op::onDate, "soon")));
}

TEST(QHItemRules, TextNumberAndEmptinessTests)
{
    QHItem item;
    // The text has bold marks and a link, so its raw and shown forms differ. "Ann about" is found
    // once the marks are gone, "budget" just in the link's address, so contains looks at both
    // forms; equals is met by the shown one.
    item.text = "Call **Ann** about [the plan](https://example.com/budget)";
    // "1,5" does not read as a number because of the comma, so a number test on it fails. Blank is
    // set but empty and Missing is not set at all; both count as empty.
    item.properties = { { "Size", "10" }, { "Blank", "" }, { "Odd", "1,5" } };
    const QList<QHPropertyDefinition> schema { [] {
                                                  QHPropertyDefinition d;
                                                  d.name = "Size";
                                                  d.type = QHPropertyType::number;
                                                  return d;
                                              }(),
        [] {
            QHPropertyDefinition d;
            d.name = "Odd";
            d.type = QHPropertyType::rating;
            return d;
        }() };
    // Number fields compare by value: "1e1" equals 10, while " 10" is refused for its space. An
    // empty search text is contained in nothing. A missing value fails notEquals and notContains
    // too. A rule whose field cannot be found holds for every item, so it does not empty the view.
    const struct {
        QHItemRule rule;
        bool holds;
    } cases[] = {
        { rule("built:text", Op::contains, "ANN"), true },
        { rule("built:text", Op::contains, "Ann about"), true },
        { rule("built:text", Op::contains, ""), false },
        { rule("built:text", Op::notContains, ""), true },
        { rule("built:text", Op::notContains, "budget"), false },
        { rule("built:text", Op::equals, "call ann about the plan"), true },
        { rule("built:text", Op::notEquals, "call ann about the plan"), false },
        { rule("built:text", Op::greaterThan, "a"), false },
        { rule("prop:Size", Op::greaterThan, "9"), true },
        { rule("prop:Size", Op::lessThan, "9"), false },
        { rule("prop:Size", Op::equals, "1e1"), true },
        { rule("prop:Size", Op::equals, " 10"), false },
        { rule("prop:Odd", Op::greaterThan, "1"), false },
        { rule("prop:Size", Op::contains, "1"), false },
        { rule("prop:Blank", Op::isEmpty), true },
        { rule("prop:Missing", Op::isEmpty), true },
        { rule("prop:Missing", Op::notEquals, "x"), false },
        { rule("prop:Missing", Op::notContains, "x"), false },
        { rule("computed:40000000-0000-4000-8000-000000000001", Op::equals, "nothing"), true },
        { rule("built:nothing", Op::equals, "nothing"), true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(holds(item, c.rule, schema), c.holds)
            << c.rule.fieldKey.toStdString() << " " << QHItemRule::rawValue(c.rule.op).toStdString() << " "
            << c.rule.value.toStdString();
    // The item has one composed capital letter, the rule a small e followed by a combining accent;
    // they match after both case and composition are evened out.
    QHItem accented;
    accented.text = QString::fromUtf8("Caf\u00C9");
    EXPECT_TRUE(holds(accented, rule("built:text", Op::equals, QString::fromUtf8("cafe\u0301"))))
        << "canonically equivalent spellings are one text";
    EXPECT_TRUE(holds(accented, rule("built:text", Op::contains, QString::fromUtf8("\u00E9"))));

    const QHItemComputed depth { QUuid::createUuid(), "Depth", QHItemComputedExpression::depth() };
    const QHItemField computed(QHItemField::Case { depth });
    item.context = { "a", "b" };
    // The pair of checks is needed: an unresolved rule would hold for any value, so the failing
    // "3" proves that the depth, 2 here, was really compared.
    EXPECT_TRUE(holds(item, rule(computed.key(), Op::equals, "2"), {}, { { computed.key(), computed } }));
    EXPECT_FALSE(holds(item, rule(computed.key(), Op::equals, "3"), {}, { { computed.key(), computed } }));
}

TEST(QHItemRules, OutlineNamesNoteTaskSourcesAndCombiners)
{
    QHItem row;
    row.source = QHItem::Source::bikeRow("/o/Home.bike", QStringLiteral("r1"));
    // The row now goes by two names, its label and its file name. Equals accepts either one but
    // with exact case, notEquals requires that neither matches, and contains ignores case.
    row.outlineLabel = "Errands";
    EXPECT_TRUE(holds(row, rule("built:source", Op::equals, "Home")));
    EXPECT_TRUE(holds(row, rule("built:source", Op::equals, "Errands")));
    EXPECT_FALSE(holds(row, rule("built:source", Op::equals, "errands")));
    EXPECT_FALSE(holds(row, rule("built:source", Op::notEquals, "Home")));
    EXPECT_TRUE(holds(row, rule("built:source", Op::notEquals, "Work")));
    EXPECT_TRUE(holds(row, rule("built:source", Op::contains, "RRAND")));

    QHItem task;
    task.source = QHItem::Source::noteTask(QUuid::createUuid(), QUuid::createUuid());
    task.context = { "Weekly Plan" };
    // A note task has no outline file, so its source is compared as ordinary text, without regard
    // to case.
    EXPECT_TRUE(holds(task, rule("built:source", Op::equals, "weekly plan")));

    // The first rule fails and the second holds, which is what separates any from all.
    const QList<QHItemRule> rules { rule("built:source", Op::equals, "Nope"),
        rule("built:source", Op::equals, "Home") };
    using C = QHSavedQuery::Combiner;
    EXPECT_TRUE(QHItemRuleEvaluator::matches(row, rules, C::any, {}, {}, monday()));
    EXPECT_FALSE(QHItemRuleEvaluator::matches(row, rules, C::all, {}, {}, monday()));
    EXPECT_TRUE(QHItemRuleEvaluator::matches(row, {}, C::any, {}, {}, monday()))
        << "any with no rules lets all through";
    EXPECT_TRUE(QHItemRuleEvaluator::matches(row, {}, C::all, {}, {}, monday()));
}
