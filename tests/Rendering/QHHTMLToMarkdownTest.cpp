// Pasted HTML back into note Markdown: the application's own markup, the common elements of other
// pages, real clipboard HTML, and elements left unclosed.

#include "QHCore/Rendering/QHHTMLPasses.h"
#include "QHCore/Rendering/QHHTMLToMarkdown.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"
#include "tests/Rendering/QHRenderTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty string, so RealClipboardHTML then fails at its
// comparison with the expected Markdown.
QString fixture(const QString &name)
{
    QFile file(QHTest::fixturePath(QStringLiteral("Rendering/")) + name);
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
    // Some rows fix what is lost or left alone. An in-progress box reads back as open and a
    // cancelled one as done. The callout in capitals stays plain text. A third cell under a
    // two-column header is dropped, and without a thead the th row goes and the first td row
    // becomes the header. A picture with alt before src loses its alt text. &#55296; stays as
    // written because it is a lone surrogate.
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
        { "<a href=\"https://e.com\">site</a> <a href=\"https://e.com\"><b>bold</b></a>",
            "[site](https://e.com) [**bold**](https://e.com)" },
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
    // Paragraph and list item tags are replaced one by one, so an unclosed li gives its dash
    // without a line break. Headings and bold need their closing tag: the h1 just loses its tag,
    // and the first b pairs with the first closing b while the inner one is stripped. Text from a
    // less-than sign to the next greater-than sign goes as a tag; with no greater-than sign after
    // it, it stays.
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
        "## Release notes\n\nVersion 2 brings **faster** sync & [new docs](https://example.com/docs).\n\n- Offline "
        "mode\n"
        "- Dark theme \u2013 finally\n\n> It just works.\n\n```js\nif (a < b) { run(); }\n```\n\nSee "
        "![screenshot](https://example.com/shot.png) and `npm i`.");
    // The empty last cell keeps its column, and &euro; passes through undecoded, unlike &hellip;
    // in Conversions.
    EXPECT_EQ(QHHTMLToMarkdown::convert(fixture(QStringLiteral("clipboard-spreadsheet.html"))),
        "| Item | Qty | Price |\n| --- | --- | --- |\n| Apples | 3 | 1,50 &euro; |\n| Pears & plums | 12 |  |");
}

TEST(QHHTMLToMarkdown, ReadsBackTheApplicationsOwnPreview)
{
    // The note does not come back letter for letter: blank lines are added, and the callout's
    // title text Remember moves to a line of its own. The links must come back whole; their
    // visible text alone would turn [[Roadmap|the road]] into [[the road]].
    const QString note = QStringLiteral("# Plan\nSee [[Roadmap]], [[Roadmap|the road]] and [[Roadmap#Q1]] and #work on "
                                        "@20240105.\n- [ ] write due:2024-01-10\n"
                                        "- [x] read\n> [!NOTE] Remember\n> the milk");
    const QString html = QHMarkdownToHTML::htmlBody(note, QHMarkdownToHTML::SharingOptions::preview());
    EXPECT_EQ(QHHTMLToMarkdown::convert(html),
        "# Plan\n\nSee [[Roadmap]], [[Roadmap|the road]] and [[Roadmap#Q1]] and #work on @20240105.\n\n- [ ] write "
        "due:2024-01-10\n\n- [x] read\n\n"
        "> [!NOTE]\n> Remember\n> the milk");
}

namespace {

// Each expression compiled once.
const QHRegex &expression(const QString &pattern, int options = QHRegex::CaseInsensitive)
{
    // The hash holds pointers that are never deleted, so a reference handed out stays valid when a
    // later pattern makes the hash grow.
    static QHash<QString, QHRegex *> compiled;
    // The options are part of the key, so one pattern used with two sets of options gets two
    // entries. A new key starts as a null pointer, filled in place below.
    QHRegex *&entry = compiled[pattern + QString::number(options)];
    if (!entry)
        entry = new QHRegex(pattern, options);
    return *entry;
}

// The conversion written as the plain sequence of expressions it stands for; on short texts the
// linear passes must give exactly what these give.
QString byExpressions(const QString &html)
{
    if (html.isEmpty())
        return html;
    const auto ci = QHRegex::CaseInsensitive;
    QString t = html;
    // Head and style go with their contents. The last step strips tags alone and would leave a
    // page title or style rules behind as text.
    for (const char *p : { "<!DOCTYPE[^>]*>", "</?html[^>]*>", "<head[^>]*>[\\s\\S]*?</head>", "</?body[^>]*>",
             "<meta[^>]*/?>", "<style[^>]*>[\\s\\S]*?</style>" })
        t = expression(QString::fromLatin1(p), ci).replace(t, QString());
    t = expression(QStringLiteral("<span\\s+class=\"qh-tag\">(#[^<]+)</span>"), ci).replace(t, QStringLiteral("$1"));
    // Has to run before the next replacement, which matches the same link but keeps its visible
    // text. The piece with data-qh-wiki P|s and text s gives [[P|s]] here; the other order would
    // give [[s]].
    t = expression(QStringLiteral("<a\\s+class=\"backlink\"\\s+data-qh-wiki=\"([^\"]+)\"[^>]*>[^<]*</a>"), ci)
            .replace(t, QStringLiteral("[[$1]]"));
    t = expression(QStringLiteral("<a\\s+class=\"backlink\"[^>]*>([^<]+)</a>"), ci)
            .replace(t, QStringLiteral("[[$1]]"));
    t = expression(QStringLiteral("<span\\s+class=\"qh-dateref\">([^<]+)</span>"), ci).replace(t, QStringLiteral("$1"));
    t = expression(QStringLiteral("<span\\s+class=\"qh-taskmeta\">([^<]+)</span>"), ci)
            .replace(t, QStringLiteral("$1"));
    // The three pre forms run from the most specific to the loosest. If the bare form ran first,
    // it would take the code tags into the fence, and the later code step would turn them into
    // backticks and lose the language.
    t = expression(
        QStringLiteral("<pre[^>]*>\\s*<code\\s+class=\"language-([^\"]+)\">([\\s\\S]*?)</code>\\s*</pre>"), ci)
            .replace(t, QStringLiteral("\n```$1\n$2\n```\n"));
    t = expression(QStringLiteral("<pre[^>]*>\\s*<code[^>]*>([\\s\\S]*?)</code>\\s*</pre>"), ci)
            .replace(t, QStringLiteral("\n```\n$1\n```\n"));
    t = expression(QStringLiteral("<pre[^>]*>([\\s\\S]*?)</pre>"), ci).replace(t, QStringLiteral("\n```\n$1\n```\n"));
    // Matched with case, unlike the other expressions here. The title is skipped and the kind
    // comes from the class. The lazy body stops at the first closing div and takes a second one
    // directly after it along, which covers callouts with and without a body div.
    const QHRegex &callout
        = expression(QStringLiteral("<div\\s+class=\"qh-admonition\\s+qh-admonition-(\\w+)\">\\s*<div\\s+class=\""
                                    "qh-admonition-title\">[^<]*</div>\\s*(?:<div\\s+class=\"qh-admonition-body\">)?"
                                    "\\s*([\\s\\S]*?)\\s*(?:</div>\\s*)?</div>"),
            QHRegex::NoOptions);
    t = QHHTMLPasses::replaceEach(callout, t, [&](const QHRegex::Match &m) {
        // Captures are read from t, which is assigned only after replaceEach has returned.
        QString body = m.captured(t, 2);
        body.remove(QStringLiteral("<p>"), Qt::CaseInsensitive);
        for (const char *br : { "</p>", "<br>", "<br/>", "<br />" })
            body.replace(QString::fromLatin1(br), QStringLiteral("\n"), Qt::CaseInsensitive);
        // The last closing p leaves a line break at the end, which would otherwise become an empty
        // quote line.
        body = QHUnicode::trimmedWhitespaceAndNewlines(body);
        QString out = QStringLiteral("> [!") + m.captured(t, 1).toUpper() + u']';
        // Splitting an empty string gives one empty part, so without this check a callout with no
        // body would get a bare quote line under its header.
        if (!body.isEmpty())
            for (const QString &line : body.split(u'\n'))
                out += QStringLiteral("\n> ") + line;
        return out;
    });
    // Tables are left to the table test cases; the expression form of the rest follows.
    for (int n = 1; n <= 6; ++n)
        t = expression(QStringLiteral("<h%1[^>]*>([\\s\\S]*?)</h%1>").arg(n), ci)
                .replace(t, u'\n' + QString(n, u'#') + QStringLiteral(" $1\n"));
    t = QHHTMLPasses::replaceEach(
        expression(QStringLiteral("<blockquote[^>]*>([\\s\\S]*?)</blockquote>")), t, [&](const QHRegex::Match &m) {
            QString body = m.captured(t, 1);
            body.remove(QStringLiteral("<p>"), Qt::CaseInsensitive);
            body.replace(QStringLiteral("</p>"), QStringLiteral("\n"), Qt::CaseInsensitive);
            QStringList lines = QHUnicode::trimmedWhitespaceAndNewlines(body).split(u'\n');
            for (QString &line : lines)
                line.prepend(QStringLiteral("> "));
            return u'\n' + lines.join(u'\n') + u'\n';
        });
    // The order matters, because a short tag name also matches longer ones: br and img must be
    // gone before the b and i steps, which would take them as openers. A checked box is tried
    // before the general checkbox, which matches it too and would give an open task, and both come
    // before the plain li. The picture with alt comes before the one without. Stripping the
    // remaining tags comes last.
    const QList<std::pair<const char *, const char *>> steps {
        { "<li[^>]*>\\s*<input\\s+[^>]*checked[^>]*/?\\s*>\\s*", "- [x] " },
        { "<li[^>]*>\\s*<input\\s+type=\"checkbox\"[^>]*/?\\s*>\\s*", "- [ ] " },
        { "</?ul[^>]*>", "\n" },
        { "</?ol[^>]*>", "\n" },
        { "<li[^>]*>", "- " },
        { "</li>", "\n" },
        { "<img\\s+[^>]*src=\"([^\"]*)\"[^>]*alt=\"([^\"]*)\"[^>]*/?\\s*>", "![$2]($1)" },
        { "<img\\s+[^>]*src=\"([^\"]*)\"[^>]*/?\\s*>", "![]($1)" },
        { "<hr\\s*/?>", "\n---\n" },
        { "<p[^>]*>", "\n" },
        { "</p>", "\n" },
        { "<br\\b[^>]*>", "\n" },
        { "<strong[^>]*>([\\s\\S]*?)</strong>", "**$1**" },
        { "<b[^>]*>([\\s\\S]*?)</b>", "**$1**" },
        { "<em[^>]*>([\\s\\S]*?)</em>", "*$1*" },
        { "<i[^>]*>([\\s\\S]*?)</i>", "*$1*" },
        { "<del[^>]*>([\\s\\S]*?)</del>", "~~$1~~" },
        { "<code[^>]*>([\\s\\S]*?)</code>", "`$1`" },
        { "<a\\s+[^>]*href=\"([^\"]*)\"[^>]*>([^<]*)</a>", "[$2]($1)" },
        { "<mark[^>]*>([\\s\\S]*?)</mark>", "==$1==" },
        { "<[^>]+>", "" },
    };
    for (const auto &[pattern, with] : steps)
        t = expression(QString::fromLatin1(pattern), ci).replace(t, QString::fromLatin1(with));
    // Entities are decoded after the tags are stripped, or Array&lt;Int&gt; would lose its Int as
    // a tag. The ampersand comes last, so &amp;lt; ends as &lt; and is not decoded a second time.
    t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // One pass is not enough, as replace does not look again at what it has written. Five line
    // breaks shrink to four, then three, then two.
    while (t.contains(QStringLiteral("\n\n\n")))
        t.replace(QStringLiteral("\n\n\n"), QStringLiteral("\n\n"));
    return QHUnicode::trimmedWhitespaceAndNewlines(t);
}

} // namespace

TEST(QHHTMLToMarkdown, GivesWhatTheExpressionsGive)
{
    // The pieces are joined without regard to nesting, so closers can come first and tags can stay
    // open. A new piece must be one that byExpressions handles: it has no table step and decodes
    // just &lt;, &gt; and &amp;, so other entities could make the two sides differ.
    const QStringList pieces { "<p>", "</p>", "<P class=x>", "<b>", "</b>", "<br>", "<li>", "</li>", "<ul>", "<pre>",
        "</pre>", "<code class=\"language-js\">", "<code>", "</code>", "<h2>", "</h2>", "<blockquote>", "</blockquote>",
        "<em>", "</em>", "<i>", "</i>", "<del>", "</del>", "<mark>", "</mark>", "<a href=\"u\">", "</a>",
        "<img src=\"s\" alt=\"a\">", "<input type=\"checkbox\" checked>", "<head>", "</head>", "<style>", "</style>",
        "<!--", "-->", "<div class=\"qh-admonition qh-admonition-tip\">", "<div class=\"qh-admonition-title\">T</div>",
        "<div class=\"qh-admonition-body\">", "</div>", "<span class=\"qh-tag\">#t</span>",
        "<a class=\"backlink\" href=\"x\">L</a>", "<a class=\"backlink\" data-qh-wiki=\"P|s\" href=\"x\">s</a>", "text", " ", "\n", "<", ">", "&lt;", "&amp;", "<strong>", "</strong>",
        "<hr/>", "<body>", "<html>" };
    // The fixed seed gives the same texts on each run, so a mismatch can be repeated.
    QRandomGenerator random(11);
    for (int round = 0; round < 3000; ++round) {
        QString html;
        // The upper bound is exclusive: 1 to 13 pieces.
        const int count = random.bounded(1, 14);
        for (int i = 0; i < count; ++i)
            html += pieces[random.bounded(int(pieces.size()))];
        ASSERT_EQ(QHHTMLToMarkdown::convert(html), byExpressions(html)) << html.toStdString();
    }
}
