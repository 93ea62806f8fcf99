/*
 * Pins down the text form of instants: written in UTC with whole seconds and a Z, read with a Z or
 * a numeric offset. The two directions are tied together, since parse accepts an instant only if
 * format can write it and parse can read it again.
 */
#include "QHPlatform/QHInternetDateTime.h"

#include <QTimeZone>

#include <gtest/gtest.h>

TEST(InternetDateTime, FormatsUtcInWholeSeconds)
{
    // The fraction is cut off, not rounded: 5.678 seconds become 05, not 06.
    const QDateTime withFraction(QDate(2025, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    EXPECT_EQ(QHInternetDateTime::format(withFraction), QStringLiteral("2025-01-02T03:04:05Z"));
    // Nine in the morning at nine hours ahead of UTC is midnight UTC on the same day.
    const QDateTime tokyo(QDate(2025, 1, 2), QTime(9, 0), QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(QHInternetDateTime::format(tokyo), QStringLiteral("2025-01-02T00:00:00Z"));
    EXPECT_TRUE(QHInternetDateTime::format(QDateTime()).isEmpty());
}

TEST(InternetDateTime, ParsesZuluAndOffsetsButNoFractions)
{
    const QDateTime expected(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC);
    struct Case {
        const char *text;
        bool reads;
    };
    // The readable rows all name one instant: 05:04:05 less two hours is 03:04:05, and 22:34:05 on
    // the first plus 4:30 is 03:04:05 on the second.
    const Case cases[] = {
        { "2025-01-02T03:04:05Z", true },
        { "2025-01-02T05:04:05+02:00", true },
        { "2025-01-01T22:34:05-04:30", true },
        { "2025-01-02T03:04:05.678Z", false },
        { "2025-01-02T03:04:05", false },
        { "2025-01-02 03:04:05Z", false },
        { "2025-01-02t03:04:05z", false },
        { "2025-02-30T03:04:05Z", false },
        { "2025-01-02T24:00:00Z", false },
        { "2025-01-02T03:04:05+24:00", false },
        { "", false },
    };
    for (const Case &c : cases) {
        const std::optional<QDateTime> parsed = QHInternetDateTime::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.has_value(), c.reads) << c.text;
        if (parsed && c.reads) {
            EXPECT_EQ(*parsed, expected) << c.text;
        }
    }
}

TEST(InternetDateTime, ReadsOnlyInstantsItCanWriteBack)
{
    // An offset that moves the instant out of the four-digit years once made a record read
    // from a file vanish on the next read after a save.
    struct Case {
        const char *text;
        // Null means that parse must refuse the text.
        const char *writtenBack;
    };
    // The first row is 23:30 UTC in the year before 0001 and the second is 00:30 UTC in 10000,
    // both outside four digits. An hour further inside, the same offsets are accepted.
    const Case cases[] = {
        { "0001-01-01T00:30:00+01:00", nullptr },
        { "9999-12-31T23:30:00-01:00", nullptr },
        { "0001-01-01T01:30:00+01:00", "0001-01-01T00:30:00Z" },
        { "9999-12-31T22:30:00-01:00", "9999-12-31T23:30:00Z" },
        { "0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z" },
        { "9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z" },
    };
    for (const Case &c : cases) {
        const std::optional<QDateTime> parsed = QHInternetDateTime::parse(QString::fromUtf8(c.text));
        ASSERT_EQ(parsed.has_value(), c.writtenBack != nullptr) << c.text;
        if (parsed) {
            const QString written = QHInternetDateTime::format(*parsed);
            EXPECT_EQ(written, QString::fromUtf8(c.writtenBack)) << c.text;
            EXPECT_EQ(QHInternetDateTime::parse(written), parsed) << c.text;
        }
    }
}
