// The cheap pre-check in front of the link recogniser, and the automatic link matches.

#include "QHCore/Rendering/QHAutolinkDetector.h"
#include "tests/Rendering/QHRenderTestSupport.h"

#include <gtest/gtest.h>

TEST(QHAutolinkDetector, PreCheckPassesOnlyWhereALinkCanStart)
{
    struct Case {
        QString text;
        bool expected;
    };
    // A dot or colon counts by what follows it: "e.g." passes through its "g" and "dot..x" through
    // the second dot, while "dot.-x" fails. An at sign passes even at the end of the text. The
    // full-width at sign, the full-width dot and the ideographic full stop work like their ASCII
    // forms.
    const QList<Case> cases {
        { "two words", false },
        { "ends in a dot.", false },
        { "e.g. this", true },
        { "costs 1.5", true },
        { "word: word", false },
        { "a:b", true },
        { "http://x", true },
        { "ends with a colon:", false },
        { "colon\u00a0then space: a", false },
        { "colon:\u3000ideographic space", false },
        { "name@", true },
        { "full\uff20width", true },
        { "\u4f1a\u8bae\u3002\u4e1c\u4eac", true },
        { "dot\uff0ex", true },
        { "dot.\u00e9", true },
        { "dot.-x", false },
        { "dot..x", true },
        { "colon:\n", false },
        { "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(QHAutolinkDetector::mayContainLink(c.text), c.expected);
    }
}

TEST(QHAutolinkDetector, MatchesAreTheRecognisersWhereThePreCheckPasses)
{
    EXPECT_TRUE(QHAutolinkDetector::matches("").isEmpty());
    EXPECT_TRUE(QHAutolinkDetector::matches("plain words without marks").isEmpty());
    const QList<QHLinkDetector::Match> found = QHAutolinkDetector::matches("see https://a.org/x and b@c.io");
    ASSERT_EQ(found.size(), 2);
    // The range is a start and a length: "see " takes four characters and the address is 15 long,
    // so it covers 4 to 18.
    EXPECT_EQ(found[0].range, (QHRange { 4, 15 }));
    EXPECT_EQ(found[1].url, QUrl("mailto:b@c.io"));
    // The dot before "com" satisfies the pre-check, so it is the later matching that turns the
    // bare domain down.
    EXPECT_TRUE(QHAutolinkDetector::matches("bare example.com is no link").isEmpty());
}
