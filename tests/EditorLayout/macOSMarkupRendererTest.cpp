// The editor's paragraph renderer: its theme, the paragraph styles it measures, the colours it
// looks up, that it agrees with the batch renderer wherever the two are meant to agree, and
// that it renders on the note loader's thread while the theme changes.

#include "Quillhive/EditorLayout/macOSMarkupRenderer.h"

#include "QHCore/NoteFiles/QHNoteLoader.h"
#include "QHCore/Rendering/QHCodeHighlighter.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHCore/Rendering/QHInlineKeys.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"
#include "bench/corpus/QHCorpusGenerator.h"
#include "bench/corpus/QHCorpusLines.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPromise>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace A = QHTextAttributes;
namespace K = QHInlineKeys;

namespace {

// The theme, the settings and the defaults are shared by the whole process, so each test starts
// from the light theme, plain heading colours and no stored choice about showing Markdown. Only
// that last key is cleared again afterwards: a test may leave another theme behind, and the next
// one relies on the set-up to put it back.
class EditorRenderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        QHUserDefaults::standard().removeObject(QHHiddenMarkdown::showMarkdownKey());
        QHTheme::shared().setTheme(QHMacThemeName::light);
        QHEditorSettings::shared().setColoredHeadings(false);
    }
    void TearDown() override { QHUserDefaults::standard().removeObject(QHHiddenMarkdown::showMarkdownKey()); }
};

// Rounded up to whole points, because the marker widths expected of the renderer's indents below
// are whole points as well.
qreal width(const QFont &font, const QString &text)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

// An index without a foreground colour gives an invalid QColor, which is equal to none of the
// theme colours it is compared with.
QColor colourAt(const QHMutableAttributedString &s, qsizetype index)
{
    return s.attribute(A::foregroundColor(), index).value<QColor>();
}

} // namespace

TEST_F(EditorRenderer, ThemeFollowsTheBaseFontOverride)
{
    // The word is special in C++ only after a member function's declarator, so it is a valid name
    // for a variable here.
    QFont override(QStringLiteral("Serif"), 21);
    const macOSRenderTheme plain;
    const macOSRenderTheme custom { override };
    EXPECT_EQ(plain.bodyFont(), QHEditorSettings::shared().bodyFont());
    EXPECT_EQ(custom.bodyFont(), override);
    // The bold and italic fonts are derived from the override and not from the settings, so they
    // keep its family and its size of 21 points.
    EXPECT_TRUE(custom.boldFont().bold());
    EXPECT_EQ(custom.boldFont().family(), override.family());
    EXPECT_TRUE(custom.italicFont().italic());
    EXPECT_EQ(custom.italicFont().pointSizeF(), 21);

    const QHRenderTheme values = custom.values();
    const QHTheme &theme = QHTheme::shared();
    EXPECT_EQ(values.bodyFont, override);
    // The override replaces the body font alone: code still takes the font from the settings, and
    // the colours come from the shared theme.
    EXPECT_EQ(values.codeFont, QHEditorSettings::shared().codeFont());
    EXPECT_EQ(values.textColor, theme.bodyText());
    EXPECT_EQ(values.headingColor, theme.headingText());
    EXPECT_EQ(values.linkColor, theme.linkText());
    EXPECT_EQ(values.secondaryTextColor, theme.lightText());
    EXPECT_EQ(values.highlightBackgroundColor, theme.highlightBackground());
    EXPECT_EQ(values.blockQuoteStripeColor, theme.blockquoteStripe());
    EXPECT_EQ(values.calloutCautionColor, theme.admonitionCaution());
}

TEST_F(EditorRenderer, HeadingAndCalloutColours)
{
    const macOSMarkupRenderer renderer;
    const QHTheme &theme = QHTheme::shared();
    EXPECT_EQ(renderer.headingColor(1), theme.headingText());
    EXPECT_EQ(renderer.headingColor(6), theme.headingText());
    // The renderer was built before this change and still has to follow it: the setting is looked
    // up when a heading colour is asked for, not fixed when the renderer is made.
    QHEditorSettings::shared().setColoredHeadings(true);
    EXPECT_EQ(renderer.headingColor(2), theme.headingColor(2));
    EXPECT_EQ(renderer.headingColor(6), theme.headingColor(6));

    EXPECT_EQ(renderer.admonitionColor(u"NOTE"_qs), theme.admonitionNote());
    EXPECT_EQ(renderer.admonitionColor(u"WARNING"_qs), theme.admonitionWarning());
    EXPECT_EQ(renderer.admonitionColor(u"note"_qs), theme.accentText());
    EXPECT_EQ(renderer.admonitionColor(u"TODO"_qs), theme.accentText());
}

TEST_F(EditorRenderer, ParagraphStylesHangBehindMeasuredMarkers)
{
    const macOSMarkupRenderer renderer;
    const QFont font(QStringLiteral("Sans"), 14);
    const qreal space = width(font, u" "_qs);
    // The defaults stand for the common case: no quote level and a document that is not external.
    // The font is the same throughout, so expected widths can be measured with it.
    const auto style = [&](int level, ParagraphType type, int quote = 0, bool external = false) {
        return renderer.paragraphStyle(level, type, font, quote, external);
    };

    const QHParagraphStyle bullet = style(2, ParagraphType::unordered());
    EXPECT_EQ(bullet.firstLineHeadIndent, 0);
    // Each level is worth 28 points, so level 2 gives 56, and the marker's width is added for the
    // wrapped lines. The first line has no indent of its own, as its tabs are in the text.
    EXPECT_EQ(bullet.headIndent, 56 + width(font, u"* "_qs));
    EXPECT_EQ(bullet.tabStops.size(), 22);
    // The stops keep the same step of 28 points: the twenty-second and last is at 22 * 28 = 616.
    EXPECT_EQ(bullet.tabStops.last().location, 616);

    // The digits of the actual number are measured, so item 10 hangs further in than item 9, and a
    // six-digit number gets the room it needs instead of a fixed width.
    EXPECT_EQ(style(0, ParagraphType::ordered(9)).headIndent, space + width(font, u"9."_qs));
    EXPECT_EQ(style(0, ParagraphType::ordered(10)).headIndent, space + width(font, u"10."_qs));
    EXPECT_NE(style(0, ParagraphType::ordered(9)).headIndent, style(0, ParagraphType::ordered(10)).headIndent);
    EXPECT_EQ(style(0, ParagraphType::ordered(123456)).headIndent, space + width(font, u"123456."_qs));

    const qreal w = width(font, u"> "_qs);
    const QHParagraphStyle hiddenQuote = style(1, ParagraphType::blockQuote(), 3);
    // With the marks hidden, a quote of depth 3 is moved in by one mark's width for each level
    // after the first, 2 here. The tab at level 1 adds its 28 points to the wrapped lines only.
    EXPECT_EQ(hiddenQuote.firstLineHeadIndent, 2 * w);
    EXPECT_EQ(hiddenQuote.headIndent, 28 + 2 * w);
    // Depth 0 must not turn into minus one width: the indent stops at zero.
    EXPECT_EQ(style(0, ParagraphType::blockQuote(), 0).firstLineHeadIndent, 0);
    // External documents always measure as if Markdown were shown.
    const QHParagraphStyle external = style(1, ParagraphType::blockQuote(), 3, true);
    EXPECT_EQ(external.firstLineHeadIndent, 0);
    // With the marks in the text, the first line needs no indent, and the wrapped lines have to
    // clear all three marks instead of two.
    EXPECT_EQ(external.headIndent, 28 + 3 * w);

    // Worked through for 14 points: 14 * 1.1 = 15.4 rounds to 15, 15 * 0.75 = 11.25 rounds to 11,
    // and 1 more point makes 12. The width of a space is added and the sum rounded up.
    const qreal drawnBox
        = std::ceil(std::round(std::round(14 * 1.1) * 0.75) + 1 + QFontMetricsF(font).horizontalAdvance(u" "_qs));
    EXPECT_EQ(style(0, ParagraphType::task()).headIndent, drawnBox);

    // From here on the same renderer has to measure marks that are visible, so tasks go back to
    // the width of their typed marker and quotes to the rule used above for external documents.
    QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), true);
    EXPECT_EQ(style(1, ParagraphType::blockQuote(), 3).firstLineHeadIndent, 0);
    EXPECT_EQ(style(1, ParagraphType::blockQuote(), 3).headIndent, 28 + 3 * w);
    // A cancelled task is measured as "- [x] " and one in progress as "- [ ] ", whatever character
    // its own brackets hold.
    EXPECT_EQ(style(0, ParagraphType::cancelledTask()).headIndent, width(font, u"- [x] "_qs));
    EXPECT_EQ(style(0, ParagraphType::inProgressTask()).headIndent, width(font, u"- [ ] "_qs));
    EXPECT_EQ(style(0, ParagraphType::heading(2)).headIndent, 0);
}

TEST_F(EditorRenderer, CodeLinesAreColouredWithThePaletteOfTheTheme)
{
    macOSMarkupRenderer renderer;
    QHRenderContext context = QHRenderContext::codeBlockContent();
    // The language is worked out from the whole opening fence line, marks included, so the caller
    // need not cut out the name.
    context.codeLanguage = QHCodeHighlighter::languageID(u"```py"_qs);
    const QString line = u"def x(): pass"_qs;
    const QHMutableAttributedString light = renderer.render(line, ParagraphType::undefined(), 0, context);
    // "def" starts at 0 and takes the keyword colour of the light palette. Index 3 is the space
    // after it, which is no token and keeps the body colour.
    EXPECT_EQ(colourAt(light, 0), QHCodeHighlighter::colour(QHCodeTokenKind::keyword, false));
    EXPECT_EQ(colourAt(light, 3), QHTheme::shared().bodyText());
    EXPECT_EQ(light.attribute(A::spellCheckerIdentifier(), 5), A::spellCheckingDisabled());
    EXPECT_EQ(light.attribute(A::paragraphStyle(), 0).value<QHParagraphStyle>().headIndent, 30);

    // The theme's notification renews the snapshot.
    QHTheme::shared().setTheme(QHMacThemeName::dracula);
    // The notification needs a turn of the event loop before the next render. Rendering straight
    // after the theme change could still use the colours of the light theme.
    QCoreApplication::processEvents();
    const QHMutableAttributedString dark = renderer.render(line, ParagraphType::undefined(), 0, context);
    EXPECT_EQ(colourAt(dark, 0), QHCodeHighlighter::colour(QHCodeTokenKind::keyword, true));
    EXPECT_EQ(colourAt(dark, 3), QHTheme::shared().bodyText());

    // A continued docstring starts coloured as a string.
    context.codeLineState = QHCodeHighlighter::endState(u"s = \"\"\"open"_qs, u"python"_qs, {});
    EXPECT_EQ(colourAt(renderer.render(u"still\"\"\" x"_qs, ParagraphType::undefined(), 0, context), 0),
        QHCodeHighlighter::colour(QHCodeTokenKind::string, true));
}

namespace {

// Characters between "![" and the next "]": a picture's prefix and alt text.
QList<QHRange> pictureSpans(const QString &text)
{
    // Each span runs from the exclamation mark through the first closing bracket and leaves out
    // the address: "![a](a.png)" gives location 0 and length 4. The expression is static, so it is
    // compiled once and not again for each character compared.
    static const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]"));
    QList<QHRange> spans;
    for (auto it = picture.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        spans.append({ match.capturedStart(), match.capturedLength() });
    }
    return spans;
}

bool inside(const QList<QHRange> &spans, qsizetype index)
{
    return std::any_of(spans.begin(), spans.end(), [&](const QHRange &r) { return r.contains(index); });
}

bool emphasised(const QVariant &font)
{
    const QFont f = font.value<QFont>();
    return f.bold() || f.italic();
}

// Why the editor's attribute may differ from the batch renderer's at this index, or empty when
// the difference is not one the two are meant to have.
QString namedDifference(const QString &key, const QVariantMap &editor, const QVariantMap &batch,
    const QHCorpus::Line &line, qsizetype index, const QHBatchRenderer::Configuration &c)
{
    // The checks below go from one attribute key to the next, and a key may fall through several
    // of them. What no rule names reaches the empty string at the end, which the caller counts as
    // a failure.
    const ParagraphType::Case kind = line.type.kind;
    if (key == A::paragraphStyle() && kind == ParagraphType::Case::ordered)
        return u"numbers are measured, not counted in spaces"_qs;
    if (key == A::spellCheckerIdentifier()) {
        // The batch renderer sets the spell-checker key on a tag and the editor does not, so the
        // key has to be missing from the editor's side for this reason to hold.
        if (batch.contains(K::qhTag()) && !editor.contains(key))
            return u"tags stay spell-checked"_qs;
        if (editor.contains(key) && !batch.contains(key)
            && (line.context.suppressSpellCheck || editor.contains(K::qhImage())
                || inside(pictureSpans(line.text), index)))
            return u"suppressed lines and pictures are not spell-checked"_qs;
    }
    if (key == A::font()) {
        if (editor.contains(K::qhAdmonition()))
            return u"callout markers take the bold body font"_qs;
        if (editor.value(key) == QVariant::fromValue(c.commentFont))
            return u"comment tokens take the comment font"_qs;
        // These kinds of line have a font other than the body font. The difference is accepted
        // only where the editor's font is bold or italic, so a wrong plain font on such a line
        // still counts as a failure.
        const bool ownFont = kind == ParagraphType::Case::heading || line.context.isInsideTable
            || kind == ParagraphType::Case::codeBlockFence || kind == ParagraphType::Case::horizontalRule;
        if (ownFont && emphasised(editor.value(key)))
            return u"emphasis converts the paragraph's own font"_qs;
    }
    if (key == A::foregroundColor() && line.context.isUnpairedFence)
        return u"an unpaired fence is dimmed"_qs;
    return {};
}

} // namespace

TEST_F(EditorRenderer, AgreesWithTheBatchRendererExceptWhereTheRulesDiffer)
{
    const macOSMarkupRenderer editor;
    // The batch renderer gets the editor's own fonts and colours, so what still differs comes from
    // the rules of the two and not from their settings.
    const QHBatchRenderer::Configuration configuration = editor.batchConfiguration();
    const QHBatchRenderer batch(configuration);

    QList<QHCorpus::Line> lines = QHCorpus::lines(QHTest::readFixture("Rendering/tour.md"));
    for (const QHCorpus::Note &note : QHCorpus::generate({ 60, 20240105 }))
        lines += QHCorpus::lines(note.text);
    // Guards against an empty fixture or corpus, with which the loop would find no differences and
    // the test would pass for nothing.
    ASSERT_GT(lines.size(), 1500);

    QMap<QString, int> named;
    int failures = 0;
    for (const QHCorpus::Line &line : std::as_const(lines)) {
        const QHMutableAttributedString a = editor.render(line.text, line.type, line.tabLevel, line.context);
        const QHMutableAttributedString b = batch.render(line.text, line.type, line.tabLevel, line.context);
        // Stops the test if the texts differ, since the comparison below reads both strings at the
        // same index.
        ASSERT_EQ(a.string(), b.string());
        for (qsizetype i = 0; i < a.length(); ++i) {
            const QVariantMap ea = a.attributes(i);
            const QVariantMap eb = b.attributes(i);
            if (ea == eb)
                continue;
            // The keys of both sides are joined, so an attribute that just one renderer sets is
            // compared too. A missing key reads as an invalid value and so differs from a real
            // one.
            QSet<QString> keys(ea.keyBegin(), ea.keyEnd());
            keys.unite(QSet<QString>(eb.keyBegin(), eb.keyEnd()));
            for (const QString &key : keys) {
                if (ea.value(key) == eb.value(key))
                    continue;
                const QString why = namedDifference(key, ea, eb, line, i, configuration);
                if (!why.isEmpty()) {
                    ++named[why];
                    continue;
                }
                // All failures are counted but only the first ten are printed, so one broken rule
                // does not bury the log under thousands of lines.
                if (++failures <= 10)
                    ADD_FAILURE() << "«" << line.text.toStdString() << "» at " << i << ": " << key.toStdString();
            }
        }
    }
    EXPECT_EQ(failures, 0);
    // The fixture and the corpus reach the differences, so the list above is not idle.
    EXPECT_GT(named.value(u"numbers are measured, not counted in spaces"_qs), 0);
    EXPECT_GT(named.value(u"tags stay spell-checked"_qs), 0);
}

namespace {

// Answers every backlink question at once with an unknown state, so the loading test depends on
// rendering and never waits for a lookup.
class ReadyVerifier : public QHBacklinkVerifier {
public:
    QFuture<QHBacklinkState> verify(const QUuid &) override { return ready(); }
    QFuture<QHBacklinkState> verify(const QString &) override { return ready(); }

private:
    // The promise is local, but the future shares its state and stays usable after the return. It
    // is finished before it goes away, since a promise destroyed unfinished would cancel its
    // future.
    static QFuture<QHBacklinkState> ready()
    {
        QPromise<QHBacklinkState> promise;
        promise.start();
        promise.addResult(QHBacklinkState::unknown());
        promise.finish();
        return promise.future();
    }
};

} // namespace

// Built with ThreadSanitizer this shows the snapshot hand-over is race-free.
TEST_F(EditorRenderer, LoaderRendersOnItsThreadWhileTheThemeChanges)
{
    // Shared ownership lets the loader's work hold on to the renderer while the test's thread
    // keeps changing the theme it draws its colours from.
    const auto renderer = std::make_shared<macOSMarkupRenderer>();
    QString text;
    for (const QHCorpus::Note &note : QHCorpus::generate({ 400, 7 })) {
        text += note.text;
        if (text.size() > 1'000'000)
            break;
    }
    // The last note added may carry the text past a million characters, so the text is cut to a
    // fixed size. The cut may fall inside a line, which does no harm to a test about threads.
    text.truncate(1'000'000);
    QHNoteLoader loader(std::make_shared<ReadyVerifier>());
    QHNoteLoadInput input;
    input.id = QUuid::createUuid();
    input.text = text;
    QFuture<QHNoteLoadResult> loading = loader.load(input, renderer);
    const QHMacThemeName themes[] = { QHMacThemeName::dark, QHMacThemeName::light, QHMacThemeName::nord };
    int turns = 0;
    // Both steps have to happen on this thread: the theme changes, then the event loop delivers
    // the change to the renderer. Three themes in turn make sure that each pass sets a different
    // one from the last.
    for (; !loading.isFinished(); ++turns) {
        QHTheme::shared().setTheme(themes[turns % 3]);
        QCoreApplication::processEvents();
    }
    // Without at least one pass no theme change took place while the loader was working, and the
    // test would have shown nothing.
    EXPECT_GT(turns, 0);
    const QHNoteLoadResult result = loading.result();
    // The contents were rendered while the colours changed, so only loose lower bounds on the size
    // are checked, enough to show that the whole text came through.
    EXPECT_GT(result.paragraphs.size(), 10000);
    EXPECT_GT(result.renderedText.length(), 900'000);
}

TEST_F(EditorRenderer, WholeTextsAreStyledLineByLineForPreviews)
{
    macOSMarkupRenderer renderer;
    // The fixture does not set this one back, unlike the heading colours, so the test switches it
    // off again in its last line.
    QHEditorSettings::shared().setStrikethroughDoneTasks(true);
    QHEditorSettings::shared().setColoredHeadings(true);
    const QFont font(QStringLiteral("Sans"), 16);
    const QString text
        = u"## A **bold** head\n- [x] done [[Plans]] #tag\n>> deep quote\nsee [site](https://example.org) `x`\n"_qs;
    const QHMutableAttributedString styled = renderer.renderText(text, font);
    ASSERT_EQ(styled.string(), text);
    // Finds the first place where the needle occurs, so each needle has to be unique or come
    // first: "site" stands before the address that follows it.
    const auto at = [&](const char *needle) { return text.indexOf(QString::fromUtf8(needle)); };

    // Bold in a heading is the base font made bold, not the heading font.
    const QFont bold = styled.attribute(A::font(), at("bold")).value<QFont>();
    EXPECT_TRUE(bold.bold());
    EXPECT_EQ(bold.pointSizeF(), 16);
    EXPECT_EQ(colourAt(styled, at("head")), QHTheme::shared().headingColor(2));
    // The preview leaves no hidden-syntax marker on the heading's "#", since that attribute is
    // meant for the editor's own layout.
    EXPECT_FALSE(styled.attributes(0).contains(QHHiddenMarkdown::markerKey()));

    // The done task's strike-through ends with its line; its wiki link is coloured, not linked.
    EXPECT_EQ(styled.attribute(A::strikethroughStyle(), at("done")).toInt(), 1);
    // This needle begins with the newline that ends the task line, so the check covers the line
    // break itself and the next one covers the quote after it.
    EXPECT_EQ(styled.attribute(A::strikethroughStyle(), at("\n>>")).toInt(), 0);
    EXPECT_EQ(styled.attribute(A::strikethroughStyle(), at("deep")).toInt(), 0);
    EXPECT_EQ(colourAt(styled, at("Plans")), QHTheme::shared().linkText());
    EXPECT_FALSE(styled.attributes(at("Plans")).contains(A::link()));
    EXPECT_FALSE(styled.attributes(at("Plans")).contains(K::qhBacklink()));
    EXPECT_FALSE(styled.attributes(at("tag")).contains(K::qhTag()));
    EXPECT_EQ(colourAt(styled, at("#tag")), QHTheme::shared().tagText());

    // A two-level quote hangs at quote level 2; an address link keeps its link.
    const QHParagraphStyle quote = styled.attribute(A::paragraphStyle(), at("deep")).value<QHParagraphStyle>();
    // Two quote marks with Markdown hidden move the first line in by one width, the same rule of
    // depth less one as in the paragraph style test.
    EXPECT_EQ(quote.firstLineHeadIndent, width(font, u"> "_qs));
    EXPECT_EQ(styled.attribute(A::link(), at("site")).toUrl(), QUrl(u"https://example.org"_qs));
    EXPECT_FALSE(styled.attributes(at("`x`")).contains(K::qhInlineCode()));

    // Focus mode keeps heading colours here.
    renderer.setZenMode(true);
    EXPECT_EQ(colourAt(renderer.renderText(text, font), at("head")), QHTheme::shared().headingColor(2));

    // Without a line start token the whole text is plain body text.
    const QHMutableAttributedString plain = renderer.renderText(u"just words"_qs, font);
    EXPECT_EQ(plain.attribute(A::font(), 3).value<QFont>(), font);
    // Plain text gets no hanging indent, so its wrapped lines start where its first line starts.
    EXPECT_EQ(plain.attribute(A::paragraphStyle(), 3).value<QHParagraphStyle>().headIndent, 0);
    QHEditorSettings::shared().setStrikethroughDoneTasks(false);
}
