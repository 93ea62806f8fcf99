#include "QHPlatform/QHRegex.h"

#include <QElapsedTimer>

#include <vector>

#include <gtest/gtest.h>

TEST(Regex, UnicodeClassesAndWordBoundaries)
{
    const QHRegex word(QStringLiteral("\\bcafé\\b"), QHRegex::CaseInsensitive);
    ASSERT_TRUE(word.isValid());
    EXPECT_TRUE(word.matchesAnywhere(QStringLiteral("un CAFÉ noir")));
    EXPECT_FALSE(word.matchesAnywhere(QStringLiteral("cafés")));
    // \s takes in the Unicode spaces, not only ASCII ones.
    EXPECT_TRUE(QHRegex(QStringLiteral("a\\sb")).matchesWhole(QStringLiteral("a\u2003b")));
}

// Scanners that stand in for patterns rely on these answering exactly as the engine does: every
// code point of the basic plane and a sample of the others (supplementary letters, digits, marks).
TEST(Regex, ClassesAndBoundaryAreTheEngines)
{
    const QHRegex space(QStringLiteral("\\s")), word(QStringLiteral("\\w")), digit(QStringLiteral("\\d")),
        boundary(QStringLiteral("<td\\b"));
    std::vector<char32_t> points;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c < 0xd800 || c > 0xdfff)
            points.push_back(c);
    }
    for (char32_t c : { 0x1d400, 0x1d7ce, 0x1f600, 0x1e900, 0x11000, 0xe0100, 0x104a0, 0x10ffff })
        points.push_back(c);
    int mismatches = 0;
    for (const char32_t c : points) {
        const QString one = QString::fromUcs4(&c, 1);
        const QString cell = QStringLiteral("<td") + one;
        const bool same = space.matchesWhole(one) == QHRegex::isSpaceClass(c)
            && word.matchesWhole(one) == QHRegex::isWordClass(c) && digit.matchesWhole(one) == QHRegex::isDigitClass(c)
            && boundary.matchesAnywhere(cell) == QHRegex::isWordBoundary(cell, 3);
        if (!same && ++mismatches < 10)
            ADD_FAILURE() << "U+" << std::hex << unsigned(c);
    }
    EXPECT_EQ(mismatches, 0);
    // The end of the text is a boundary after a word character; a mark continues the word before it.
    EXPECT_TRUE(QHRegex::isWordBoundary(u"<td", 3));
    EXPECT_FALSE(QHRegex::isWordBoundary(u"<td\u0301 x", 3));
}

TEST(Regex, GroupsAndRanges)
{
    const QHRegex re(QStringLiteral("(\\d{4})-(\\d{2})(x)?"));
    const QString subject = QStringLiteral("on 2024-05 we");
    const auto m = re.firstMatch(subject);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->range(), (QHRange{3, 7}));
    EXPECT_EQ(m->captured(subject, 1), QStringLiteral("2024"));
    EXPECT_EQ(m->captured(subject, 2), QStringLiteral("05"));
    EXPECT_EQ(m->group(3).location, -1);
    EXPECT_EQ(re.allMatches(QStringLiteral("2024-01 2025-02")).size(), 2);
    EXPECT_FALSE(re.firstMatch(subject, QHRange{4, 9}).has_value());
}

TEST(Regex, ReplaceWithTemplatesAndEscapes)
{
    const QHRegex re(QStringLiteral("(\\w+)@(\\w+)"));
    EXPECT_EQ(re.replace(QStringLiteral("a@b c@d"), QStringLiteral("$2:$1")), QStringLiteral("b:a d:c"));
    EXPECT_EQ(re.replace(QStringLiteral("a@b"), QHRegex::escapedTemplate(QStringLiteral("$1\\"))), QStringLiteral("$1\\"));
    const QString literal = QStringLiteral("a.b*(c)\\E[");
    EXPECT_TRUE(QHRegex(QHRegex::escapedPattern(literal)).matchesWhole(literal));
    EXPECT_FALSE(QHRegex(QHRegex::escapedPattern(QStringLiteral("a.b"))).matchesWhole(QStringLiteral("axb")));
    EXPECT_EQ(QHRegex(QStringLiteral("x")).replace(QStringLiteral("xx"), QString()), QString());
}

TEST(Regex, InvalidPatternReportsAndMatchesNothing)
{
    const QHRegex bad(QStringLiteral("(unclosed"));
    EXPECT_FALSE(bad.isValid());
    EXPECT_FALSE(bad.errorString().isEmpty());
    EXPECT_FALSE(bad.matchesAnywhere(QStringLiteral("(unclosed")));
    EXPECT_EQ(bad.replace(QStringLiteral("keep"), QStringLiteral("x")), QStringLiteral("keep"));
}

TEST(Regex, TimeLimitTurnsEndlessBacktrackingIntoNoMatch)
{
    // Nested repetition before a letter that never comes backtracks 2^40 ways.
    const QString subject = QString(40, QLatin1Char('a')) + QStringLiteral("!");
    QHRegex regex(QStringLiteral("(a+)+b"), QHRegex::CaseInsensitive);
    regex.setTimeLimit(50);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(regex.firstMatch(subject).has_value());
    EXPECT_TRUE(regex.allMatches(subject).isEmpty());
    // A copy keeps the limit.
    const QHRegex copy = regex;
    EXPECT_EQ(copy.timeLimit(), 50);
    EXPECT_FALSE(copy.matchesAnywhere(subject));
    EXPECT_LT(clock.elapsed(), 10000);
    // Within the limit an ordinary match still answers.
    EXPECT_EQ(regex.allMatches(QStringLiteral("ab aab")).size(), 2);
}
