/*
 * Works on tag text alone, with no notes and no index. A typed value is cleaned and resolved into
 * a path or prefix rule by the tags that exist. While the user types, a token marks the value
 * around the caret and puts a chosen name in its place. The pill functions add and remove whole
 * qualifier words in the search text.
 */
#include "QHCore/Search/QHSearchTagRule.h"
#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

using Mode = QHSearchTagRule::Mode;

TEST(QHSearchTagRule, CleaningStripsQuotesHashesAndTrailingSlashes)
{
    // Leading spaces are not stripped, and they also shield the hash behind them. Quotes and
    // hashes may be nested, as the last row shows.
    const std::pair<QString, QString> cases[] = {
        { "#Work/", "Work" },
        { QString::fromUtf8("\u201c#Projects/Alpha/\u201d"), "Projects/Alpha" },
        { "##", "" },
        { "/", "" },
        // The closing quote before the slash stays: quotes go before the slashes.
        { QString::fromUtf8("\u00ab#a\u00bb/"), QString::fromUtf8("a\u00bb") },
        { "  #x", "  #x" },
        { "'\"#\u2018x\u2019\"'", "x" },
    };
    for (const auto &[raw, cleaned] : cases)
        EXPECT_EQ(QHSearchTagRule::cleaned(raw), cleaned) << raw.toStdString();
}

TEST(QHSearchTagRule, ResolvesToAPathOnlyWhenTheCollectionHasTheTagOrOneBelowIt)
{
    EXPECT_EQ(QHSearchTagRule::resolve("work", { "Work", "work/clients" }).mode(), Mode::path);
    EXPECT_EQ(QHSearchTagRule::resolve("Projects", { "projects/alpha" }).mode(), Mode::path);
    EXPECT_EQ(QHSearchTagRule::resolve("work", { "workshop" }).mode(), Mode::prefix);
    EXPECT_EQ(QHSearchTagRule::resolve("work", {}).mode(), Mode::prefix);
    // The rule keeps the typed spelling beside the lower-case one.
    const QHSearchTagRule rule = QHSearchTagRule::resolve("Work", { "work" });
    EXPECT_EQ(rule.value(), "Work");
    EXPECT_EQ(rule.lowered(), "work");
}

TEST(QHSearchTagRule, PathRulesTakeTheTagAndItsSubtreePrefixRulesAnyStart)
{
    // After the path there must be an end or a slash, so "workshop" fails. A prefix has no such
    // limit, and an empty one takes every tag.
    const QHSearchTagRule path("work", Mode::path);
    EXPECT_TRUE(path.matches("Work"));
    EXPECT_TRUE(path.matches("work/clients"));
    EXPECT_FALSE(path.matches("workshop"));
    EXPECT_FALSE(path.matches("wor"));
    const QHSearchTagRule prefix("wor", Mode::prefix);
    for (const char *tag : { "work", "workshop", "Work/x" })
        EXPECT_TRUE(prefix.matches(tag)) << tag;
    EXPECT_FALSE(prefix.matches("w"));
    EXPECT_TRUE(QHSearchTagRule("", Mode::prefix).matches("anything"));
}

TEST(QHSearchTagToken, TheTagWordAroundTheCaret)
{
    struct Case {
        QString text;
        qsizetype caret;
        std::optional<QHSearchTagToken> token;
    };
    // The range covers the whole value as typed, while the text is only the cleaned part before
    // the caret: at 7 in "tag:project more" the range is 4 to 11 but the text is "pro". A trailing
    // slash stays, unlike in cleaned. A caret inside the keyword or outside the text gives no
    // token.
    const Case cases[] = {
        { "notes tag:pro", 13, QHSearchTagToken { { 10, 3 }, "pro" } },
        { "tag:project more", 7, QHSearchTagToken { { 4, 7 }, "pro" } },
        { "tag:", 4, QHSearchTagToken { { 4, 0 }, "" } },
        { QString::fromUtf8("tag:#\u201cpro"), 9, QHSearchTagToken { { 4, 5 }, "pro" } },
        { "TAG:Work/", 9, QHSearchTagToken { { 4, 5 }, "Work/" } },
        { "tag:x", 2, std::nullopt },
        { "xtag:y", 6, std::nullopt },
        { "tag:x", -1, std::nullopt },
        { "tag:x", 6, std::nullopt },
        { "a\ntag:b", 7, QHSearchTagToken { { 6, 1 }, "b" } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHSearchTagToken::at(c.caret, c.text), c.token) << c.text.toStdString() << " @" << c.caret;
}

TEST(QHSearchTagToken, AChosenNameReplacesTheWholeValue)
{
    // The value starts at 9 and the new name has 14 characters, so the caret lands at 23, or at 24
    // when it steps over the space. A space already there is used and not doubled; at the end of
    // the text one is added.
    const QHSearchTagToken token { { 9, 3 }, "pro" };
    EXPECT_EQ(token.replacing("find tag:pro later", "projects/alpha", true),
        std::make_pair(QString("find tag:projects/alpha later"), qsizetype(24)));
    EXPECT_EQ(token.replacing("find tag:pro later", "projects/alpha", false),
        std::make_pair(QString("find tag:projects/alpha later"), qsizetype(23)));
    EXPECT_EQ(QHSearchTagToken({ { 4, 3 }, "pro" }).replacing("tag:pro", "projects", true),
        std::make_pair(QString("tag:projects "), qsizetype(13)));
}

TEST(QHSearchQualifierPills, ContainTogglesAndStartingATag)
{
    using namespace QHSearchQualifierPills;
    EXPECT_EQ(togglePills(), QStringList({ "has:tasks", "is:favourite", "is:overdue" }));
    EXPECT_TRUE(contains("is:favourite", "x IS:FAVORITE"));
    EXPECT_FALSE(contains("has:tasks", "has:tasks2"));
    // The pill's own spelling matters: the British form finds both, the American form does not
    // find the British one.
    EXPECT_FALSE(contains("is:favorite", "is:favourite"));

    EXPECT_EQ(toggling("is:overdue", "a  b"), "a b is:overdue");
    // Switching off removes every occurrence, whatever its case.
    EXPECT_EQ(toggling("is:overdue", "a is:overdue b IS:Overdue"), "a b");
    EXPECT_EQ(toggling("is:favourite", "is:favorite x"), "x");
    EXPECT_EQ(toggling("has:tasks", ""), "has:tasks");

    // Trailing white space is trimmed and an open "tag:" is used again. "mytag:" is another word,
    // so a new tag starts behind it and the caret ends at 11.
    const std::pair<QString, qsizetype> cases[][2] = {
        { { "foo  ", 0 }, { "foo tag:", 8 } },
        { { "", 0 }, { "tag:", 4 } },
        { { "foo tag:  ", 0 }, { "foo tag:", 8 } },
        { { "mytag:", 0 }, { "mytag: tag:", 11 } },
        { { "foo\n", 0 }, { "foo tag:", 8 } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(startingTag(c[0].first), c[1]) << c[0].first.toStdString();
}
