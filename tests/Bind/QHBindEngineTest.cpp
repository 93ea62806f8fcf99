// The stylesheet and the HTML binding: margin boxes, font stacks, diagrams, contents, footnotes,
// and the fixture novel bound with each built-in style against its golden files.

#include "QHCore/Bind/QHBindAssembler.h"
#include "QHCore/Bind/QHBindCSSGenerator.h"
#include "QHCore/Bind/QHBindEngine.h"
#include "QHCore/Bind/QHBindGather.h"
#include "QHCore/Index/QHModelContainer.h"
#include "tests/Bind/QHBindFixture.h"
#include "tests/support/QHTestSupport.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Every generator call in these tests gets this fixed locale and the fixed bind date, so the
// expected text does not depend on the machine or the day the tests run.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// The author is empty unless a test passes one, which lets the same helper cover styles that print
// the author and placeholders that have no value.
QString cssOf(const QHBindSpec &spec, const QString &tag = QStringLiteral("novel"), const QString &author = {})
{
    return QHBindCSSGenerator::css(spec, tag, author, QHBindTest::bindDate(), english);
}

QString boxContent(const QString &templateText, const QString &author = {})
{
    return QHBindCSSGenerator::marginBoxContent(
        templateText, QHBindSpec {}, QStringLiteral("novel"), author, QHBindTest::bindDate(), english);
}

// With the default empty renders no diagram has an image. The author is the one the golden test
// passes to the assembler, so the Markdown and HTML goldens describe the same book.
QString bound(
    const QList<QHBindNoteInput> &notes, const QHBindSpec &spec, const QHBindEngine::MermaidRenders &renders = {})
{
    return QHBindEngine::bind(
        notes, spec, QStringLiteral("novel"), QStringLiteral("A. B. Sample"), QHBindTest::bindDate(), english, renders);
}

} // namespace

TEST(BindEngine, MarginBoxesTurnPagePlaceholdersIntoCounters)
{
    // Page numbers are not known when the stylesheet is written, so the placeholders leave the
    // quoted text and become CSS counters. The pieces stand side by side with a space between
    // them, which is how the content property joins strings and counters.
    EXPECT_EQ(boxContent("Page {page} of {pagecount}"), "\"Page \" counter(page) \" of \" counter(pages)");
    // No empty string is written on the side of a counter that has no text.
    EXPECT_EQ(boxContent("{pagecount} pages"), "counter(pages) \" pages\"");
    EXPECT_EQ(boxContent("{page}"), "counter(page)");
    // The running title, and nothing for a placeholder without a value.
    EXPECT_EQ(boxContent("{title} \u2014 {page}"), "string(bind-title) \" \u2014 \" counter(page)");
    // A box whose text comes out empty still gets a quoted empty string, because a content
    // property with no value at all would be an invalid declaration.
    EXPECT_EQ(boxContent("{author}"), "\"\"");
    // Doubled braces give a literal pair, and the result is not expanded again: {{author}} ends as
    // {author} even though the author has a value here.
    EXPECT_EQ(boxContent("by {author}, {{author}}", "Ann Lee"), "\"by Ann Lee, {author}\"");
    // Quotes and backslashes would end or change the CSS string, so each gets a backslash. A line
    // break becomes \A followed by a space; the space belongs to the escape and keeps a following
    // hex digit from being read as part of it.
    EXPECT_EQ(boxContent("say \"hi\" \\ \nnow"), "\"say \\\"hi\\\" \\\\ \\A now\"");
    // An HTML parser ends a style element at the first closing style tag, even inside a CSS
    // string. Writing each "<" as \3C keeps a value from closing the element, while the page still
    // shows the character.
    EXPECT_EQ(boxContent("{author}", "</style><script>x()</script>"), "\"\\3C /style>\\3C script>x()\\3C /script>\"");
    EXPECT_EQ(QHBindCSSGenerator::marginBoxContent(
                  "{tag_name}", QHBindSpec {}, QString(), QString(), QHBindTest::bindDate(), english),
        "\"\"");

    // A published book runs its footers, or the bare page number when they are all empty.
    QHBindSpec spec;
    // The default spec has empty footers and a blank first page, so this sheet holds both the
    // fallback page number and the separate first-page rule.
    const QString css = cssOf(spec);
    // The section call keeps the text before the first-page rule, which is the general page rule.
    // Without the cut, the boxes that the first-page rule empties would match "@top-" too.
    EXPECT_FALSE(css.section("@page :first", 0, 0).contains("@top-"));
    EXPECT_TRUE(css.section("@page :first", 0, 0)
                    .contains("  @bottom-center {\n    font-family: inherit;\n    "
                              "font-size: 10pt;\n    color: #555;\n    content: "
                              "counter(page);\n  }\n"));
    EXPECT_TRUE(css.contains("@page :first {\n  @top-left { content: none; }"));
    // This rule feeds string(bind-title), which the {title} placeholder turns into; the two names
    // have to stay the same or the running title comes out empty.
    EXPECT_TRUE(css.contains("h1.bind-part, h1.bind-chapter { string-set: bind-title content(text); }"));
    spec.headerFooter.firstPageBlank = false;
    spec.headerFooter.footerCenter = QStringLiteral("Page {page} of {pagecount}");
    const QString footed = cssOf(spec);
    // With the blank first page switched off, the whole first-page rule disappears, so page one
    // runs the same boxes as the rest.
    EXPECT_FALSE(footed.contains("@page :first"));
    EXPECT_TRUE(
        footed.contains("  @bottom-center {\n    font-family: inherit;\n    font-size: 10pt;\n    color: #555;\n"
                        "    content: \"Page \" counter(page) \" of \" counter(pages);\n  }\n"));
    // A submission runs its headers; none runs nothing.
    spec.headerFooter.style = QHBindHeaderFooterStyle::agentSubmission;
    // Nested boxes close with a single line break after the brace, so cutting at a brace followed
    // by a blank line leaves just the first page rule. The header takes the last name: "Ann Lee"
    // gives "Lee".
    const QString headed = cssOf(spec, "novel", "Ann Lee").section("}\n\n", 0, 0);
    EXPECT_TRUE(headed.contains("  @top-left {\n") && headed.contains("content: \"Lee\";"));
    // The centre footer set above is still in the spec, so this shows that a submission leaves
    // footers out even when they have text.
    EXPECT_TRUE(headed.contains("  @top-right {\n") && !headed.contains("@bottom-"));
    spec.headerFooter.style = QHBindHeaderFooterStyle::none;
    // The two leading spaces pick out boxes nested in the page rule; the rule itself starts at the
    // margin and may stay.
    EXPECT_FALSE(cssOf(spec).section("}\n\n", 0, 0).contains("  @"));
}

TEST(BindEngine, FontNamesGetAStackThatSuitsThem)
{
    // The fallbacks are chosen from the name alone. "Noto Sans Mono" shows that the monospace test
    // wins over the sans test, and "Palatino", which is no sans or monospace name, ends in the
    // serif stack. Names are quoted, with an apostrophe escaped so that it does not end the
    // quotes, but system-ui stays bare because it is a CSS keyword and quoting would make it an
    // ordinary family name.
    const std::pair<QString, QString> cases[] {
        { "Helvetica Neue", "'Helvetica Neue', Helvetica, Arial, sans-serif" },
        { "SF Mono", "'SF Mono', Menlo, Consolas, monospace" },
        { "Noto Sans Mono", "'Noto Sans Mono', Menlo, Consolas, monospace" },
        { "Inter", "'Inter', Helvetica, Arial, sans-serif" },
        { "system-ui", "system-ui, system-ui, sans-serif" },
        { "Baskerville", "'Baskerville', Georgia, 'Times New Roman', serif" },
        { "Palatino", "'Palatino', Georgia, 'Times New Roman', serif" },
        { "O'Brien Serif", "'O\\'Brien Serif', Georgia, 'Times New Roman', serif" },
    };
    for (const auto &[name, stack] : cases)
        EXPECT_EQ(QHBindCSSGenerator::fontStack(name), stack) << name.toStdString();
}

TEST(BindEngine, PageAndTextSizesComeFromTheStyle)
{
    QHBindSpec spec = QHBindSpec::iOSStandardManuscript();
    const QString css = cssOf(spec);
    EXPECT_TRUE(css.startsWith("@page {\n  size: 8.5in 11.0in;\n  margin-top: 1.0in;\n"));
    // The height is the 11.0in page less two inches of margin, and the 8.55in limit checked next
    // is 95 percent of this 9.0in.
    EXPECT_TRUE(css.contains("  min-height: 9.0in;\n"));
    EXPECT_TRUE(css.contains("  max-height: 8.55in;\n"));
    EXPECT_TRUE(css.contains("p {\n  margin: 0 0 0.0pt 0;\n  text-indent: 0.5in;\n}\n"));
    spec.typography.firstLineIndentIn = 0;
    // A zero indent is written as a plain 0, not as "0.0in", while the zero paragraph spacing
    // above keeps its unit.
    EXPECT_TRUE(cssOf(spec).contains("  text-indent: 0;\n}\n"));
    // Numbers keep the decimals they need but have at least one, so 12 becomes "12.0". The sizes
    // in the sheet follow the same form, and another format would change every golden file.
    EXPECT_EQ(QHBindCSSGenerator::number(0.75), "0.75");
    EXPECT_EQ(QHBindCSSGenerator::number(12), "12.0");
}

TEST(BindEngine, ThemesComeLastAndByIdInAnyCase)
{
    QHBindSpec spec;
    spec.theme = QStringLiteral("ACADEMIC");
    // Rules of equal weight are decided by order in CSS, so the theme has to end the sheet to
    // override what the style wrote before it.
    EXPECT_TRUE(cssOf(spec).endsWith(QHBindThemes::css("academic")));
    EXPECT_TRUE(QHBindThemes::css("Academic").startsWith("/* Academic */"));
    EXPECT_TRUE(QHBindThemes::css("manuscript").isEmpty());
    // An unknown id gives the same empty text as "manuscript", so a caller cannot tell the two
    // apart from the stylesheet.
    EXPECT_TRUE(QHBindThemes::css("sepia").isEmpty());
    EXPECT_EQ(QHBindThemes::displayName("Academic"), "Manuscript");
    EXPECT_EQ(QHBindThemes::displayName("swiss"), "Swiss");
    EXPECT_EQ(QHBindThemes::all().size(), 4);
}

TEST(BindEngine, DiagramsBecomeFiguresOnlyWithARender)
{
    QHBindEngine::MermaidRenders renders;
    // Renders are looked up by the source between the fences. The third value is the width in
    // inches, which comes back below as 5.50in.
    renders.insert(QStringLiteral("graph TD"), { "<svg/>", "PNG", 5.5, 2 });
    renders.insert(QStringLiteral("graph LR"), { "<svg/>", "PNG2", 1, 1 });
    // The first and third fences count as diagrams, the first in spite of its capital letter. The
    // second has the same source as the first, and so a render, but the extra word after the
    // language keeps it as code.
    const QString text
        = QStringLiteral("a\n```Mermaid\ngraph TD\n```\n```mermaid title\ngraph TD\n```\n```mermaid\ngraph LR\n```");
    const QHBindEngine::Diagrams diagrams = QHBindEngine::replaceDiagrams(text, renders, true);
    ASSERT_EQ(diagrams.figures.size(), 2);
    EXPECT_EQ(diagrams.figures[0].first, "<!--QH-MERMAID-0-->");
    // Markers count the figures made, not the fences met: the skipped second fence uses up no
    // number, so the third fence gets 1.
    EXPECT_EQ(diagrams.figures[1].first, "<!--QH-MERMAID-1-->");
    EXPECT_TRUE(diagrams.figures[0].second.contains("style=\"width: 5.50in; max-width: 100%; height: auto;\""));
    EXPECT_TRUE(diagrams.figures[0].second.contains(QString::fromLatin1(QByteArray("PNG").toBase64())));
    // The marker is put on its own line with line breaks around it, so it stays apart from the
    // paragraph before and the fence after.
    EXPECT_EQ(diagrams.text, "a\n\n<!--QH-MERMAID-0-->\n\n```mermaid title\ngraph TD\n```\n\n<!--QH-MERMAID-1-->\n");
    // The last argument decides what happens to a diagram without a render: true leaves its source
    // as a code block, false puts a caption in its place. The caption goes straight into the text,
    // without a marker.
    EXPECT_EQ(QHBindEngine::replaceDiagrams(text, {}, true).text, text);
    EXPECT_EQ(QHBindEngine::replaceDiagrams("```mermaid\nx\n```", {}, false).text,
        QString::fromUtf8("\n<figure class=\"bind-mermaid-caption\"><em>(diagram — view source)</em></figure>\n"));
    EXPECT_EQ(QHBindEngine::replaceDiagrams("no fences", renders, true).text, "no fences");

    QHBindSpec spec;
    // A whole bind has to swap the marker for its figure again after the Markdown is converted;
    // this checks the end of that path.
    const QString html = bound({ { "C", "```mermaid\ngraph TD\n```", QHBindNoteRole::chapter } }, spec, renders);
    EXPECT_TRUE(html.contains("<figure class=\"bind-mermaid\">\n<img alt=\"diagram\" src=\"data:image/png;base64,"));
}

TEST(BindEngine, ContentsListPartsAndChaptersToTheirDepth)
{
    QHBindSpec spec;
    // The values are whether to include the contents, their title, and how deep they go: depth 1
    // lists parts, depth 2 chapters as well. The ampersand in the title tests the escaping.
    spec.frontMatter.tableOfContents = { true, QStringLiteral("Tom & Jerry"), 2 };
    const QList<QHBindNoteInput> notes { { "One", "p", QHBindNoteRole::part }, { "A", "a", QHBindNoteRole::chapter },
        { "Two", "p", QHBindNoteRole::part }, { "B", "b", QHBindNoteRole::chapter },
        { "C", "c", QHBindNoteRole::chapter } };
    const QString text = QHBindEngine::insertContents(
        QHBindAssembler::assemble(notes, spec, "novel", "", QHBindTest::bindDate(), english), spec);
    // Chapter numbers run on across parts: C is the second chapter of part two but gets the id
    // bind-toc-chapter-3.
    for (const char *id : { "bind-toc-part-1", "bind-toc-part-2", "bind-toc-chapter-1", "bind-toc-chapter-3" })
        EXPECT_TRUE(text.contains(QStringLiteral("id=\"%1\"").arg(id))) << id;
    // The search text stops before the closing quote, so it counts both kinds of entry: two parts
    // and three chapters. The next line includes the quote and counts the parts alone.
    EXPECT_EQ(text.count("<li class=\"bind-toc-entry"), 5);
    EXPECT_EQ(text.count("bind-toc-entry-part\""), 2);
    EXPECT_TRUE(text.startsWith("\n<nav class=\"bind-toc\" aria-label=\"Contents\">\n"
                                "<h1 class=\"bind-toc-title\">Tom &amp; Jerry</h1>\n"));
    EXPECT_TRUE(text.contains("<a href=\"#bind-toc-chapter-1\">Chapter 1 A</a><span class=\"toc-page\" "
                              "data-target-id=\"bind-toc-chapter-1\"></span>"));
    // The heading carries the id that its entry links to, so the numbering of entries and headings
    // must stay in step.
    EXPECT_TRUE(text.contains("</nav>\n\n<h1 class=\"bind-part\" id=\"bind-toc-part-1\">"));

    spec.frontMatter.tableOfContents.maxDepth = 1;
    const QString chaptersOnly = QHBindAssembler::assemble({ notes[1], notes[3] }, spec, "novel", "", {}, english);
    // At depth 1 a book without parts has nothing to list. The text then comes back untouched,
    // with no empty list and no ids on its headings.
    EXPECT_EQ(QHBindEngine::insertContents(chaptersOnly, spec), chaptersOnly);

    // The contents are ours after conversion too, and the title of the document is escaped.
    spec.frontMatter.tableOfContents.maxDepth = 2;
    // The placeholder is filled in before the escaping, so the brackets around it are escaped
    // together with its value.
    spec.frontMatter.titlePage.title = QStringLiteral("<{tag_name}> & co");
    const QString html = bound(notes, spec);
    EXPECT_TRUE(html.contains("<title>&lt;novel&gt; &amp; co</title>"));
    EXPECT_TRUE(html.contains("<nav class=\"bind-toc\" aria-label=\"Contents\">"));
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>"));
    EXPECT_TRUE(html.endsWith("</body>\n</html>"));
}

TEST(BindEngine, FootnotesMoveToTheEndsOfTheirChapters)
{
    QHBindSpec spec;
    spec.filters.footnotePlacement = QHBindFootnotePlacement::endOfChapter;
    // Chapter B uses the footnote that A defines, and C defines one that no chapter refers to.
    // Together they cover sharing between chapters and leftovers.
    const QList<QHBindNoteInput> notes { { "A", "One[^a] and[^u].\n\n[^a]: First.\n[^u]: Unused?",
                                             QHBindNoteRole::chapter },
        { "B", "Two[^a].", QHBindNoteRole::chapter },
        { "C", "Three[^c].\n\n[^c]: Third.\n\n[^z]: Never.", QHBindNoteRole::chapter } };
    const QString html = bound(notes, spec);
    // Only A and C get a section. B's one footnote was already placed at the end of A.
    EXPECT_EQ(html.count("<section class=\"footnotes footnotes-chapter\">"), 2);
    // This heading has no id because the spec asks for no contents; with them the heading would
    // carry an id and the search would find nothing.
    const qsizetype chapterTwo = html.indexOf("<h1 class=\"bind-chapter\">Chapter 2");
    const qsizetype firstSection = html.indexOf("footnotes-chapter");
    EXPECT_LT(firstSection, chapterTwo);
    EXPECT_GT(html.indexOf("id=\"fn-c\""), html.indexOf("<h1 class=\"bind-chapter\">Chapter 3"));
    // An id may occur once in a document, so a note used by two chapters is printed once and both
    // references lead to it.
    EXPECT_EQ(html.count("id=\"fn-a\""), 1);
    // A footnote no chapter names goes into the last section.
    EXPECT_GT(html.indexOf("id=\"fn-z\""), html.lastIndexOf("<section class=\"footnotes\">"));
    EXPECT_LT(html.lastIndexOf("footnotes-chapter"), html.lastIndexOf("<section class=\"footnotes\">"));

    spec.filters.footnotePlacement = QHBindFootnotePlacement::perPage;
    const QString single = bound(notes, spec);
    // The open-ended search text matches either kind of section, so the count of one covers the
    // whole document.
    EXPECT_EQ(single.count("<section class=\"footnotes"), 1);
    EXPECT_FALSE(single.contains("class=\"footnotes footnotes-chapter\""));
}

TEST(BindEngine, CodeColourRulesFollowTheFilter)
{
    QHBindSpec spec;
    const QList<QHBindNoteInput> notes { { "C", "```json\n{\"a\": 1}\n```", QHBindNoteRole::chapter } };
    const QString coloured = bound(notes, spec);
    EXPECT_TRUE(coloured.contains("/* Highlight.js \u2014 Quillhive Light */\n.hljs { background: transparent; }\n"
                                  ".hljs-keyword,\n.hljs-selector-tag { color: #ad3da4; font-weight: 600; }"));
    // A bind writes the colour rules but does not colour the code itself: the block has just its
    // language class until a highlighter rewrites it.
    EXPECT_TRUE(coloured.contains("<code class=\"language-json\">"));
    spec.filters.syntaxHighlightCode = false;
    EXPECT_FALSE(bound(notes, spec).contains("hljs"));
}

// The goldens are the files under tests/fixtures/Bind/golden; QH_BIND_WRITE_GOLDEN=1 writes them
// afresh from what the code makes now.
TEST(BindEngine, TheFixtureNovelBindsToItsGoldenFilesWithEachBuiltInStyle)
{
    // A failed assertion inside this helper ends the helper, not this test; the check of the
    // titles below then reports the missing notes.
    QHBindTest::indexCollection();
    const QList<QHBindNoteInput> notes
        = QHBindGather::gatherTagNotes(QHModelContainer::shared().container(), QStringLiteral("novel"));
    QStringList titles;
    for (const QHBindNoteInput &note : notes)
        titles << note.noteTitle;
    // Checking the order first shows a gathering problem as a short list instead of a long
    // difference in every golden file. The check does not stop the test, so a write run with wrong
    // titles still overwrites the goldens.
    EXPECT_EQ(titles,
        QStringList({ "Title Page", "Dedication", "Part One", "Arrival", "Rooms", "Lanterns", "Frost", "Departure",
            "Second Book" }));
    const bool write = qEnvironmentVariableIntValue("QH_BIND_WRITE_GOLDEN") == 1;
    // The style is taken by value so that the contents can be switched on for this test alone.
    for (QHBindSpec spec : QHBindSpec::iOSStyles()) {
        spec.frontMatter.tableOfContents.include = true;
        // The Markdown has its own golden so that a change in assembling can be told from a change
        // in the conversion to HTML.
        const QString markdown = QHBindAssembler::assemble(
            notes, spec, QStringLiteral("novel"), QStringLiteral("A. B. Sample"), QHBindTest::bindDate(), english);
        const QString html = bound(notes, spec);
        // File names come from the style's name in lower case with hyphens for spaces, so renaming
        // a style means renaming its two goldens.
        const QString base = QStringLiteral("Bind/golden/") + spec.name.toLower().replace(u' ', u'-');
        if (write) {
            QHTest::writeFile(QHTest::fixturePath({}) + base + ".md", markdown.toUtf8());
            QHTest::writeFile(QHTest::fixturePath({}) + base + ".html", html.toUtf8());
            // A write run compares nothing, so it says nothing about whether the new files are
            // right; run the test again without the variable to compare.
            continue;
        }
        EXPECT_EQ(markdown, QHTest::readFixture(base + ".md")) << base.toStdString();
        EXPECT_EQ(html, QHTest::readFixture(base + ".html")) << base.toStdString();
    }
}

TEST(BindEngine, AHostileNoteBoundAsAChapterCarriesNoScript)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "no python3";
    QHBindSpec spec;
    spec.frontMatter.tableOfContents.include = true;
    QString body = QHTest::readFixture(QStringLiteral("Rendering/injection.md"));
    // This heading copies the class of the assembler's own chapter headings, so the test also
    // covers note text that looks like generated markup.
    body.prepend(QStringLiteral("<h1 class=\"bind-chapter\"><img src=x onerror=alert(0)></h1>\n\n"));
    const QString html = bound({ { "Hostile", body, QHBindNoteRole::chapter } }, spec);
    QProcess check;
    // The page is read by an HTML parser instead of searched as text, because escaped markup may
    // still show words such as "onerror". The parser gives names in lower case and decodes
    // attribute values, and the script removes tabs and spaces before looking for a javascript
    // address.
    check.start(python, { QStringLiteral("-c"), QStringLiteral(R"(
import sys
from html.parser import HTMLParser
found = []
class P(HTMLParser):
    def handle_starttag(self, tag, attrs):
        if tag == 'script':
            found.append('script element')
        for name, value in attrs:
            if name.startswith('on'):
                found.append(name + ' attribute on ' + tag)
            if value and 'javascript:' in value.replace('\t', '').replace(' ', '').lower():
                found.append('javascript address in ' + name)
P().feed(sys.stdin.read())
print('\n'.join(found))
)") });
    check.write(html.toUtf8());
    // The script reads its input to the end, so without closing the channel it would wait until
    // the timeout.
    check.closeWriteChannel();
    ASSERT_TRUE(check.waitForFinished(30000));
    // A script that crashed would also print no findings, so the empty output below counts only
    // together with this exit code.
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(check.readAllStandardOutput()).trimmed(), "");
}
