// The paragraph renderer: block styling, paragraph styles, inline tokens, links, the automatic
// link pass and the parallel batch, on a renderer whose fonts and colours are named by role.

#include "QHCore/Rendering/QHBatchRenderer.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHCore/Rendering/QHInlineKeys.h"
#include "QHPlatform/QHParagraphStyle.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHUserDefaults.h"
#include "tests/Rendering/QHRenderTestSupport.h"

#include <gtest/gtest.h>

#include <QThreadPool>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

namespace A = QHTextAttributes;
namespace K = QHInlineKeys;
using QHRenderTest::describe;

namespace {

// Holds the configuration that the tests adjust. A new renderer is built from it for every render
// call, so a field changed in the middle of a test applies from the next call on. The setting for
// shown syntax lives in the process-wide user defaults, which is why TearDown removes it again.
class Render : public ::testing::Test {
protected:
    // Syntax shown, so the hidden-Markdown marks stay out of what these tests read.
    void SetUp() override { QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), true); }
    void TearDown() override { QHUserDefaults::standard().removeObject(QHHiddenMarkdown::showMarkdownKey()); }

    QHMutableAttributedString render(const QString &text, ParagraphType type = ParagraphType::undefined(),
        int tabLevel = 0, const QHRenderContext &context = QHRenderContext::defaultContext())
    {
        return QHBatchRenderer(config).render(text, type, tabLevel, context);
    }

    QHBatchRenderer::Configuration config = QHRenderTest::configuration();
};

// The value of one attribute at an index, as the dump writes it; "-" when absent.
QString at(const QHMutableAttributedString &string, qsizetype index, const QString &key)
{
    const QVariant value = string.attribute(key, index);
    return value.isValid() ? describe(value) : QStringLiteral("-");
}

// A missing attribute gives a default-constructed style here, not a failure, so a test that
// expects zero indents can't tell the two apart.
QHParagraphStyle styleAt(const QHMutableAttributedString &string, qsizetype index = 0)
{
    return string.attribute(A::paragraphStyle(), index).value<QHParagraphStyle>();
}

// Gives an empty address when the attribute is absent.
QUrl urlAt(const QHMutableAttributedString &string, qsizetype index, const QString &key)
{
    return string.attribute(key, index).toUrl();
}

} // namespace

TEST_F(Render, CodeBlockLinesCarryCodeStylingAndOnlyTheIndentDecidesSpellChecking)
{
    const QString line = QStringLiteral("let x = [a](b) **c**");
    const QHMutableAttributedString plain
        = render(line, ParagraphType::undefined(), 1, QHRenderContext::codeBlockContent());
    EXPECT_EQ(plain.string(), line);
    // The link and the bold marks in the line must not split it: one run shows that code is styled
    // as a whole and its Markdown is not parsed.
    ASSERT_EQ(plain.runCount(), 1);
    EXPECT_EQ(plain.attributes(0).keys(), (QStringList { A::foregroundColor(), A::font(), A::paragraphStyle() }));
    EXPECT_EQ(at(plain, 0, A::font()), "Code/13");
    EXPECT_EQ(at(plain, 0, A::foregroundColor()), "body");

    // The indent is added to both the first line and the wrapped lines, on top of what the tab
    // level gives. It is also what brings in the disabled spell checker, which the plain line
    // above lacks.
    config.codeBlockIndent = 12;
    const QHMutableAttributedString indented
        = render(line, ParagraphType::undefined(), 1, QHRenderContext::codeBlockContent());
    ASSERT_EQ(indented.runCount(), 1);
    EXPECT_EQ(at(indented, 0, A::spellCheckerIdentifier()), "\"disabled\"");
    EXPECT_EQ(styleAt(indented).firstLineHeadIndent, styleAt(plain).firstLineHeadIndent + 12);
    EXPECT_EQ(styleAt(indented).headIndent, styleAt(plain).headIndent + 12);
}

TEST_F(Render, ParagraphStylesIndentWrappedLinesUnderTheTextAfterTheirMarkers)
{
    struct Case {
        const char *name;
        QString text;
        ParagraphType type;
        int tabLevel;
        int quoteLevel;
        bool hidesQuoteMarks;
        qreal firstLine;
        qreal head;
    };
    // Each tab level is worth 28 points, and the marker's width is added for wrapped lines. Item 7
    // at level 2 gives 2 * 28 + 4 + 8 = 68, and the wider "12." gives 4 + 12 = 16. Open and
    // running tasks add 20, done and cancelled ones 22. A quote adds 10 per level while its marks
    // show. With hidden marks one level less counts, and the first line moves too: level 3 gives
    // 20 for both.
    const QList<Case> cases {
        { "ordered 7 at level 2", "\t\t7. x", ParagraphType::ordered(7), 2, 0, false, 0, 56 + 4 + 8 },
        { "ordered 12 wraps wider", "12. x", ParagraphType::ordered(12), 0, 0, false, 0, 4 + 12 },
        { "bullet at level 1", "\t- x", ParagraphType::unordered(), 1, 0, false, 0, 28 + 12 },
        { "quote level 3, marks shown", ">>> x", ParagraphType::blockQuote(), 0, 3, false, 0, 30 },
        { "quote level 3, marks hidden", ">>> x", ParagraphType::blockQuote(), 0, 3, true, 20, 20 },
        { "quote level 0 counts as 1, shown", "> x", ParagraphType::blockQuote(), 0, 0, false, 0, 10 },
        { "quote level 0 counts as 1, hidden", "> x", ParagraphType::blockQuote(), 0, 0, true, 0, 0 },
        { "open task", "- [ ] x", ParagraphType::task(), 0, 0, false, 0, 20 },
        { "task in progress", "- [/] x", ParagraphType::inProgressTask(), 0, 0, false, 0, 20 },
        { "done task", "- [x] x", ParagraphType::doneTask(), 1, 0, false, 0, 28 + 22 },
        { "cancelled task", "- [-] x", ParagraphType::cancelledTask(), 0, 0, false, 0, 22 },
        { "heading", "## x", ParagraphType::heading(2), 0, 0, false, 0, 0 },
        { "plain text at level 3", "\t\t\tx", ParagraphType::undefined(), 3, 0, false, 0, 84 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        config.hidesQuoteMarks = c.hidesQuoteMarks;
        // The quote level travels in the context, not in the paragraph type, so the other rows
        // pass 0 and their indents must not react to it.
        const QHParagraphStyle style
            = styleAt(render(c.text, c.type, c.tabLevel, QHRenderContext::blockQuote(c.quoteLevel)));
        EXPECT_EQ(style.firstLineHeadIndent, c.firstLine);
        EXPECT_EQ(style.headIndent, c.head);
        EXPECT_EQ(style.lineSpacing, 2);
        EXPECT_EQ(style.paragraphSpacing, 6);
        // The stops stand 28 apart, the same step as a tab level, so the last of 22 lies at 22 *
        // 28 = 616.
        ASSERT_EQ(style.tabStops.size(), 22);
        EXPECT_EQ(style.tabStops.first().location, 28);
        EXPECT_EQ(style.tabStops.last().location, 616);
        EXPECT_EQ(style.tabStops.last().alignment, QHTextTab::Alignment::left);
    }
}

TEST_F(Render, HeadingsTakeTheirLevelsFontAndShrinkAndDimTheirMarks)
{
    // Only two fonts are set, so that the level-3 heading below has none of its own and has to
    // fall back to the last one.
    config.headingFonts = { QFont("H1"), QFont("H2") };
    config.headingFonts[0].setPointSizeF(28);
    config.headingFonts[1].setPointSizeF(20);

    const QHMutableAttributedString third = render("### Deep", ParagraphType::heading(3));
    EXPECT_EQ(at(third, 4, A::font()), "H2/20");
    EXPECT_EQ(at(third, 4, A::foregroundColor()), "heading");

    // A level-2 heading with one letter: the two marks and the space are the marks.
    const QHMutableAttributedString second = render("## A", ParagraphType::heading(2));
    // Marks are drawn at 0.6 of the heading's size, 20 * 0.6 = 12, and at 0.4 of the colour's
    // opacity. They run for the level plus one character, which takes in the space.
    for (qsizetype i : { 0, 1, 2 }) {
        EXPECT_EQ(at(second, i, A::font()), "H2/12");
        EXPECT_EQ(at(second, i, A::foregroundColor()), "heading@0.4");
    }
    EXPECT_EQ(at(second, 3, A::font()), "H2/20");
    EXPECT_EQ(at(second, 3, A::foregroundColor()), "heading");

    // Shorter than its level and a space: the marks end with the text.
    const QHMutableAttributedString shortHeading = render("##", ParagraphType::heading(3));
    EXPECT_EQ(at(shortHeading, 1, A::foregroundColor()), "heading@0.4");

    // Level 0 still marks 0 + 1 characters, so the lone "x" is dimmed as if it were a mark. Its
    // font is the body font shrunk the same way, 14 * 0.6 = 8.4.
    const QHMutableAttributedString levelZero = render("x", ParagraphType::heading(0));
    EXPECT_EQ(at(levelZero, 0, A::font()), "Body/8.4");
    EXPECT_EQ(at(levelZero, 0, A::foregroundColor()), "heading@0.4");

    config.coloredHeadings = true;
    const QHMutableAttributedString coloured = render("### Deep", ParagraphType::heading(3));
    // With coloured headings the marks dim the level's own colour, not the general heading colour.
    // Level 3 shows the second colour, just as it took the second font above.
    EXPECT_EQ(at(coloured, 0, A::foregroundColor()), "level2@0.4");
    EXPECT_EQ(at(coloured, 4, A::foregroundColor()), "level2");
    EXPECT_EQ(at(render("# Top", ParagraphType::heading(1)), 2, A::foregroundColor()), "level1");
}

TEST_F(Render, EmphasisDelimitersCarryTheirSpansStyleAndItsBeginOrEndKey)
{
    // «**a** b»: both markers in the bold font with their keys, the text after plain.
    const QHMutableAttributedString bold = render("**a** b");
    EXPECT_EQ(QHRenderTest::attributesAt(bold, 0),
        "NSColor=delimiter NSFont=Bold/14 NSParagraphStyle=ps(0,0) NSStrikethrough=0 beginBold=true");
    EXPECT_EQ(at(bold, 2, A::font()), "Bold/14");
    EXPECT_EQ(at(bold, 2, A::foregroundColor()), "body");
    EXPECT_EQ(at(bold, 3, K::endBold()), "true");
    EXPECT_EQ(at(bold, 3, A::font()), "Bold/14");
    EXPECT_EQ(at(bold, 5, A::font()), "Body/14");

    const QHMutableAttributedString both = render("***a***");
    // Three asterisks open as one for italics and then two for bold. Index 0 is therefore italic
    // only, while index 1 already lies inside both spans and has the combined font, like the
    // letter at index 3.
    EXPECT_EQ(at(both, 3, A::font()), "BoldItalic/14");
    EXPECT_EQ(at(both, 1, A::font()), "BoldItalic/14");
    EXPECT_EQ(at(both, 0, A::font()), "Italic/14");

    // In a heading, italics switch to the heading font's italic; bold keeps the heading font.
    const QHMutableAttributedString heading = render("# *a* **b**", ParagraphType::heading(1));
    EXPECT_EQ(at(heading, 3, A::font()), "H1/28/i");
    EXPECT_EQ(at(heading, 9, A::font()), "H1/28");

    // A highlight covers its span with both markers and stops before the space.
    const QHMutableAttributedString highlight = render("==hi== there");
    for (qsizetype i = 0; i < 6; ++i)
        EXPECT_EQ(at(highlight, i, A::backgroundColor()), "highlight") << i;
    EXPECT_EQ(at(highlight, 6, A::backgroundColor()), "-");
    // The older colon form of a highlight has a key of its own. Index 4 is the first closing
    // colon, after two opening ones and "hi".
    EXPECT_EQ(at(render("::hi:: x"), 4, K::endLegacyHighlight()), "true");

    const QHMutableAttributedString strike = render("~~a~~ b");
    // Both markers belong to the struck span, so indices 0 to 4 are covered. On the space after it
    // the attribute is gone altogether, unlike the bold marker above, which carries an explicit 0.
    EXPECT_EQ(at(strike, 0, K::beginStrikethrough()), "true");
    EXPECT_EQ(at(strike, 2, A::strikethroughStyle()), "1");
    EXPECT_EQ(at(strike, 4, A::strikethroughStyle()), "1");
    EXPECT_EQ(at(strike, 5, A::strikethroughStyle()), "-");
}

TEST_F(Render, InlineTokensWriteTheirKeys)
{
    struct Case {
        const char *name;
        QString text;
        ParagraphType type;
        qsizetype index;
        QString expected;
    };
    // Each expected text is the complete set of attributes at that index, so an unwanted extra
    // attribute fails the case as much as a missing one. The two numbers in ps are the first-line
    // and the wrapped-line indent. The callout rows also show that the ">" in front is styled with
    // the callout, and that the type is recognised in small letters and in capitals.
    const QList<Case> cases {
        { "tag in a body paragraph", "see #work", ParagraphType::undefined(), 5,
            "NSColor=tag NSFont=Body/14 NSParagraphStyle=ps(0,0) NSSpellCheckerIdentifier=\"disabled\" "
            "NSStrikethrough=0 qhTag=\"#work\"" },
        { "tag in a heading is heading text", "# see #work", ParagraphType::heading(1), 7,
            "NSColor=heading NSFont=H1/28 NSParagraphStyle=ps(0,0) NSStrikethrough=0" },
        { "date reference", "on @20240105", ParagraphType::undefined(), 4,
            "NSColor=accent NSFont=Body/14 NSParagraphStyle=ps(0,0) NSStrikethrough=0 qhDateRef=\"@20240105\"" },
        { "inline code with its backticks", "a `b` c", ParagraphType::undefined(), 2,
            "NSBackgroundColor=codeBg NSColor=body NSFont=Code/13 NSParagraphStyle=ps(0,0) "
            "NSSpellCheckerIdentifier=\"disabled\" NSStrikethrough=0 qhInlineCode=true" },
        { "task metadata", "- [ ] a due:2024-01-01", ParagraphType::task(), 8,
            "NSColor=done NSFont=Body/14 NSParagraphStyle=ps(0,20) NSSpellCheckerIdentifier=\"disabled\" "
            "NSStrikethrough=0 qhTaskMeta=\"due:2024-01-01\"" },
        { "open task box", "- [ ] a", ParagraphType::task(), 0,
            "NSColor=light NSFont=Task/15 NSParagraphStyle=ps(0,20) NSStrikethrough=0" },
        { "bullet", "- a", ParagraphType::unordered(), 0,
            "NSColor=light NSFont=Body/14 NSParagraphStyle=ps(0,12) NSStrikethrough=0" },
        { "callout of a known type", "> [!tip] x", ParagraphType::blockQuote(), 0,
            "NSColor=tip NSFont=BoldCode/13 NSParagraphStyle=ps(0,10) NSStrikethrough=0 qhAdmonition=true" },
        { "callout caution", "> [!CAUTION] x", ParagraphType::blockQuote(), 4,
            "NSColor=caution NSFont=BoldCode/13 NSParagraphStyle=ps(0,10) NSStrikethrough=0 qhAdmonition=true" },
        { "inline comment", "a <!-- b --> c", ParagraphType::undefined(), 4,
            "NSColor=body@0.5 NSFont=Body/14 NSParagraphStyle=ps(0,0) NSSpellCheckerIdentifier=\"disabled\" "
            "NSStrikethrough=0" },
        { "footnote definition text", "[^1]: The note.", ParagraphType::footnoteDefinition(), 8,
            "NSColor=light NSFont=Body/14 NSParagraphStyle=ps(0,0) NSStrikethrough=0" },
        { "horizontal rule", "---", ParagraphType::horizontalRule(), 0,
            "NSColor=done NSFont=Code/13 NSParagraphStyle=ps(0,0) NSStrikethrough=0" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QHMutableAttributedString rendered = render(c.text, c.type);
        EXPECT_EQ(rendered.string(), c.text);
        EXPECT_EQ(QHRenderTest::attributesAt(rendered, c.index), c.expected);
    }
}

TEST_F(Render, LinksLinkTheirTextAndMarkTheirTargets)
{
    // «[text](https://example.com/a)»: the text links, the target is marked, the rest is syntax.
    const QHMutableAttributedString web = render("[text](https://example.com/a)");
    EXPECT_EQ(at(web, 0, A::foregroundColor()), "delimiter");
    EXPECT_EQ(at(web, 1, A::foregroundColor()), "link");
    // Two attributes divide the work: the visible text carries the link that can be followed, and
    // the target only carries its address under a separate key. The link attribute has to stay off
    // the target.
    EXPECT_EQ(at(web, 1, A::link()), "<https://example.com/a>");
    EXPECT_EQ(at(web, 1, A::cursor()), "\"pointingHand\"");
    EXPECT_EQ(at(web, 5, A::foregroundColor()), "delimiter");
    EXPECT_EQ(at(web, 6, A::foregroundColor()), "delimiter");
    EXPECT_EQ(at(web, 7, K::qhURL()), "\"https://example.com/a\"");
    EXPECT_EQ(at(web, 7, A::foregroundColor()), "urlValue");
    EXPECT_EQ(at(web, 7, A::link()), "-");
    EXPECT_EQ(at(web, web.length() - 1, A::foregroundColor()), "delimiter");

    // Without a URL colour the target is in the delimiter colour.
    config.urlValueColor.reset();
    EXPECT_EQ(at(render("[t](https://example.com)"), 4, A::foregroundColor()), "delimiter");

    // A note link as target: the text also names the note, "id" read as "uuid".
    const QString id = QStringLiteral("0F4C1D7E-8A2B-4C3D-9E5F-6A7B8C9D0E1F");
    const QHMutableAttributedString note = render("[plan](quillhive://open?id=" + id + ")");
    // The two attributes differ on purpose here: the backlink key holds the canonical form with
    // "uuid", while the link keeps the address as the note spells it.
    EXPECT_EQ(urlAt(note, 1, K::qhBacklink()), QUrl("quillhive://open?uuid=" + id));
    EXPECT_EQ(urlAt(note, 1, A::link()), QUrl("quillhive://open?id=" + id));

    // A target with a space is no address: the text stays plain, the target is still marked.
    config.allowsRelativeLinks = false;
    const QHMutableAttributedString spaced = render("[t](a b)");
    EXPECT_EQ(at(spaced, 1, A::link()), "-");
    EXPECT_EQ(at(spaced, 1, A::foregroundColor()), "body");
    EXPECT_EQ(at(spaced, 4, K::qhURL()), "\"a b\"");

    // Relative targets link only while relative links are allowed.
    EXPECT_EQ(at(render("[t](notes/plan.md)"), 1, A::link()), "-");
    config.allowsRelativeLinks = true;
    EXPECT_EQ(at(render("[t](notes/plan.md)"), 1, A::link()), "<notes/plan.md>");
    // A target that is only a fragment gets no link even while relative links are allowed, unlike
    // the path just above.
    EXPECT_EQ(at(render("[t](#intro)"), 1, A::link()), "-");

    // A picture: prefix, brackets and alt text are syntax; the source is marked but not linked.
    const QHMutableAttributedString picture = render("![cat](cat.png)");
    for (qsizetype i = 0; i < 6; ++i)
        EXPECT_EQ(at(picture, i, A::foregroundColor()), "delimiter") << i;
    EXPECT_EQ(at(picture, 7, K::qhImage()), "\"cat.png\"");
    EXPECT_EQ(at(picture, 7, A::foregroundColor()), "link");
    EXPECT_EQ(at(picture, 7, A::link()), "-");
    EXPECT_EQ(at(picture, 7, K::qhURL()), "-");
}

TEST_F(Render, NoteLinksAndFootnotesLinkIntoTheApplication)
{
    // The "&" and "=" in the title have special meaning in a query and must be escaped in the
    // address. Otherwise the title would break into several items, which the comparison with a
    // single decoded pair would catch.
    const QHMutableAttributedString titled = render("see [[Plans & Ideas=2]]");
    const QUrl url = urlAt(titled, 6, A::link());
    EXPECT_EQ(url.scheme(), "quillhive");
    EXPECT_EQ(url.host(), "open");
    EXPECT_EQ(QUrlQuery(url).queryItems(QUrl::FullyDecoded),
        (QList<std::pair<QString, QString>> { { "title", "Plans & Ideas=2" } }));
    EXPECT_EQ(urlAt(titled, 6, K::qhBacklink()), url);
    EXPECT_EQ(at(titled, 4, A::foregroundColor()), "delimiter");
    EXPECT_EQ(at(titled, 6, A::foregroundColor()), "link");

    // An aliased link to a heading: the address names the note and the heading, the alias is the
    // link's text, and "Plan & Co#Goals|" is syntax that still belongs to the link.
    const QHMutableAttributedString aliased = render("see [[Plan & Co#Goals|the goals]]");
    // The start of the alias is looked up instead of counted; the alias is nine characters long,
    // so shown + 8 is its last letter and shown + 9 the first closing bracket.
    const qsizetype shown = aliased.string().indexOf(QStringLiteral("the goals"));
    const QUrl headed = urlAt(aliased, shown, A::link());
    EXPECT_EQ(QUrlQuery(headed).queryItems(QUrl::FullyDecoded),
        (QList<std::pair<QString, QString>> { { "title", "Plan & Co" }, { "heading", "Goals" } }));
    EXPECT_EQ(at(aliased, shown, A::foregroundColor()), "link");
    EXPECT_EQ(at(aliased, shown + 8, A::foregroundColor()), "link");
    // Index 6 is the first letter of the note's name and shown - 1 is the "|". Both are drawn as
    // syntax and can't be followed, yet they carry the same backlink address as the alias.
    for (const qsizetype syntax : { qsizetype(6), shown - 1 }) {
        SCOPED_TRACE(syntax);
        EXPECT_EQ(at(aliased, syntax, A::foregroundColor()), "delimiter");
        EXPECT_EQ(at(aliased, syntax, A::link()), "-");
        EXPECT_EQ(urlAt(aliased, syntax, K::qhBacklink()), headed);
    }
    EXPECT_EQ(at(aliased, shown + 9, K::qhBacklink()), "-");

    const QString id = QStringLiteral("0f4c1d7e-8a2b-4c3d-9e5f-6a7b8c9d0e1f");
    // A title that is a bare identifier addresses the note by it. In braces, a form that QUuid
    // also parses, the same identifier has to stay an ordinary title.
    EXPECT_EQ(urlAt(render("[[" + id + "]]"), 2, A::link()), QUrl("quillhive://open?uuid=" + id));
    EXPECT_EQ(QUrlQuery(urlAt(render("[[{" + id + "}]]"), 2, A::link())).queryItems(QUrl::FullyDecoded),
        (QList<std::pair<QString, QString>> { { "title", "{" + id + "}" } }));

    const QHMutableAttributedString reference = render("see[^1] x");
    // Index 5 is the label "1". The bracket at 3 shares the small footnote font but gets neither
    // the link nor the link colour.
    EXPECT_EQ(urlAt(reference, 5, A::link()), QUrl("quillhive://footnote/1"));
    EXPECT_EQ(at(reference, 5, A::font()), "Footnote/10");
    EXPECT_EQ(at(reference, 5, A::baselineOffset()), "4");
    EXPECT_EQ(at(reference, 3, A::foregroundColor()), "delimiter");
    EXPECT_EQ(at(reference, 3, A::font()), "Footnote/10");
    EXPECT_EQ(at(reference, 3, A::link()), "-");

    const QHMutableAttributedString definition = render("[^1]: The note.", ParagraphType::footnoteDefinition());
    // The definition's label uses another host than the reference does, so the two lead to each
    // other and not to themselves.
    EXPECT_EQ(urlAt(definition, 2, A::link()), QUrl("quillhive://footnoteref/1"));
}

TEST_F(Render, DoneTasksAreStruckAfterTheirBoxWhileTheSettingIsOn)
{
    const QHMutableAttributedString struck = render("- [x] done [a](https://a.com) *b*", ParagraphType::doneTask());
    // Index 0 belongs to the box, which takes the done colour but no strike; the task's own text
    // starts at index 6.
    EXPECT_EQ(at(struck, 0, A::strikethroughStyle()), "0");
    EXPECT_EQ(at(struck, 0, A::foregroundColor()), "done");
    EXPECT_EQ(at(struck, 6, A::strikethroughStyle()), "1");
    EXPECT_EQ(at(struck, 6, A::strikethroughColor()), "done");
    // Links append their own pieces, unstruck; emphasis markers take the common path.
    EXPECT_EQ(at(struck, 11, A::strikethroughStyle()), "0");
    // Index 11 is the link's opening bracket and 12 its text "a". Index 30, the asterisk before
    // "b", comes after the link and is struck again, so the strike resumes once the link has
    // ended.
    EXPECT_EQ(at(struck, 12, A::strikethroughStyle()), "0");
    EXPECT_EQ(at(struck, 30, A::strikethroughStyle()), "1");

    // The setting controls only the strike: a finished task keeps its done colour without it. A
    // cancelled task is used here, so both finished kinds are covered by the test.
    config.strikethroughTasks = false;
    const QHMutableAttributedString plain = render("- [-] dropped", ParagraphType::cancelledTask());
    EXPECT_EQ(at(plain, 6, A::strikethroughStyle()), "0");
    EXPECT_EQ(at(plain, 6, A::foregroundColor()), "done");
}

TEST_F(Render, NoteLinkComponentsAreCanonicalOrNone)
{
    struct Case {
        QString url;
        std::optional<QString> expected;
    };
    // A link qualifies by its scheme, by the host "open" and by a value for "id", "uuid" or
    // "title" that is not empty. Only the name "id" is rewritten, in its place, so other items and
    // their order survive: "x=1&id=ABC" becomes "x=1&uuid=ABC".
    const QList<Case> cases {
        { "quillhive://open?id=ABC", "quillhive://open?uuid=ABC" },
        { "quillhive://open?uuid=ABC&x=1", "quillhive://open?uuid=ABC&x=1" },
        { "quillhive://open?x=1&id=ABC", "quillhive://open?x=1&uuid=ABC" },
        { "quillhive://open?title=Plan%20A", "quillhive://open?title=Plan%20A" },
        { "quillhive://open?title=", std::nullopt },
        { "quillhive://open?id=", std::nullopt },
        { "quillhive://open", std::nullopt },
        { "quillhive://task?id=ABC", std::nullopt },
        { "https://open?id=ABC", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const std::optional<QUrl> components = QHBatchRenderer::noteLinkComponents(QUrl(c.url));
        // Stops the test when only one side has a value, so the dereference below can't hit an
        // empty optional.
        ASSERT_EQ(components.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(*components, QUrl(*c.expected));
        }
    }
}

TEST_F(Render, BareAddressesBecomeLinksWhereNothingElseLinksThem)
{
    // The address is 21 characters long and covers 4 to 24. Index 3 is the space before it and
    // index 26 the first letter of "now", so the link must not spread to either side.
    const QHMutableAttributedString bare = render("see https://example.com/x now");
    EXPECT_EQ(at(bare, 4, A::link()), "<https://example.com/x>");
    EXPECT_EQ(at(bare, 4, A::foregroundColor()), "link");
    EXPECT_EQ(at(bare, 4, A::cursor()), "\"pointingHand\"");
    EXPECT_EQ(at(bare, 3, A::link()), "-");
    EXPECT_EQ(at(bare, 26, A::link()), "-");

    EXPECT_EQ(at(render("mail a@b.co"), 5, A::link()), "<mailto:a@b.co>");
    // An address without a scheme gets "http" in front, whereas a bare domain that lacks "www", as
    // in the next check, is left alone.
    EXPECT_EQ(at(render("go to www.example.com"), 6, A::link()), "<http://www.example.com>");
    EXPECT_EQ(at(render("no example.com"), 4, A::link()), "-");
    // Index 3 is the first letter of the address inside the backticks; code keeps the link pass
    // out.
    EXPECT_EQ(at(render("a `https://example.com` b"), 3, A::link()), "-");
    // Already a link's target: it keeps its marks and gets no link of its own.
    const QHMutableAttributedString linked = render("[x](https://example.com)");
    EXPECT_EQ(at(linked, 4, A::link()), "-");
    EXPECT_EQ(at(linked, 1, A::link()), "<https://example.com>");
    // Table rows never get automatic links.
    EXPECT_EQ(
        at(render("| https://example.com |", ParagraphType::tableRow(), 0, QHRenderContext::tableRow(TableRole::data)),
            2, A::link()),
        "-");
}

TEST_F(Render, FenceLinesDimEverythingAfterTheirLanguage)
{
    // A fence with no language is a single run, so the whole line shares one font and one style.
    const QHMutableAttributedString bare
        = render("```", ParagraphType::codeBlockFence(), 0, QHRenderContext::codeBlockFence());
    EXPECT_EQ(bare.runCount(), 1);
    EXPECT_EQ(at(bare, 0, A::font()), "Code/13");
    EXPECT_EQ(at(bare, 0, A::spellCheckerIdentifier()), "\"disabled\"");

    const QHMutableAttributedString info
        = render("```js  x", ParagraphType::codeBlockFence(), 0, QHRenderContext::codeBlockFence());
    // The language "js" ends at index 4 and keeps the body colour. Everything from the first space
    // at 5 on is light, including the "x" after the gap.
    EXPECT_EQ(at(info, 4, A::foregroundColor()), "body");
    for (qsizetype i : { 5, 6, 7 })
        EXPECT_EQ(at(info, i, A::foregroundColor()), "light") << i;
    // This call leaves the context at its default, so the paragraph type alone is enough to bring
    // out the language.
    EXPECT_EQ(at(render("```js", ParagraphType::codeBlockFence()), 4, A::foregroundColor()), "body");
}

TEST_F(Render, TableRowsAreCodeWithLightPipes)
{
    const QString separator = QStringLiteral("| --- | :-: |");
    const QHMutableAttributedString row
        = render(separator, ParagraphType::tableRow(), 0, QHRenderContext::tableRow(TableRole::separator));
    for (qsizetype i = 0; i < separator.size(); ++i) {
        EXPECT_EQ(at(row, i, A::font()), "Code/13");
        // Spaces and colons take the same colour as the dashes; only the pipes differ.
        EXPECT_EQ(at(row, i, A::foregroundColor()), separator[i] == u'|' ? "light" : "done") << i;
        EXPECT_EQ(at(row, i, A::spellCheckerIdentifier()), "\"disabled\"");
    }
    // After a closed span the row goes on in its own font, not the body font.
    QHUserDefaults::standard().removeObject(QHHiddenMarkdown::showMarkdownKey());
    const QHMutableAttributedString header
        = render("| **A** | b |", ParagraphType::tableRow(), 0, QHRenderContext::tableRow(TableRole::header));
    EXPECT_EQ(at(header, 2, A::font()), "Bold/14");
    EXPECT_EQ(at(header, 2, A::foregroundColor()), "delimiter");
    // Index 8 is the pipe after the closed bold span and index 10 the "b" of the next cell. Both
    // must be back in the header's bold code font, whereas the span itself, from index 2 on, uses
    // the plain bold font.
    EXPECT_EQ(at(header, 8, A::font()), "BoldCode/13");
    EXPECT_EQ(at(header, 8, A::foregroundColor()), "light");
    EXPECT_EQ(at(header, 10, A::font()), "BoldCode/13");
    EXPECT_EQ(at(header, 10, A::foregroundColor()), "heading");
    // Table rows keep all their syntax.
    EXPECT_EQ(at(header, 2, QHHiddenMarkdown::markerKey()), "-");
}

TEST_F(Render, CommentLinesAreDimUpToTheirFirstCloser)
{
    const QHMutableAttributedString closed
        = render("end --> **after**", ParagraphType::htmlCommentClose(), 0, QHRenderContext::htmlComment());
    // The closer itself belongs to the comment: "end " fills 0 to 3 and the arrow 4 to 6. After it
    // normal parsing resumes, which is why the "a" at index 10 is bold and spell-checked again.
    for (qsizetype i = 0; i < 7; ++i) {
        EXPECT_EQ(at(closed, i, A::foregroundColor()), "body@0.5") << i;
        EXPECT_EQ(at(closed, i, A::font()), "Comment/13") << i;
        EXPECT_EQ(at(closed, i, A::spellCheckerIdentifier()), "\"disabled\"") << i;
    }
    EXPECT_EQ(at(closed, 10, A::font()), "Bold/14");
    EXPECT_EQ(at(closed, 10, A::spellCheckerIdentifier()), "-");

    // With no closer in the line the comment runs to its end, so the asterisks stay plain comment
    // text and start no bold span.
    const QHMutableAttributedString open
        = render("inside **still**", ParagraphType::undefined(), 0, QHRenderContext::htmlComment());
    EXPECT_EQ(at(open, open.length() - 1, A::font()), "Comment/13");
    EXPECT_EQ(at(open, open.length() - 1, A::foregroundColor()), "body@0.5");
}

TEST_F(Render, ShowingMarkdownLeavesTheHiddenMarksOut)
{
    QHUserDefaults::standard().removeObject(QHHiddenMarkdown::showMarkdownKey());
    // This first check proves that the marks do appear once the setting is gone; without it the
    // loop below could pass simply because the marks were never written.
    EXPECT_EQ(at(render("## Title", ParagraphType::heading(2)), 0, QHHiddenMarkdown::markerKey()), "true");
    QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), true);
    const QHMutableAttributedString shown = render("## **Title**", ParagraphType::heading(2));
    // Goes through all runs instead of single indices, because a mark left on any part of the line
    // would be a failure.
    for (const QHAttributedString::Run &run : shown.runs()) {
        for (const QString &key : { QHHiddenMarkdown::markerKey(), QHHiddenMarkdown::spanKey() })
            EXPECT_FALSE(run.attributes.contains(key)) << key.toStdString();
    }
}

// The lexer writes some forms its own way (spaces of indentation as tabs, an upper-case box as
// "x", a carriage return as a line feed, a callout's type in capitals); the rendered text keeps
// the note's own characters, styled as the token they belong to.
TEST_F(Render, RenderingNeverChangesTheCharacters)
{
    struct Case {
        QString text;
        ParagraphType type;
        qsizetype index;
        QString font;
    };
    // Indices count UTF-16 units, so a rocket takes two and index 22 falls on the one between the
    // backticks. In the first row index 5 is the space after the dash, which is already part of
    // the task box. The unpaired surrogate is a single unit, which puts the bold "b" at index 19.
    const QList<Case> cases {
        { "    - [X] done", ParagraphType::doneTask(), 5, "Task/15" },
        { "  \t- item", ParagraphType::unordered(), 0, "Body/14" },
        { "> [!tip] x", ParagraphType::blockQuote(), 5, "BoldCode/13" },
        { "a\r\nb\u2028c", ParagraphType::undefined(), 1, "Body/14" },
        { "emoji 🚀 [[note 🚀]] `🚀` 🚀", ParagraphType::undefined(), 22, "Code/13" },
        { QString("lone ") + QChar(0xD800) + " surrogate **b**", ParagraphType::undefined(), 19, "Bold/14" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QHMutableAttributedString rendered = render(c.text, c.type, 1);
        // The helper reports a problem as text, so an empty string means that the rendered string
        // covers the input as it should.
        EXPECT_EQ(QHRenderTest::coverageFailure(c.text, rendered), QString());
        EXPECT_EQ(at(rendered, c.index, A::font()), c.font);
    }
}

TEST_F(Render, ParallelRenderingKeepsInputOrder)
{
    const QHBatchRenderer renderer(config);
    // An empty batch must come back as an empty list, without waiting for any work.
    EXPECT_TRUE(QHBatchRenderer::renderParallel({}, renderer).isEmpty());

    QList<QHBatchRenderInput> inputs;
    for (int i = 0; i < 1000; ++i) {
        const bool heading = i % 3 == 0;
        // The number stands in each line twice, so results that changed places would differ from
        // their input. Type and tab level repeat with periods 3 and 4, which mixes every type with
        // every level.
        inputs.append({ QStringLiteral("%1 line %2 **b** [[n%2]]\n").arg(heading ? "##" : "-").arg(i),
            heading ? ParagraphType::heading(2) : ParagraphType::unordered(), i % 4, { i, 10 },
            QHRenderContext::defaultContext() });
    }
    const QList<QHMutableAttributedString> results = QHBatchRenderer::renderParallel(inputs, renderer);
    ASSERT_EQ(results.size(), inputs.size());
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QHBatchRenderInput &input = inputs[i];
        // Each result is compared with the same input rendered alone, attributes included. The
        // assertion ends the test at the first difference instead of reporting up to a thousand.
        ASSERT_EQ(QHRenderTest::dump(results[i]),
            QHRenderTest::dump(renderer.render(input.plainText, input.type, input.tabLevel, input.context)))
            << i;
    }

    // A caller that is itself a thread of the global pool, with the pool full, still finishes.
    QThreadPool *global = QThreadPool::globalInstance();
    QList<QFuture<qsizetype>> callers;
    // Starts as many callers as the pool has threads, so each thread can be busy with a call that
    // waits for its own batch. If the batch relied on a free thread of this pool, none would come
    // and the test would hang.
    for (int i = 0; i < global->maxThreadCount(); ++i)
        callers.append(
            QtConcurrent::run(global, [&] { return QHBatchRenderer::renderParallel(inputs, renderer).size(); }));
    // Asking for the result waits for that caller. This also keeps inputs and renderer alive for
    // as long as the lambdas, which hold them by reference, are still running.
    for (QFuture<qsizetype> &caller : callers)
        EXPECT_EQ(caller.result(), inputs.size());
}
