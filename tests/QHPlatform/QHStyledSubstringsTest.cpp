#include "QHPlatform/QHStyledSubstrings.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

void expectSame(const QHAttributedString &actual, const QHAttributedString &expected)
{
    EXPECT_EQ(actual.string(), expected.string());
    ASSERT_EQ(actual.runs().size(), expected.runs().size()) << actual.string().toStdString();
    for (qsizetype i = 0; i < actual.runs().size(); ++i) {
        EXPECT_EQ(actual.runs().at(i).range, expected.runs().at(i).range);
        EXPECT_EQ(actual.runs().at(i).attributes, expected.runs().at(i).attributes);
    }
}

} // namespace

// Over random styling (runs inside lines, across line ends, plain stretches) every line read in
// the one walk equals the line read on its own, empty lines and the text's ends included.
TEST(StyledSubstrings, EachRangeAsItsOwnSubstring)
{
    QRandomGenerator random(35);
    for (int round = 0; round < 20; ++round) {
        QString string;
        QList<QHRange> lines;
        const int count = 1 + int(random.bounded(40));
        for (int i = 0; i < count; ++i) {
            const qsizetype at = string.size();
            string += QString(int(random.bounded(12)), QChar(u'a' + i % 26));
            if (i + 1 < count || random.bounded(2))
                string += u'\n';
            lines.append({ at, string.size() - at });
        }
        QHMutableAttributedString text(string, { { QStringLiteral("font"), QStringLiteral("body") } });
        for (int k = 0; k < 15 && string.size() > 0; ++k) {
            const qsizetype from = random.bounded(int(string.size()));
            const qsizetype length = random.bounded(int(string.size() - from) + 1);
            text.addAttribute(QStringLiteral("k%1").arg(k % 3), k, { from, length });
        }
        // The walk may start after the text's start and stop before its end.
        const qsizetype first = random.bounded(int(lines.size()));
        QList<QHRange> ranges = lines.mid(first, random.bounded(int(lines.size() - first)) + 1);
        // Some rounds ask out of order, for a range spanning lines and for empty ranges too.
        if (round % 4 == 3 && ranges.size() > 1) {
            std::reverse(ranges.begin(), ranges.end());
            ranges.append({ ranges.last().location, ranges.first().end() - ranges.last().location });
            ranges.append({ std::min(ranges.first().location + 1, ranges.first().end()), 0 });
        }
        const QList<QHAttributedString> read = QHStyledSubstrings::read(text, ranges);
        ASSERT_EQ(read.size(), ranges.size());
        for (qsizetype i = 0; i < ranges.size(); ++i)
            expectSame(read.at(i), text.attributedSubstring(ranges.at(i)).toAttributedString());
    }
    EXPECT_TRUE(QHStyledSubstrings::read(QHMutableAttributedString(), {}).isEmpty());
}
