// What the task calendar works out before it draws: the cards of each day, the signatures that
// decide what is redrawn, which cards a change applies to and which are refused, the captions of
// its buttons and list rows, the chips a day cell holds and a chip's colours around 17:00.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/TaskLists/QHTaskCardText.h"
#include "Quillhive/TaskViews/QHTaskCalendarModel.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/Themes/QHTheme.h"
#include "tests/support/QHTestDates.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

namespace Model = QHTaskCalendarModel;

// Checks the calendar's calculations as plain functions, from cards made in memory to buckets,
// signatures, plans, captions, slots and colours, with no widget and no store. The time zone and
// the present moment are passed in, so the results do not depend on the machine or the day of the
// run. Most tests use this calendar, and the chip test switches the current zone to the same one.
// Tests that compare dates as text set the default locale and put it back at their end, since it
// is shared by the process.
const QHCalendar berlin(QTimeZone("Europe/Berlin"));

// The default of nine in the morning lies before the 17:00 cut-off, so a card due on the day
// itself is not yet overdue.
QDateTime at(QDate day, int hour = 9, int minute = 0)
{
    return *berlin.moment(day, QTime(hour, minute));
}

// Every call makes new ids, so two cards with the same words are still different cards. The due
// day gets a time of 9:00 and the planned day the start of the day.
TaskCard card(const QString &text, qint64 status, std::optional<QDate> due, std::optional<QDate> scheduled = {},
    qint64 priority = 0)
{
    TaskCard made;
    made.taskID = QUuid::createUuid();
    made.noteID = QUuid::createUuid();
    made.noteTitle = QStringLiteral("Plans");
    made.text = text;
    made.statusRaw = status;
    made.priority = priority;
    if (due)
        made.dateDue = at(*due);
    if (scheduled)
        made.dateScheduled = berlin.startOfDay(*scheduled);
    return made;
}

// "text" for a card, "text*" for a planned copy.
QStringList shown(const Model::Buckets &buckets, QDate day)
{
    QStringList made;
    for (const TaskCard &each : buckets.value(day))
        made.append(each.text + (each.calendarPlanned ? QStringLiteral("*") : QString()));
    return made;
}

// Both days lie in one week, and tests count on their order: Monday comes before Wednesday.
const QDate monday(2025, 3, 10);
const QDate wednesday(2025, 3, 12);

} // namespace

// A second, planned copy appears for the open statuses 0 and 1, and only when the planned day is
// not the due day.
TEST(TaskCalendarDays, ACardStandsOnItsDueDayAndAnOpenOneAgainOnItsPlannedDay)
{
    struct Case {
        const char *name;
        qint64 status;
        std::optional<QDate> due;
        std::optional<QDate> scheduled;
        QStringList onMonday;
        QStringList onWednesday;
    };
    const Case cases[] = {
        { "in progress, planned later", 1, monday, wednesday, { "t" }, { "t*" } },
        { "done, planned later", 2, monday, wednesday, { "t" }, {} },
        { "cancelled, planned later", 3, monday, wednesday, { "t" }, {} },
        { "planned on its due day", 0, monday, monday, { "t" }, {} },
        { "planned only", 0, std::nullopt, wednesday, {}, { "t*" } },
        { "no day at all", 0, std::nullopt, std::nullopt, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Model::Buckets buckets
            = Model::dayBuckets({ card(QStringLiteral("t"), c.status, c.due, c.scheduled) }, berlin);
        EXPECT_EQ(shown(buckets, monday), c.onMonday);
        EXPECT_EQ(shown(buckets, wednesday), c.onWednesday);
        // Counts the cards of all buckets, so a copy on some third day would be noticed too.
        qsizetype total = 0;
        for (const QList<TaskCard> &bucket : buckets)
            total += bucket.size();
        EXPECT_EQ(total, c.onMonday.size() + c.onWednesday.size());
    }
}

// A higher number is a higher priority: the three cards with 3 come before "b" with 1, and among
// them the words decide.
TEST(TaskCalendarDays, ADaysCardsComeByPriorityThenWordsThenTheirOrder)
{
    const QList<TaskCard> cards { card(QStringLiteral("b"), 0, monday, {}, 1),
        card(QStringLiteral("c"), 0, monday, {}, 3), card(QStringLiteral("a"), 0, monday, {}, 3),
        card(QStringLiteral("a"), 1, monday, {}, 3) };
    const QList<TaskCard> day = Model::dayBuckets(cards, berlin).value(monday);
    ASSERT_EQ(day.size(), 4);
    EXPECT_EQ(shown(Model::dayBuckets(cards, berlin), monday), (QStringList { "a", "a", "c", "b" }));
    // The two "a" cards differ in status, which has no part in the order, so the one given first
    // stays first.
    EXPECT_EQ(day[0].taskID, cards[2].taskID) << "equal priority and words keep the given order";
    EXPECT_EQ(day[1].taskID, cards[3].taskID);
}

// A signature that changes too rarely leaves old chips on the screen, and one that changes too
// often redraws for nothing. Both sides are checked.
TEST(TaskCalendarDays, SignaturesFollowOnlyWhatTheDaysShow)
{
    const QList<TaskCard> cards { card(QStringLiteral("a"), 0, monday), card(QStringLiteral("b"), 1, wednesday) };
    QList<TaskCard> again = cards;
    again[0].detail = QStringLiteral("a comment the chips do not show");
    again[1].project = QStringLiteral("Home");
    EXPECT_EQ(Model::tasksSignature(again), Model::tasksSignature(cards));
    EXPECT_NE(Model::tasksSignature({ cards[1], cards[0] }), Model::tasksSignature(cards)) << "reordered";
    // The plus turns each lambda into a function pointer, which gives the list one element type.
    for (auto change : { +[](TaskCard &c) { c.text += QStringLiteral("!"); }, +[](TaskCard &c) { c.statusRaw = 2; },
             +[](TaskCard &c) { c.priority = 2; }, +[](TaskCard &c) { c.dateDue.reset(); },
             +[](TaskCard &c) { c.dateScheduled = c.dateDue; } }) {
        // Each change starts from a new copy, so one field differs at a time. Planning a card on
        // its own due day counts as well, although it adds no copy to the calendar.
        QList<TaskCard> changed = cards;
        change(changed[0]);
        EXPECT_NE(Model::tasksSignature(changed), Model::tasksSignature(cards));
    }
    EXPECT_NE(Model::bucketSignature(cards, { cards[0].taskID }), Model::bucketSignature(cards, {})) << "selected";
    TaskCard planned = cards[0];
    planned.calendarPlanned = true;
    EXPECT_NE(Model::bucketSignature({ planned }, {}), Model::bucketSignature({ cards[0] }, {}));
}

TEST(TaskCalendarDays, WeeksStartOnTheLocalesFirstDayAndAreTitledByTheirFourthDay)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    const QList<QDate> weeks = Model::weekStarts(QDate(2025, 10, 15), Qt::Monday);
    // 24 months before 15 October 2025 is Sunday 15 October 2023, and the Monday of its week is
    // the 9th.
    EXPECT_EQ(weeks.first(), QDate(2023, 10, 9)) << "the week of the day 24 months back";
    // Together with the next line this says that the last week is the one holding 15 April 2027, a
    // Thursday, so it starts on Monday the 12th.
    EXPECT_LE(weeks.last(), QDate(2027, 4, 15));
    EXPECT_GT(weeks.last().addDays(7), QDate(2027, 4, 15));
    EXPECT_EQ(Model::weekStart(QDate(2025, 10, 1), Qt::Sunday), QDate(2025, 9, 28));
    // 29 September to 5 October: its Thursday is in October.
    EXPECT_EQ(Model::monthTitle(QDate(2025, 9, 29)), QStringLiteral("October 2025"));
    // The fourth day of this week is 25 September, so it keeps the title of the month it starts
    // in.
    EXPECT_EQ(Model::monthTitle(QDate(2025, 9, 22)), QStringLiteral("September 2025"));
    EXPECT_EQ(Model::monthShort(QDate(2025, 3, 1)), QStringLiteral("Mar"));
    QLocale::setDefault(QLocale::c());
}

// A plan sorts the cards into those to write, their changed copies and those refused. A card that
// already has the value appears in none of them.
TEST(TaskCalendarChanges, OnlyCardsWhoseValueDiffersChangeAndALaterPlannedDayThanTheDueDayIsRefused)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    const TaskCard a = card(QStringLiteral("a"), 0, monday);
    const TaskCard b = card(QStringLiteral("b"), 2, monday);
    const TaskCard c = card(QStringLiteral("c"), 1, std::nullopt);
    Model::Plan plan = Model::plan({ a, b, c }, { Model::Field::status, 2, {} }, berlin);
    // The cards to write are the unchanged originals, while `changed` holds the copies with the
    // new value. Card b already has status 2 and is left out.
    EXPECT_EQ(plan.toWrite, (QList<TaskCard> { a, c }));
    ASSERT_EQ(plan.changed.size(), 2);
    EXPECT_EQ(plan.changed[0].statusRaw, 2);

    // Card a is due on that Monday at 9:00, and only the day is compared. Card c has no due day
    // and gets one.
    plan = Model::plan({ a, c }, { Model::Field::due, 0, at(monday, 22, 30) }, berlin);
    EXPECT_EQ(plan.toWrite, (QList<TaskCard> { c })) << "the same day at another time is no change";
    plan = Model::plan({ c }, { Model::Field::due, 0, std::nullopt }, berlin);
    EXPECT_TRUE(plan.toWrite.isEmpty()) << "clearing a due day that is not there";

    struct Case {
        QDate day;
        bool refused;
    };
    // Card a is due on Monday, so Tuesday is too late for it while Monday and Sunday are fine.
    // Card c has no due day and is accepted in all three cases.
    for (const Case &each :
        { Case { monday.addDays(1), true }, Case { monday, false }, Case { monday.addDays(-1), false } }) {
        SCOPED_TRACE(each.day.toString(Qt::ISODate).toStdString());
        plan = Model::plan({ a, c }, { Model::Field::scheduled, 0, at(each.day, 15) }, berlin);
        ASSERT_EQ(plan.refused.size(), each.refused ? 1 : 0);
        EXPECT_EQ(plan.toWrite.size(), each.refused ? 1 : 2);
        // The last changed card is c, whether a was refused or not. The 15:00 that was asked for
        // is dropped.
        EXPECT_EQ(plan.changed.last().dateScheduled, berlin.startOfDay(each.day)) << "the start of the day";
        if (each.refused) {
            EXPECT_EQ(plan.refused.first().card, a);
            EXPECT_TRUE(plan.refused.first().reason.startsWith(QStringLiteral("Due ")))
                << plan.refused.first().reason.toStdString();
            EXPECT_TRUE(plan.refused.first().reason.endsWith(QStringLiteral(". Move the due date first.")));
        }
    }
    TaskCard plannedLate = a;
    plannedLate.dateScheduled = berlin.startOfDay(monday.addDays(2));
    plan = Model::plan({ plannedLate }, { Model::Field::scheduled, 0, at(monday, 12) }, berlin);
    EXPECT_EQ(plan.toWrite.size(), 1) << "moving a late plan back to the due day is allowed";
    // The day asked for is the one the card already has, two days past its due day. It is still
    // refused, so the user gets a reason instead of silence.
    plan = Model::plan({ plannedLate }, { Model::Field::scheduled, 0, plannedLate.dateScheduled }, berlin);
    EXPECT_EQ(plan.refused.size(), 1) << "refused before it is compared";
    QLocale::setDefault(QLocale::c());
}

// The overdue part of a status title is left out when its count is zero, and a single task gets no
// count suffix.
TEST(TaskCalendarCaptions, StatusButtonsListRowsAndMoreButtons)
{
    EXPECT_EQ(Model::statusTitle(0, 5, 2), QStringLiteral("Not Started (5 \u00b7 2 overdue)  \u25be"));
    EXPECT_EQ(Model::statusTitle(3, 1, 0), QStringLiteral("Cancelled (1)  \u25be"));
    EXPECT_EQ(Model::countSuffix(1), QString());
    EXPECT_EQ(Model::countSuffix(3), QStringLiteral(" (3 tasks)"));
    EXPECT_EQ(Model::moreTitle(2), QStringLiteral("+2 more"));

    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    const QDate today(2025, 3, 12);
    const QDateTime morning = at(today, 9);
    const TaskCard lateLow = card(QStringLiteral("late"), 0, today.addDays(-1), {}, 1);
    const TaskCard doneLate = card(QStringLiteral("done"), 2, today.addDays(-1));
    const TaskCard dueToday = card(QStringLiteral("today"), 0, today, {}, 3);
    const TaskCard high = card(QStringLiteral("z high"), 0, std::nullopt, {}, 3);
    const TaskCard lowB = card(QStringLiteral("b low"), 0, std::nullopt, {}, 1);
    const TaskCard lowA = card(QStringLiteral("a low"), 0, std::nullopt, {}, 1);
    // Cards with a due day come first, the earlier day before the later one, whatever their
    // priority. The undated ones follow by priority and then by words: "z high", "a low", "b low".
    EXPECT_EQ(Model::listOrder({ lowB, dueToday, high, doneLate, lateLow, lowA }, morning, berlin),
        (QList<TaskCard> { lateLow, doneLate, dueToday, high, lowA, lowB }));

    struct Case {
        TaskCard card;
        QDateTime now;
        QString text;
        QHTaskCardText::Tone tone;
        bool bold;
    };
    // The due day ends at 17:00, and a day that has begun counts in full, so the card due today
    // reads "overdue 1d" right at 17:00. A finished card shows its date instead, red but not bold.
    const Case cases[] = {
        { lateLow, morning, "overdue 1d", QHTaskCardText::Tone::red, true },
        { doneLate, morning, "11 Mar 25", QHTaskCardText::Tone::red, false },
        { dueToday, morning, "today", QHTaskCardText::Tone::yellow, false },
        { dueToday, at(today, 17), "overdue 1d", QHTaskCardText::Tone::red, true },
        { card(QStringLiteral("later"), 0, today.addDays(9)), morning, "21 Mar 25", QHTaskCardText::Tone::blue, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.card.text.toStdString());
        const Model::DueCaption caption = Model::dueCaption(c.card, c.now, berlin);
        EXPECT_EQ(caption.text, c.text);
        EXPECT_EQ(caption.tone, c.tone);
        EXPECT_EQ(caption.bold, c.bold);
        EXPECT_FALSE(caption.undated);
    }
    EXPECT_EQ(Model::dueCaption(high, morning, berlin).text, QStringLiteral("no date"));
    EXPECT_TRUE(Model::dueCaption(high, morning, berlin).undated);
    QLocale::setDefault(QLocale::c());
}

// The chips and the hidden cards add up to the cards of the day, even when the cell is too low for
// anything.
TEST(TaskCalendarDayCell, ChipsFillTheSlotsThatFitAndTheRestGoBehindTheMoreButton)
{
    struct Case {
        int height;
        int cards;
        int chips;
        int hidden;
    };
    // A height of 110 has five slots. Five cards fill them, but six need one slot for the button,
    // which leaves four chips and two hidden. A height of 38 has one slot, so a second card turns
    // it into the button and hides both.
    const Case cases[] = {
        { 110, 0, 0, 0 },
        { 110, 5, 5, 0 },
        { 110, 6, 4, 2 },
        { 110, 9, 4, 5 },
        { 37, 3, 0, 3 },
        { 37, 0, 0, 0 },
        { 38, 1, 1, 0 },
        { 38, 2, 0, 2 },
        { 10, 1, 0, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " points, " + std::to_string(c.cards) + " cards");
        const Model::Slots fit = Model::chipSlots(c.height, c.cards);
        EXPECT_EQ(fit.chips, c.chips);
        EXPECT_EQ(fit.hidden, c.hidden);
    }
}

TEST(TaskCalendarChip, ItsLookFollowsSelectionPlanStatusAndTheDueDaysCutoff)
{
    // Has to come before current() is read. The cards are made in Berlin time, and another zone
    // would move the cut-off and perhaps the day.
    QHScopedTimeZone zone("Europe/Berlin");
    const QHCalendar calendar = QHCalendar::current();
    const QHTheme &theme = QHTheme::shared();
    const QColor planned = QHTaskCardStyle::toneTextColor(QHTaskCardText::Tone::blue, QHTaskCardStyle::isDark());
    const QDate today(2025, 3, 12);
    const TaskCard open = card(QStringLiteral("open"), 0, today);

    // The card is due at 9:00 but is not overdue at 16:59: its time of day does not matter, only
    // its day and the cut-off.
    EXPECT_EQ(Model::chipLook(open, false, at(today, 16, 59), calendar).dotColor, theme.taskCircleActive());
    EXPECT_EQ(Model::chipLook(open, false, at(today, 17, 0), calendar).dotColor, theme.taskCircleOverdue());
    // Three days past the due day an open card would be overdue. A closed one keeps the colour of
    // its status.
    for (const qint64 status : { 2, 3 }) {
        TaskCard closed = open;
        closed.statusRaw = status;
        const Model::ChipLook look = Model::chipLook(closed, false, at(today.addDays(3)), calendar);
        EXPECT_EQ(look.dotColor, status == 2 ? theme.taskCircleDone() : theme.lightText()) << "never overdue";
        EXPECT_EQ(look.textColor, theme.lightText());
    }
    const Model::ChipLook plain = Model::chipLook(open, false, at(today, 9), calendar);
    EXPECT_EQ(plain.background, theme.backgroundText());
    EXPECT_EQ(plain.border, theme.tableSeparator());
    EXPECT_EQ(plain.dotSymbol, QStringLiteral("circle.fill"));
    EXPECT_EQ(plain.textColor, theme.bodyText());

    // The same card as it stands on its planned day. The flag alone changes the look, as the dates
    // stay as they were.
    TaskCard copy = open;
    copy.calendarPlanned = true;
    const Model::ChipLook selectedPlanned = Model::chipLook(copy, true, at(today, 18), calendar);
    QColor accent = theme.accentText();
    accent.setAlphaF(0.15f);
    EXPECT_EQ(selectedPlanned.background, accent);
    EXPECT_EQ(selectedPlanned.border, theme.accentText());
    EXPECT_EQ(selectedPlanned.borderWidth, 1.5);
    EXPECT_EQ(selectedPlanned.dotSymbol, QStringLiteral("circle")) << "hollow on a planned day";
    // At 18:00 the original would have the overdue colour, so this shows that the planned copy
    // does not look at the cut-off.
    EXPECT_EQ(selectedPlanned.dotColor, planned) << "the plan's colour, overdue or not";
    copy.statusRaw = 2;
    const Model::ChipLook donePlanned = Model::chipLook(copy, false, at(today, 9), calendar);
    EXPECT_EQ(donePlanned.dotSymbol, QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(donePlanned.dotColor, planned);
    EXPECT_EQ(donePlanned.border, planned);
    // Without a selection a planned copy has a clear background and is marked by its border.
    EXPECT_EQ(donePlanned.background.alpha(), 0);
}

// The sign gives the direction, negative towards the top. The values fit a band of 40 at both
// edges with the speed falling evenly: 20 from the top is half of 16, and 10 from the bottom is
// three quarters of it, 12.
TEST(TaskCalendarDrags, ScrollingNearAnEdgeIsFastestAtTheEdgeAndStopsOutsideTheBands)
{
    EXPECT_EQ(Model::autoscrollSpeed(0, 400), -16);
    EXPECT_EQ(Model::autoscrollSpeed(20, 400), -8);
    EXPECT_EQ(Model::autoscrollSpeed(200, 400), 0);
    EXPECT_EQ(Model::autoscrollSpeed(390, 400), 12);
    EXPECT_EQ(Model::autoscrollSpeed(400, 400), 16);
    // A position outside the view stops the scrolling, although both edges themselves still give
    // full speed.
    EXPECT_EQ(Model::autoscrollSpeed(-1, 400), 0);
    EXPECT_EQ(Model::autoscrollSpeed(401, 400), 0);
}
