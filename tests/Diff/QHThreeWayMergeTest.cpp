/*
 * Checks a line-based merge of two texts that started from the same base. The arguments are base,
 * mine and theirs, and the result is either the combined text or no value when both sides changed
 * the same place differently. No partly merged text or conflict marker is ever expected.
 */
#include "QHCore/Diff/QHThreeWayMerge.h"

#include <gtest/gtest.h>

TEST(QHThreeWayMerge, DisjointChangesCombineAndOverlappingOnesGiveNoText)
{
    const std::optional<QString> conflict;
    const QString base = QStringLiteral("a\nb\nc\nd\n");
    // Since the base ends in a line feed, an empty last line follows "d". Typing "mine" there
    // while theirs appends "theirs" gives "theirs", then "mine". Changes to adjacent lines still
    // combine, but two different insertions at one place conflict because nothing decides their
    // order.
    const struct {
        const char *name;
        QString mine, theirs;
        std::optional<QString> merged;
    } cases[] = {
        { "only mine changed", "a\nb\nC\nd\n", base, QStringLiteral("a\nb\nC\nd\n") },
        { "only theirs changed", base, "a\nB\nc\nd\n", QStringLiteral("a\nB\nc\nd\n") },
        { "edit and append", "a\nb\nC\nd\n", "a\nb\nc\nd\ne\n", QStringLiteral("a\nb\nC\nd\ne\n") },
        { "edit at the top, removal at the end", "A\nb\nc\nd\n", "a\nb\nc\n", QStringLiteral("A\nb\nc\n") },
        { "both made the same change", "a\nX\nc\nd\n", "a\nX\nc\nd\n", QStringLiteral("a\nX\nc\nd\n") },
        { "same line changed differently", "a\nb\nMINE\nd\n", "a\nb\nTHEIRS\nd\n", conflict },
        { "neighbouring lines changed", "a\nb\nC\nd\n", "a\nb\nc\nD\n", QStringLiteral("a\nb\nC\nD\n") },
        { "typed at the end, lines appended", "a\nb\nc\nd mine\n", "a\nb\nc\nd\ntheirs\n",
            QStringLiteral("a\nb\nc\nd mine\ntheirs\n") },
        { "typed on the last empty line, lines appended", "a\nb\nc\nd\nmine", "a\nb\nc\nd\ntheirs\n",
            QStringLiteral("a\nb\nc\nd\ntheirs\nmine") },
        { "added before a changed line", "a\nb\nC\nd\n", "a\nb\nx\nc\nd\n", QStringLiteral("a\nb\nx\nC\nd\n") },
        { "both removed the same line, one changed another", "A\nb\nd\n", "a\nb\nd\n", QStringLiteral("A\nb\nd\n") },
        { "both inserted at one place", "a\nb\nx\nc\nd\n", "a\nb\ny\nc\nd\n", conflict },
        { "removed on one side, changed on the other", "a\nb\nd\n", "a\nb\nCC\nd\n", conflict },
        { "final line feed dropped by theirs only", "A\nb\nc\nd\n", "a\nb\nc\nd", QStringLiteral("A\nb\nc\nd") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHThreeWayMerge::merge(base, c.mine, c.theirs), c.merged) << c.name;
}

// A side that equals the base has no changes, so the other side's text is taken whole. With an
// empty base, two different texts are both insertions at the same place.
TEST(QHThreeWayMerge, AnEmptyBaseMergesOnlyWhenOneSideStayedEmpty)
{
    EXPECT_EQ(QHThreeWayMerge::merge({}, QStringLiteral("mine"), {}), QStringLiteral("mine"));
    EXPECT_EQ(QHThreeWayMerge::merge({}, {}, QStringLiteral("theirs")), QStringLiteral("theirs"));
    EXPECT_EQ(QHThreeWayMerge::merge({}, QStringLiteral("mine"), QStringLiteral("theirs")), std::nullopt);
}
