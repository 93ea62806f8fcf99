/*
 * Checks that appended pieces keep a run each, and that cutting out a part clips those runs and
 * counts their ranges from the part's own start.
 */
#include "QHCore/Rendering/QHMutableAttributedString.h"

#include <gtest/gtest.h>

TEST(QHMutableAttributedString, AppendedRunsAreCutOutAgain)
{
    QHMutableAttributedString text;
    text.append(QHAttributedString(QStringLiteral("ab\n"), { { QStringLiteral("k"), 1 } }));
    text.append(QHAttributedString(QStringLiteral("cd\n"), { { QStringLiteral("k"), 2 } }));
    ASSERT_EQ(text.runs().size(), 2);
    EXPECT_EQ(text.runs()[1].range, (QHRange { 3, 3 }));
    const auto second = text.attributedSubstring({ 3, 2 });
    EXPECT_EQ(second.string(), QStringLiteral("cd"));
    ASSERT_EQ(second.runs().size(), 1);
    EXPECT_EQ(second.runs()[0].range, (QHRange { 0, 2 }));
    EXPECT_EQ(second.toAttributedString().runs()[0].attributes.value(QStringLiteral("k")).toInt(), 2);
    // Characters 2 and 3 are the first line feed and "c", one from each run.
    EXPECT_EQ(text.attributedSubstring({ 2, 2 }).runs().size(), 2);
}
