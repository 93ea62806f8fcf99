/*
 * Checks how two sets of note properties are compared and merged. A diff gives an ordered list of
 * changes and a summary, while a merge gives a title, a property map and the conflicts. Both calls
 * take mine first and theirs second, so "added" means present only in theirs and "removed" present
 * only in mine. The tests compare whole lists, which makes the order of changes and conflicts part
 * of what is promised.
 */
#include "QHCore/Diff/QHPropertyDiff.h"

#include <gtest/gtest.h>

using Change = QHPropertyDiff::PropertyChange;
using Summary = QHPropertyDiff::PropertyDiffSummary;
using Conflict = QHPropertyDiff::Conflict;

namespace {

// The title has no default, since an absent title and an empty one are separate inputs; leaving
// out the properties gives an empty map.
QHFileFrontMatter frontMatter(std::optional<QString> title, QMap<QString, QString> properties = {})
{
    QHFileFrontMatter fm;
    fm.title = std::move(title);
    fm.userProperties = std::move(properties);
    return fm;
}

} // namespace

// Two blank titles, absent or empty, give no change entry at all, whereas two equal real titles
// are listed as unchanged. In the merge a blank title of mine gives way to theirs, even when
// theirs is absent: empty against none merges to none.
TEST(QHPropertyDiff, TitleIsComparedFirstWithAbsentCountingAsEmpty)
{
    const std::optional<QString> none;
    const struct {
        std::optional<QString> mine, theirs;
        QList<Change> changes;
        std::optional<QString> mergedTitle;
        QList<Conflict> conflicts;
    } cases[] = {
        { none, none, {}, none, {} },
        { QString(), QString(), {}, QString(), {} },
        { none, "Plan", { Change::added("title", "Plan") }, "Plan", {} },
        { "Plan", none, { Change::removed("title", "Plan") }, "Plan", {} },
        { QString(), none, {}, none, {} },
        { QString(), "Plan", { Change::added("title", "Plan") }, "Plan", {} },
        { "Plan", "Plan", { Change::unchanged("title", "Plan") }, "Plan", {} },
        { "Mine", "Theirs", { Change::modified("title", "Mine", "Theirs") }, "Mine",
            { { "title", "Mine", "Theirs" } } },
    };
    for (const auto &c : cases) {
        const auto [changes, summary] = QHPropertyDiff::diff(frontMatter(c.mine), frontMatter(c.theirs));
        EXPECT_EQ(changes, c.changes) << c.mine.value_or("<none>").toStdString();
        const auto merged = QHPropertyDiff::mergeProperties(frontMatter(c.mine), frontMatter(c.theirs));
        EXPECT_EQ(merged.title, c.mergedTitle) << c.mine.value_or("<none>").toStdString();
        EXPECT_EQ(merged.conflicts, c.conflicts);
        // A title on one side only is merged without a conflict; only two different real titles
        // make the merge unclean.
        EXPECT_EQ(merged.isClean(), c.conflicts.isEmpty());
    }
}

// After the title, keys sort by code point, so "Zeta" (Z is U+005A) precedes "alpha" (a is
// U+0061). Values are compared with case, which makes "z" to "Z" a modification.
TEST(QHPropertyDiff, PropertiesInCodePointOrderWithSummary)
{
    const auto mine = frontMatter("T", { { "due", "2024-05-01" }, { "alpha", "1" }, { "Zeta", "z" }, { "kind", "a" } });
    const auto theirs = frontMatter("T", { { "status", "open" }, { "alpha", "1" }, { "Zeta", "Z" }, { "kind", "a" } });
    const auto [changes, summary] = QHPropertyDiff::diff(mine, theirs);
    EXPECT_EQ(changes,
        (QList<Change> { Change::unchanged("title", "T"), Change::modified("Zeta", "z", "Z"),
            Change::unchanged("alpha", "1"), Change::removed("due", "2024-05-01"), Change::unchanged("kind", "a"),
            Change::added("status", "open") }));
    // One added (status), one removed (due) and one modified (Zeta); the three unchanged entries
    // are not counted.
    EXPECT_EQ(summary, Summary(1, 1, 1));
    EXPECT_FALSE(summary.identical);

    // Unchanged entries stay in the list even when nothing differs, so callers have to look at the
    // summary rather than test for an empty list.
    const auto identical = QHPropertyDiff::diff(mine, mine);
    EXPECT_TRUE(identical.summary.identical);
    EXPECT_TRUE(std::all_of(identical.changes.begin(), identical.changes.end(),
        [](const Change &c) { return c.kind == Change::Kind::unchanged; }));
}

TEST(QHPropertyDiff, OrderFollowsCodePointsBeyondTheBasicPlane)
{
    // U+1F600 sorts after U+FF21 by code point, though its UTF-16 form sorts first.
    const auto mine
        = frontMatter(std::nullopt, { { QStringLiteral("\U0001F600"), "x" }, { QStringLiteral("\uFF21"), "y" } });
    // Neither side has a title, so no title entry takes up a place and the two keys are the whole
    // list.
    const auto [changes, summary] = QHPropertyDiff::diff(mine, frontMatter(std::nullopt));
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0].key, QStringLiteral("\uFF21"));
    EXPECT_EQ(changes[1].key, QStringLiteral("\U0001F600"));
}

// Mine spells the accented letters as single code points, theirs as a base letter plus a combining
// mark.
TEST(QHPropertyDiff, CanonicallyEquivalentKeysAndValuesAreEqual)
{
    const auto mine = frontMatter(
        QStringLiteral("Caf\u00e9"), { { QStringLiteral("r\u00f4le"), QStringLiteral("\u00e9t\u00e9") } });
    const auto theirs = frontMatter(
        QStringLiteral("Cafe\u0301"), { { QStringLiteral("ro\u0302le"), QStringLiteral("e\u0301te\u0301") } });
    EXPECT_TRUE(QHPropertyDiff::diff(mine, theirs).summary.identical);
    const auto merged = QHPropertyDiff::mergeProperties(mine, theirs);
    EXPECT_TRUE(merged.isClean());
    // QString equality compares code units, so this also shows that the merged map holds one entry
    // in mine's spelling, not one for each spelling.
    EXPECT_EQ(merged.properties, mine.userProperties);
}

// The merge has no common ancestor, so it cannot tell a key removed by one side from one added by
// the other. It keeps both "due" and "status" without a conflict.
TEST(QHPropertyDiff, MergeKeepsTheUnionAndMineWinsEachConflict)
{
    const auto mine = frontMatter("Mine", { { "due", "1" }, { "b", "mine" }, { "a", "mine" }, { "same", "s" } });
    const auto theirs
        = frontMatter("Theirs", { { "status", "open" }, { "b", "theirs" }, { "a", "theirs" }, { "same", "s" } });
    const auto merged = QHPropertyDiff::mergeProperties(mine, theirs);
    EXPECT_EQ(merged.title, "Mine");
    EXPECT_EQ(merged.properties,
        (QMap<QString, QString> {
            { "due", "1" }, { "status", "open" }, { "a", "mine" }, { "b", "mine" }, { "same", "s" } }));
    // The title conflict leads and the others follow in key order; "same" has equal values and is
    // not reported.
    EXPECT_EQ(merged.conflicts,
        (QList<Conflict> { { "title", "Mine", "Theirs" }, { "a", "mine", "theirs" }, { "b", "mine", "theirs" } }));
    EXPECT_FALSE(merged.isClean());
}
