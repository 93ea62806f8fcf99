// Pasted HTML back into note Markdown: the application's own markup, the common elements of other
// pages, real clipboard HTML, and elements left unclosed.

#include "QHCore/Rendering/QHHTMLToMarkdown.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "tests/Rendering/QHRenderTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QString fixture(const QString &name)
{
    QFile file(QStringLiteral(QH_FIXTURES_DIR "/Rendering/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

TEST(QHHTMLToMarkdown, Conversions)
{
    struct Case {
        QString html;
        QString expected;
    };
    const QList<Case> cases {
        { "", "" },
        { "<head><title>x</title></head><style>p{}</style>", "" },
        { "<p>One</p><p>Two</p>", "One\n\nTwo" },
        { "<h2 id=\"x\">Title</h2>", "## Title" },
        { "<ul><li>A</li><li>B</li></ul>", "- A\n- B" },
        { "<li><input type=\"checkbox\" checked disabled> Done</li>", "- [x] Done" },
        { "<li><input type=\"checkbox\" disabled> Open</li>", "- [ ] Open" },
        { "<li><input type=\"checkbox\" class=\"qh-inprogress\" disabled> Doing</li>", "- [ ] Doing" },
        { "<li><input type=\"checkbox\" checked class=\"qh-cancelled\" disabled> Dropped</li>", "- [x] Dropped" },
        { "<span class=\"qh-tag\">#work</span>", "#work" },
        { "<a class=\"backlink\" href=\"quillhive://open?title=Plan\">Plan</a>", "[[Plan]]" },
        { "<span class=\"backlink\">Plan</span>", "Plan" },
        { "<span class=\"qh-dateref\">@20240105</span> <span class=\"qh-taskmeta\">due:today</span>",
            "@20240105 due:today" },
        { "<div class=\"qh-admonition qh-admonition-warning\"><div class=\"qh-admonition-title\">Warning</div>"
          "<div class=\"qh-admonition-body\"><p>One</p><p>Two<br>Three</p></div></div>",
            "> [!WARNING]\n> One\n> Two\n> Three" },
        { "<DIV CLASS=\"qh-admonition qh-admonition-note\"><DIV CLASS=\"qh-admonition-title\">Note</DIV>Body</DIV>",
            "NoteBody" },
        { "<table><thead><tr><th>A</th><th>B</th></tr></thead><tbody><tr><td>1</td><td>2</td><td>3</td></tr></tbody>"
          "</table>",
            "| A | B |\n| --- | --- |\n| 1 | 2 |" },
        { "<table><tr><th>H</th></tr><tr><td>x</td></tr><tr><td>y</td></tr></table>", "| x |\n| --- |\n| y |" },
        { "<pre><code class=\"language-shell\">a &lt; b</code></pre>", "```shell\na < b\n```" },
        { "<pre><code>Array&lt;Int&gt;</code></pre>", "```\nArray<Int>\n```" },
        { "<blockquote><p>a</p><p>b</p></blockquote>", "> a\n> b" },
        { "<img src=\"a.png\" alt=\"A\"> <img alt=\"B\" src=\"b.png\">", "![A](a.png) ![](b.png)" },
        { "x<hr>y", "x\n---\ny" },
        { "<b>b</b> <strong>s</strong> <i>i</i> <em>e</em> <del>d</del> <code>c</code> <mark>m</mark>",
            "**b** **s** *i* *e* ~~d~~ `c` ==m==" },
        { "<a href=\"https://e.com\">site</a> <a href=\"https://e.com\"><b>bold</b></a>", "[site](https://e.com) [**bold**](https://e.com)" },
        { "&amp;lt; &#65; &#x1F600; &#55296; &hellip; &lsquo;q&rsquo;", "&lt; A \U0001F600 &#55296; \u2026 'q'" },
        { "a\n\n\n\n\nb", "a\n\nb" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        EXPECT_EQ(QHHTMLToMarkdown::convert(c.html), c.expected);
    }
}

TEST(QHHTMLToMarkdown, UnclosedElementsPassThroughAsText)
{
    struct Case {
        QString html;
        QString expected;
    };
    const QList<Case> cases {
        { "<p>One<p>Two<p>Three", "One\nTwo\nThree" },
        { "<ul><li>A<li>B<li>C</ul>", "- A- B- C" },
        { "<table><tr><td>a<td>b</tr></table>", "" },
        { "<b>bold <b>again</b> <td>cell", "**bold again** cell" },
        { "<pre>code", "code" },
        { "<!-- never closed <b>x</b>", "<!-- never closed **x**" },
        { "<h1>Title", "Title" },
        { "a < b > c", "a  c" },
        { "a <b", "a <b" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        EXPECT_EQ(QHHTMLToMarkdown::convert(c.html), c.expected);
    }
}

TEST(QHHTMLToMarkdown, RealClipboardHTML)
{
    EXPECT_EQ(QHHTMLToMarkdown::convert(fixture(QStringLiteral("clipboard-browser.html"))),
        "## Release notes\n\nVersion 2 brings **faster** sync & [new docs](https://example.com/docs).\n\n- Offline mode\n"
        "- Dark theme \u2013 finally\n\n> It just works.\n\n```js\nif (a < b) { run(); }\n```\n\nSee "
        "![screenshot](https://example.com/shot.png) and `npm i`.");
    EXPECT_EQ(QHHTMLToMarkdown::convert(fixture(QStringLiteral("clipboard-spreadsheet.html"))),
        "| Item | Qty | Price |\n| --- | --- | --- |\n| Apples | 3 | 1,50 &euro; |\n| Pears & plums | 12 |  |");
}

TEST(QHHTMLToMarkdown, ReadsBackTheApplicationsOwnPreview)
{
    const QString note = QStringLiteral("# Plan\nSee [[Roadmap]] and #work on @20240105.\n- [ ] write due:2024-01-10\n"
                                        "- [x] read\n> [!NOTE] Remember\n> the milk");
    const QString html = QHMarkdownToHTML::htmlBody(note, QHMarkdownToHTML::SharingOptions::preview());
    EXPECT_EQ(QHHTMLToMarkdown::convert(html),
        "# Plan\n\nSee [[Roadmap]] and #work on @20240105.\n\n- [ ] write due:2024-01-10\n\n- [x] read\n\n"
        "> [!NOTE]\n> Remember\n> the milk");
}
