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
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.expected);
    }
    EXPECT_TRUE(QHBikeAttributeValues::duration(QStringLiteral("PT30S"))->isZero());
}

TEST(BikeDuration, GivesNothingOutsideItsSubset)
{
    for (const char *text :
        { "", "P", "PT", "P5", "P1Y", "P1M", "PT1.5H", "p1d", "1h", "PT-1H", "P1DT2D", "PT99999999999999999999H" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(QHBikeAttributeValues::duration(QString::fromLatin1(text)).has_value());
    }
}

TEST(BikeDuration, SumsFieldByField)
{
    const Duration sum = Duration { 1, 0, 0, 0 } + Duration { 0, 0, 0, 90 };
    EXPECT_EQ(sum, (Duration { 1, 0, 0, 90 }));
    EXPECT_FALSE(sum.isZero());
}

} // namespace
