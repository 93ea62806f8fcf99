// Estimates of outline rows: the ISO 8601 durations that read, and those that give nothing.

#include "QHCore/Bike/QHBikeAttributeValues.h"

#include <gtest/gtest.h>

namespace {

using Duration = QHBikeAttributeValues::Duration;

TEST(BikeDuration, ReadsWeeksDaysHoursAndMinutesAsWritten)
{
    struct Case {
        const char *text;
        Duration expected;
    };
    // The fields are weeks, days, hours and minutes, in that order, kept as written rather than
    // normalised.
    const Case cases[] = {
        { "PT1H30M", { 0, 0, 1, 30 } }, { "P1W2D", { 1, 2, 0, 0 } },
        { "PT90M", { 0, 0, 0, 90 } }, // not carried into hours
        { "P1D2D", { 0, 3, 0, 0 } }, // a unit given twice adds up
        { "P1DT", { 0, 1, 0, 0 } }, { "PT30S", { 0, 0, 0, 0 } }, // seconds are read and dropped
        { "P1T2H", { 0, 0, 2, 0 } }, // digits before "T" without a unit are dropped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Duration> read = QHBikeAttributeValues::duration(QString::fromLatin1(c.text));
        // Stops the test here, because reading an empty optional on the next line would be
        // undefined.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.expected);
    }
    // A duration that reads as zero is still a value, unlike the texts below that give none.
    EXPECT_TRUE(QHBikeAttributeValues::duration(QStringLiteral("PT30S"))->isZero());
}

TEST(BikeDuration, GivesNothingOutsideItsSubset)
{
    // Years and months are outside the subset, as are fractions, signs, lower case, a day after
    // the "T" and a number too large to hold. Digits without a unit are refused in "P5", though
    // they are dropped in "P1T2H" above, where a valid part follows.
    for (const char *text :
        { "", "P", "PT", "P5", "P1Y", "P1M", "PT1.5H", "p1d", "1h", "PT-1H", "P1DT2D", "PT99999999999999999999H" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(QHBikeAttributeValues::duration(QString::fromLatin1(text)).has_value());
    }
}

TEST(BikeDuration, SumsFieldByField)
{
    const Duration sum = Duration { 1, 0, 0, 0 } + Duration { 0, 0, 0, 90 };
    // Addition does not carry: the 90 minutes stay 90, and only the text forms below turn them
    // into hours.
    EXPECT_EQ(sum, (Duration { 1, 0, 0, 90 }));
    EXPECT_FALSE(sum.isZero());
}

} // namespace

#include "QHCore/Bike/QHBikeAttachmentMode.h"
#include "QHCore/Bike/QHBikeAttributeName.h"
#include "QHCore/Bike/QHBikeDueDate.h"
#include "QHCore/Bike/QHBikePriority.h"

#include "tests/support/QHTestDates.h"

namespace {

TEST(BikeDuration, TextsNormaliseAndTotalsFoldWeeksIntoDays)
{
    struct Case {
        Duration duration;
        const char *text;
        const char *total;
    };
    // text() carries minutes into hours but leaves 25 hours and weeks as they are. The total goes
    // further: 25 hours become 1d 1h, and 1 week and 2 days become 7 + 2 = 9d. Fields that are
    // zero are left out, so an empty duration gives an empty text.
    const Case cases[] = {
        { { 0, 0, 0, 90 }, "1h30m", "1h 30m" },
        { { 1, 0, 0, 0 }, "1w", "7d" },
        { { 0, 1, 0, 30 }, "1d30m", "1d 30m" },
        { { 1, 2, 0, 0 }, "1w2d", "9d" },
        { { 0, 1, 2, 30 }, "1d2h30m", "1d 2h 30m" },
        { { 0, 0, 25, 0 }, "25h", "1d 1h" },
        { {}, "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.duration.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(c.duration.bikeTotalText(), QString::fromLatin1(c.total));
    }
    EXPECT_EQ((Duration { 0, 0, 1, 0 } + Duration { 0, 0, 0, 45 }).bikeTotalText(), QStringLiteral("1h 45m"));
}

TEST(BikeDuration, HumanDurationShowsTheRawValueWithoutReadingIt)
{
    // Only the letters are tidied, which is why "P1Y" shows as "1y" although duration() refuses
    // it. "PT" would leave nothing to show and so stays as it is.
    const std::pair<const char *, const char *> cases[]
        = { { "PT1H30M", "1h30m" }, { "P1W", "1w" }, { "PT", "PT" }, { "3h", "3h" }, { "P1Y", "1y" } };
    for (const auto &[raw, shown] : cases)
        EXPECT_EQ(QHBikeAttributeValues::humanDuration(QString::fromLatin1(raw)), QString::fromLatin1(shown)) << raw;
}

TEST(BikeVocabulary, ChoicesFollowLogNamesAndOnlyFixedLists)
{
    using Choices = QList<std::pair<QString, QString>>;
    const auto choices = [](const char *name) { return QHBikeAttributeValues::choices(QString::fromLatin1(name)); };
    // A data-log- name shares the choices of its plain counterpart.
    EXPECT_EQ(choices("data-log-status"), choices("data-status"));
    EXPECT_EQ(choices("data-status")->first(), (std::pair<QString, QString> { "todo", "Todo" }));
    EXPECT_EQ(choices("data-status")->size(), 4);
    // The list runs from low to high, the reverse of allCases() for priorities, and carries the
    // stored number beside the label.
    EXPECT_EQ(choices("data-log-priority"), (Choices { { "3", "Low" }, { "2", "Medium" }, { "1", "High" } }));
    // The position is part of the expectation, so inserting a choice before it breaks this line.
    EXPECT_EQ(choices("data-flagged")->at(6), (std::pair<QString, QString> { "gray", "Gray" }));
    EXPECT_EQ(choices("data-estimate")->at(2), (std::pair<QString, QString> { "PT30M", "30m" }));
    // Free values such as dates have no list, and the names are matched with case, so
    // "data-Status" is unknown.
    for (const char *none : { "data-log-date", "data-due", "data-Status", "data-custom" })
        EXPECT_FALSE(choices(none)) << none;
    EXPECT_EQ(QHBikeAttributeName::bikeOwned().size(), 8);
    EXPECT_FALSE(QHBikeAttributeName::bikeOwned().contains(QHBikeAttributeName::logStatus));
    EXPECT_FALSE(QHBikeAttributeName::quillHiveConsumedNames().contains(QHBikeAttributeName::quillHiveDone));
}

TEST(BikeVocabulary, PrioritiesReadTheWholeValueAsANumber)
{
    // A plus sign and leading zeros are allowed by the number reading, but spaces are not trimmed.
    // The number must then lie from 1 to 3.
    const std::pair<const char *, std::optional<QHBikePriority>> cases[] = {
        { "1", QHBikePriority::high }, { "+2", QHBikePriority::medium }, { "03", QHBikePriority::low },
        { "0", std::nullopt }, { "4", std::nullopt }, { "-1", std::nullopt }, { " 1", std::nullopt },
        { "1 ", std::nullopt }, { "", std::nullopt }, { "high", std::nullopt },
    };
    for (const auto &[value, priority] : cases)
        EXPECT_EQ(QHBikePriorities::fromAttributeValue(QString::fromLatin1(value)), priority) << value;
    EXPECT_EQ(QHBikePriorities::allCases(), (QList<QHBikePriority> { QHBikePriority::high, QHBikePriority::medium, QHBikePriority::low }));
    EXPECT_EQ(QHBikePriorities::attributeValue(QHBikePriority::low), QStringLiteral("3"));
    EXPECT_EQ(QHBikePriorities::displayName(QHBikePriority::medium), QStringLiteral("Medium"));
    EXPECT_FALSE(QHBikePriorities::fromRawValue(4));
}

TEST(BikeVocabulary, DueDatesAreLocalDays)
{
    // The zone has to be set before the first date is read, since a due date means midnight in
    // local time.
    const QHScopedTimeZone zone("America/Los_Angeles");
    // Only the day of the value counts. Taken as an instant, 09:00 UTC would be 02:00 in Los
    // Angeles, but the result is 00:00 on the 14th.
    const std::optional<QDateTime> day = QHBikeDueDate::date(QStringLiteral("2025-03-14T09:00:00Z"));
    ASSERT_TRUE(day);
    EXPECT_EQ(day->toLocalTime().date(), QDate(2025, 3, 14));
    EXPECT_EQ(day->toLocalTime().time(), QTime(0, 0));
    // Day-first dates are refused rather than guessed at.
    EXPECT_FALSE(QHBikeDueDate::date(QStringLiteral("14/03/2025")));
    // 23:30 local time is the next day in UTC, and still written as the local day.
    const QDateTime lateEvening(QDate(2025, 3, 14), QTime(23, 30), Qt::LocalTime);
    EXPECT_EQ(lateEvening.toUTC().date(), QDate(2025, 3, 15));
    EXPECT_EQ(QHBikeDueDate::attributeValue(lateEvening), QStringLiteral("2025-03-14"));
    // Writing and reading again must land on the same local day, which a detour through UTC would
    // shift to the 15th.
    EXPECT_EQ(QHBikeDueDate::date(QHBikeDueDate::attributeValue(lateEvening))->toLocalTime().date(), QDate(2025, 3, 14));
}

TEST(BikeVocabulary, AttachmentModesHaveLabelsWidthsAndAnOrder)
{
    using Mode = QHBikeAttachmentMode;
    EXPECT_EQ(QHBikeAttachmentModes::allCases(), (QList<Mode> { Mode::inlineMode, Mode::thumbnail, Mode::actual }));
    EXPECT_EQ(QHBikeAttachmentModes::label(Mode::actual), QStringLiteral("Full Size"));
    EXPECT_EQ(QHBikeAttachmentModes::displayWidth(Mode::inlineMode), 44.0);
    EXPECT_EQ(QHBikeAttachmentModes::displayWidth(Mode::thumbnail), 220.0);
    // Full size has no fixed width, so the result is empty and a caller must handle that case.
    EXPECT_FALSE(QHBikeAttachmentModes::displayWidth(Mode::actual));
    EXPECT_FALSE(QHBikeAttachmentModes::fromRawValue(QStringLiteral("huge")));
    // An unknown stored mode falls back to full size, whereas no stored mode at all means inline.
    // fromRawValue() keeps the two apart by returning nothing.
    EXPECT_EQ(QHBikeAttachmentModes::fromStored(QStringLiteral("huge")), Mode::actual);
    EXPECT_EQ(QHBikeAttachmentModes::fromStored(std::nullopt), Mode::inlineMode);
}

} // namespace
