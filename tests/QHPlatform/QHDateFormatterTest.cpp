#include "QHPlatform/QHDateFormatter.h"

#include <gtest/gtest.h>

TEST(DateFormatter, PatternParsesWholeTextOnly)
{
    const auto utc = QTimeZone("UTC");
    const auto day = QHDateFormatter::withPattern(QStringLiteral("yyyy-MM-dd"), QStringLiteral("en_US_POSIX"), utc);
    ASSERT_TRUE(day.isValid());
    const auto parsed = day.parse(QStringLiteral("2024-02-29"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(day.parse(QStringLiteral("2023-02-30")).has_value());
    EXPECT_FALSE(day.parse(QStringLiteral("2024-01-05x")).has_value());
    EXPECT_FALSE(day.parse(QString()).has_value());
    EXPECT_EQ(day.format(QDateTime(QDate(2024, 1, 5), QTime(23, 59), Qt::UTC)), QStringLiteral("2024-01-05"));
}

TEST(DateFormatter, MediumStyleInTheGivenZone)
{
    const auto zone = QTimeZone("Asia/Tokyo");
    const auto medium = QHDateFormatter::withStyles(QHDateFormatter::Style::medium, QHDateFormatter::Style::none,
        QStringLiteral("en_US"), zone);
    const auto parsed = medium.parse(QStringLiteral("Jan 5, 2024"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, QDateTime(QDate(2024, 1, 5), QTime(0, 0), zone));
    EXPECT_FALSE(medium.parse(QStringLiteral("Xyz 5, 2024")).has_value());
    EXPECT_EQ(medium.format(*parsed), QStringLiteral("Jan 5, 2024"));
}
