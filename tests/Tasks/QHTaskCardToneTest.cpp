// The colour tones of task cards and outline rows, and the pill colours made from them.

#include "QHCore/Tasks/QHTaskCardTone.h"
#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

using QHTaskCardText::Tone;

namespace {

// Takes a day in March 2025 and an hour in the current calendar. The optional is dereferenced
// unchecked, so the two must name a time that exists in the local zone.
QDateTime localAt(int day, int hour)
{
    return *QHCalendar::current().moment(QDate(2025, 3, day), QTime(hour, 0));
}

} // namespace

TEST(QHTaskCardTone, StatusAndPriorityTones)
{
    EXPECT_EQ(QHTaskCardText::stateTone(0), Tone::blue);
    EXPECT_EQ(QHTaskCardText::stateTone(1), Tone::yellow);
    EXPECT_EQ(QHTaskCardText::stateTone(2), Tone::green);
    EXPECT_EQ(QHTaskCardText::stateTone(3), Tone::gray);
    // An unknown state falls back to blue, the tone of state 0, while an unknown priority below
    // gets no tone at all.
    EXPECT_EQ(QHTaskCardText::stateTone(7), Tone::blue);
    EXPECT_EQ(QHTaskCardText::priorityTone(0), std::nullopt);
    EXPECT_EQ(QHTaskCardText::priorityTone(1), Tone::blue);
    EXPECT_EQ(QHTaskCardText::priorityTone(3), Tone::red);
    EXPECT_EQ(QHTaskCardText::priorityTone(4), std::nullopt);
    // An outline row's scale runs the other way.
    EXPECT_EQ(QHTaskCardText::bikePriorityTone(QStringLiteral("1")), Tone::red);
    // The same number means different things on the two scales: 3 is red for a task and blue for
    // an outline row, and 1 is the reverse.
    EXPECT_EQ(QHTaskCardText::bikePriorityTone(QStringLiteral("3")), Tone::blue);
    EXPECT_EQ(QHTaskCardText::bikePriorityTone(QStringLiteral("4")), std::nullopt);
    EXPECT_EQ(QHTaskCardText::bikePriorityTone(std::nullopt), std::nullopt);
    EXPECT_EQ(QHTaskCardText::bikeStateTone(QStringLiteral("canceled")), Tone::gray);
    EXPECT_EQ(QHTaskCardText::bikeStateTone(QStringLiteral("cancelled")), Tone::gray);
    // State names are compared with their case, so the capital letter alone is enough to lose the
    // tone.
    EXPECT_EQ(QHTaskCardText::bikeStateTone(QStringLiteral("Done")), std::nullopt);
}

TEST(QHTaskCardTone, ADueTaskTurnsRedAtFiveButAnOutlineRowOnlyTheNextDay)
{
    const QHCalendar calendar = QHCalendar::current();
    // The due moment is midnight at the start of the 15th. The task still stays yellow until 17:00
    // that day; the day before is yellow too, and two days before is blue.
    const QDateTime due = calendar.startOfDay(QDate(2025, 3, 15));
    EXPECT_EQ(QHTaskCardText::dueTone(due, localAt(15, 16), calendar), Tone::yellow);
    EXPECT_EQ(QHTaskCardText::dueTone(due, localAt(15, 17), calendar), Tone::red);
    EXPECT_EQ(QHTaskCardText::dueTone(due, localAt(14, 10), calendar), Tone::yellow);
    EXPECT_EQ(QHTaskCardText::dueTone(due, localAt(13, 10), calendar), Tone::blue);

    EXPECT_EQ(QHTaskCardText::bikeDueTone(QStringLiteral("2025-03-15"), false, localAt(15, 20), calendar), Tone::yellow);
    // Midnight itself already belongs to the next day: at 20:00 on the 15th the row is yellow, at
    // 00:00 on the 16th it is red.
    EXPECT_EQ(QHTaskCardText::bikeDueTone(QStringLiteral("2025-03-15"), false, localAt(16, 0), calendar), Tone::red);
    EXPECT_EQ(QHTaskCardText::bikeDueTone(QStringLiteral("2025-03-15T09:00"), false, localAt(14, 9), calendar),
        Tone::yellow);
    EXPECT_EQ(QHTaskCardText::bikeDueTone(QStringLiteral("2025-03-20"), false, localAt(15, 9), calendar), Tone::blue);
    // With the flag set, even a date in the past has no tone. A text that is not a date has none
    // either.
    EXPECT_EQ(QHTaskCardText::bikeDueTone(QStringLiteral("2025-03-15"), true, localAt(16, 9), calendar), std::nullopt);
    EXPECT_EQ(QHTaskCardText::bikeDueTone(QStringLiteral("soon"), false, localAt(16, 9), calendar), std::nullopt);
}

TEST(QHTaskCardTone, PillTextMixesTowardsBlackOrWhite)
{
    // Products such as 0.8 * 0.45 are not exact in binary, so the components are compared with a
    // small tolerance.
    const auto near = [](const QHTaskCardText::Components &a, const QHTaskCardText::Components &b) {
        return std::abs(a.red - b.red) < 1e-9 && std::abs(a.green - b.green) < 1e-9 && std::abs(a.blue - b.blue) < 1e-9;
    };
    // Towards black, yellow keeps 0.45 of each component: 0.8 * 0.45 = 0.36. Towards white, each
    // moves 0.4 of the way to 1: 0.8 + 0.2 * 0.4 = 0.88.
    EXPECT_TRUE(near(QHTaskCardText::textComponents(1.0, 0.8, 0.0, Tone::yellow, false), { 0.45, 0.36, 0.0 }));
    EXPECT_TRUE(near(QHTaskCardText::textComponents(1.0, 0.8, 0.0, Tone::yellow, true), { 1.0, 0.88, 0.4 }));
    // The share kept towards black depends on the tone. Starting from white, the result is that
    // share itself: 0.55 for green and 0.65 for purple.
    EXPECT_TRUE(near(QHTaskCardText::textComponents(1.0, 1.0, 1.0, Tone::green, false), { 0.55, 0.55, 0.55 }));
    EXPECT_TRUE(near(QHTaskCardText::textComponents(1.0, 1.0, 1.0, Tone::purple, false), { 0.65, 0.65, 0.65 }));
    EXPECT_DOUBLE_EQ(QHTaskCardText::pillTint(true), 0.28);
    EXPECT_DOUBLE_EQ(QHTaskCardText::pillTint(false), 0.16);
}
