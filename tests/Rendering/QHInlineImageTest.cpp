// Picture and document references in a paragraph: qualifiers, fragments, inline code, the
// single-reference form, fitted sizes and cache keys; and the scanner against the two
// expressions that define the syntax.

#include "QHCore/Rendering/QHInlineImage.h"
#include "QHPlatform/QHRegex.h"
#include "tests/Rendering/QHRenderTestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace P = QHInlineImageParser;
namespace L = QHInlineImageLayoutRules;

namespace {

// One line of text per match keeps the tables below readable and shows the whole difference on
// failure. The range is half-open, and "-" stands for a size that was not given, which differs
// from a size of 0.
QString describe(const P::Match &match)
{
    const QHInlineImage &i = match.image;
    const auto size
        = [](const std::optional<qreal> &value) { return value ? QString::number(*value) : QStringLiteral("-"); };
    // The last five values go in with one call, so a percent sign followed by a digit inside a
    // reference or alt text is not taken for another placeholder.
    return QStringLiteral("%1 [%2,%3) ref=%4 alt=%5 w=%6 h=%7%8")
        .arg(i.isDocumentLink ? "doc" : "pic")
        .arg(match.range.location)
        .arg(match.range.end())
        .arg(i.reference, i.alt, size(i.requestedWidth), size(i.requestedHeight), i.isHidden ? " hidden" : "");
}

// Keeps the order parseAll returns, so the tables also fix the order of pictures and documents
// within a text.
QStringList describeAll(const QString &text)
{
    QStringList out;
    for (const P::Match &match : P::parseAll(text))
        out << describe(match);
    return out;
}

} // namespace

TEST(QHInlineImage, ParseAll)
{
    struct Case {
        QString text;
        QStringList expected;
    };
    // A size in the brackets wins over the one in the fragment, part by part:
    // "![cat|100](a.png#300x200)" takes width 100 from the first and height 200 from the second. A
    // fragment that is neither a size nor "hide" stays in the reference, as "#intro" does. In the
    // first code span case the span covers 0 to 12 and a space is at 13, so the match starts at
    // 14. Trimming a picture's alt text removes spaces and tabs but leaves a line feed, while a
    // document's label is kept whole.
    const QList<Case> cases {
        { "![](a.png)", { "pic [0,10) ref=a.png alt= w=- h=-" } },
        { "![cat](a.png#300x200)", { "pic [0,21) ref=a.png alt=cat w=300 h=200" } },
        { "![cat|300x200](a.png)", { "pic [0,21) ref=a.png alt=cat w=300 h=200" } },
        { "![cat|100](a.png#300x200)", { "pic [0,25) ref=a.png alt=cat w=100 h=200" } },
        { "![cat](a.png#hide)", { "pic [0,18) ref=a.png alt=cat w=- h=- hidden" } },
        { "![cat|hide](a.png)", { "pic [0,18) ref=a.png alt=cat w=- h=- hidden" } },
        { "![cat](a.png#intro)", { "pic [0,19) ref=a.png#intro alt=cat w=- h=-" } },
        { "![cat](a.png#300X200)", { "pic [0,21) ref=a.png alt=cat w=300 h=200" } },
        { "![ spaced \t| 40 ](a.png)", { "pic [0,24) ref=a.png alt=spaced w=40 h=-" } },
        { "![x](my file.png)", {} },
        { "![x](a.png", {} },
        { "`![x](a.png)` ![y](b.png)", { "pic [14,25) ref=b.png alt=y w=- h=-" } },
        { "`` ![x](a.png) `` ![y](b.png)", { "pic [18,29) ref=b.png alt=y w=- h=-" } },
        // An opening run without a partner ends the code spans: what follows counts.
        { "`` x ` ![y](b.png)", { "pic [7,18) ref=b.png alt=y w=- h=-" } },
        { "[report](files/report.pdf#hide)", { "doc [0,31) ref=files/report.pdf alt=report w=- h=- hidden" } },
        { "[r](r.pdf#200)", { "doc [0,14) ref=r.pdf alt=r w=200 h=-" } },
        { "[r](r.pdf#page3)", { "doc [0,16) ref=r.pdf#page3 alt=r w=- h=-" } },
        { "[ see ](pic.PNG)", { "doc [0,16) ref=pic.PNG alt= see  w=- h=-" } },
        { "[site](https://a.org/x.pdf)", {} },
        { "[x](other.md)", {} },
        { "[x](#a.pdf)", {} },
        { "![a](1.png) and ![b](2.png)",
            { "pic [0,11) ref=1.png alt=a w=- h=-", "pic [16,27) ref=2.png alt=b w=- h=-" } },
        { "[d](d.pdf) ![p](p.png)", { "doc [0,10) ref=d.pdf alt=d w=- h=-", "pic [11,22) ref=p.png alt=p w=- h=-" } },
        { "![a]\n(1.png) ![b\n](2.png)", { "pic [13,25) ref=2.png alt=b\n w=- h=-" } },
        { "no brackets at all", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(describeAll(c.text), c.expected);
    }
}

TEST(QHInlineImage, QualifiersAndFragments)
{
    struct QualifierCase {
        QString text;
        P::Qualifiers expected;
    };
    // Parts are taken from the right until one is not a qualifier, and the rest, bars included, is
    // the alt text: "a|b|300" gives "a|b" and 300. When two sizes are given the rightmost wins, so
    // "cat|100|300x200" is 300 by 200. Zero, six digits, a capital X and digits outside ASCII are
    // no size here, yet "300x0" still gives its width.
    const QList<QualifierCase> qualifiers {
        { "cat|300|hide", { "cat", 300, std::nullopt, true } },
        { "a|b|300", { "a|b", 300, std::nullopt, false } },
        { "cat|0", { "cat|0", std::nullopt, std::nullopt, false } },
        { "cat|300X200", { "cat|300X200", std::nullopt, std::nullopt, false } },
        { "cat|300x0", { "cat", 300, std::nullopt, false } },
        { "cat|100|300x200", { "cat", 300, 200, false } },
        { "cat|123456| HIDE ", { "cat|123456", std::nullopt, std::nullopt, true } },
        { "cat|\u0663\u0660\u0660", { "cat|\u0663\u0660\u0660", std::nullopt, std::nullopt, false } },
        { "  cat  ", { "cat", std::nullopt, std::nullopt, false } },
    };
    for (const QualifierCase &c : qualifiers) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(P::parseQualifiers(c.text), c.expected);
    }

    struct FragmentCase {
        QString target;
        P::SizeFragment expected;
    };
    // The split is at the last "#", so "a#b.png#40" is the file "a#b.png" with width 40. Unlike a
    // qualifier, a fragment may use a capital X. With nothing before the "#", as in "#300", the
    // target is left whole.
    const QList<FragmentCase> fragments {
        { "a.png", { "a.png", std::nullopt, std::nullopt, false } },
        { "a.png#HIDE", { "a.png", std::nullopt, std::nullopt, true } },
        { "a.png#300X200", { "a.png", 300, 200, false } },
        { "a.png# 300 x 200 ", { "a.png", 300, 200, false } },
        { "a.png#0", { "a.png#0", std::nullopt, std::nullopt, false } },
        { "notes.html#intro", { "notes.html#intro", std::nullopt, std::nullopt, false } },
        { "#300", { "#300", std::nullopt, std::nullopt, false } },
        { "a#b.png#40", { "a#b.png", 40, std::nullopt, false } },
    };
    for (const FragmentCase &c : fragments) {
        SCOPED_TRACE(c.target.toStdString());
        EXPECT_EQ(P::splitSizeFragment(c.target), c.expected);
    }
}

TEST(QHInlineImage, SingleReferenceParagraphs)
{
    // White space around the reference is ignored, but any other text or a second reference makes
    // the paragraph an ordinary one, for which parse gives no value.
    const std::optional<QHInlineImage> alone = P::parse("  ![a](1.png)\n");
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->reference, "1.png");
    EXPECT_EQ(P::parse("![a](1.png) and ![b](2.png)"), std::nullopt);
    EXPECT_EQ(P::parse("see ![a](1.png)"), std::nullopt);
    EXPECT_EQ(P::parse("[r](r.pdf)")->isDocumentLink, true);

    const QHInlineImage image { "a.png", "cat", 300, 200, false, false };
    // Only the width changes; the requested height of 200 stays, so the proportions may change
    // with it.
    EXPECT_EQ(image.withRequestedWidth(100), (QHInlineImage { "a.png", "cat", 100, 200, false, false }));
    EXPECT_EQ(image.resolved("/notes/.attachments/a.png").reference, "/notes/.attachments/a.png");
}

TEST(QHInlineImage, FittedSizesAndCacheKeys)
{
    struct Case {
        const char *name;
        QSizeF intrinsic;
        QHInlineImage image;
        qreal available;
        QSizeF expected;
    };
    const QHInlineImage plain { "a.png", "", std::nullopt, std::nullopt, false, false };
    // A size that is too wide shrinks in proportion: 800 by 400 in 300 is scaled by 0.375 to 300
    // by 150. A height alone sets the width from the proportions, 100 * 800 / 400 = 200, and is
    // cut again if only 50 is available. With both sizes requested the proportions are given up.
    // Audio pictures are held to 48, whatever the case of the extension.
    const QList<Case> cases {
        { "unknown size", { 0, 0 }, plain, 500, { 500, 120 } },
        { "shrunk to the width", { 800, 400 }, plain, 300, { 300, 150 } },
        { "never enlarged", { 100, 50 }, plain, 300, { 100, 50 } },
        { "requested width within the width", { 800, 400 }, plain.withRequestedWidth(1000), 300, { 300, 150 } },
        { "requested width and height", { 800, 400 }, { "a.png", "", 200, 30, false, false }, 300, { 200, 30 } },
        { "requested height alone", { 800, 400 }, { "a.png", "", std::nullopt, 100, false, false }, 600, { 200, 100 } },
        { "requested height limited by the width", { 800, 400 }, { "a.png", "", std::nullopt, 100, false, false }, 50,
            { 50, 25 } },
        { "width at least 1", { 800, 400 }, plain.withRequestedWidth(0.2), 300, { 1, 0.5 } },
        { "audio picture", { 64, 64 }, { "song.M4A", "", std::nullopt, std::nullopt, false, false }, 300, { 48, 48 } },
        { "small audio picture", { 32, 16 }, { "song.mp3", "", std::nullopt, std::nullopt, false, false }, 300,
            { 32, 16 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(L::fittedSize(c.intrinsic, c.image, c.available), c.expected);
    }

    // The sides are rounded in the key, 300.4 to 300 and 199.5 to 200, so sizes that differ by
    // less than a pixel can share one bitmap.
    EXPECT_EQ(L::bitmapKey("a.png", { 300.4, 199.5 }, 3), "a.png|300x200|3");
    // Four bytes for each device pixel: (100 * 2) * (50 * 2) * 4 = 80000. An empty size still
    // costs one pixel, so no entry counts as free.
    EXPECT_EQ(L::bitmapCost({ 100, 50 }, 2), 80000);
    EXPECT_EQ(L::bitmapCost({ 0, 0 }, 2), 4);
    EXPECT_EQ(L::bitmapByteBudget, 96 * 1024 * 1024);
}

// The scanner finds exactly what the two expressions find, on texts made of the characters that
// matter, white space of every kind included.
TEST(QHInlineImage, ReferencesAreThoseTheExpressionsMatch)
{
    const QHRegex picture(QStringLiteral("!\\[([^\\]]*)\\]\\(([^)\\s]+)\\)"));
    // The lookbehind keeps the bracket part of a picture from being found a second time as a link.
    const QHRegex link(QStringLiteral("(?<!\\!)\\[([^\\]]*)\\]\\(([^)\\s]+)\\)"));
    ASSERT_TRUE(picture.isValid() && link.isValid());
    const QString alphabet = QStringLiteral("![]()`x.p#| \t\n\u000b\u0085\u00a0\u2028\u3000");
    // Added as a whole, since the alphabet has no "n" or "g" and could not spell it; without it no
    // document link would ever be generated.
    const QString extension = QStringLiteral(".png");
    // The fixed seed gives the same 4000 texts on each run, so a failure can be repeated.
    QRandomGenerator random(2024);
    for (int round = 0; round < 4000; ++round) {
        QString text;
        const int length = random.bounded(1, 24);
        for (int i = 0; i < length; ++i)
            text += random.bounded(6) == 0 ? extension : QString(alphabet[random.bounded(alphabet.size())]);

        const QList<QHRange> spans = P::codeSpans(text);
        // Both ranges are half-open: a reference that only touches a code span is outside it,
        // while one shared character rules it out.
        const auto outsideCode = [&](QHRange range) {
            for (const QHRange &span : spans) {
                if (span.location < range.end() && range.location < span.end())
                    return false;
            }
            return true;
        };
        QStringList expected;
        for (const QHRegex::Match &m : picture.allMatches(text)) {
            if (outsideCode(m.range()))
                expected << QStringLiteral("pic %1,%2").arg(m.range().location).arg(m.range().length);
        }
        // The link expression alone is too wide, so the document rules are added here: no colon,
        // no target whose last "#" comes first, and a picture extension on the part before the
        // last "#". For "x.png#p" the section call gives "x.png"; without a "#" it gives the whole
        // target.
        for (const QHRegex::Match &m : link.allMatches(text)) {
            const QString target = m.captured(text, 2);
            if (outsideCode(m.range()) && !target.contains(u':') && target.lastIndexOf(u'#') != 0
                && target.section(u'#', 0, target.contains(u'#') ? -2 : -1).endsWith(extension))
                expected << QStringLiteral("doc %1,%2").arg(m.range().location).arg(m.range().length);
        }
        QStringList found;
        for (const P::Match &m : P::parseAll(text))
            found << QStringLiteral("%1 %2,%3")
                         .arg(m.image.isDocumentLink ? "doc" : "pic")
                         .arg(m.range.location)
                         .arg(m.range.length);
        // The expected list has all pictures before all documents, so both lists are sorted and
        // only the set of matches is compared, not their order.
        expected.sort();
        found.sort();
        ASSERT_EQ(found, expected) << "text: " << text.toStdString();
    }
}
