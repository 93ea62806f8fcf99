/*
 * Pins down the text grammar of repeat rules: which texts parse, what canonical text each rule
 * writes, and which rules count as valid. Two tables hold accepted and rejected texts, and a third
 * test builds rules from combinations of unit, interval and day and sends the valid ones through
 * written() and back through fromWritten(). The remaining tests cover interval limits, hashing of
 * equal rules and English ordinal suffixes. Nothing here computes a date, and the tests share no
 * state.
 */
#include "QHCore/Tasks/QHTaskRepeat.h"

#include "tests/support/QHTestDates.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using Unit = QHTaskRepeat::Unit;
using Weekdays = QHTaskRepeat::Weekdays;
using Date = QHTaskRepeat::Date;
using Ordinal = QHTaskRepeat::Ordinal;
using Anchored = QHTaskRepeat::Anchored;

} // namespace

TEST(TaskRepeat, WrittenFormsReadAndWriteBackCanonically)
{
    // A text as typed, the rule it must parse to, and the canonical text that rule writes. The
    // last two differ from the first wherever several spellings mean the same rule.
    struct Case {
        const char *text;
        QHTaskRepeat rule;
        const char *written;
    };
    // Parsing ignores case, surrounding blanks (a no-break space too), plural endings and a wrong
    // ordinal ending, so "15st" is the 15th. Weekdays are sorted and deduplicated: "sun+sun+sat"
    // becomes { 6, 7 } and is written "sat+sun". Monday to Friday has the short name "weekdays"
    // only at an interval of one week; at two weeks the days are spelled out. Date { 0 } is the
    // last day of the month and Ordinal { 5, 5 } the last Friday.
    const Case cases[] = {
        { "Daily", { 1, Unit::day }, "daily" },
        { " weekly ", { 1, Unit::week }, "weekly" },
        { "\tmonthly\u00a0", { 1, Unit::month }, "monthly" },
        { "yearly", { 1, Unit::year }, "yearly" },
        { "annually", { 1, Unit::year }, "yearly" },
        { "weekdays", { 1, Unit::week, Weekdays { { 1, 2, 3, 4, 5 } } }, "weekdays" },
        { "1day", { 1, Unit::day }, "daily" },
        { "3days", { 3, Unit::day }, "3days" },
        { "2week", { 2, Unit::week }, "2weeks" },
        { "12months", { 12, Unit::month }, "12months" },
        { "1year", { 1, Unit::year }, "yearly" },
        { "999YEARS", { 999, Unit::year }, "999years" },
        { "3days-after", { 3, Unit::day, Anchored {}, true }, "3days-after" },
        { "daily-after", { 1, Unit::day, Anchored {}, true }, "daily-after" },
        { "weekly-after", { 1, Unit::week, Anchored {}, true }, "weekly-after" },
        { "2months-after", { 2, Unit::month, Anchored {}, true }, "2months-after" },
        { "fri+mon", { 1, Unit::week, Weekdays { { 1, 5 } } }, "mon+fri" },
        { "sun+sun+sat", { 1, Unit::week, Weekdays { { 6, 7 } } }, "sat+sun" },
        { "mon+tue+wed+thu+fri", { 1, Unit::week, Weekdays { { 1, 2, 3, 4, 5 } } }, "weekdays" },
        { "2weeks-mon+tue+wed+thu+fri", { 2, Unit::week, Weekdays { { 1, 2, 3, 4, 5 } } },
            "2weeks-mon+tue+wed+thu+fri" },
        { "1week-sun", { 1, Unit::week, Weekdays { { 7 } } }, "sun" },
        { "2weeks-thu+tue", { 2, Unit::week, Weekdays { { 2, 4 } } }, "2weeks-tue+thu" },
        { "1th", { 1, Unit::month, Date { 1 } }, "1st" },
        { "15st", { 1, Unit::month, Date { 15 } }, "15th" },
        { "22nd", { 1, Unit::month, Date { 22 } }, "22nd" },
        { "31st", { 1, Unit::month, Date { 31 } }, "31st" },
        { "2months-15th", { 2, Unit::month, Date { 15 } }, "2months-15th" },
        { "last-day", { 1, Unit::month, Date { 0 } }, "last-day" },
        { "3months-last-day", { 3, Unit::month, Date { 0 } }, "3months-last-day" },
        { "1month-3rd", { 1, Unit::month, Date { 3 } }, "3rd" },
        { "last-fri", { 1, Unit::month, Ordinal { 5, 5 } }, "last-fri" },
        { "2nd-tue", { 1, Unit::month, Ordinal { 2, 2 } }, "2nd-tue" },
        { "2month-1st-mon", { 2, Unit::month, Ordinal { 1, 1 } }, "2months-1st-mon" },
        { "3months-2nd-tue", { 3, Unit::month, Ordinal { 2, 2 } }, "3months-2nd-tue" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QHTaskRepeat> rule = QHTaskRepeat::fromWritten(QString::fromUtf8(c.text));
        // Stops here on a failed parse, since the lines below dereference the optional.
        ASSERT_TRUE(rule.has_value());
        EXPECT_EQ(*rule, c.rule);
        EXPECT_EQ(rule->written(), QString::fromUtf8(c.written));
        // Canonical text must parse to the same rule again, or a rule would change each time it is
        // stored and read.
        EXPECT_EQ(QHTaskRepeat::fromWritten(rule->written()), rule);
    }
}

TEST(TaskRepeat, TextsOutsideTheGrammarGiveNoRule)
{
    // Near misses of the accepted forms. The number must be 1 to 999 in ASCII digits without a
    // sign, so "٣days" and "+3days" fail. "weekly\n" fails although blanks and tabs around a word
    // are accepted, and "5th-mon" fails because the fifth place is written only as "last". The
    // suffix "-after" may follow a plain interval once.
    for (const char *text : { "every week", "", "   ", "0days", "1000days", "32nd", "0th", "5th-mon", "monday",
             "mon,wed", "fortnightly", "2weeks-weekdays", "weekly\n", "week ly", "mon-after", "weekdays-after",
             "15th-after", "last-fri-after", "last-day-after", "0weeks-mon", "0months-15th", "-after",
             "daily-after-after", "3 days", "٣days", "+3days", "mon+", "+mon", "2weeks-", "last-5", "1st-monday" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(QHTaskRepeat::fromWritten(QString::fromUtf8(text)).has_value());
    }
}

TEST(TaskRepeat, ValidityAndIntervalClamp)
{
    // The constructor raises intervals below 1 to 1, but leaves large ones alone: 1000 stays 1000
    // and only isValid() turns it down.
    EXPECT_EQ(QHTaskRepeat(0, Unit::day).interval, 1);
    EXPECT_EQ(QHTaskRepeat(-4, Unit::week).interval, 1);

    const QHTaskRepeat tooMany(1000, Unit::day);
    EXPECT_EQ(tooMany.interval, 1000);
    EXPECT_FALSE(tooMany.isValid());
    // written() works on an invalid rule too, so having text is no proof of validity; here the
    // text does not parse.
    EXPECT_EQ(tooMany.written(), QStringLiteral("1000days"));
    EXPECT_FALSE(QHTaskRepeat::fromWritten(tooMany.written()).has_value());

    // "-after" belongs to plain intervals only, and is not written for any other rule.
    const QHTaskRepeat onFridaysFromDone(1, Unit::week, Weekdays { { 5 } }, true);
    EXPECT_FALSE(onFridaysFromDone.isValid());
    EXPECT_EQ(onFridaysFromDone.written(), QStringLiteral("fri"));

    // The day part must fit the unit: weekdays need weeks and at least one day from 1 to 7, while
    // dates and ordinals are refused with weeks or past their range. An ordinal's first number
    // ends at 5, its second starts at 1.
    EXPECT_FALSE(QHTaskRepeat(1, Unit::week, Weekdays {}).isValid());
    EXPECT_FALSE(QHTaskRepeat(1, Unit::week, Weekdays { { 0, 3 } }).isValid());
    EXPECT_FALSE(QHTaskRepeat(1, Unit::week, Weekdays { { 8 } }).isValid());
    EXPECT_FALSE(QHTaskRepeat(1, Unit::month, Weekdays { { 1 } }).isValid());
    EXPECT_FALSE(QHTaskRepeat(1, Unit::week, Date { 3 }).isValid());
    EXPECT_FALSE(QHTaskRepeat(1, Unit::month, Date { 32 }).isValid());
    EXPECT_FALSE(QHTaskRepeat(1, Unit::month, Ordinal { 6, 1 }).isValid());
    EXPECT_FALSE(QHTaskRepeat(1, Unit::month, Ordinal { 2, 0 }).isValid());
    EXPECT_TRUE(QHTaskRepeat(999, Unit::year, Anchored {}, true).isValid());
    // Date { 0 } is a real day choice, the last of the month, so the zero must not be taken for
    // "no day given".
    EXPECT_FALSE(QHTaskRepeat(1, Unit::month, Date { 0 }).isPlainInterval());
}

TEST(TaskRepeat, EveryValidRuleReadsBackFromItsWrittenForm)
{
    // One plain interval and four weekday sets, among them the Monday to Friday set whose text
    // depends on the interval.
    std::vector<QHTaskRepeat::Day> days { Anchored {}, Weekdays { { 1 } }, Weekdays { { 1, 2, 3, 4, 5 } },
        Weekdays { { 2, 4, 6, 7 } }, Weekdays { { 1, 2, 3, 4, 5, 6, 7 } } };
    // Starts at 0 because that value is the last day of the month.
    for (int d = 0; d <= 31; ++d)
        days.emplace_back(std::in_place_type<Date>, d);
    // Five is the "last" place, so 5 times 7 gives 35 ordinals.
    for (int k = 1; k <= 5; ++k) {
        for (int w = 1; w <= 7; ++w)
            days.emplace_back(std::in_place_type<Ordinal>, k, w);
    }
    int checked = 0;
    for (Unit unit : QHTaskRepeat::allUnits) {
        for (int interval : { 1, 2, 13, 999 }) {
            for (const auto &day : days) {
                for (bool fromDone : { false, true }) {
                    const QHTaskRepeat rule(interval, unit, day, fromDone);
                    // The loops also build pairs that make no rule, such as a weekday set with
                    // months. These are skipped, since only valid rules promise to read back.
                    if (!rule.isValid())
                        continue;
                    SCOPED_TRACE(rule.written().toStdString());
                    EXPECT_EQ(QHTaskRepeat::fromWritten(rule.written()), rule);
                    ++checked;
                }
            }
        }
    }
    // Guards against isValid() refusing so much that the loop checks little. The 32 dates and 35
    // ordinals with 4 intervals already make 268 monthly rules; plain intervals and weekday sets
    // add the rest.
    EXPECT_GT(checked, 300);
}

TEST(TaskRepeat, EqualRulesHashAlike)
{
    // The first three texts are one rule, every Monday and Friday, so six inserts leave four
    // entries. If equal rules hashed differently, the set could keep duplicates.
    QSet<QHTaskRepeat> rules;
    rules.insert(*QHTaskRepeat::fromWritten(QStringLiteral("fri+mon")));
    rules.insert(*QHTaskRepeat::fromWritten(QStringLiteral("mon+fri")));
    rules.insert(*QHTaskRepeat::fromWritten(QStringLiteral("1week-mon+fri")));
    rules.insert(*QHTaskRepeat::fromWritten(QStringLiteral("2weeks-mon+fri")));
    rules.insert(*QHTaskRepeat::fromWritten(QStringLiteral("weekly")));
    rules.insert(*QHTaskRepeat::fromWritten(QStringLiteral("weekly-after")));
    EXPECT_EQ(rules.size(), 4);
}

TEST(TaskRepeat, OrdinalSuffixes)
{
    // The teens take "th" whatever their last digit, and this holds in each hundred: 101 gives
    // "st" but 111 and 113 give "th".
    const std::pair<int, const char *> cases[]
        = { { 1, "st" }, { 2, "nd" }, { 3, "rd" }, { 4, "th" }, { 11, "th" }, { 12, "th" }, { 13, "th" }, { 21, "st" },
              { 22, "nd" }, { 23, "rd" }, { 101, "st" }, { 111, "th" }, { 113, "th" }, { 0, "th" } };
    for (const auto &[number, suffix] : cases)
        EXPECT_EQ(QHTaskRepeat::ordinalSuffix(number), QString::fromLatin1(suffix)) << number;
}
