/*
 * Pins which stretches of a text a link detector takes for links, where they start and end, and
 * what URL they give. A table drives the search for the first link, including texts that have
 * none. Two further tests cover texts that must be one link and nothing more, and the listing of
 * several links with their kinds.
 */
#include "QHPlatform/QHLinkDetector.h"

#include <gtest/gtest.h>

namespace {

struct LinkCase {
    const char *text;
    // With -1 the length and url of the row are not compared.
    qsizetype location; // -1: no link
    qsizetype length;
    const char *url;
};

// What counts as a link, and where it ends, pinned once for every user of the recogniser.
const LinkCase kCases[] = {
    {"https://example.com", 0, 19, "https://example.com"},
    {"see http://a.org/x?y=1 now", 4, 18, "http://a.org/x?y=1"},
    {"ftp://files.example.net/pub.", 0, 27, "ftp://files.example.net/pub"},
    {"go to www.example.com, then", 6, 15, "http://www.example.com"},
    {"(https://example.com/a_(b))", 1, 25, "https://example.com/a_(b)"},
    {"(https://example.com)", 1, 19, "https://example.com"},
    {"mail me@example.org!", 5, 14, "mailto:me@example.org"},
    {"mailto:me@example.org", 0, 21, "mailto:me@example.org"},
    {"obsidian://open?vault=x", 0, 23, "obsidian://open?vault=x"},
    {"https://", -1, 0, ""},
    {"www.example", -1, 0, ""},
    {"wwwx.example.com", -1, 0, ""},
    {"me@localhost", -1, 0, ""},
    {"notes/plan.md", -1, 0, ""},
    {"plain words only", -1, 0, ""},
    {"", -1, 0, ""},
    {"xhttp://a.b", 0, 11, "xhttp://a.b"},
    {"<https://example.com>", 1, 19, "https://example.com"},
};

} // namespace

TEST(LinkDetector, FindsFirstLinkWithItsRange)
{
    for (const LinkCase &c : kCases) {
        SCOPED_TRACE(c.text);
        const auto match = QHLinkDetector::firstLink(QString::fromUtf8(c.text));
        // Rows without a link stop here, before the match is read.
        if (c.location < 0) {
            EXPECT_FALSE(match.has_value());
            continue;
        }
        ASSERT_TRUE(match.has_value());
        EXPECT_EQ(match->range.location, c.location);
        EXPECT_EQ(match->range.length, c.length);
        EXPECT_EQ(match->url.toString(), QString::fromUtf8(c.url));
    }
}

TEST(LinkDetector, WholeLinkOnlyWhenNothingElseStands)
{
    EXPECT_TRUE(QHLinkDetector::isWholeLink(QStringLiteral("https://example.com/page")));
    EXPECT_TRUE(QHLinkDetector::isWholeLink(QStringLiteral("www.example.com")));
    EXPECT_FALSE(QHLinkDetector::isWholeLink(QStringLiteral("see https://example.com")));
    // The closing full stop is not part of the link, which covers 19 of the 20 characters, so the
    // text is not a whole link.
    EXPECT_FALSE(QHLinkDetector::isWholeLink(QStringLiteral("https://example.com.")));
    EXPECT_FALSE(QHLinkDetector::isWholeLink(QString()));
    EXPECT_FALSE(QHLinkDetector::isWholeLink(QStringLiteral("note")));
}

TEST(LinkDetector, ListsEveryLinkInOrder)
{
    const auto all = QHLinkDetector::links(QStringLiteral("a https://x.io b me@y.com c www.z.net"));
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].kind, QHLinkDetector::Kind::schemeURL);
    EXPECT_EQ(all[1].kind, QHLinkDetector::Kind::email);
    EXPECT_EQ(all[2].kind, QHLinkDetector::Kind::www);
    // Ranges count from the start of the whole text, not from the link before: the first link
    // fills 2 to 13, and " b " puts the address at 17.
    EXPECT_EQ(all[1].range.location, 17);
}
