// The inline style vocabulary and the analysis of a paragraph's marks: spans found around a
// location, ranges outside protected spans, where delimiters may go, nesting offsets, pairs and
// touching runs, and the words of English, Thai and Japanese text.

#include "QHCore/StructuralEdits/QHTextStyleHelper.h"

#include <gtest/gtest.h>

namespace {

namespace H = QHTextStyleHelper;

// A text with the given marks (location, length, key).
QHMutableAttributedString marked(const QString &text, const QList<std::tuple<qsizetype, qsizetype, QString>> &marks)
{
    // The helper works from the marks and not from the characters, so a test has to mark each
    // delimiter it wants found; asterisks alone would count as plain text.
    QHMutableAttributedString string(text);
    for (const auto &[location, length, key] : marks)
        string.addAttribute(key, true, { location, length });
    return string;
}

TEST(TextStyleHelper, StylesAndKeys)
{
    QStringList raw;
    QStringList delimiters;
    // The loop walks the styles in their declared order, so the two lists below fix that order as
    // well as the names and delimiters.
    for (TextStyle style : QHTextStyles::allCases()) {
        raw.append(QHTextStyles::rawValue(style));
        delimiters.append(QHTextStyles::delimiter(style));
        EXPECT_EQ(QHTextStyles::fromRawValue(QHTextStyles::rawValue(style)), style);
    }
    EXPECT_EQ(raw, QStringList({ "bold", "italic", "strikethrough", "highlight", "inlineCode", "legacyHighlight" }));
    EXPECT_EQ(delimiters, QStringList({ "**", "*", "~~", "==", "`", ":" }));
    // Raw values are matched with case, so "Bold" gives no style.
    EXPECT_FALSE(QHTextStyles::fromRawValue(QStringLiteral("Bold")));

    EXPECT_EQ(H::illegalAttributeKeys().size(), 9);
    EXPECT_EQ(H::styleAttributeKeys().size(), 11);
    EXPECT_EQ(H::leftAttributeKeys().size(), 5);
    EXPECT_EQ(H::rightAttributeKeys().size(), 5);
    EXPECT_TRUE(H::illegalAttributeKeys().contains(QStringLiteral("NSLink")));
    EXPECT_TRUE(H::styleAttributeKeys().contains(H::inlineCode()));
    // The two inline code keys are different: only the plain one belongs to the style keys.
    EXPECT_FALSE(H::styleAttributeKeys().contains(H::qhInlineCode()));

    // A key that both opens and closes a span is paired with itself. For the others the pair comes
    // back with the opening key first, even when the closing key was asked for.
    EXPECT_EQ(H::pairedKey(H::qhTag()), (H::KeyPair { H::qhTag(), H::qhTag() }));
    EXPECT_EQ(
        H::pairedKey(H::endLegacyHighlight()), (H::KeyPair { H::beginLegacyHighlight(), H::endLegacyHighlight() }));
    EXPECT_EQ(H::pairedKey(H::endItalic()), (H::KeyPair { H::beginItalic(), H::endItalic() }));
    EXPECT_EQ(H::attributeKeys(TextStyle::inlineCode), (H::KeyPair { H::inlineCode(), H::inlineCode() }));
}

TEST(TextStyleHelper, StyleBoundaryFindsTheSpanAroundALocation)
{
    const QHMutableAttributedString bold
        = marked(QStringLiteral("**a**"), { { 0, 2, H::beginBold() }, { 3, 2, H::endBold() } });
    // The three ranges are the opening delimiter, the closing delimiter and the content between
    // them: the content starts at 0 + 2 = 2 and stops at 3, so its length is 1.
    const StyleBoundary expected { { 0, 2 }, { 3, 2 }, { 2, 1 } };
    EXPECT_EQ(H::styleBoundary(4, TextStyle::bold, bold), expected);
    EXPECT_EQ(H::styleBoundary(0, TextStyle::bold, bold), expected);
    // A location past the end of the five characters is accepted and still finds the last span.
    EXPECT_EQ(H::styleBoundary(99, TextStyle::bold, bold), expected);
    EXPECT_FALSE(H::styleBoundary(2, TextStyle::italic, bold));

    // The nearest opening delimiter has no closing one: no span, though an earlier one is whole.
    const QHMutableAttributedString open = marked(
        QStringLiteral("*a* *b"), { { 0, 1, H::beginItalic() }, { 2, 1, H::endItalic() }, { 4, 1, H::beginItalic() } });
    // From 5 the search meets the opening mark at 4 and stops there. From 1 it meets the one at 0,
    // which closes at 2.
    EXPECT_FALSE(H::styleBoundary(5, TextStyle::italic, open));
    EXPECT_TRUE(H::styleBoundary(1, TextStyle::italic, open));

    EXPECT_FALSE(H::styleBoundary(0, TextStyle::bold, QHMutableAttributedString()));
    // The selection of 2 to 4 takes in the first closing asterisk at 3 and switches bold off; the
    // selection of 2 to 3 holds only the letter and does not.
    EXPECT_TRUE(H::shouldToggleOff(TextStyle::bold, { 2, 2 }, bold));
    EXPECT_FALSE(H::shouldToggleOff(TextStyle::bold, { 2, 1 }, bold));
}

TEST(TextStyleHelper, ValidSubrangesLeaveOutTheExcludedRanges)
{
    // The excluded ranges may come in any order. Cutting 3 to 5 and 6 to 7 out of 0 to 10 leaves 0
    // to 3, 5 to 6 and 7 to 10, in text order.
    EXPECT_EQ(H::validSubranges({ 0, 10 }, { { { 6, 1 }, H::qhTag() }, { { 3, 2 }, H::qhURL() } }),
        (QList<QHRange> { { 0, 3 }, { 5, 1 }, { 7, 3 } }));
    EXPECT_EQ(H::validSubranges({ 2, 5 }, { { { 0, 10 }, H::qhTag() } }), QList<QHRange> {});
    // Overlapping exclusions act as one: 2 to 6 and 3 to 8 together remove 2 to 8, and no empty
    // piece appears between them.
    EXPECT_EQ(H::validSubranges({ 0, 10 }, { { { 2, 4 }, H::qhTag() }, { { 3, 5 }, H::qhURL() } }),
        (QList<QHRange> { { 0, 2 }, { 8, 2 } }));
    EXPECT_EQ(H::validSubranges({ 0, 0 }, {}), QList<QHRange> {});
}

TEST(TextStyleHelper, DelimiterPlacesMoveToWordAndSpanEdges)
{
    StyleAttributes words(QHMutableAttributedString(QStringLiteral("abc, def.")), 0);
    // Setting the words by hand, "abc" at 0 to 3 and "def" at 5 to 8, keeps the expected places
    // independent of the word breaker.
    words.setWordRanges({ { 0, 3 }, { 5, 3 } });
    // Location 4 lies in the gap after the comma, so a closing delimiter goes back to the end of
    // "abc" at 3. Location 6 is inside "def" and moves on to its end at 8, and 12 is held to the
    // limit of 10.
    EXPECT_EQ(H::rightStyleLocation(4, words, 10), 3);
    EXPECT_EQ(H::rightStyleLocation(6, words, 10), 8);
    EXPECT_EQ(H::rightStyleLocation(12, words, 10), 10);
    // The opening side moves to the start of the word it is in, 6 to 5, but stays put in a gap,
    // unlike the closing side. Here the last argument is a lower limit, so 2 becomes 3.
    EXPECT_EQ(H::leftStyleLocation(6, words, 0), 5);
    EXPECT_EQ(H::leftStyleLocation(4, words, 0), 4);
    EXPECT_EQ(H::leftStyleLocation(2, words, 3), 3);

    // A protected span comes first, and its edges are the places next to it.
    StyleAttributes tagged(marked(QStringLiteral("see #tag now"), { { 4, 4, H::qhTag() } }), 100);
    EXPECT_EQ(tagged.illegalRanges(), (QList<QHStyleMark> { { { 104, 4 }, H::qhTag() } }));
    EXPECT_EQ(H::leftStyleLocation(106, tagged, 0), 104);
    EXPECT_EQ(H::rightStyleLocation(105, tagged, 200), 108);
    // The end of a range is exclusive, so 108 is the first place after the tag and counts as next
    // to it, while 107 is still inside.
    EXPECT_TRUE(H::positionAdjacentToIllegalRange(108, tagged));
    EXPECT_FALSE(H::positionAdjacentToIllegalRange(107, tagged));
    // Words touching the tag are not valid places for styling.
    for (const QHRange &word : tagged.validWordRanges())
        EXPECT_TRUE(word.end() <= 104 || word.location >= 108);

    // The result is a start and an exclusive end: two leading spaces and one trailing space are
    // dropped from 0 to 5, leaving 2 to 4.
    EXPECT_EQ(H::trimToNonWhitespace(0, 5, QStringLiteral("  ab ")), std::make_pair(qsizetype(2), qsizetype(4)));
    const auto blank = H::trimToNonWhitespace(0, 5, QStringLiteral("   "));
    // For blank text only the equality of both ends is promised, which means an empty range; where
    // it lies is left open.
    EXPECT_EQ(blank.first, blank.second);
}

TEST(TextStyleHelper, NestingOffsets)
{
    // A negative offset moves the new delimiter towards the start of the text. Italic goes outside
    // an existing bold, so it has to step over the two asterisks: -2 on the left, 2 on the right.
    EXPECT_EQ(H::leftNestingOffset(H::beginItalic(), { H::beginBold() }), -2);
    EXPECT_EQ(H::rightNestingOffset(H::endItalic(), { H::endBold() }), 2);
    // Bold stays inside italic, so it does not move; this and the case above give the same nesting
    // whichever style is applied first.
    EXPECT_EQ(H::leftNestingOffset(H::beginBold(), { H::beginItalic() }), 0);
    // Highlight goes outside both styles and adds up each delimiter it passes: 2 + 1 + 2 = 5,
    // repeated keys included.
    EXPECT_EQ(H::leftNestingOffset(H::beginHighlight(), { H::beginBold(), H::beginItalic(), H::beginBold() }), -5);
    EXPECT_EQ(H::leftNestingOffset(H::beginLegacyHighlight(), { H::beginBold() }), 0);
    EXPECT_EQ(H::rightNestingOffset(H::inlineCode(), { H::endBold() }), 0);
    // Only the bold delimiter is passed here, for 2; the backtick adds nothing to the sum.
    EXPECT_EQ(H::rightNestingOffset(H::endHighlight(), { H::endBold(), H::inlineCode() }), 2);
}

TEST(TextStyleHelper, PairsAndTouchingRuns)
{
    StyleAttributes openOnly(marked(QStringLiteral("**a"), { { 0, 2, H::beginBold() } }), 0);
    ASSERT_EQ(openOnly.rangePairs().size(), 1);
    // An opening delimiter without a partner is still reported. The location -1 marks the missing
    // side, and its attribute names the closing key that would be needed, so callers must test the
    // location before using the range.
    EXPECT_EQ(openOnly.rangePairs().first().right.range.location, -1);
    EXPECT_EQ(openOnly.rangePairs().first().right.attribute, H::endBold());

    StyleAttributes closeOnly(marked(QStringLiteral("a**"), { { 1, 2, H::endBold() } }), 0);
    // The reverse is not reported: a closing delimiter without an opening one gives no pair.
    EXPECT_TRUE(closeOnly.rangePairs().isEmpty());

    // Inline code uses one key for both sides, so marks are paired by their order: 0 with 2. The
    // third, at 4, has no partner and is dropped, unlike the lone bold opening above.
    StyleAttributes code(marked(QStringLiteral("`a` `"),
                             { { 0, 1, H::inlineCode() }, { 2, 1, H::inlineCode() }, { 4, 1, H::inlineCode() } }),
        0);
    ASSERT_EQ(code.rangePairs().size(), 1);
    EXPECT_EQ(code.rangePairs().first().right.range, (QHRange { 2, 1 }));

    // "***a***": bold and italic delimiters touch on both sides; offsets shift everything.
    StyleAttributes both(
        marked(QStringLiteral("***a***"),
            { { 0, 2, H::beginBold() }, { 2, 1, H::beginItalic() }, { 4, 1, H::endItalic() }, { 5, 2, H::endBold() } }),
        10);
    EXPECT_EQ(both.styleRanges().size(), 4);
    // Marks that touch are joined into one run with their keys in text order: 10 to 12 and 12 to
    // 13 become 10 to 13. The letter at 13 separates the two runs.
    EXPECT_EQ(both.attributeRuns(),
        (QList<QHStyleRun> {
            { { 10, 3 }, { H::beginBold(), H::beginItalic() } }, { { 14, 3 }, { H::endItalic(), H::endBold() } } }));
    ASSERT_EQ(both.rangePairs().size(), 2);
    // Pairs are listed by their opening delimiter and matched by key, so the outer bold comes
    // first and closes at 15, after the italic inside it closes at 14.
    EXPECT_EQ(both.rangePairs().at(0).right.range, (QHRange { 15, 2 }));
    EXPECT_EQ(both.rangePairs().at(1).right.range, (QHRange { 14, 1 }));

    StyleAttributes empty(QHMutableAttributedString(), 0);
    EXPECT_TRUE(empty.styleRanges().isEmpty());
    EXPECT_TRUE(empty.illegalRanges().isEmpty());
    EXPECT_TRUE(empty.wordRanges().isEmpty());
    EXPECT_TRUE(empty.rangePairs().isEmpty());
    EXPECT_TRUE(empty.attributeRuns().isEmpty());
}

TEST(TextStyleHelper, AttributeLookupsAroundALocation)
{
    // In this text the opening asterisks are at 2 and 3, the letter at 4, the closing ones at 5
    // and 6, and the legacy mark at 8.
    const QHMutableAttributedString text = marked(QStringLiteral("a **b** c"),
        { { 2, 2, H::beginBold() }, { 5, 2, H::endBold() }, { 8, 1, H::beginLegacyHighlight() } });
    // The search to the left returns the last character of the mark, 3, and the search to the
    // right the first, 5. Both are thus the edge that the search meets first, not always the start
    // of the mark.
    EXPECT_EQ(H::locationForLeftAttribute(H::beginBold(), 6, text), 3);
    // Nothing is marked at or before 1, so the answer is -1, the same value that an empty text
    // gives.
    EXPECT_EQ(H::locationForLeftAttribute(H::beginBold(), 1, text), -1);
    EXPECT_EQ(H::locationForRightAttribute(H::endBold(), 0, text), 5);
    EXPECT_EQ(H::locationForRightAttribute(H::endBold(), 7, text), -1);
    EXPECT_EQ(H::locationForLeftAttribute(H::beginBold(), 0, QHMutableAttributedString()), -1);
    EXPECT_EQ(H::locationForRightAttribute(H::beginBold(), 0, QHMutableAttributedString()), -1);
    // The question is about the delimiter characters, not the styled text: 3 is on an opening
    // asterisk, while 4, the bold letter itself, counts as outside.
    EXPECT_FALSE(H::isLocationOutsideStyleRange(3, text));
    EXPECT_TRUE(H::isLocationOutsideStyleRange(4, text));
    // Legacy highlight delimiters do not count.
    EXPECT_TRUE(H::isLocationOutsideStyleRange(8, text));
    EXPECT_TRUE(H::isLocationOutsideStyleRange(0, QHMutableAttributedString()));
}

TEST(TextStyleHelper, WordsOfEnglishThaiAndJapanese)
{
    const auto words = [](const QString &text) {
        // The base offset of 1 moves each word's location by one, so it is taken off again before
        // the text is cut; a word breaker that ignored the offset would give shifted words.
        StyleAttributes attributes(QHMutableAttributedString(text), 1);
        QStringList out;
        for (const QHRange &word : attributes.wordRanges())
            out.append(text.mid(word.location - 1, word.length));
        return out;
    };
    EXPECT_EQ(words(QStringLiteral("Hello, big world!")), QStringList({ "Hello", "big", "world" }));
    // ICU's dictionaries cut scripts written without spaces into several words.
    const QStringList thai = words(QString::fromUtf8("ภาษาไทยง่ายนิดเดียว"));
    // The exact number of words depends on the dictionary, so only a lower bound is checked.
    // Joining them must give back the whole text, which shows that nothing is lost or taken twice.
    EXPECT_GT(thai.size(), 1);
    EXPECT_EQ(thai.join(QString()), QString::fromUtf8("ภาษาไทยง่ายนิดเดียว"));
    const QStringList japanese = words(QString::fromUtf8("私は東京に住んでいます。"));
    EXPECT_GT(japanese.size(), 2);
    // The closing full stop is punctuation and belongs to no word, so it is absent from the joined
    // text.
    EXPECT_EQ(japanese.join(QString()), QString::fromUtf8("私は東京に住んでいます"));
}

} // namespace
