// The hidden-Markdown marks: which characters of a rendered paragraph are syntax to hide, which
// stretches are one construct, the quote marks, task geometry and the setting.

#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHCore/Rendering/QHInlineKeys.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHUserDefaults.h"
#include "tests/Rendering/QHRenderTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

namespace H = QHHiddenMarkdown;
namespace K = QHInlineKeys;

namespace {

// The hidden-Markdown marks of a string, one stretch per line: "[0,3) marker span=0".
QString marks(const QHMutableAttributedString &string)
{
    // The list fixes the order of the names, so a stretch reads marker rule span=0 however the
    // attributes are stored.
    const QList<std::pair<QString, QString>> names {
        { H::markerKey(), "marker" },
        { H::ruleKey(), "rule" },
        { H::taskMarkerKey(), "task" },
        { H::pictureMarkerKey(), "picture" },
        { H::spanKey(), "span" },
    };
    QStringList lines;
    QString previous;
    QHRange stretch;
    // Unmarked text has an empty description and is not written.
    const auto flush = [&] {
        if (!previous.isEmpty())
            lines << QStringLiteral("[%1,%2) %3").arg(stretch.location).arg(stretch.end()).arg(previous);
    };
    for (const QHAttributedString::Run &run : string.runs()) {
        QStringList parts;
        for (const auto &[key, name] : names) {
            const QVariant value = run.attributes.value(key);
            if (!value.isValid())
                continue;
            // Marker and rule are flags and print as a bare name when true. The others print their
            // value: the task state, whether a picture is on the web, or the number of the span.
            const bool flag = key == H::markerKey() || key == H::ruleKey();
            parts << (flag && value.toBool() ? name : name + u'=' + value.toString());
        }
        const QString described = parts.join(u' ');
        // Runs also split where other attributes change, such as the bold keys, so neighbours with
        // the same marks are joined again. A different span number keeps touching constructs
        // apart.
        if (described == previous && stretch.end() == run.range.location) {
            stretch.length += run.range.length;
            continue;
        }
        flush();
        previous = described;
        stretch = run.range;
    }
    // The last stretch has no following run to write it out.
    flush();
    return lines.join(QStringLiteral("; "));
}

// Takes the string by value, so a test can compare the result with its untouched original.
QHMutableAttributedString tagged(QHMutableAttributedString string, ParagraphType type = ParagraphType::undefined(),
    bool table = false, bool comment = false)
{
    H::tagMarkers(string, type, table, comment);
    return string;
}

// A plain string with one attribute over each of the given ranges.
QHMutableAttributedString with(const QString &text, const QList<std::tuple<QString, QVariant, QHRange>> &attributes)
{
    // Ranges here are location and length, while marks prints start and end: { 3, 2 } shows as
    // [3,5). The inline keys are set by hand, so tagMarkers is tested without the renderer.
    QHMutableAttributedString string(text, { { QStringLiteral("NSFont"), QStringLiteral("body") } });
    for (const auto &[key, value, range] : attributes)
        string.addAttribute(key, value, range);
    return string;
}

} // namespace

TEST(QHHiddenMarkdown, TablesCommentsAndEmptyParagraphsGetNothing)
{
    const QHMutableAttributedString bold
        = with("**b**", { { K::beginBold(), true, { 0, 2 } }, { K::endBold(), true, { 3, 2 } } });
    EXPECT_EQ(tagged(bold, ParagraphType::tableRow(), true), bold);
    EXPECT_EQ(tagged(bold, ParagraphType::undefined(), false, true), bold);
    EXPECT_EQ(tagged(QHMutableAttributedString(), ParagraphType::heading(1)), QHMutableAttributedString());
    // The same string with the default arguments does get marks, so the equalities above come from
    // the table and comment arguments.
    EXPECT_EQ(marks(tagged(bold)), "[0,2) marker span=0; [2,3) span=0; [3,5) marker span=0");
}

TEST(QHHiddenMarkdown, BlockMarks)
{
    struct Case {
        const char *name;
        QString text;
        ParagraphType type;
        QString expected;
    };
    // A heading hides its level plus one space, cut to the text: level 2 gives [0,3), while level
    // 3 over two characters gives [0,2). Tabs before quote or task marks are left out. A task
    // takes six characters, from the dash to the space after the box, so a tab makes it [1,7) and
    // a missing space gives nothing. Its number comes from the paragraph type, which is why [?]
    // gives 3.
    const QList<Case> cases {
        { "heading marks and space", "## Title", ParagraphType::heading(2), "[0,3) marker span=0" },
        { "heading shorter than its marks", "##", ParagraphType::heading(3), "[0,2) marker span=0" },
        { "quote marks", ">> quoted", ParagraphType::blockQuote(), "[0,3) marker span=0" },
        { "spaced quote marks after tabs", "\t\t> > x", ParagraphType::blockQuote(), "[2,6) marker span=0" },
        { "rule text without its line end", "---\n", ParagraphType::horizontalRule(), "[0,3) marker rule span=0" },
        { "rule of line ends only", "\r\n", ParagraphType::horizontalRule(), "" },
        { "bullets stay", "- item", ParagraphType::unordered(), "" },
        { "tabbed done task", "\t- [x] done", ParagraphType::doneTask(), "[1,7) task=2" },
        { "open task", "- [ ] a", ParagraphType::task(), "[0,6) task=0" },
        { "task in progress", "- [/] a", ParagraphType::inProgressTask(), "[0,6) task=1" },
        { "cancelled task, state not read", "* [?] a", ParagraphType::cancelledTask(), "[0,6) task=3" },
        { "task box without its space", "- [x]", ParagraphType::doneTask(), "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(marks(tagged(with(c.text, {}), c.type)), c.expected);
    }
}

TEST(QHHiddenMarkdown, InlineMarks)
{
    struct Case {
        const char *name;
        QHMutableAttributedString string;
        QString expected;
    };
    // The span number covers a whole construct, shown text included. In the link, the label is
    // [1,5) and [5,16) hides the bracket and address; in the picture, the size goes with the
    // address and the label cat stays. Missing brackets mean no marks for a link, while half a
    // bold pair is still hidden. Constructs that touch at 5 get spans 0 and 1; bold over [0,8) and
    // code over [4,11) overlap and share span 0.
    const QList<Case> cases {
        { "bold without its closer", with("**a", { { K::beginBold(), true, { 0, 2 } } }), "[0,2) marker span=0" },
        { "closer without an opener", with("a**", { { K::endBold(), true, { 1, 2 } } }), "[1,3) marker span=0" },
        { "nested spans of one kind pair inside out",
            with("*a *b* c*",
                { { K::beginItalic(), true, { 0, 1 } }, { K::beginItalic(), 1, { 3, 1 } },
                    { K::endItalic(), true, { 5, 1 } }, { K::endItalic(), true, { 8, 1 } } }),
            "[0,1) marker span=0; [1,3) span=0; [3,4) marker span=0; [4,5) span=0; [5,6) marker span=0; "
            "[6,8) span=0; [8,9) marker span=0" },
        { "inline code hides its backticks", with("`code`", { { K::qhInlineCode(), true, { 0, 6 } } }),
            "[0,1) marker span=0; [1,5) span=0; [5,6) marker span=0" },
        { "double backticks", with("``a``", { { K::qhInlineCode(), true, { 0, 5 } } }),
            "[0,2) marker span=0; [2,3) span=0; [3,5) marker span=0" },
        { "backticks only", with("``", { { K::qhInlineCode(), true, { 0, 2 } } }), "" },
        { "note link", with("[[Note]]", { { K::qhBacklink(), QUrl("quillhive://open?title=Note"), { 2, 4 } } }),
            "[0,2) marker span=0; [2,6) span=0; [6,8) marker span=0" },
        { "note link without its brackets", with("x Note]]", { { K::qhBacklink(), QUrl("q:x"), { 2, 4 } } }), "" },
        { "link", with("[text](notes.md)", { { QHTextAttributes::link(), QUrl("notes.md"), { 1, 4 } } }),
            "[0,1) marker span=0; [1,5) span=0; [5,16) marker span=0" },
        { "link without a closing parenthesis",
            with("[text](notes.md", { { QHTextAttributes::link(), QUrl("notes.md"), { 1, 4 } } }), "" },
        { "detected address", with("see a.com", { { QHTextAttributes::link(), QUrl("http://a.com"), { 4, 5 } } }), "" },
        { "picture with a size", with("![cat|300](cat.png)", {}),
            "[0,2) picture=false span=0; [2,5) span=0; [5,19) picture=false span=0" },
        { "web picture", with("![](https://x.org/a.png)", {}), "[0,24) picture=true span=0" },
        { "hidden picture", with("![cat](cat.png#hide)", {}), "" },
        { "picture in inline code", with("`![cat](cat.png)`", {}), "" },
        { "document link", with("![x](y) [r](r.pdf)", {}),
            "[0,2) picture=false span=0; [2,3) span=0; [3,7) picture=false span=0" },
        { "touching constructs stay apart",
            with("**a**`b`",
                { { K::beginBold(), true, { 0, 2 } }, { K::endBold(), true, { 3, 2 } },
                    { K::qhInlineCode(), true, { 5, 3 } } }),
            "[0,2) marker span=0; [2,3) span=0; [3,5) marker span=0; [5,6) marker span=1; [6,7) span=1; "
            "[7,8) marker span=1" },
        { "overlapping constructs merge",
            with("**a `b** c`",
                { { K::beginBold(), true, { 0, 2 } }, { K::endBold(), true, { 6, 2 } },
                    { K::qhInlineCode(), true, { 4, 7 } } }),
            "[0,2) marker span=0; [2,4) span=0; [4,5) marker span=0; [5,6) span=0; [6,8) marker span=0; "
            "[8,10) span=0; [10,11) marker span=0" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(marks(tagged(c.string)), c.expected);
    }
}

// The renderer's own keys feed the marks: a rendered paragraph hides what the editor hides.
TEST(QHHiddenMarkdown, RenderedParagraphsCarryTheirMarks)
{
    // The setting lives in shared defaults, so a value left by another test is removed to start
    // from the default, which hides.
    QHUserDefaults::standard().removeObject(H::showMarkdownKey());
    const QHBatchRenderer renderer = QHRenderTest::renderer();
    const auto render = [&](const QString &text, ParagraphType type = ParagraphType::undefined()) {
        return marks(renderer.render(text, type, 0, QHRenderContext::defaultContext()));
    };
    // Spans are numbered in text order, and the heading's span covers its marks alone, so the A
    // after them carries nothing.
    EXPECT_EQ(render("## A **b** [[c]]", ParagraphType::heading(2)),
        "[0,3) marker span=0; [5,7) marker span=1; [7,8) span=1; [8,10) marker span=1; [11,13) marker span=2; "
        "[13,14) span=2; [14,16) marker span=2");
    EXPECT_EQ(render("[l](https://x.org) ![p|9](p.png) `c` ~~s~~"),
        "[0,1) marker span=0; [1,2) span=0; [2,18) marker span=0; [19,21) picture=false span=1; [21,22) span=1; "
        "[22,32) picture=false span=1; [33,34) marker span=2; [34,35) span=2; [35,36) marker span=2; "
        "[37,39) marker span=3; [39,40) span=3; [40,42) marker span=3");
    EXPECT_EQ(render("- [x] done", ParagraphType::doneTask()), "[0,6) task=2");
    // An aliased link shows its alias alone: "Plan#Goals|" is hidden with the brackets.
    EXPECT_EQ(render("a [[Plan#Goals|the goals]] b"), "[2,15) marker span=0; [15,24) span=0; [24,26) marker span=0");
    EXPECT_EQ(render("[[Plan#Goals]]"), "[0,2) marker span=0; [2,12) span=0; [12,14) marker span=0");
    // A blank alias does not count: the name, the bar and the space all stay shown, and just the
    // brackets hide.
    EXPECT_EQ(render("[[Plan| ]]"), "[0,2) marker span=0; [2,8) span=0; [8,10) marker span=0");
}

TEST(QHHiddenMarkdown, QuoteMarksAndTheirLastLevel)
{
    struct Case {
        QString text;
        std::optional<QString> marks;
        QString afterDroppingALevel;
    };
    // The marks take one space after the last quote sign, so of two spaces one stays in the text,
    // and leading tabs are skipped. Dropping a level leaves the marks of the level above, or
    // nothing for a single level. A quote sign after other text gives no range.
    const QList<Case> cases {
        { ">> text", ">> ", "> " },
        { "> > text", "> > ", "> " },
        { ">  text", "> ", "" },
        { ">", ">", "" },
        { "> >", "> >", ">" },
        { ">>", ">>", ">" },
        { "\t\t> x", "> ", "" },
        { "x > y", std::nullopt, {} },
        { "\t\t", std::nullopt, {} },
        { "", std::nullopt, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<QHRange> range = H::quoteMarks(c.text, { 0, c.text.size() });
        // Has to stop the test on a mismatch, as the comparison below reads c.marks without
        // checking it.
        ASSERT_EQ(range.has_value(), c.marks.has_value());
        if (!range)
            continue;
        EXPECT_EQ(c.text.mid(range->location, range->length), *c.marks);
        QString marksText = c.text.mid(range->location, range->length);
        // The range counts from the start of marksText, not of the paragraph, so it can be passed
        // straight to remove.
        const QHRange level = H::lastQuoteLevel({ 0, marksText.size() }, marksText);
        EXPECT_EQ(marksText.remove(level.location, level.length), c.afterDroppingALevel);
    }
    // Inside a longer text the paragraph's range is what counts.
    EXPECT_EQ(H::quoteMarks("a\n> b", { 2, 3 }), (QHRange { 2, 2 }));
}

TEST(QHHiddenMarkdown, RevealRangeIsTheUnionOfTheSpansTheCaretTouches)
{
    QHUserDefaults::standard().removeObject(H::showMarkdownKey());
    const QHBatchRenderer renderer = QHRenderTest::renderer();
    // Bold fills [2,10) and the code [10,13). A caret at 10 touches both, so the union is location
    // 2, length 11. A caret at either edge counts as touching, but 14 is one past the code's end,
    // and the selection [0,1) stops one short of the bold.
    const QString text = QStringLiteral("x **bold**`c` y");
    const QHMutableAttributedString rendered = renderer.render(text, ParagraphType::undefined(), 0, {});
    const QHRange paragraph { 0, text.size() };
    EXPECT_EQ(H::revealRange({ 10, 0 }, rendered, paragraph), (QHRange { 2, 11 })); // between the two
    EXPECT_EQ(H::revealRange({ 2, 0 }, rendered, paragraph), (QHRange { 2, 8 })); // before the opener
    EXPECT_EQ(H::revealRange({ 5, 2 }, rendered, paragraph), (QHRange { 2, 8 }));
    EXPECT_EQ(H::revealRange({ 14, 0 }, rendered, paragraph), std::nullopt);
    EXPECT_EQ(H::revealRange({ 0, 1 }, rendered, paragraph), std::nullopt);
}

TEST(QHHiddenMarkdown, TaskGeometryAndStates)
{
    // The first level adds no indent; the third gives (3 - 1) × 10 = 20.
    EXPECT_EQ(H::hiddenQuoteIndent(1, 10), 0);
    EXPECT_EQ(H::hiddenQuoteIndent(3, 10), 20);
    // Three quarters of the size, rounded: 11.25 gives 11.
    EXPECT_EQ(H::taskSquareSide(15), 11);
    EXPECT_EQ(H::taskSquareSide(14), 11); // 10.5 rounds away from zero
    // The size is scaled by 1.1 before the square is worked out: 15.4 rounds to 15, 11.25 to 11,
    // and 4 + 11 + 1 = 16.
    EXPECT_EQ(H::taskWordsOffset(14, 4), 16);
    EXPECT_EQ(H::taskWordsOffset(13, 3.5), 16); // 3.5 + round(round(14.3) × 0.75) + 1 = 15.5, rounded up

    EXPECT_EQ(H::taskState(0), QHCanvasTaskState::open);
    EXPECT_EQ(H::taskState(1), QHCanvasTaskState::inProgress);
    EXPECT_EQ(H::taskState(2), QHCanvasTaskState::done);
    EXPECT_EQ(H::taskState(3LL), QHCanvasTaskState::cancelled);
    EXPECT_EQ(H::taskState(7), std::nullopt);
    EXPECT_EQ(H::taskState(-1), std::nullopt);
    // Strings and booleans are refused although a QVariant could convert them; true would
    // otherwise read as 1, a task in progress.
    EXPECT_EQ(H::taskState(QStringLiteral("1")), std::nullopt);
    EXPECT_EQ(H::taskState(true), std::nullopt);
    EXPECT_EQ(H::taskState(QVariant()), std::nullopt);
}

TEST(QHHiddenMarkdown, TheSettingHidesUntilTurnedOffAndAnnouncesItsChanges)
{
    QHUserDefaults::standard().removeObject(H::showMarkdownKey());
    // No stored value means hiding. With true passed, hides answers no even while the setting is
    // on.
    EXPECT_TRUE(H::isOn());
    EXPECT_TRUE(H::hides(false));
    EXPECT_FALSE(H::hides(true));

    // Created before the changes so that it sees both: one notification for each of the two calls.
    QHTest::PostedNames posted;
    H::setShowsMarkdown(true);
    EXPECT_FALSE(H::isOn());
    EXPECT_FALSE(H::hides(false));
    H::setShowsMarkdown(false);
    EXPECT_TRUE(H::isOn());
    EXPECT_EQ(posted.count(H::showMarkdownChangedNotification()), 2);
}
