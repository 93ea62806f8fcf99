/*
 * Checks how byte counts are written as file sizes, in steps of 1000 and in the language of the
 * given locale.
 */
#include "QHPlatform/QHByteCountFormatter.h"

#include <gtest/gtest.h>

TEST(QHByteCountFormatter, FileSizesInDecimalUnits)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        qint64 bytes;
        QString text;
    };
    // Rounding can move a size up a unit: 999'600 bytes would be 1000 KB and becomes 1 MB.
    // Megabytes show one decimal (1.57 gives 1.6), gigabytes two.
    for (const Case &c : { Case { 0, "Zero KB" }, Case { 1, "1 byte" }, Case { 999, "999 bytes" },
             Case { 1000, "1 KB" }, Case { 2048, "2 KB" }, Case { 999'600, "1 MB" }, Case { 1'572'864, "1.6 MB" },
             Case { 3'070'000'000, "3.07 GB" }, Case { -5, "-5 bytes" } }) {
        EXPECT_EQ(QHByteCountFormatter::fileString(c.bytes, english), c.text) << c.bytes;
    }
    EXPECT_EQ(QHByteCountFormatter::fileString(1'500'000, QLocale(QLocale::German, QLocale::Germany)), "1,5 MB");
}
