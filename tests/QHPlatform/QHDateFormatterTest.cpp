/*
 * Checks formatting and parsing of dates by pattern and by style, each in an explicit locale and
 * zone so that the machine's settings play no part. Parsing must use up the whole text or give
 * nothing. The last test covers a zone that has only a rule string.
 */
#include "QHPlatform/QHDateFormatter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

TEST(DateFormatter, PatternParsesWholeTextOnly)
{
    const auto utc = QTimeZone("UTC");
    const auto day = QHDateFormatter::withPattern(QStringLiteral("yyyy-MM-dd"), QStringLiteral("en_US_POSIX"), utc);
    ASSERT_TRUE(day.isValid());
    const auto parsed = day.parse(QStringLiteral("2024-02-29"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC));
    // An impossible day is refused, not carried over to 2 March.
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
    // A date without a time means midnight in the formatter's zone: here 15:00 UTC on 4 January.
    EXPECT_EQ(*parsed, QDateTime(QDate(2024, 1, 5), QTime(0, 0), zone));
    EXPECT_FALSE(medium.parse(QStringLiteral("Xyz 5, 2024")).has_value());
    EXPECT_EQ(medium.format(*parsed), QStringLiteral("Jan 5, 2024"));
}

// A zone known only by its rule string has no name ICU knows: each instant is written at the
// zone's offset then, so the fields and the zone letters still name that moment.
TEST(DateFormatter, AZoneICUHasNoNameForIsWrittenAtItsOffsetThen)
{
    // POSIX rules count the offset westwards, so XST-3 is three hours ahead of UTC and XDT, by
    // default one hour more, is four. Summer time runs from the last Sunday of March to the last
    // Sunday of October, so 13:07 UTC is 16:07 in January and 17:07 in July.
    const QTimeZone ruleZone("XST-3XDT,M3.5.0/17,M10.5.0/18");
    ASSERT_TRUE(ruleZone.isValid());
    const QHDateFormatter formatter = QHDateFormatter::withPattern(
        QStringLiteral("yyyy-MM-dd HH:mm Z xxx"), QStringLiteral("en_US_POSIX"), ruleZone);
    // A copy has to keep the handling of such a zone, so both objects are checked.
    const QHDateFormatter copy = formatter;
    for (const QHDateFormatter *f : { &formatter, &copy }) {
        EXPECT_EQ(f->format(QDateTime(QDate(2025, 1, 5), QTime(13, 7), QTimeZone::utc())).toStdString(),
            "2025-01-05 16:07 +0300 +03:00");
        EXPECT_EQ(f->format(QDateTime(QDate(2025, 7, 5), QTime(13, 7), QTimeZone::utc())).toStdString(),
            "2025-07-05 17:07 +0400 +04:00");
    }
}
