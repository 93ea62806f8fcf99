// The repeat texts, ready rules and custom-editor model: sentences with and without an anchor,
// chip phrases, the seven choices of a day, plain forms, and the editor's rule and captions in two
// locales (only the dates of the next caption follow the locale).

#include "QHCore/Tasks/QHTaskRepeat.h"

#include "tests/support/QHTestDates.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using Unit = QHTaskRepeat::Unit;
using Custom = QHTaskRepeat::Custom;

// A fixed zone, used both to build the days and to ask for the results, keeps the tests
// independent of the zone of the machine.
const QHCalendar berlin { QTimeZone("Europe/Berlin") };

QDateTime day(int year, int month, int dayOfMonth)
{
    return berlin.startOfDay(QDate(year, month, dayOfMonth));
}

// Records a failure for a text that does not parse, but cannot stop the test, since ASSERT needs a
// function that returns nothing. The daily rule returned instead avoids reading an empty optional
// and lets the other rows run.
QHTaskRepeat rule(const char *written)
{
    const std::optional<QHTaskRepeat> made = QHTaskRepeat::fromWritten(QString::fromUtf8(written));
    EXPECT_TRUE(made) << written;
    return made.value_or(QHTaskRepeat(1, Unit::day));
}

// Changes the process-wide default QLocale for one scope. The end of the scope sets the C locale,
// not the one found at the start, so two of these must not be nested.
class ScopedLocale {
public:
    explicit ScopedLocale(const char *name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~ScopedLocale() { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST(TaskRepeatCaptions, SentencesSayTheRuleAndTheAnchorsDayWhereTheRuleHasNone)
{
    struct Case {
        const char *written;
        // Without an anchor the sentence leaves the day open: "monthly" gives "Every month", and
        // with 31 January "Every month on the 31st". A day written in the rule wins over the
        // anchor, so "15th" stays the 15th.
        std::optional<QDateTime> anchor;
        const char *summary;
        // The chip does not borrow the anchor's day: "monthly" from 31 January stays "every
        // month". It names a day when the rule itself does.
        const char *chip;
        const char *dueChip;
    };
    // 2024-05-06 was a Monday.
    const Case cases[] = {
        { "daily", std::nullopt, "Every day", "every day", "due every day" },
        { "3days", day(2024, 5, 6), "Every 3 days", "every 3 days", "due every 3 days" },
        { "weekdays", day(2024, 5, 6), "Every weekday", "every weekday", "due every weekday" },
        { "2weeks-mon+tue+wed+thu+fri", std::nullopt,
            "Every 2 weeks on Monday, Tuesday, Wednesday, Thursday and Friday",
            "every 2 weeks on Monday, Tuesday, Wednesday, Thursday and Friday",
            "due every 2 weeks on Monday, Tuesday, Wednesday, Thursday and Friday" },
        { "sun", std::nullopt, "Every week on Sunday", "every week on Sunday", "due every week on Sunday" },
        { "mon+thu", day(2024, 5, 8), "Every week on Monday and Thursday", "every week on Monday and Thursday",
            "due every week on Monday and Thursday" },
        { "2weeks-tue+thu", std::nullopt, "Every 2 weeks on Tuesday and Thursday",
            "every 2 weeks on Tuesday and Thursday", "due every 2 weeks on Tuesday and Thursday" },
        { "weekly", day(2024, 5, 6), "Every week on Monday", "every week", "due every week" },
        { "2weeks", std::nullopt, "Every 2 weeks", "every 2 weeks", "due every 2 weeks" },
        { "monthly", day(2024, 1, 31), "Every month on the 31st", "every month", "due every month" },
        { "monthly", std::nullopt, "Every month", "every month", "due every month" },
        { "15th", day(2024, 1, 31), "Every month on the 15th", "every month on the 15th",
            "due every month on the 15th" },
        { "last-day", std::nullopt, "Every month on the last day", "every month on the last day",
            "due every month on the last day" },
        { "2nd-tue", std::nullopt, "Every month on the 2nd Tuesday", "every month on the 2nd Tuesday",
            "due every month on the 2nd Tuesday" },
        { "3months-last-fri", day(2024, 1, 2), "Every 3 months on the last Friday",
            "every 3 months on the last Friday", "due every 3 months on the last Friday" },
        { "yearly", day(2024, 2, 29), "Every year on 29 February", "every year", "due every year" },
        { "2years", day(2024, 3, 15), "Every 2 years on 15 March", "every 2 years", "due every 2 years" },
        { "daily-after", day(2024, 5, 6), "1 day after the day it\u2019s done", "1 day after the day it\u2019s done",
            "due 1 day after the day it\u2019s done" },
        { "weekly-after", std::nullopt, "1 week after the day it\u2019s done", "1 week after the day it\u2019s done",
            "due 1 week after the day it\u2019s done" },
        { "3days-after", std::nullopt, "3 days after the day it\u2019s done", "3 days after the day it\u2019s done",
            "due 3 days after the day it\u2019s done" },
    };
    // The five working days read as "weekday" at an interval of one; at two weeks they are listed
    // by name.
    for (const Case &c : cases) {
        const QHTaskRepeat made = rule(c.written);
        EXPECT_EQ(made.summary(c.anchor, berlin), QString::fromUtf8(c.summary)) << c.written;
        EXPECT_EQ(made.chipPhrase(c.anchor, false, berlin), QString::fromUtf8(c.chip)) << c.written;
        // The flag puts "due " in front and changes nothing else in the phrase.
        EXPECT_EQ(made.chipPhrase(c.anchor, true, berlin), QString::fromUtf8(c.dueChip)) << c.written;
    }
}

TEST(TaskRepeatCaptions, ChoicesFollowTheAnchorsWeekdayAndDayOfTheMonth)
{
    struct Case {
        QDateTime anchor;
        // Left empty in rows that check the rules alone.
        QStringList titles;
        QStringList written;
    };
    // The ordinal counts weeks within the month: the 28th is in the fourth, so it gives 4th-wed
    // although it is also the last Wednesday of February 2024, while the 29th is in the fifth,
    // which is written as last. Past the 28th the month choice names its date, because a plain
    // monthly rule goes on from the shortened day: 31 January leads to 29 February, and the 31
    // would be lost for March.
    const Case cases[] = {
        // A Friday, the month's last: the month choice keeps its date, the ordinal is the last Friday.
        { day(2024, 5, 31),
            { "No Repeat", "Every Day", "Every Weekday", "Every Week on Friday", "Every Month on the 31st",
                "Every Month on the Last Friday", "Every Year on 31 May" },
            { "", "daily", "weekdays", "weekly", "31st", "last-fri", "yearly" } },
        // A Wednesday, the third of its month.
        { day(2024, 5, 15),
            { "No Repeat", "Every Day", "Every Weekday", "Every Week on Wednesday", "Every Month on the 15th",
                "Every Month on the 3rd Wednesday", "Every Year on 15 May" },
            { "", "daily", "weekdays", "weekly", "monthly", "3rd-wed", "yearly" } },
        // The 28th is the last day a plain monthly rule covers; the 29th is "Last".
        { day(2024, 2, 28), {}, { "", "daily", "weekdays", "weekly", "monthly", "4th-wed", "yearly" } },
        { day(2024, 2, 29), {}, { "", "daily", "weekdays", "weekly", "29th", "last-thu", "yearly" } },
    };
    // Both locales must give the same titles: weekday and month names in them stay English.
    for (const char *locale : { "en_US", "de_DE" }) {
        const ScopedLocale scoped(locale);
        for (const Case &c : cases) {
            const QList<QHTaskRepeat::Choice> choices = QHTaskRepeat::choices(c.anchor, berlin);
            QStringList titles;
            QStringList written;
            for (const QHTaskRepeat::Choice &choice : choices) {
                titles.append(choice.title);
                // "No Repeat" carries no rule; an empty text holds its place so that the list
                // lines up with the expected one.
                written.append(choice.rule ? choice.rule->written() : QString());
                // None of the ready choices counts from the day of completion; that setting
                // belongs to the custom editor.
                EXPECT_FALSE(choice.rule && choice.rule->countsFromDone);
            }
            if (!c.titles.isEmpty()) {
                EXPECT_EQ(titles, c.titles) << locale;
            }
            EXPECT_EQ(written, c.written) << locale << " " << c.anchor.toString(Qt::ISODate).toStdString();
        }
    }
}

TEST(TaskRepeatCaptions, ThePlainFormMakesADayThatRestatesTheAnchorAnchored)
{
    struct Case {
        // Interval, unit, day and, where given, the flag for counting from the day of completion.
        QHTaskRepeat rule;
        QDateTime anchor;
        const char *written;
    };
    using Date = QHTaskRepeat::Date;
    using Weekdays = QHTaskRepeat::Weekdays;
    using Ordinal = QHTaskRepeat::Ordinal;
    // A day equal to the anchor's own is dropped from the rule, and then the flag may stay: the
    // 15th from 15 May gives monthly-after. From 16 May the date has a meaning of its own, so it
    // stays and the flag goes. The 30th is kept even on the 30th, being past the 28th. An ordinal
    // is kept too, although 15 May 2024 is itself the third Wednesday.
    const Case cases[] = {
        { { 1, Unit::month, Date { 15 }, true }, day(2024, 5, 15), "monthly-after" },
        { { 1, Unit::month, Date { 15 }, true }, day(2024, 5, 16), "15th" },
        { { 1, Unit::month, Date { 30 } }, day(2024, 5, 30), "30th" },
        { { 2, Unit::week, Weekdays { { 3 } }, true }, day(2024, 5, 15), "2weeks-after" },
        { { 1, Unit::week, Weekdays { { 3, 5 } }, true }, day(2024, 5, 15), "wed+fri" },
        { { 3, Unit::day, QHTaskRepeat::Anchored {}, true }, day(2024, 5, 15), "3days-after" },
        { { 1, Unit::month, Ordinal { 3, 3 }, true }, day(2024, 5, 15), "3rd-wed" },
    };
    for (const Case &c : cases) {
        const QHTaskRepeat plain = c.rule.normalised(c.anchor, berlin);
        EXPECT_EQ(plain.written(), QString::fromUtf8(c.written));
        // Compares the flag with the written form, so a flag that was dropped from the text cannot
        // linger in the value.
        EXPECT_EQ(plain.countsFromDone, plain.written().endsWith(QStringLiteral("-after")));
    }
}

TEST(TaskRepeatCaptions, TheCustomModelTakesTheAnchorsDefaultsAndGivesAPlainClampedRule)
{
    // With no rule yet, the fields come from the anchor: 31 May 2024 is the fifth Friday of its
    // month, so weekday 5, date 31 and ordinal 5, which stands for last. The month fields are
    // filled although the unit is week, so a later change of unit finds them ready.
    const Custom fresh(std::nullopt, day(2024, 5, 31), berlin);
    EXPECT_EQ(fresh.anchor, day(2024, 5, 31));
    EXPECT_EQ(fresh.interval, 1);
    EXPECT_EQ(fresh.unit, Unit::week);
    EXPECT_EQ(fresh.weekdays, std::set<int> { 5 });
    EXPECT_EQ(fresh.monthDay, Custom::MonthDay::date);
    EXPECT_EQ(fresh.date, 31);
    EXPECT_EQ(fresh.ordinal, 5);
    EXPECT_EQ(fresh.ordinalWeekday, 5);
    EXPECT_FALSE(fresh.countsFromDone);
    // Friday alone restates the anchor, so the result is the plain weekly rule and not one that
    // names the day.
    EXPECT_EQ(fresh.rule(berlin).written(), QStringLiteral("weekly"));
    EXPECT_TRUE(fresh.offersCountFromDone(berlin));

    // The rule's own day replaces the defaults, 2 and 2 for the second Tuesday. The date, which
    // this rule does not name, keeps the anchor's 31.
    const Custom fromOrdinal(rule("2months-2nd-tue"), day(2024, 5, 31), berlin);
    EXPECT_EQ(fromOrdinal.monthDay, Custom::MonthDay::weekday);
    EXPECT_EQ(fromOrdinal.ordinal, 2);
    EXPECT_EQ(fromOrdinal.ordinalWeekday, 2);
    EXPECT_EQ(fromOrdinal.date, 31);
    EXPECT_EQ(fromOrdinal.rule(berlin).written(), QStringLiteral("2months-2nd-tue"));
    EXPECT_EQ(Custom(rule("mon+wed"), day(2024, 5, 31), berlin).weekdays, (std::set<int> { 1, 3 }));
    EXPECT_EQ(Custom(rule("3days-after"), day(2024, 5, 31), berlin).rule(berlin).written(), QStringLiteral("3days-after"));

    struct Case {
        const char *what;
        // Applied to a fresh model, which starts as weekly on the anchor's weekday, so each change
        // sets just what differs from that.
        std::function<void(Custom &)> change;
        QDateTime anchor;
        const char *written;
        // True where the resulting rule only restates the anchor. A rule with days of its own
        // cannot count from completion, so the choice is not offered.
        bool offers;
    };
    // 2024-05-15 was a Wednesday.
    const Case cases[] = {
        { "the anchor's weekday alone, counting from done", [](Custom &c) { c.countsFromDone = true; },
            day(2024, 5, 15), "weekly-after", true },
        { "two weekdays drop a set flag",
            [](Custom &c) {
                // Monday goes beyond the anchor's Wednesday, so the flag set next is ignored and
                // no -after is written.
                c.weekdays = { 1, 3 };
                c.countsFromDone = true;
            },
            day(2024, 5, 15), "mon+wed", false },
        { "no weekday at all is the anchor's", [](Custom &c) { c.weekdays.clear(); }, day(2024, 5, 15), "weekly",
            true },
        { "the anchor's own date", [](Custom &c) { c.unit = Unit::month; }, day(2024, 5, 15), "monthly", true },
        { "the 30th keeps its date", [](Custom &c) { c.unit = Unit::month; }, day(2024, 5, 30), "30th", false },
        { "the last day",
            [](Custom &c) {
                c.unit = Unit::month;
                // Zero stands for the last day of the month, the same value that the "Last Day"
                // entry of the date choices carries.
                c.date = 0;
            },
            day(2024, 5, 15), "last-day", false },
        { "a date past 31 is clamped",
            [](Custom &c) {
                c.unit = Unit::month;
                c.date = 40;
            },
            day(2024, 5, 15), "31st", false },
        { "an ordinal past last is clamped",
            [](Custom &c) {
                c.unit = Unit::month;
                c.monthDay = Custom::MonthDay::weekday;
                // Comes down to 5, which is written as last; the weekday is still the anchor's
                // Wednesday.
                c.ordinal = 9;
            },
            day(2024, 5, 15), "last-wed", false },
        { "the interval is clamped to 999",
            [](Custom &c) {
                c.interval = 5000;
                c.unit = Unit::year;
            },
            day(2024, 5, 15), "999years", true },
        { "and to 1", [](Custom &c) { c.interval = 0; }, day(2024, 5, 15), "weekly", true },
    };
    for (const Case &c : cases) {
        Custom model(std::nullopt, c.anchor, berlin);
        c.change(model);
        EXPECT_EQ(model.rule(berlin).written(), QString::fromUtf8(c.written)) << c.what;
        EXPECT_EQ(model.offersCountFromDone(berlin), c.offers) << c.what;
    }
    EXPECT_EQ(Custom::monthDayFromRaw(1), Custom::MonthDay::weekday);
    // A raw number that matches no enumerator gives an empty optional instead of an invalid enum
    // value.
    EXPECT_EQ(Custom::monthDayFromRaw(2), std::nullopt);
}

TEST(TaskRepeatCaptions, TheEditorsCaptionsWriteTheirDatesInTheUsersLocale)
{
    // With both days set, the due day is the anchor and the planned day keeps its lead. Planned on
    // Tuesday 5 March and due on Thursday 7 March, a weekly rule is described by Thursday; the
    // next due day is 14 March, and the planned day, two days ahead, is 12 March. A rule that
    // counts from completion has no fixed next day, so its caption assumes a day of completion and
    // names it.
    struct Case {
        const char *locale;
        const char *written;
        std::optional<QDateTime> planned;
        std::optional<QDateTime> due;
        const char *summary;
        const char *next;
    };
    // 2024-03-05 was a Tuesday.
    const Case cases[] = {
        { "en_US", "2weeks", day(2024, 3, 5), std::nullopt, "Every 2 weeks on Tuesday", "Next: Tue, Mar 19" },
        { "de_DE", "2weeks", day(2024, 3, 5), std::nullopt, "Every 2 weeks on Tuesday", "Next: Di., 19. März" },
        { "en_US", "weekly", day(2024, 3, 5), day(2024, 3, 7), "Every week on Thursday",
            "Next: Tue, Mar 12, due Thu, Mar 14" },
        { "de_DE", "weekly", day(2024, 3, 5), day(2024, 3, 7), "Every week on Thursday",
            "Next: Di., 12. März, due Do., 14. März" },
        { "en_US", "monthly", std::nullopt, std::nullopt, "Every month on the 31st", "Next: Thu, Feb 29" },
        { "en_US", "3days-after", day(2024, 3, 5), std::nullopt, "3 days after the day it\u2019s done",
            "Next: Fri, Mar 8, if done Tue, Mar 5" },
        { "de_DE", "3days-after", day(2024, 3, 5), std::nullopt, "3 days after the day it\u2019s done",
            "Next: Fr., 8. März, if done Di., 5. März" },
    };
    for (const Case &c : cases) {
        // Must be in force before the captions are made, as their dates are written in the default
        // locale.
        const ScopedLocale scoped(c.locale);
        // The anchor is the due day, else the planned day, else (here) the last of January.
        const QDateTime anchor = QHTaskRepeat::anchor(c.planned, c.due, day(2024, 1, 31), berlin);
        const Custom model(rule(c.written), anchor, berlin);
        EXPECT_EQ(model.summary(berlin), QString::fromUtf8(c.summary)) << c.locale << " " << c.written;
        EXPECT_EQ(model.nextCaption(c.planned, c.due, berlin), QString::fromUtf8(c.next)) << c.locale << " " << c.written;
        // Stays in English under de_DE as well: the locale reaches the dates of the next caption,
        // not this one.
        EXPECT_EQ(Custom(std::nullopt, day(2024, 3, 15), berlin).yearDayCaption(berlin), QStringLiteral("on 15 March"));
    }
}

TEST(TaskRepeatCaptions, TheDateChoicesRunFromTheFirstToTheLastDay)
{
    const QList<Custom::DateChoice> &choices = Custom::dateChoices();
    // Stops the test on a shorter list, since the samples read up to index 31.
    ASSERT_EQ(choices.size(), 32);
    // Picked for the English endings: 11, 12 and 13 take "th" despite their last digit, while 21,
    // 22, 23 and 31 follow it.
    const std::pair<int, const char *> samples[] = { { 0, "1st" }, { 1, "2nd" }, { 2, "3rd" }, { 3, "4th" },
        { 10, "11th" }, { 11, "12th" }, { 12, "13th" }, { 20, "21st" }, { 21, "22nd" }, { 22, "23rd" },
        { 30, "31st" }, { 31, "Last Day" } };
    for (const auto &[index, title] : samples) {
        EXPECT_EQ(choices[index].title, QString::fromUtf8(title));
        // Dates sit one place after their index, so index 20 holds 21; the last entry holds 0 for
        // the last day.
        EXPECT_EQ(choices[index].value, index == 31 ? 0 : index + 1);
    }
    EXPECT_EQ(Custom::unitPluralTitles().join(u','), QStringLiteral("days,weeks,months,years"));
    // Monday comes first, in step with the weekday numbers, where 1 is Monday.
    EXPECT_EQ(Custom::dayLetters().join(QString()), QStringLiteral("MTWTFSS"));
    EXPECT_EQ(Custom::ordinalTitles().last(), QStringLiteral("Last"));
}
