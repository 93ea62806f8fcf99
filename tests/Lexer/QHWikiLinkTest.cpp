// What a wiki link's inner text names (target, heading, what it shows), and the links of a text
// found as the lexer reads them.

#include "QHCore/Lexer/Lexer.h"
#include "QHCore/Lexer/QHWikiLink.h"

#include <gtest/gtest.h>

TEST(WikiLink, InnerTextSplitsIntoTargetHeadingAndShownText)
{
    const struct {
        QString inner;
        QString target;
        QString heading;
        QString shown;
    } cases[] = {
        { QStringLiteral("Plan"), QStringLiteral("Plan"), QString(), QStringLiteral("Plan") },
        { QStringLiteral("Plan|the plan"), QStringLiteral("Plan"), QString(), QStringLiteral("the plan") },
        { QStringLiteral("Plan#Goals"), QStringLiteral("Plan"), QStringLiteral("Goals"), QStringLiteral("Plan#Goals") },
        { QStringLiteral("Plan#Goals|the goals"), QStringLiteral("Plan"), QStringLiteral("Goals"),
            QStringLiteral("the goals") },
        // The first "|" ends the target; a "#" after it belongs to what the link shows.
        { QStringLiteral("Plan|a|b#c"), QStringLiteral("Plan"), QString(), QStringLiteral("a|b#c") },
        { QStringLiteral("Plan#Goals#Dates"), QStringLiteral("Plan"), QStringLiteral("Goals#Dates"),
            QStringLiteral("Plan#Goals#Dates") },
        // White space around the target and the heading goes; what the link shows stays as written.
        { QStringLiteral(" \tPlan  # Goals |  the plan "), QStringLiteral("Plan"), QStringLiteral("Goals"),
            QStringLiteral("  the plan ") },
        { QStringLiteral("My Plan"), QStringLiteral("My Plan"), QString(), QStringLiteral("My Plan") },
        // A heading of the note the link stands in.
        { QStringLiteral("#Goals"), QString(), QStringLiteral("Goals"), QStringLiteral("#Goals") },
        { QStringLiteral("#Goals|the goals"), QString(), QStringLiteral("Goals"), QStringLiteral("the goals") },
        // An alias of nothing but white space shows the whole text.
        { QStringLiteral("Plan|"), QStringLiteral("Plan"), QString(), QStringLiteral("Plan|") },
        { QStringLiteral("Plan| "), QStringLiteral("Plan"), QString(), QStringLiteral("Plan| ") },
        { QStringLiteral("|shown"), QString(), QString(), QStringLiteral("shown") },
        { QStringLiteral(" "), QString(), QString(), QStringLiteral(" ") },
        { QStringLiteral("Caf\u00e9 \U0001F600|x"), QStringLiteral("Caf\u00e9 \U0001F600"), QString(),
            QStringLiteral("x") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inner.toStdString());
        const QHWikiLink link = QHWikiLink::parse(c.inner);
        EXPECT_EQ(link.target, c.target);
        EXPECT_EQ(link.heading, c.heading);
        EXPECT_EQ(link.shown, c.shown);
        // The ranges stand where the texts are: hiding and rewriting work on them.
        EXPECT_EQ(c.inner.mid(link.targetRange.location, link.targetRange.length), c.target);
        EXPECT_EQ(c.inner.mid(link.shownRange.location, link.shownRange.length), c.shown);
    }
    EXPECT_EQ(QHWikiLink::parse(QStringLiteral(" Plan |x")).targetRange, (QHRange { 1, 4 }));
    EXPECT_EQ(QHWikiLink::parse(QStringLiteral("Plan|x")).shownRange, (QHRange { 5, 1 }));
}

// The links found in a text are the wiki links the lexer gives for it, and the ranges hold them.
TEST(WikiLink, LinksOfATextAreTheLexersWikiLinks)
{
    const QString texts[] = {
        QStringLiteral("See [[Plan|the plan]] and [[Plan#Goals]]."),
        QStringLiteral("[[a]][[b]]"),
        QStringLiteral("[[[Plan]]"),
        QStringLiteral("[[a [[b]]"),
        QStringLiteral("[[a[b]]"),
        QStringLiteral("[[]] [[x]]"),
        QStringLiteral("[[open\nclosed]] [[x|y]]"),
        QStringLiteral("[[a]b]] tail"),
        QStringLiteral("[[only open"),
        QStringLiteral("- [ ] task [[Plan|p]] due:2024-01-01"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        QStringList lexed;
        for (const LToken &token : Lexer(text, QHProjectTermsSnapshot::defaultSnapshot()).lex()) {
            if (token.kind == LToken::Kind::backLink)
                lexed.append(token.text);
        }
        QStringList found;
        for (const QHWikiLink::Found &link : QHWikiLink::findAll(text)) {
            const QString whole = text.mid(link.range.location, link.range.length);
            EXPECT_TRUE(whole.startsWith(QStringLiteral("[[")) && whole.endsWith(QStringLiteral("]]")))
                << whole.toStdString();
            found.append(whole.mid(2, whole.size() - 4));
            EXPECT_EQ(QHWikiLink::parse(found.last()), link.link);
        }
        EXPECT_EQ(found, lexed);
    }
}

TEST(WikiLink, FirstLinkToATitleComparesTargets)
{
    const QString text = QStringLiteral("[[Planning]] [[plan#x]] [[ Plan |the plan]]");
    const std::optional<QHWikiLink::Found> exact = QHWikiLink::firstLinkTo(text, QStringLiteral("Plan"));
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->range.location, text.indexOf(QStringLiteral("[[ Plan")));
    EXPECT_EQ(exact->targetInText(), (QHRange { text.indexOf(QStringLiteral("Plan |")), 4 }));
    const std::optional<QHWikiLink::Found> anyCase
        = QHWikiLink::firstLinkTo(text, QStringLiteral("PLAN"), Qt::CaseInsensitive);
    ASSERT_TRUE(anyCase);
    EXPECT_EQ(anyCase->link.heading, QStringLiteral("x"));
    EXPECT_FALSE(QHWikiLink::firstLinkTo(text, QStringLiteral("Plan|the plan")));
    EXPECT_FALSE(QHWikiLink::firstLinkTo(QStringLiteral("no links"), QStringLiteral("Plan")));
}
