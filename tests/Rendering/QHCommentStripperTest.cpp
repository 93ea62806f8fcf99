// Writers' comments taken out of note text: the same result as the comment expression, found
// without reading on to the end of the text from every opening.

#include "QHCore/Rendering/QHCommentStripper.h"
#include "QHPlatform/QHRegex.h"
#include "tests/Rendering/QHRenderTestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

TEST(QHCommentStripper, RemovesCommentsAndNothingAround)
{
    struct Case {
        QString text;
        QString expected;
    };
    // The dashes of an opening cannot also serve as its closing: "<!--->" stays as it is, and in
    // "<!-->y-->" the comment runs on to the second "-->".
    const QList<Case> cases {
        { "no comment here", "no comment here" },
        { "a <!-- x --> b <!-- y --> c", "a  b  c" },
        { "before\n<!-- one\ntwo\nthree -->\nafter", "before\n\nafter" },
        { "kept <!-- never closed\nstill here", "kept <!-- never closed\nstill here" },
        { "<!-- a --> b <!-- open", " b <!-- open" },
        { "<!---->x<!-->y-->z", "xz" },
        { "<!--<!-- nested -->-->", "-->" },
        { "<!--->", "<!--->" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(QHCommentStripper::stripWriterComments(c.text), c.expected);
    }
}

TEST(QHCommentStripper, MatchesTheCommentExpression)
{
    // The lazy match stops at the first "-->", and [\s\S] also takes in line breaks, which a plain
    // dot would not.
    const QHRegex comment(QStringLiteral("<!--[\\s\\S]*?-->"));
    ASSERT_TRUE(comment.isValid());
    // Whole marks are mixed with their single characters, so that joined pieces form broken and
    // overlapping marks.
    const QStringList pieces { "<!--", "-->", "<", "!", "-", ">", "x", "\n", "\u2028" };
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // The upper bound is exclusive: a text has 1 to 15 pieces.
        for (int i = random.bounded(1, 16); i > 0; --i)
            text += pieces[random.bounded(pieces.size())];
        ASSERT_EQ(QHCommentStripper::stripWriterComments(text), comment.replace(text, QString()))
            << "text: " << text.toStdString();
    }
}
