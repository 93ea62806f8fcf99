/*
 * Checks how search results are cut down to short previews with match positions for emphasis.
 * Helpers turn a note's text and a plain query or expression into a plan, which pairs the shown
 * text with highlight ranges, and the tests compare both halves with hand-counted strings. Later
 * tests cover hit lines from outside files, the conversion of a plan to styled text, and the tags
 * picked for a preview. The tests share only the ellipsis constant and the helpers, so they can
 * run in any order.
 */
#include "Quillhive/SearchPopover/QHSearchSnippets.h"

#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"

#include <gtest/gtest.h>

namespace {

// One UTF-16 unit long, so an ellipsis at the front of a line moves the highlights after it by
// exactly 1.
const QString E = QStringLiteral("\u2026");

QHSnippetPlan textPlan(const QString &text, const QString &query)
{
    // With no snippet the placeholder text takes its place, so a missing result shows up as a
    // readable text mismatch and no empty optional is dereferenced.
    return QHSearchSnippets::textSnippet(text, query).value_or(QHSnippetPlan { QStringLiteral("<none>"), {} });
}

QHSnippetPlan regexPlan(const QString &text, const QString &pattern)
{
    const QHRegex regex(pattern, QHRegex::CaseInsensitive);
    return QHSearchSnippets::regexSnippet(text, regex).value_or(QHSnippetPlan { QStringLiteral("<none>"), {} });
}

// Cuts the ranges out of the plan's own text, not the note's. A range that ignored an added
// ellipsis or a trimmed blank would therefore yield the wrong word.
QStringList highlighted(const QHSnippetPlan &plan)
{
    QStringList out;
    for (const QHRange &r : plan.highlights)
        out.append(plan.text.mid(r.location, r.length));
    return out;
}

} // namespace

TEST(SearchPopoverSnippets, EllipsesMarkLinesCutFromTheNote)
{
    struct Case {
        QString text;
        QString expected;
    };
    const QList<Case> cases {
        { "a meeting today", "a meeting today" },
        { "meeting first\nsecond", "meeting first" + E },
        { "first\nlast meeting", E + "last meeting" },
        { "first\n  the meeting  \nlast", E + "the meeting" + E },
    };
    for (const Case &c : cases) {
        // The upper-case query has to find the lower-case word, and the highlight must keep the
        // note's spelling.
        const QHSnippetPlan plan = textPlan(c.text, "MEETING");
        EXPECT_EQ(plan.text, c.expected) << c.text.toStdString();
        EXPECT_EQ(highlighted(plan), QStringList { "meeting" }) << c.text.toStdString();
    }
    // An expression shows a short line whole, wherever it stands.
    EXPECT_EQ(regexPlan("first\n  the meeting  \nlast", "meet\\w+").text, "the meeting");
    // Empty text, an empty query and an expression without a match each give no snippet at all,
    // rather than a plan with empty text.
    EXPECT_FALSE(QHSearchSnippets::textSnippet("", "x"));
    EXPECT_FALSE(QHSearchSnippets::textSnippet("text", ""));
    EXPECT_FALSE(QHSearchSnippets::regexSnippet("", QHRegex("x")));
    EXPECT_FALSE(QHSearchSnippets::regexSnippet("abc", QHRegex("zz")));
}

TEST(SearchPopoverSnippets, LongLinesShowAWindowAroundTheMatch)
{
    // Match at 40 of a 600-unit first line: the first 40 + q + 125 units and a trailing ellipsis.
    const QString early = QString(40, u'x') + "zebra" + QString(555, u'y');
    QHSnippetPlan plan = textPlan(early, "zebra");
    EXPECT_EQ(plan.text, early.left(40 + 5 + 125) + E);
    EXPECT_EQ(highlighted(plan), QStringList { "zebra" });

    // Match 1,000 units into a 2,000-unit line: 125 before and after, ellipses at both ends.
    const QString middle = QString(1000, u'x') + "zebra" + QString(995, u'y');
    plan = textPlan(middle, "zebra");
    EXPECT_EQ(plan.text, E + QString(125, u'x') + "zebra" + QString(125, u'y') + E);
    // 1 unit of ellipsis plus 125 units of context put the match at 126.
    EXPECT_EQ(plan.highlights, (QList<QHRange> { { 126, 5 } }));

    // Leading blanks: the text search places the window in the trimmed line, an expression in
    // the untrimmed one (four units fewer before the match, four more after).
    const QString indented = "    " + middle;
    EXPECT_EQ(textPlan(indented, "zebra").text, E + QString(125, u'x') + "zebra" + QString(125, u'y') + E);
    EXPECT_EQ(regexPlan(indented, "zebra").text, E + QString(121, u'x') + "zebra" + QString(129, u'y') + E);
}

TEST(SearchPopoverSnippets, LineAndMatchLimits)
{
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines.append(QStringLiteral("line %1 zebra").arg(i));
    const QString text = lines.join(u'\n');
    const QHSnippetPlan plan = textPlan(text, "zebra");
    EXPECT_EQ(plan.text.count(u'\n'), 19);
    EXPECT_TRUE(plan.text.endsWith("line 19 zebra" + E));
    EXPECT_EQ(plan.highlights.size(), 20);
    // 12 matches on 12 lines: 8 lines.
    EXPECT_EQ(regexPlan(lines.mid(0, 12).join(u'\n'), "z.bra").text.count(u'\n'), 7);
    // Five occurrences on one line: one line, five highlights.
    EXPECT_EQ(textPlan("ab ab ab ab ab", "ab").highlights.size(), 5);
}

TEST(SearchPopoverSnippets, HighlightsAreShiftedByTheLinesBefore)
{
    const QHSnippetPlan plan = textPlan("one cat\ntwo cat\nthree cat", "cat");
    EXPECT_EQ(plan.text, "one cat" + E + "\n" + E + "two cat" + E + "\n" + E + "three cat");
    EXPECT_EQ(highlighted(plan), (QStringList { "cat", "cat", "cat" }));
    // The last line of the note gets no trailing ellipsis, so the final "cat" ends the text and
    // starts 3 units before its end.
    EXPECT_EQ(plan.highlights.last().location, plan.text.size() - 3);
    const QHSnippetPlan regex = regexPlan("one cat\ntwo\nthree cat", "c.t");
    // The line without a match is dropped and no ellipses are added: "one cat" and the line break
    // fill units 0 to 7, "three " fills 8 to 13, so the second match starts at 14.
    EXPECT_EQ(regex.highlights, (QList<QHRange> { { 4, 3 }, { 14, 3 } }));
}

TEST(SearchPopoverSnippets, CutsKeepSurrogatePairsWhole)
{
    // An emoji straddles the 125th unit before the match, and another the 125th after it.
    const QString emoji = QStringLiteral("\U0001F600");
    // The match starts at 874 + 2 + 124 = 1000, so a plain cut 125 units earlier falls at 875,
    // between the halves of the first emoji. The match ends at 1005, and a cut 125 units later
    // falls at 1130, inside the second, which fills 1129 and 1130.
    const QString line = QString(874, u'x') + emoji + QString(124, u'x') + "zebra" + QString(124, u'y') + emoji
        + QString(900, u'y');
    for (const QHSnippetPlan &plan : { textPlan(line, "zebra"), regexPlan(line, "zebra") }) {
        for (qsizetype i = 0; i < plan.text.size(); ++i) {
            const QChar c = plan.text.at(i);
            if (c.isHighSurrogate()) {
                // The bounds test comes first because at() must not be called with an index past
                // the end.
                EXPECT_TRUE(i + 1 < plan.text.size() && plan.text.at(i + 1).isLowSurrogate()) << i;
            }
            if (c.isLowSurrogate()) {
                EXPECT_TRUE(i > 0 && plan.text.at(i - 1).isHighSurrogate()) << i;
            }
        }
        // The placeholder holds no surrogates and would pass the loop above, so this check proves
        // that a real snippet was examined.
        EXPECT_TRUE(plan.text.contains("zebra"));
    }
    // The outside file line cut at 300 units too.
    const QString hitLine = QString(299, u'a') + emoji + "b";
    const QHSearchStyledText styled = QHSearchSnippets::externalContext("F", "", "md", 1, { { 1, hitLine, {} } });
    EXPECT_EQ(styled.text.section(u'\n', 1, 1), QString(299, u'a') + E);
}

TEST(SearchPopoverSnippets, ExternalContextLines)
{
    using Hit = QHExternalFilesSearch::Hit;
    QList<Hit> hits;
    for (int i = 1; i <= 5; ++i)
        hits.append({ i, QStringLiteral("line %1 zebra").arg(i), { { 7, 5 } } });
    // Three of the five hits are shown, yet the expected remainder is 7: the total of 12 less the
    // five hits passed in, not less the three shown. In the next call the total equals the hits
    // passed, so no remainder line appears.
    QHSearchStyledText styled = QHSearchSnippets::externalContext("Docs", "a/b", "md", 12, hits);
    EXPECT_EQ(styled.text,
        QStringLiteral("in Docs \u203A a/b  \u00B7 .md\nline 1 zebra\nline 2 zebra\nline 3 zebra\n+7 more"));
    styled = QHSearchSnippets::externalContext("Docs", "", "txt", 5, hits);
    EXPECT_EQ(styled.text, QStringLiteral("in Docs  \u00B7 .txt\nline 1 zebra\nline 2 zebra\nline 3 zebra"));

    // 301 units show 300 and an ellipsis; a match past the shown text gets no emphasis.
    const QString longLine = QString(290, u'a') + "zebra" + QString(6, u'b');
    // The second range ends at 290 + 11 = 301, one unit beyond the 300 shown, so it is left out
    // whole instead of being shortened. Only the range at 0 stays bold.
    styled = QHSearchSnippets::externalContext("D", "", "md", 2, { { 1, longLine, { { 0, 3 }, { 290, 11 } } } });
    EXPECT_EQ(styled.text.section(u'\n', 1), longLine.left(300) + E + "\n+1 more");
    // Format positions count from the start of the whole text, so the header line and its line
    // break have to be added to a position within the hit line.
    const qsizetype lineStart = styled.text.indexOf(u'\n') + 1;
    int bold = 0;
    for (const QTextLayout::FormatRange &f : styled.formats)
        if (f.format.fontWeight() == QFont::Bold) {
            ++bold;
            EXPECT_EQ(f.start, lineStart);
        }
    EXPECT_EQ(bold, 1);
}

TEST(SearchPopoverSnippets, StyledSnippetEmphasisesTheHighlights)
{
    // Angle brackets in a note are plain characters here: they stay in the text and count towards
    // positions, which puts "zebra" at 5.
    const QHSearchStyledText styled = QHSearchSnippets::snippetText({ "a <b>zebra</b>", { { 5, 5 } } });
    EXPECT_EQ(styled.text, "a <b>zebra</b>");
    // An assertion that ends the test on failure, since the lines below index the second format.
    ASSERT_EQ(styled.formats.size(), 2);
    EXPECT_EQ(styled.formats[1].start, 5);
    EXPECT_EQ(styled.formats[1].length, 5);
    EXPECT_EQ(styled.formats[1].format.fontWeight(), QFont::Bold);
    EXPECT_NE(styled.formats[1].format.background(), QBrush());
}

TEST(SearchPopoverSnippets, PreviewTagsTakeTheFirstThree)
{
    auto note = QHNote::create("n");
    // Holds its own reference to each tag until the test ends, and lets the second note reuse the
    // first tag.
    QList<std::shared_ptr<QHTag>> kept;
    for (const char *name : { "a", "b", "c", "d", "e" }) {
        kept.append(QHTag::create(name));
        note->addTag(kept.last());
    }
    EXPECT_EQ(QHSearchSnippets::previewTags(*note).size(), 3);
    auto single = QHNote::create("m");
    single->addTag(kept.first());
    // A note with fewer than three tags gives just the names it has, without padding.
    EXPECT_EQ(QHSearchSnippets::previewTags(*single), QStringList { "a" });
}
