// The texts of a task card: its pills, place, note name, first comment line and moved-on caption.

#include "QHCore/TaskLists/QHTaskCardText.h"
#include "tests/TaskLists/QHTaskListsTestItems.h"
#include "tests/support/QHTestDates.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace QHTaskListsTest;
using QHTaskCardText::Pill;
using QHTaskCardText::Tone;
using QHTaskLists::Marks;

namespace QHTaskCardText {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of Pill
// and not in the test's own. A pill without a symbol prints a dash, so a failed comparison shows
// the High pill as {High, -, and its tone number}.
inline void PrintTo(const Pill &pill, std::ostream *out)
{
    *out << '{' << pill.text.toStdString() << ", " << pill.symbol.value_or(QStringLiteral("-")).toStdString() << ", "
         << int(pill.tone) << '}';
}
// The symbol here is a plain string and not an optional, so no dash stands in for a missing one.
inline void PrintTo(const MovedOnLine &line, std::ostream *out)
{
    *out << '{' << line.text.toStdString() << ", " << line.symbol.toStdString() << ", " << int(line.tone) << '}';
}
} // namespace QHTaskCardText

namespace {

// Saturday 15 March 2025, 10:00, days written as British English writes them.
class TaskCardText : public ::testing::Test {
protected:
    // The expected day texts follow the default locale, so it is pinned here. The default is
    // process-wide state, which is why TearDown has to set it again.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    // Sets the C locale, not whatever default was there before SetUp, so tests that run later in
    // the same process don't write days the British way.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Offsets count from the fixture's today: 0 is 15 March, -1 is 14 March, 4 is 19 March.
    QDateTime day(int offset) const { return calendar.startOfDay(QDate(2025, 3, 15).addDays(offset)); }
    // The day as the lists write it ("Fri, 14 Mar" or however the locale's data has it).
    QString d(int offset) const { return QHTaskLists::dayTitle(day(offset), calendar, false, now); }
    // The marks come from the test and are not worked out from the item. A case can therefore pair
    // a mark with dates that would not give it, which shows whether a pill follows the mark or the
    // date.
    QList<Pill> pills(const QHTaskListItem &item, int marks = 0, bool showsPlannedDay = true) const
    {
        return QHTaskCardText::pills(item, Marks { marks }, showsPlannedDay, now, calendar);
    }
    // Leaves out symbols and tones, for cases where the wording and the order are what counts.
    QStringList texts(const QList<Pill> &list) const
    {
        QStringList result;
        for (const Pill &pill : list)
            result.append(pill.text);
        return result;
    }

    QHCalendar calendar = QHCalendar::current();
    QDateTime now = local(2025, 3, 15, 10);
};

} // namespace

TEST_F(TaskCardText, PillsComeInTheirOrderWithTheirSymbolsAndTones)
{
    // The pills come from the item's fields and not from its text: @home is expected below though
    // the text names only @work.
    QHTaskListItem item = task(QStringLiteral("Ship it due:2025-03-14 priority:high @work"));
    item.due = day(-1);
    item.priority = 3;
    item.contexts = { QStringLiteral("work"), QStringLiteral("home") };
    // The flags are joined in another order than the pills are expected in, and no scheduled day
    // is set in this test. The "Scheduled after it's due" pill thus rests on its mark alone.
    const QList<Pill> shown = pills(item, Marks::overdue | Marks::inProgress | Marks::plannedAfterDue);
    const QList<Pill> expected { { QStringLiteral("In progress"), std::nullopt, Tone::yellow },
        { QStringLiteral("Scheduled after it's due"), QStringLiteral("exclamationmark.triangle"), Tone::yellow },
        { QStringLiteral("Overdue \u00B7 ") + d(-1), QStringLiteral("flag.fill"), Tone::red },
        { QStringLiteral("High"), std::nullopt, Tone::red }, { QStringLiteral("@work"), std::nullopt, Tone::purple },
        { QStringLiteral("@home"), std::nullopt, Tone::purple } };
    // Comparing whole pills in one list checks order, symbol and tone together.
    EXPECT_EQ(shown, expected);
    // Even with no marks and the planned day switched off, the due day, priority and contexts are
    // enough for pills.
    EXPECT_TRUE(QHTaskCardText::hasPills(item, Marks {}, false));
}

TEST_F(TaskCardText, ScheduledPills)
{
    QHTaskListItem item = task(QStringLiteral("Plan"));
    struct Case {
        int scheduledOffset;
        int marks;
        bool showsPlannedDay;
        QStringList texts;
    };
    // The lateness is counted in days up to now: the 12th to the 15th gives "3 days late", the
    // 14th gives the singular "1 day late". The last two rows differ only in showsPlannedDay:
    // without a mark, the planned day appears only when that is true.
    const Case cases[] {
        { -3, Marks::lateToStart, true, { QStringLiteral("Scheduled ") + d(-3) + QStringLiteral(" \u00B7 3 days late") } },
        { -1, Marks::lateToStart, true, { QStringLiteral("Scheduled ") + d(-1) + QStringLiteral(" \u00B7 1 day late") } },
        { 0, Marks::startsToday | Marks::inProgress, true,
            { QStringLiteral("In progress"), QStringLiteral("Scheduled today") } },
        { 4, 0, true, { QStringLiteral("Scheduled ") + d(4) } },
        { 4, 0, false, {} },
    };
    for (const Case &c : cases) {
        item.scheduled = day(c.scheduledOffset);
        EXPECT_EQ(texts(pills(item, c.marks, c.showsPlannedDay)), c.texts) << c.scheduledOffset;
        // hasPills has to agree with the list itself, so a card that asks it first never reserves
        // room for an empty row or drops a filled one.
        EXPECT_EQ(QHTaskCardText::hasPills(item, Marks { c.marks }, c.showsPlannedDay), !c.texts.isEmpty());
    }
    item.scheduled = day(-3);
    EXPECT_EQ(pills(item, Marks::lateToStart).first().tone, Tone::yellow);
    EXPECT_EQ(pills(item, Marks::lateToStart).first().symbol, QStringLiteral("calendar.badge.clock"));
}

TEST_F(TaskCardText, TheSchedulingSymbolIsRepeatOnlyForAnOpenTaskWithARuleThatReads)
{
    // The startsToday mark is passed although the day is two days off, so there is a scheduling
    // pill to look at. No inProgress mark is passed for status 1, as an "In progress" pill would
    // come first and first() would read that one.
    const auto symbol = [&](const QString &text, qint64 status) {
        QHTaskListItem item = task(text);
        item.statusRaw = status;
        item.scheduled = day(2);
        return pills(item, Marks::startsToday).first().symbol.value_or(QString());
    };
    EXPECT_EQ(symbol(QStringLiteral("Water repeat:weekly"), 0), QStringLiteral("repeat"));
    EXPECT_EQ(symbol(QStringLiteral("Water repeat:weekly"), 1), QStringLiteral("repeat"));
    // The token itself is written in lower case; only the rule after it may differ.
    EXPECT_EQ(symbol(QStringLiteral("Water REPEAT:weekly"), 0), QStringLiteral("calendar.badge.clock"));
    // "whenever" is no rule that can be read, so the token alone doesn't earn the repeat symbol.
    EXPECT_EQ(symbol(QStringLiteral("Water repeat:whenever"), 0), QStringLiteral("calendar.badge.clock"));
    // A finished task given the mark still gets a scheduling pill, but with the ordinary symbol.
    EXPECT_EQ(symbol(QStringLiteral("Water repeat:weekly"), 2), QStringLiteral("calendar.badge.clock"));
}

TEST_F(TaskCardText, DuePillsAndAFinishedTaskKeepsOnlyPriorityAndContexts)
{
    QHTaskListItem item = task(QStringLiteral("Pay"));
    item.due = day(1);
    // Tomorrow is yellow, while three days ahead, below, is blue. Both are future days without a
    // mark.
    EXPECT_EQ(pills(item), (QList<Pill> { { QStringLiteral("Due ") + d(1), QStringLiteral("flag"), Tone::yellow } }));
    item.due = day(3);
    EXPECT_EQ(pills(item).first().tone, Tone::blue);
    // The due day is still the 18th here. The dueToday mark decides the wording, not the date.
    EXPECT_EQ(texts(pills(item, Marks::dueToday)), QStringList { QStringLiteral("Due today") });

    // The due day set above stays in place. Together with the scheduled day it must vanish from
    // the pills once the status is 2.
    item.statusRaw = 2;
    item.scheduled = day(1);
    item.priority = 1;
    item.contexts = { QStringLiteral("desk") };
    EXPECT_EQ(texts(pills(item)), (QStringList { QStringLiteral("Low"), QStringLiteral("@desk") }));
    // With priority and contexts gone, only the two dates are left, and they don't count for a
    // finished task.
    item.priority = 0;
    item.contexts.clear();
    EXPECT_FALSE(QHTaskCardText::hasPills(item, Marks {}, true));
}

TEST_F(TaskCardText, PlaceAndNoteName)
{
    QHTaskListItem daily = task(QStringLiteral("Call"));
    // The title differs from the way the day is written, so the expectations below show that a
    // daily note is named from dailyDay.
    daily.noteTitle = QStringLiteral("2025-03-14");
    daily.dailyDay = day(-1);
    daily.headingPath = { QStringLiteral("Calls") };
    // With true, the day stands alone before the headings; with false, it gets the "Daily Note, "
    // prefix that noteName also writes.
    EXPECT_EQ(QHTaskCardText::place(daily, true, calendar), d(-1) + QStringLiteral(" \u203A Calls"));
    EXPECT_EQ(QHTaskCardText::place(daily, false, calendar), QStringLiteral("Daily Note, ") + d(-1) + QStringLiteral(" \u203A Calls"));
    EXPECT_EQ(QHTaskCardText::noteName(daily, calendar), QStringLiteral("Daily Note, ") + d(-1));

    QHTaskListItem plain = task(QStringLiteral("Write"));
    plain.noteTitle = QStringLiteral("Book");
    plain.headingPath = { QStringLiteral("A"), QStringLiteral("B") };
    // With true, a plain note's title is left out and the place starts at the headings.
    EXPECT_EQ(QHTaskCardText::place(plain, true, calendar), QStringLiteral("\u203A A \u203A B"));
    plain.project = QStringLiteral("Novel");
    EXPECT_EQ(QHTaskCardText::place(plain, false, calendar), QStringLiteral("Book \u203A A \u203A B  \u00B7  Novel"));
    plain.headingPath.clear();
    // No headings are left, so the project alone makes the place, without a separator in front.
    EXPECT_EQ(QHTaskCardText::place(plain, true, calendar), QStringLiteral("Novel"));
    plain.project.reset();
    // With neither headings nor project the place would be empty, so the note's title comes back
    // even though the flag is true.
    EXPECT_EQ(QHTaskCardText::place(plain, true, calendar), QStringLiteral("Book"));
    EXPECT_EQ(QHTaskCardText::noteName(plain, calendar), QStringLiteral("Book"));
}

TEST_F(TaskCardText, FirstCommentLine)
{
    QHTaskListItem item = task(QStringLiteral("Task"));
    // Line breaks at the start are skipped, U+2028 among them, and the line found is trimmed. A
    // line of blanks is not skipped, though: in the last case it counts as the first line, trims
    // to nothing and gives no value, rather than moving on to "later".
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] {
        { std::nullopt, std::nullopt },
        { QString(), std::nullopt },
        { QStringLiteral("\n\r\n \tFirst line\t \nsecond"), QStringLiteral("First line") },
        { QStringLiteral("\u2028Only\u2029next"), QStringLiteral("Only") },
        { QStringLiteral("  \t\nlater"), std::nullopt },
    };
    for (const auto &[comment, line] : cases) {
        item.comment = comment;
        EXPECT_EQ(QHTaskCardText::firstCommentLine(item), line) << comment.value_or(QStringLiteral("(none)")).toStdString();
    }
}

TEST_F(TaskCardText, MovedOnCaptions)
{
    struct Case {
        int status;
        std::optional<int> nextOffset;
        QString text;
        QString symbol;
        Tone tone;
    };
    // Status 2 reads as done and 3 as cancelled. Offsets 0 and 1 become "today" and "tomorrow",
    // further ones are written as a day, and a missing offset gives "next one added".
    const Case cases[] {
        { 2, 0, QStringLiteral("Done \u00B7 next one today"), QStringLiteral("checkmark.circle.fill"), Tone::green },
        { 2, 1, QStringLiteral("Done \u00B7 next one tomorrow"), QStringLiteral("checkmark.circle.fill"), Tone::green },
        { 3, 2, QStringLiteral("Cancelled \u00B7 next one ") + d(2), QStringLiteral("xmark.circle"), Tone::gray },
        { 3, 9, QStringLiteral("Cancelled \u00B7 next one ") + d(9), QStringLiteral("xmark.circle"), Tone::gray },
        { 2, std::nullopt, QStringLiteral("Done \u00B7 next one added"), QStringLiteral("checkmark.circle.fill"),
            Tone::green },
    };
    for (const Case &c : cases) {
        QHTaskLists::MovedOn move;
        move.status = c.status;
        // Without an offset the next day stays unset. With one, it is put nine hours into that
        // day, so the caption has to go by the day and not by an exact match with midnight.
        if (c.nextOffset)
            move.next = day(*c.nextOffset).addSecs(9 * 3600);
        const QHTaskCardText::MovedOnLine line = QHTaskCardText::movedOnLine(move, now, calendar);
        EXPECT_EQ(line, (QHTaskCardText::MovedOnLine { c.text, c.symbol, c.tone })) << c.text.toStdString();
    }
}
