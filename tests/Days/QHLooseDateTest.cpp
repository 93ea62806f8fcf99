/*
 * Checks the reading of dates typed by hand, where the order of day and month may be given or left
 * to the default locale, and the guess whether a column of cells holds dates. A parse gives the
 * instant at which the day starts in the current zone, so the tests either turn it back into a
 * local day or compare the instant itself. The fixture puts the default locale back after each
 * test, since several tests change it.
 */
#include "QHCore/Days/QHLooseDate.h"

#include "tests/support/QHTestDates.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// The local day a text reads as, or an invalid date for none.
QDate dayOf(const QString &text, std::optional<bool> dayFirst)
{
    const std::optional<QDateTime> start = QHLooseDate::parse(text, dayFirst);
    if (!start)
        return {};
    // Must run under the same zone as the parse, or the start of the day could fall on the day
    // before.
    return start->toTimeZone(QTimeZone::systemTimeZone()).date();
}

class LooseDate : public ::testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(m_previous); }
    // Filled when the fixture is built, before a test body can change the default.
    QLocale m_previous;
};

} // namespace

TEST_F(LooseDate, ReadsHandTypedDays)
{
    struct Case {
        const char *text;
        std::optional<bool> dayFirst;
        QDate expected;
    };
    // The given order is a preference: 13/1/24 read month first still becomes 13 January, as there
    // is no month 13. Two-digit years up to 29 fall in the 2000s, and 30 means 1930. Separators at
    // either end are ignored but count towards a length limit, which the last text passes by one
    // dot.
    const Case cases[] = {
        { "5.3.24", true, QDate(2024, 3, 5) },
        { "5.3.24", false, QDate(2024, 5, 3) },
        { "13/1/24", false, QDate(2024, 1, 13) },
        { "1/13/24", true, QDate(2024, 1, 13) },
        { "31-4-24", true, {} },
        { "29-2-23", true, {} },
        { "29-2-24", true, QDate(2024, 2, 29) },
        { "4-5-29", true, QDate(2029, 5, 4) },
        { "4-5-30", true, QDate(1930, 5, 4) },
        { "4-5-0", true, QDate(2000, 5, 4) },
        { "4-5-999", true, QDate(999, 5, 4) },
        { "2024/03/05", false, QDate(2024, 3, 5) },
        { "2024/13/01", true, {} },
        { "13/13/24", true, {} },
        { "0/5/24", true, {} },
        { "--5--3--24", true, QDate(2024, 3, 5) },
        { " \n 5-3-24 \t", true, QDate(2024, 3, 5) },
        { "5-3-24 10:00", true, {} },
        { "5-3-24-1", true, {} },
        { "5-3", true, {} },
        { "May-3-24", true, {} },
        { "+5-3-24", true, {} },
        { "5-3-00024", true, {} },
        { "٥-٣-٢٤", true, {} },
        { "5 - 3 - 24", true, {} },
        { "", true, {} },
        { "0001-01-01..............", true, QDate(1, 1, 1) },
        { "0001-01-01...............", true, {} },
    };
    QHScopedTimeZone zone(qhFarWestZone);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dayOf(QString::fromUtf8(c.text), c.dayFirst), c.expected);
    }
}

TEST_F(LooseDate, TheLocaleDecidesWhenNoOrderIsGiven)
{
    // The locale only fills in for a missing order; an order that is given wins over it.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    EXPECT_TRUE(QHLooseDate::localeWritesDayFirst());
    EXPECT_EQ(dayOf(QStringLiteral("5.3.24"), std::nullopt), QDate(2024, 3, 5));
    EXPECT_EQ(dayOf(QStringLiteral("5.3.24"), false), QDate(2024, 5, 3));

    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_FALSE(QHLooseDate::localeWritesDayFirst());
    EXPECT_EQ(dayOf(QStringLiteral("5.3.24"), std::nullopt), QDate(2024, 5, 3));
    EXPECT_EQ(dayOf(QStringLiteral("5.3.24"), true), QDate(2024, 3, 5));
}

TEST_F(LooseDate, TheDayStartsInTheCurrentZone)
{
    for (const char *name : { qhFarWestZone, qhFarEastZone }) {
        SCOPED_TRACE(name);
        QHScopedTimeZone zone(name);
        EXPECT_EQ(QHLooseDate::parse(QStringLiteral("2024-03-05")),
            QDateTime(QDate(2024, 3, 5), QTime(0, 0), QTimeZone(name)).toUTC());
    }
}

TEST_F(LooseDate, DateColumnsNeedTwoCellsAndSixtyPercent)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    // Cells of spaces and tabs are not counted, which leaves one filled cell where two are needed.
    EXPECT_FALSE(QHLooseDate::isDateColumn({ "5.3.24", "", " ", "\t", "  \t " }));
    // Three of five filled cells is exactly sixty percent and enough; two of four in the next line
    // is only fifty.
    EXPECT_TRUE(QHLooseDate::isDateColumn({ "5.3.24", "6.3.24", "7.3.24", "soon", "later", "" }));
    EXPECT_FALSE(QHLooseDate::isDateColumn({ "5.3.24", "6.3.24", "soon", "later" }));
    EXPECT_TRUE(QHLooseDate::isDateColumn({ "5.3.24", "6.3.24" }));
    // A line break is content: the cell counts, and reads as a date once trimmed.
    EXPECT_FALSE(QHLooseDate::isDateColumn({ "5.3.24", "\n" }));
    EXPECT_TRUE(QHLooseDate::isDateColumn({ "5.3.24", "6.3.24\n" }));
    EXPECT_FALSE(QHLooseDate::isDateColumn({}));
}
