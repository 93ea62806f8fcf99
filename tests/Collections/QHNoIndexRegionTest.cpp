/*
 * Checks how marked regions are found in a text, tested for an offset, removed, and used to tell
 * generated links from written ones. A region runs from the start of the opening marker's line to
 * the end of the closing marker's line, without the line feed after it. The later tests build on
 * that extent.
 */
#include "QHCore/Collections/QHNoIndexRegion.h"

#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

namespace {

const QString opening = QHNoIndexRegion::openMarker;
const QString closing = QHNoIndexRegion::closeMarker;

// The texts the regions cover, so that failures read as text rather than offsets.
QStringList covered(const QString &text)
{
    QStringList parts;
    for (const QHRange &range : QHNoIndexRegion::ranges(text))
        parts.append(text.mid(range.location, range.length));
    return parts;
}

} // namespace

TEST(NoIndexRegion, RegionsOfTexts)
{
    // A marker counts only when alone on its line, apart from spaces and tabs. The first closing
    // marker ends a region however many openings came before it, so in the row on nesting the last
    // closing marker is left over and ignored. With CRLF line ends the carriage return stays on
    // the marker's line, and no region opens.
    const struct {
        const char *name;
        QString text;
        QStringList regions;
    } cases[] = {
        { "no markers", "plain\ntext", {} },
        { "one closed region", "a\n" + opening + "\nb\n" + closing + "\nc", { opening + "\nb\n" + closing } },
        { "indented markers keep their spaces", "a\n \t" + opening + "\nb\n" + closing + "  \nc",
            { " \t" + opening + "\nb\n" + closing + "  " } },
        { "marker with other text opens nothing", "x " + opening + "\nb\n" + closing, {} },
        { "unclosed region runs to the end", "a\n" + opening + "\nb\n", { opening + "\nb\n" } },
        { "lone closing marker is ignored", closing + "\n" + opening + "\nb\n" + closing,
            { opening + "\nb\n" + closing } },
        { "second opening does not nest", opening + "\n" + opening + "\nb\n" + closing + "\nc\n" + closing,
            { opening + "\n" + opening + "\nb\n" + closing } },
        { "two regions in text order", opening + "\n1\n" + closing + "\nmid\n" + opening + "\n2\n" + closing,
            { opening + "\n1\n" + closing, opening + "\n2\n" + closing } },
        { "carriage returns keep it one line", "a\r\n" + opening + "\r\nb\r\n" + closing, {} },
        { "case matters", "<!--QH:NOINDEX-->\nb\n" + closing, {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(covered(c.text), c.regions) << c.name;
}

TEST(NoIndexRegion, OffsetsCountUtf16Units)
{
    // Each emoji takes two UTF-16 units, so the region starts at 2 + 2 + 1 = 5. Offset 4 is the
    // line feed before it, and end() is the first offset past the region.
    const QString text = QStringLiteral("😀😀\n") + opening + "\nx\n" + closing;
    const QList<QHRange> regions = QHNoIndexRegion::ranges(text);
    ASSERT_EQ(regions.size(), 1);
    EXPECT_EQ(regions.first().location, 5);
    EXPECT_FALSE(QHNoIndexRegion::contains(4, text));
    EXPECT_TRUE(QHNoIndexRegion::contains(5, text));
    EXPECT_TRUE(QHNoIndexRegion::contains(regions.first().end() - 1, text));
    EXPECT_FALSE(QHNoIndexRegion::contains(regions.first().end(), text));
}

TEST(NoIndexRegion, RemovingKeepsTheSurroundingLineFeeds)
{
    EXPECT_EQ(QHNoIndexRegion::removingRegions("no regions\n"), QStringLiteral("no regions\n"));
    // The line feeds on both sides lie outside the region and stay, which leaves an empty line
    // between the two words.
    EXPECT_EQ(QHNoIndexRegion::removingRegions("first\n" + opening + "\n- [[A]]\n" + closing + "\nsecond"),
        QStringLiteral("first\n\nsecond"));
    EXPECT_EQ(QHNoIndexRegion::removingRegions(
                  opening + "\n1\n" + closing + "\nmid\n" + opening + "\n2\n" + closing + "\nend"),
        QStringLiteral("\nmid\n\nend"));
}

TEST(NoIndexRegion, OnlyGeneratedLinks)
{
    // Both spellings of the link lie inside the region and match whatever their case. A single
    // link outside it makes the answer false, and so does a name that is not linked at all.
    const QString generated = opening + "\n- Pay — [[Budget]]\n- [[budget]]\n" + closing + "\n";
    EXPECT_TRUE(QHNoIndexRegion::isOnlyGenerated("BUDGET", generated));
    EXPECT_TRUE(QHNoIndexRegion::isOnlyGenerated("Budget", generated));
    EXPECT_FALSE(QHNoIndexRegion::isOnlyGenerated("Budget", generated + "See [[budget]]\n"));
    EXPECT_FALSE(QHNoIndexRegion::isOnlyGenerated("Other", generated));
    EXPECT_FALSE(QHNoIndexRegion::isOnlyGenerated("Budget", "Only [[Budget]] here"));
}
