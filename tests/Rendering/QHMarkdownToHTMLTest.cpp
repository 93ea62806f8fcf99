// A note's Markdown to an HTML body: the structural passes, the dialect's inline syntax and task
// lines, admonitions and footnotes, pictures and attachments, and the allow list at the end.

#include "QHCore/Rendering/QHHTMLSanitizer.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "tests/Rendering/QHHTMLInjectionCheck.h"
#include "tests/Rendering/QHRenderTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using Options = QHMarkdownToHTML::SharingOptions;
using Handling = QHMarkdownToHTML::SharingOptions::AttachmentHandling;

// The short form for tests that need no task identities: both id arguments are empty and the
// checkboxes are not clickable. Hard breaks are on unless a test turns them off.
QString body(const QString &markdown, const Options &options = Options::preview(), bool hardBreaks = true)
{
    return QHMarkdownToHTML::htmlBody(markdown, options, {}, {}, false, hardBreaks);
}

// A file that cannot be opened reads as empty text. Tests that convert a fixture therefore assert
// first that it is not empty, or they would pass on nothing.
QString fixture(const QString &name)
{
    QFile file(QHTest::fixturePath(QStringLiteral("Rendering/")) + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

const QUuid kFirst = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
// The letters matter: QUuid writes lower case by itself, so finding this id in capitals in the
// HTML shows that the converter changes the case. The first id has only digits and could not show
// it.
const QUuid kSecond = QUuid::fromString(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));

} // namespace

TEST(QHMarkdownToHTML, StructuralPasses)
{
    struct Case {
        QString markdown;
        QString expected;
    };
    // Many of these differ from plain CommonMark, where "Text" over "---" is a heading, "plain"
    // after a quote continues the quote and a tab starts a code block. Here each line keeps its
    // own meaning. Nested lists may start at any depth: the two tabs before "- a" are dropped and
    // only the extra one before "- b" nests. Inside a fence a leading tab becomes four spaces.
    // Front matter without a closing line is read as a rule followed by text.
    const QList<Case> cases {
        { "", "" },
        { "Text\n---", "<p>Text</p>\n<hr />\n" },
        { "Text\n- item", "<p>Text</p>\n<ul>\n<li>item</li>\n</ul>\n" },
        { "> quoted\nplain", "<blockquote>\n<p>quoted</p>\n</blockquote>\n<p>plain</p>\n" },
        { "Text\n| a |\n| - |\n| 1 |",
            "<p>Text</p>\n<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n</tr>\n"
            "</tbody>\n</table>\n" },
        { "- a\n\t- b\n\t\t- c", "<ul>\n<li>a\n<ul>\n<li>b\n<ul>\n<li>c</li>\n</ul>\n</li>\n</ul>\n</li>\n</ul>\n" },
        { "\t\t- a\n\t\t\t- b", "<ul>\n<li>a\n<ul>\n<li>b</li>\n</ul>\n</li>\n</ul>\n" },
        { "\tindented prose", "<p>indented prose</p>\n" },
        { "\t```\n\tcode\n\t```", "<pre><code>    code\n</code></pre>\n" },
        { "a <script>x</script>", "<p>a &lt;script&gt;x&lt;/script&gt;</p>\n" },
        { "```\n<script>\n```", "<pre><code>&amp;lt;script&gt;\n</code></pre>\n" },
        { "<!-- c -->\ntext", "<!-- c -->\n<p>text</p>\n" },
        { "---\ntitle: x\n---\nBody", "<p>Body</p>\n" },
        { "---\n---\nBody", "<p>Body</p>\n" },
        { "---\nnever closed\nBody", "<hr />\n<p>never closed<br />\nBody</p>\n" },
        { "one\ntwo", "<p>one<br />\ntwo</p>\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markdown.toStdString());
        EXPECT_EQ(body(c.markdown), c.expected);
    }
    // Without hard breaks the line feed stays in the paragraph, where a browser shows it as a
    // space.
    EXPECT_EQ(body("one\ntwo", Options::preview(), false), "<p>one\ntwo</p>\n");
    // The preset is copied before it is changed; the same comment passes through to the HTML in
    // the table above, where the option is off.
    Options stripping = Options::preview();
    stripping.stripComments = true;
    EXPECT_EQ(body("<!-- c -->\ntext", stripping), "<p>text</p>\n");
}

TEST(QHMarkdownToHTML, FrontMatterIsTheNoteFormats)
{
    // An empty block closes on its second line; a block that never closes is no block at all.
    EXPECT_EQ(QHMarkdownToHTML::stripFrontMatter("---\n---\nBody\n---\nmore"), "Body\n---\nmore");
    // A carriage return before the line feed does not keep the closing line from being recognized,
    // and the one after the closer is removed with it.
    EXPECT_EQ(QHMarkdownToHTML::stripFrontMatter("---\ntitle: a\r\n---\r\nBody"), "Body");
    EXPECT_EQ(QHMarkdownToHTML::stripFrontMatter("---\nno closer"), "---\nno closer");
    // Front matter has to begin on the very first line, so a later "---" is left in the text.
    EXPECT_EQ(QHMarkdownToHTML::stripFrontMatter("Plain\n---\n"), "Plain\n---\n");
}

TEST(QHMarkdownToHTML, InlineSyntax)
{
    struct Case {
        QString line;
        QString expected;
    };
    // The address is built from the title alone, trimmed and without its heading: "Plan A#Goals"
    // opens "Plan A". Only a link with an alias also stores its source in data-qh-wiki, with "#"
    // written as a character reference that a browser turns back into "#". A tag needs more than
    // the digit in "#1" and no letter before the sign. A date takes eight digits, so "@2024010"
    // stays text. A task field counts only after other text, so "due:today" alone is left as it
    // is.
    const QList<Case> preview {
        { "see [[Plan A]]", "see <a class=\"backlink\" href=\"quillhive://open?title=Plan%20A\">Plan A</a>" },
        // The anchor points at the note the link names and shows its alias.
        { "[[Plan A|the plan]]",
            "<a class=\"backlink\" data-qh-wiki=\"Plan A|the plan\" href=\"quillhive://open?title=Plan%20A\">the "
            "plan</a>" },
        { "[[Plan A#Goals]]", "<a class=\"backlink\" href=\"quillhive://open?title=Plan%20A\">Plan A#Goals</a>" },
        { "[[ Plan \"A\" #Goals|<b>]]",
            "<a class=\"backlink\" data-qh-wiki=\" Plan &quot;A&quot; &#35;Goals|&lt;b&gt;\" "
            "href=\"quillhive://open?title=Plan%20%22A%22\">&lt;b&gt;</a>" },
        { "#work and #a/b-c", "<span class=\"qh-tag\">#work</span> and <span class=\"qh-tag\">#a/b-c</span>" },
        { "# heading, a#b, #1", "# heading, a#b, #1" },
        { "on @20240105", "on <span class=\"qh-dateref\">@20240105</span>" },
        { "@2024010 x@20240105", "@2024010 x@20240105" },
        { "due:today", "due:today" },
        { "x due:today", "x <span class=\"qh-taskmeta\">due:today</span>" },
        { "==a== ::b::", "<mark>a</mark> <mark>b</mark>" },
        { "[[x\" onmouseover=\"y]]",
            "<a class=\"backlink\" href=\"quillhive://open?title=x%22%20onmouseover%3D%22y\">x&quot; "
            "onmouseover=&quot;y</a>" },
        { "x id:<b>", "x <span class=\"qh-taskmeta\">id:&lt;b&gt;</span>" },
    };
    for (const Case &c : preview) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(QHMarkdownToHTML::renderInlineSyntax(c.line, Options::preview()), c.expected);
    }
    Options sharing = Options::sharing();
    // Tag and task field disappear but the spaces around them stay, which is why the result has
    // two spaces after "a" and one at the end.
    EXPECT_EQ(QHMarkdownToHTML::renderInlineSyntax("a #tag [[Plan]] due:x", sharing), "a  Plan ");
    Options spans = Options::preview();
    spans.backlinkClickable = false;
    EXPECT_EQ(QHMarkdownToHTML::renderInlineSyntax("[[Plan]]", spans), "<span class=\"backlink\">Plan</span>");
    Options resolving = Options::preview();
    // Stands in for a lookup of notes: a value becomes the id in the address, and no value turns
    // the link into plain text.
    resolving.backlinkResolver = [](const QString &target) -> std::optional<QString> {
        return target == u"Known" ? std::optional<QString>(QStringLiteral("ID-1")) : std::nullopt;
    };
    EXPECT_EQ(QHMarkdownToHTML::renderInlineSyntax("[[Known]] [[Unknown]]", resolving),
        "<a class=\"backlink\" href=\"quillhive://open?id=ID-1\">Known</a> Unknown");
    // The resolver is asked for the title without its heading, so "Known#Goals" finds "Known". A
    // link that has only a heading, as "#Known" does, names no other note and becomes its alias.
    EXPECT_EQ(
        QHMarkdownToHTML::renderInlineSyntax("[[Known#Goals|known]] [[Unknown|not yet]] [[#Known|here]]", resolving),
        "<a class=\"backlink\" data-qh-wiki=\"Known&#35;Goals|known\" href=\"quillhive://open?id=ID-1\">known</a> "
        "not yet here");
    // Even as a span that cannot be clicked, an aliased link keeps its source in data-qh-wiki.
    EXPECT_EQ(
        QHMarkdownToHTML::renderInlineSyntax("[[Plan|the plan]]", spans),
        "<span class=\"backlink\" data-qh-wiki=\"Plan|the plan\">the plan</span>");
    // Flattening goes before the resolver: even a note that is found becomes plain text, with the
    // alias if there is one.
    resolving.flattenBacklinks = true;
    EXPECT_EQ(QHMarkdownToHTML::renderInlineSyntax("[[Known]]", resolving), "Known");
    EXPECT_EQ(QHMarkdownToHTML::renderInlineSyntax("[[Known|known]]", resolving), "known");
}

TEST(QHMarkdownToHTML, TaskLinesAndIdentities)
{
    // Ids are given out in order to the tasks found: the first to "one", the second to "two", and
    // "three" gets none because the list has run out. The line inside the fence is no task and
    // stays as text.
    const QString note = QStringLiteral("- [ ] one\n- [/] two\n- [-] three\n```\n- [ ] code\n```");
    const QString html = QHMarkdownToHTML::htmlBody(note, Options::preview(), { kFirst, kSecond }, {}, true, true);
    EXPECT_TRUE(html.contains(
        QStringLiteral("<input type=\"checkbox\" data-task-id=\"11111111-2222-3333-4444-555555555555\" /> one")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<input type=\"checkbox\" class=\"qh-inprogress\" data-task-id=\"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\" />")))
        << html.toStdString();
    // A cancelled task is disabled although checkboxes are clickable in this call.
    EXPECT_TRUE(
        html.contains(QStringLiteral("<input type=\"checkbox\" checked=\"\" class=\"qh-cancelled\" disabled=\"\" />")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("- [ ] code"))) << html.toStdString();

    // With the fifth argument false the checkbox is disabled but still carries its id, so the page
    // can still tell which task it is.
    const QString fixed = QHMarkdownToHTML::htmlBody("- [ ] one", Options::preview(), { kFirst }, {}, false, true);
    EXPECT_TRUE(fixed.contains(QStringLiteral("disabled=\"\" data-task-id=\"11111111-2222-3333-4444-555555555555\"")))
        << fixed.toStdString();

    // By line: ids go to the lines named; comment stripping takes them away again.
    const QHash<int, QUuid> byLine { { 2, kSecond } };
    const QString lines = QStringLiteral("- [ ] a\ntext\n- [x] b");
    const QString embedded = QHMarkdownToHTML::htmlBody(lines, Options::preview(), { kFirst }, byLine, false, true);
    EXPECT_EQ(embedded.count(QStringLiteral("data-task-id")), 1);
    EXPECT_TRUE(embedded.contains(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE")));
    Options stripping = Options::preview();
    stripping.stripComments = true;
    // The ids do not survive comment stripping even when they are passed in by line, so an export
    // made with that option carries none.
    EXPECT_FALSE(QHMarkdownToHTML::htmlBody(lines, stripping, {}, byLine, false, true).contains("data-task-id"));

    // Only the task line itself is removed. Its indented child stays as a list item, and so does
    // an item written with a star, which this mode does not count as a task line.
    Options dropLines = Options::preview();
    dropLines.taskMode = QHMarkdownToHTML::TaskExportMode::stripLines;
    const QString dropped = body("- [ ] gone\n\t- child stays\n* [ ] star stays", dropLines);
    EXPECT_FALSE(dropped.contains(QStringLiteral("gone")));
    EXPECT_TRUE(dropped.contains(QStringLiteral("child stays")));
    EXPECT_TRUE(dropped.contains(QStringLiteral("star stays")));
}

TEST(QHMarkdownToHTML, TaskIDsByLineAndWikiTargets)
{
    // Each paragraph gets a range that starts at 0, so the line numbers expected below cannot come
    // from the ranges; they follow from the line feeds in the texts.
    const auto paragraph = [](const QString &text, ParagraphType type, bool inCode = false) {
        Paragraph p(QHRange { 0, text.size() }, std::nullopt);
        p.text = text;
        p.type = type;
        p.inCodeBlock = inCode;
        return p;
    };
    EXPECT_TRUE(QHMarkdownToHTML::taskIDsByLine({}).isEmpty());
    // The lines are "Title" 0, "a" 1, "code" 2 and "b" 3. The paragraph without text takes up no
    // line; if it did, "b" would be expected at 4.
    QList<Paragraph> paragraphs { paragraph("Title\n", ParagraphType::heading(1)),
        paragraph("- [ ] a\n", ParagraphType::task()), paragraph("- [x] code\n", ParagraphType::doneTask(), true),
        Paragraph(QHRange { 0, 0 }, std::nullopt), paragraph("- [/] b", ParagraphType::inProgressTask()) };
    // Given a task type so that its empty text, and not its type, is what keeps it out of the
    // result.
    paragraphs[3].type = ParagraphType::task();
    const QHash<int, QUuid> ids = QHMarkdownToHTML::taskIDsByLine(paragraphs);
    // Two of the four task paragraphs count: the one in a code block is left out as well, though
    // its line still moves the numbers after it.
    EXPECT_EQ(ids.size(), 2);
    EXPECT_EQ(ids.value(1), paragraphs[1].id);
    EXPECT_EQ(ids.value(3), paragraphs[4].id);

    Options stripping = Options::preview();
    stripping.stripComments = true;
    // The first three links all come down to "A" once alias, heading and spaces are cut off, and
    // "[[#c]]" names no note. Links inside a fence are collected too, so the result can hold more
    // titles than the page will link.
    const QString note = QStringLiteral("[[A]] and [[A|a]] [[ A#b]] [[#c]]\n<!-- [[Hidden]] -->\n```\n[[Code]]\n```");
    EXPECT_EQ(QHMarkdownToHTML::wikiLinkTargets(note, Options::preview()), (QSet<QString> { "A", "Hidden", "Code" }));
    // "Hidden" is found only while comments are kept, so the options given here should be those of
    // the conversion that uses the result.
    EXPECT_EQ(QHMarkdownToHTML::wikiLinkTargets(note, stripping), (QSet<QString> { "A", "Code" }));
}

TEST(QHMarkdownToHTML, Admonitions)
{
    struct Case {
        QString markdown;
        QString expected;
    };
    // The kind is read without regard to case and gives both the class and the title. Lines next
    // to each other are joined by a break, and a bare ">" starts a new paragraph. A line continues
    // the box only with a space after the ">" or nothing at all, so ">text" ends it and stays in
    // the Markdown. Without any text the body element is left out.
    const QList<Case> cases {
        { "> [!tip]",
            "\n<div class=\"qh-admonition qh-admonition-tip\">\n<div "
            "class=\"qh-admonition-title\">Tip</div>\n</div>\n" },
        { "> [!NOTE] first\n> second\n>\n> third",
            "\n<div class=\"qh-admonition qh-admonition-note\">\n<div class=\"qh-admonition-title\">Note</div>\n"
            "<div class=\"qh-admonition-body\">\n<p>first<br>second</p>\n<p>third</p>\n</div>\n</div>\n" },
        { "> [!WARNING]\n>text",
            "\n<div class=\"qh-admonition qh-admonition-warning\">\n"
            "<div class=\"qh-admonition-title\">Warning</div>\n</div>\n\n>text" },
        { "> [!CAUTION] a <b>\"x\"</b>",
            "\n<div class=\"qh-admonition qh-admonition-caution\">\n<div class=\"qh-admonition-title\">Caution</div>\n"
            "<div class=\"qh-admonition-body\">\n<p>a &lt;b&gt;&quot;x&quot;&lt;/b&gt;</p>\n</div>\n</div>\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markdown.toStdString());
        EXPECT_EQ(QHMarkdownToHTML::renderAdmonitions(c.markdown), c.expected);
    }
    // A second marker starts a box of its own and is not read as text of the first.
    EXPECT_EQ(
        QHMarkdownToHTML::renderAdmonitions("> [!NOTE]\n> [!TIP]").count(QStringLiteral("qh-admonition-title")), 2);
    // The body keeps the preview's syntax whatever the options.
    const QString shared = body("> [!IMPORTANT] #tag [[Plan]] **b**", Options::sharing());
    // Sharing options remove tags from ordinary text, so this span can only come from the body
    // being rendered with the preview's syntax.
    EXPECT_TRUE(shared.contains(QStringLiteral("<span class=\"qh-tag\">#tag</span>"))) << shared.toStdString();
    EXPECT_TRUE(shared.contains(QStringLiteral("<a class=\"backlink\" href=\"quillhive://open?title=Plan\">Plan</a>")));
    EXPECT_TRUE(shared.contains(QStringLiteral("<strong>b</strong>")));
}

TEST(QHMarkdownToHTML, Footnotes)
{
    // Without a definition the text comes back unchanged, with no empty section at its end.
    EXPECT_EQ(QHMarkdownToHTML::renderFootnotes("no definitions [^x]"), "no definitions [^x]");
    // Numbers follow the order of the definitions, not of the references: "b" is referred to first
    // but is defined second, so it shows 2 both times. The second definition of "a" is dropped,
    // and a reference without a definition stays as text.
    const QString out = QHMarkdownToHTML::renderFootnotes(
        "a[^b] c[^a] d[^b] e[^none]\n[^a]: first\n[^b]: second *em*\n[^a]: ignored");
    EXPECT_EQ(out,
        "a<sup class=\"footnote-ref\"><a href=\"#fn-b\" id=\"fnref-b\">2</a></sup> "
        "c<sup class=\"footnote-ref\"><a href=\"#fn-a\" id=\"fnref-a\">1</a></sup> "
        "d<sup class=\"footnote-ref\"><a href=\"#fn-b\" id=\"fnref-b\">2</a></sup> e[^none]\n\n"
        "<section class=\"footnotes\">\n<hr>\n<ol>\n"
        "<li id=\"fn-a\"><p>first <a href=\"#fnref-a\" class=\"footnote-backref\">↩</a></p></li>\n"
        "<li id=\"fn-b\"><p>second <em>em</em> <a href=\"#fnref-b\" class=\"footnote-backref\">↩</a></p></li>\n"
        "</ol>\n</section>\n");
    // Definitions inside fences still count; their text is escaped like any other.
    const QString fenced = body("x[^n]\n```\n[^n]: <i>y</i>\n```");
    EXPECT_TRUE(fenced.contains(QStringLiteral("<li id=\"fn-n\"><p>&lt;i&gt;y&lt;/i&gt; "))) << fenced.toStdString();
}

TEST(QHMarkdownToHTML, PicturesAndAttachments)
{
    struct Case {
        QString markdown;
        Handling handling;
        bool anyType;
        QString expected;
    };
    // A size becomes a style on local pictures only; a web address keeps its fragment, because it
    // may belong to the address. A picture with alt text that stands alone becomes a figure. When
    // stripped, a document link alone in its paragraph vanishes, while one within a sentence
    // leaves its label. A chip that stands alone is a card, and one within text is not. An
    // extension that is not a known document type, such as "obj", makes a chip only when any type
    // is allowed.
    const QList<Case> cases {
        { "x ![cat](a.png#300)", Handling::strip, false,
            "<p>x <img src=\"a.png\" alt=\"cat\" style=\"max-width:300px;max-height:none;\" /></p>\n" },
        { "x ![cat](a.png#300x200)", Handling::strip, false,
            "<p>x <img src=\"a.png\" alt=\"cat\" style=\"max-width:300px;max-height:200px;\" /></p>\n" },
        { "x ![cat](a.png#hide)", Handling::strip, false, "<p>x <img src=\"a.png\" alt=\"cat\" /></p>\n" },
        { "x ![cat](https://e.com/a.png#300)", Handling::strip, false,
            "<p>x <img src=\"https://e.com/a.png#300\" alt=\"cat\" /></p>\n" },
        { "![Sunset](s.jpg)", Handling::strip, false,
            "<figure class=\"qh-figure\"><img src=\"s.jpg\" alt=\"Sunset\" "
            "/><figcaption>Sunset</figcaption></figure>\n" },
        { "![](s.jpg)", Handling::strip, false, "<p><img src=\"s.jpg\" alt=\"\" /></p>\n" },
        { "![](report.pdf)", Handling::chip, false,
            "<p><a class=\"qh-attachment qh-attachment-card\" href=\"report.pdf\"><span "
            "class=\"qh-attachment-badge\">PDF"
            "</span><span class=\"qh-attachment-name\">report.pdf</span></a></p>\n" },
        { "[Plan](plan.pdf)", Handling::strip, false, "\n" },
        { "See [Plan](plan.pdf) now", Handling::strip, false, "<p>See Plan now</p>\n" },
        { "[Plan](plan.pdf#200)", Handling::keepLinks, false, "<p><a href=\"plan.pdf\">Plan</a></p>\n" },
        { "[Mail](mailto:a@b.pdf)", Handling::chip, false, "<p><a href=\"mailto:a@b.pdf\">Mail</a></p>\n" },
        { "x ![m](model.obj)", Handling::chip, false, "<p>x <img src=\"model.obj\" alt=\"m\" /></p>\n" },
        { "x ![](model.obj)", Handling::chip, true,
            "<p>x <a class=\"qh-attachment\" href=\"model.obj\"><span class=\"qh-attachment-badge\">OBJ</span>"
            "<span class=\"qh-attachment-name\">model.obj</span></a></p>\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markdown.toStdString());
        // A fresh copy for each case, so the handling of one case does not carry over to the next.
        Options options = Options::preview();
        options.attachmentHandling = c.handling;
        options.attachmentsMayBeAnyType = c.anyType;
        EXPECT_EQ(body(c.markdown, options), c.expected);
    }
    // The bar is escaped because a plain one would end the table cell. The size still applies
    // there, and the style also gets an automatic height, which pictures outside tables do not
    // have.
    const QString cell = body("| a |\n| - |\n| ![cat\\|200](c.png) |");
    EXPECT_TRUE(cell.contains(
        QStringLiteral("<img src=\"c.png\" alt=\"cat\" style=\"max-width:200px;max-height:none;height:auto;\" />")))
        << cell.toStdString();
    // Outside a table the bar and the number are taken off the alt text, but no size is written.
    EXPECT_EQ(body("x ![cat|200](c.png)"), "<p>x <img src=\"c.png\" alt=\"cat\" /></p>\n");
    // The slashes in the alt and title texts must not be taken for the end of the tag: the style
    // goes after the last attribute.
    EXPECT_EQ(QHMarkdownToHTML::applySizeFragments("<img src=\"a.png#300\" alt=\"a/b\" title=\"c/d\" />"),
        "<img src=\"a.png\" alt=\"a/b\" title=\"c/d\" style=\"max-width:300px;max-height:none;\" />");
}

TEST(QHMarkdownToHTML, BlockWebImages)
{
    // The same web picture twice, because its place decides the result: alone it is a figure,
    // within a sentence it is not.
    const QString page = body("![Logo](https://e.com/l.png)\n\nin ![Logo](https://e.com/l.png) and ![](local.png)");
    const QString blocked = QHMarkdownToHTML::blockWebImages(page);
    // In a figure the caption already shows the alt text, so the link carries a general notice
    // instead.
    EXPECT_TRUE(
        blocked.contains(QStringLiteral("<a href=\"quillhive-blocked:image\" class=\"qh-web-image-blocked\">Web "
                                        "image not loaded</a><figcaption>Logo</figcaption>")))
        << blocked.toStdString();
    // Within a sentence there is no caption, so the alt text becomes the link's own text and the
    // sentence still reads.
    EXPECT_TRUE(blocked.contains(
        QStringLiteral("in <a href=\"quillhive-blocked:image\" class=\"qh-web-image-blocked\">Logo</a> and")));
    EXPECT_TRUE(blocked.contains(QStringLiteral("<img src=\"local.png\" alt=\"\" />")));
    // Raw pictures written with single quotes or none come out of the body double-quoted.
    const QString raw
        = QHMarkdownToHTML::blockWebImages(body("<img src='https://e.com/a.png'> <img src=https://e.com/b.png>"));
    // Blocking runs on the finished body, so it meets both raw forms in one spelling.
    EXPECT_FALSE(raw.contains(QStringLiteral("<img"))) << raw.toStdString();
}

namespace {

// One raw HTML piece through the token allow list, as text.
QString piece(const QString &html)
{
    // Held in a variable because the call receives a bare pointer into it. The length is counted
    // in UTF-8 bytes, which for text outside ASCII is more than the length of the QString.
    const QByteArray source = html.toUtf8();
    return QString::fromUtf8(QHHTMLSanitizer::allowListPiece(source.constData(), size_t(source.size())));
}

} // namespace

TEST(QHMarkdownToHTML, AllowListOfOnePiece)
{
    struct Case {
        QString html;
        QString expected;
    };
    // References are decoded before the address is judged: "&#106;" is "j", and a tab inside a
    // scheme is ignored as browsers do, so both spell "javascript". A space inside is kept, so "j
    // avascript:x" has no scheme and stays as it was written. Styles are decoded in the same way,
    // which turns "u&#114;l(" into "url(". A refused attribute is dropped and its tag stays. An
    // unquoted value runs up to the next white space or ">", so the slash in "x.png/" belongs to
    // it.
    const QList<Case> cases {
        // Tags stay as they are written: the page around the piece closes them.
        { "<div class=\"x\">\n<div>", "<div class=\"x\">\n<div>" },
        { "</div>\n</DIV >", "</div>\n</div>" },
        // Addresses are read with their references as a browser reads them.
        { "<a href=\"&#106;avascript:x\">a</a>", "<a>a</a>" },
        { "<a href=\"&#x6A avascript:x\">a</a>", "<a href=\"&#x6A avascript:x\">a</a>" },
        { "<a href=\"javascript&colon;x\">a</a>", "<a>a</a>" },
        { "<a href=\"java&Tab;script:x\">a</a>", "<a>a</a>" },
        { "<a href=\"java&unknown;script:x\">a</a>", "<a>a</a>" },
        { "<span style=\"background:u&#114;l(x)\">s</span>", "<span>s</span>" },
        { "<a href=\"https://e.com/?a=1&b=2\">u</a>", "<a href=\"https://e.com/?a=1&b=2\">u</a>" },
        // The first of a repeated attribute counts.
        { "<a href=\"x.md\" href=\"javascript:y\">a</a>", "<a href=\"x.md\">a</a>" },
        { "<a href=\"javascript:y\" href=\"x.md\">a</a>", "<a>a</a>" },
        { "<img src=x.png/ alt='it\"s'>", "<img src=\"x.png/\" alt=\"it&quot;s\" />" },
        { "<input type=checkbox checked><input type=CHECKBOX>",
            "<input type=\"checkbox\" checked=\"\" /><input type=\"CHECKBOX\" />" },
        // Comments that could end early, declarations and an unclosed comment go.
        { "<!-- kept --><!-- a -- b --><!-->c<!--->d", "<!-- kept --><!---->c<!---->d" },
        { "a<?php x ?>b<!DOCTYPE html>c<![CDATA[x]]>d</ x>e</>f", "abcdef" },
        { "a<!-- never closed <script>", "a" },
        // Text: every "<" and ">" that opens no tag, and an "&" that starts no reference.
        { "1 < 2 > 0 & <3 & &amp; <a href=\"x", "1 &lt; 2 &gt; 0 &amp; &lt;3 &amp; &amp; &lt;a href=\"x" },
        { "<svg/onload=alert(1)>", "&lt;svg/onload=alert(1)&gt;" },
        { "<a title=\"<b>\" class=c>t</a>", "<a title=\"&lt;b&gt;\" class=\"c\">t</a>" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        EXPECT_EQ(piece(c.html), c.expected);
    }
    // A refused link is its text, not a link to the page itself; a refused picture loads nothing.
    EXPECT_EQ(QHMarkdownToHTML::htmlBody(QStringLiteral("[click *me*](javascript:x) <vbscript:y>"), Options::preview()),
        QStringLiteral("<p>click <em>me</em> vbscript:y</p>\n"));
    EXPECT_EQ(QHMarkdownToHTML::htmlBody(QStringLiteral("a ![p](javascript:x)"), Options::preview()),
        QStringLiteral("<p>a <img src=\"\" alt=\"p\" /></p>\n"));
}

TEST(QHMarkdownToHTML, AllowList)
{
    struct Case {
        QString html;
        QString expected;
    };
    // Attributes are judged together with their tag: a data address for a picture is kept on an
    // image and dropped on a link. An input passes only as a checkbox; any other kind becomes
    // visible text, as tags outside the list do. References that are already there are not escaped
    // again, so "&amp;" stays as it is.
    const QList<Case> cases {
        { "<p onclick=\"x\" class='c'>a</p>", "<p class=\"c\">a</p>" },
        { "<a href=\"javascript:x\">t</a><a href=\"https://e.com?a=1&amp;b=2\">u</a>",
            "<a>t</a><a href=\"https://e.com?a=1&amp;b=2\">u</a>" },
        { "<img src=\"data:image/png;base64,AAAA\"><img src=\"data:text/html,x\">",
            "<img src=\"data:image/png;base64,AAAA\" /><img />" },
        { "<a href=\"data:image/png;base64,AAAA\">d</a>", "<a>d</a>" },
        { "<span style=\"color:red\">r</span><span style=\"background:URL(x)\">s</span>",
            "<span style=\"color:red\">r</span><span>s</span>" },
        { "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;" },
        { "<kbd>K</kbd><sub>2</sub><sup>3</sup><details><summary>S</summary>D</details>",
            "<kbd>K</kbd><sub>2</sub><sup>3</sup><details><summary>S</summary>D</details>" },
        { "<input type=\"text\" value=\"x\">", "&lt;input type=\"text\" value=\"x\"&gt;" },
        { "<pre>\n\nx</pre>", "<pre>\n\nx</pre>" },
        { "a &amp; b &lt; c", "a &amp; b &lt; c" },
        { "<a href=\"quillhive://open?id=1\">q</a><a href=\"#fn-1\">f</a><a href=\"mailto:a@b\">m</a>",
            "<a href=\"quillhive://open?id=1\">q</a><a href=\"#fn-1\">f</a><a href=\"mailto:a@b\">m</a>" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        EXPECT_EQ(QHHTMLSanitizer::sanitize(c.html), c.expected);
        // The whole-page entry and the one for a single piece have to agree on these cases, so a
        // change to one that misses the other shows up here.
        EXPECT_EQ(piece(c.html), c.expected);
    }
    // An address with a scheme passes only if the scheme is listed, and one without a scheme
    // passes as relative. White space before and inside the scheme is removed first, so the split
    // "javascript" is still recognized. The blocked-image scheme is refused even though
    // blockWebImages writes it: that step runs on the finished body, after the allow list.
    const QList<std::pair<QString, bool>> urls {
        { "http://a", true },
        { "HTTPS://a", true },
        { "mailto:x", true },
        { "quillhive://open", true },
        { "relative/path.png", true },
        { "#anchor", true },
        { "?q", true },
        { "javascript:x", false },
        { " \tjava\nscript:x", false },
        { "vbscript:x", false },
        { "file:///etc/passwd", false },
        { "quillhive-blocked:image", false },
        { "data:image/png;base64,A", false },
    };
    for (const auto &[url, allowed] : urls) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(QHHTMLSanitizer::isAllowedURL(url, false), allowed);
    }
    // The second argument is what lets picture data through: with false, the PNG address in the
    // table above is refused.
    EXPECT_TRUE(QHHTMLSanitizer::isAllowedURL(QStringLiteral("data:image/svg+xml,<svg/>"), true));
}

TEST(QHMarkdownToHTML, InjectionFixtureRunsNoScriptAndStillReads)
{
    const QString note = fixture(QStringLiteral("injection.md"));
    ASSERT_FALSE(note.isEmpty());
    // Both presets are shared objects taken by address, so each round works on a copy and leaves
    // them as they were for other tests.
    for (const Options *options : { &Options::preview(), &Options::sharing() }) {
        Options withChips = *options;
        // Chips for any type of file send the most references through the code that writes HTML of
        // its own, beyond what the Markdown library produces.
        withChips.attachmentHandling = Handling::chip;
        withChips.attachmentsMayBeAnyType = true;
        const QString html = QHMarkdownToHTML::htmlBody(note, withChips, { kFirst }, {}, true, true);
        EXPECT_EQ(QHHTMLInjectionCheck::findings(html), QStringList()) << html.toStdString();
        // Blocking rewrites the HTML after the allow list has run, so its result is examined
        // separately.
        EXPECT_EQ(QHHTMLInjectionCheck::findings(QHMarkdownToHTML::blockWebImages(html)), QStringList());
        // The text still reads.
        for (const char *words : { "Raw", "styled", "spaced", "coded", "Careful", "Hidden text", "bold" })
            EXPECT_TRUE(html.contains(QString::fromLatin1(words))) << words;
        // Tags that are refused must show up as escaped text; if they were dropped without a
        // trace, the note would lose content.
        EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;alert(9)&lt;/script&gt;")));
        EXPECT_TRUE(html.contains(QStringLiteral("&lt;svg onload=alert(10)&gt;")));
    }
}

TEST(QHMarkdownToHTML, GoldenDialect)
{
    const QString note = fixture(QStringLiteral("dialect.md"));
    ASSERT_FALSE(note.isEmpty());
    struct Preset {
        QString file;
        Options options;
    };
    // Chips are switched on for the preview file only; the sharing file is made with its preset
    // unchanged.
    Options preview = Options::preview();
    preview.attachmentHandling = Handling::chip;
    const QList<Preset> presets { { "dialect.preview.html", preview }, { "dialect.sharing.html", Options::sharing() } };
    for (const Preset &preset : presets) {
        SCOPED_TRACE(preset.file.toStdString());
        const QString html = QHMarkdownToHTML::htmlBody(note, preset.options);
        // With this variable set, the expected files are overwritten by the current output, so the
        // comparison after it can no longer fail on a difference. The changed files have to be
        // read through before they are kept.
        if (qEnvironmentVariableIsSet("QH_WRITE_GOLDEN")) {
            // Declared inside this block so that the file is closed, and its content written out,
            // before the comparison reads it again.
            QFile out(QHTest::fixturePath(QStringLiteral("Rendering/")) + preset.file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(html.toUtf8());
        }
        EXPECT_EQ(html, fixture(preset.file));
        // Runs in the writing mode as well, so output that would run script is reported even while
        // new expected files are being made.
        EXPECT_EQ(QHHTMLInjectionCheck::findings(html), QStringList());
    }
}
