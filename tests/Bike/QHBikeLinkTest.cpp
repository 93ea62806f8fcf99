/*
 * Checks links to outlines and their rows, from building them to reading them back. A link carries
 * the root's id and, optionally, a row's id; where the row stands in the link decides whether it
 * is focused. Links built by the href functions must parse to the ids they were made from. The
 * label test covers the short plain text made from a row's Markdown. The functions are called
 * directly and keep no state between tests.
 */
#include "QHCore/Bike/QHBikeLink.h"

#include <gtest/gtest.h>

using Parsed = QHBikeLink::Parsed;

TEST(QHBikeLink, ParsesRootRowAndWhetherTheRowIsFocused)
{
    // A row in the path is focused, one after "#" is not. The scheme is matched without case, yet
    // the ids keep theirs. A query is cut off even after the fragment, an empty row counts as
    // none, and a link without a root is refused.
    const QList<std::pair<QString, std::optional<Parsed>>> cases {
        { QStringLiteral("BIKE://RootA/#RowB"), Parsed { QStringLiteral("RootA"), QStringLiteral("RowB"), false } },
        { QStringLiteral("bike://root#row"), Parsed { QStringLiteral("root"), QStringLiteral("row"), false } },
        { QStringLiteral("bike://root/row"), Parsed { QStringLiteral("root"), QStringLiteral("row"), true } },
        { QStringLiteral("bike://root/#row?x=1"), Parsed { QStringLiteral("root"), QStringLiteral("row"), false } },
        { QStringLiteral("bike://root?x=1"), Parsed { QStringLiteral("root"), std::nullopt, false } },
        { QStringLiteral("bike://root/"), Parsed { QStringLiteral("root"), std::nullopt, false } },
        { QStringLiteral("bike://root"), Parsed { QStringLiteral("root"), std::nullopt, false } },
        { QStringLiteral("bike://root/#"), Parsed { QStringLiteral("root"), std::nullopt, false } },
        { QStringLiteral("bike://"), std::nullopt },
        { QStringLiteral("bike:///row"), std::nullopt },
        { QStringLiteral("bike://#row"), std::nullopt },
        { QStringLiteral("https://root/#row"), std::nullopt },
    };
    for (const auto &[link, expected] : cases)
        EXPECT_EQ(QHBikeLink::parse(link), expected) << link.toStdString();
}

TEST(QHBikeLink, BuiltLinksParseBack)
{
    EXPECT_EQ(QHBikeLink::parse(QHBikeLink::rowHref(QStringLiteral("r1"), QStringLiteral("x-Y_z"))),
        (Parsed { QStringLiteral("r1"), QStringLiteral("x-Y_z"), false }));
    // Goes through the QUrl overload. QUrl lower-cases a host, which leaves "r1" unchanged.
    EXPECT_EQ(QHBikeLink::parse(QUrl(QHBikeLink::documentHref(QStringLiteral("r1")))), (Parsed { QStringLiteral("r1"), std::nullopt, false }));
    EXPECT_EQ(QHBikeLink::markdown(QStringLiteral("Plan"), QHBikeLink::rowHref(QStringLiteral("r"), QStringLiteral("w"))),
        QStringLiteral("[Plan](bike://r/#w)"));
    EXPECT_EQ(QHBikeLink::missingRowMessage(QStringLiteral("Plan")),
        QStringLiteral("The linked row could not be found in \u201CPlan\u201D. It may have been deleted, or the outline may have "
                       "changed since the link was copied."));
}

TEST(QHBikeLink, Labels)
{
    // One list marker, checkbox, quote or heading sign is taken off, but a second list marker
    // stays. Closing brackets go, as they would end a Markdown link's text early. The limit is 30
    // characters: 20 + 1 + 10 = 31 is cut back to the last whole word, and a word of 40 without a
    // space is cut at 30.
    const QList<std::pair<QString, QString>> cases {
        { QStringLiteral("- [x] ## Done heading"), QStringLiteral("Done heading") },
        { QStringLiteral("  > quoted [a] b]  "), QStringLiteral("quoted [a b") },
        { QStringLiteral("- * not twice"), QStringLiteral("* not twice") },
        { QStringLiteral("two\nlines"), QStringLiteral("two lines") },
        { QString(30, u'a'), QString(30, u'a') },
        { QString(20, u'a') + u' ' + QString(10, u'b'), QString(20, u'a') + QChar(0x2026) },
        { QString(40, u'w'), QString(30, u'w') + QChar(0x2026) },
        // Thirty flags of two code points each are thirty characters.
        { QString(QStringLiteral("\U0001F1EB\U0001F1F7")).repeated(30), QString(QStringLiteral("\U0001F1EB\U0001F1F7")).repeated(30) },
        { QStringLiteral(" \n\t "), QString() },
        { QString(), QString() },
    };
    // Compared as UTF-8 strings so that a failure prints readable text.
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(QHBikeLink::label(text).toStdString(), expected.toStdString()) << text.toStdString();
}
