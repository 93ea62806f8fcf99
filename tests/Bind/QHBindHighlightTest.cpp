// Coloured code: runs from highlighted HTML, code blocks of manuscript HTML rewritten from the
// batch, the blocks a bind collects from its bodies, and one batch coloured by the real web engine.

#include "QHCore/Bind/QHBindSyntaxHighlighter.h"
#include "QHCore/Rendering/QHHighlightJS.h"
#include "Quillhive/Bind/QHWebEngineHtmlRenderer.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Token = QHBindSyntaxHighlighter::Token;

// GoogleTest builds a new fixture for each test, so every test starts with an empty batch and none
// sees code coloured by another.
struct HighlighterTest : ::testing::Test {
    QHBindSyntaxHighlighter highlighter;
};

} // namespace

TEST(BindHighlight, TokensTakeTheColourOfTheInnermostClassedSpan)
{
    // An empty colour means the text keeps the default. Entities are decoded exactly once, so
    // "&amp;amp;" gives "&amp;" and not a bare ampersand. A class the colour table does not know
    // also leaves its text uncoloured.
    const struct {
        QString html;
        QList<Token> tokens;
    } cases[] {
        { "plain &lt;b&gt; &amp;amp;", { { "plain <b> &amp;", std::nullopt } } },
        { "<span class=\"hljs-keyword\">if</span> x", { { "if", "AD3DA4" }, { " x", std::nullopt } } },
        // A span without an "hljs-" piece does not hide the colour around it.
        { "<span class=\"hljs-string\">\"a<span class=\"other\">b</span></span>",
            { { "\"a", "C41A16" }, { "b", "C41A16" } } },
        { "<span class=\"hljs-title function_\">f</span>", { { "f", "3F6E74" } } },
        { "<span class=\"hljs-unknown\">u</span>", { { "u", std::nullopt } } },
        // An unmatched closing tag and a "<" without ">" are read as they stand.
        { "</span>a < b", { { "a ", std::nullopt }, { "< b", std::nullopt } } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHBindSyntaxHighlighter::tokensFromHTML(c.html), c.tokens) << c.html.toStdString();
}

TEST_F(HighlighterTest, CodeBlocksAreRewrittenFromTheBatchOnly)
{
    // The stored HTML leaves out the braces of the code on purpose: the output below can then only
    // have come from the batch.
    highlighter.insert({ "{\"a\": 1}", "json" }, "<span class=\"hljs-attr\">&quot;a&quot;</span>: 1");
    highlighter.insert({ "graph TD", "mermaid" }, "<span>never</span>");
    // The code itself contains "&lt;", which the manuscript writes as "&amp;lt;". Decoding the
    // block twice would give "a < b" and miss this entry.
    highlighter.insert({ "a &lt; b", "c" }, "<span class=\"hljs-built_in\">a</span> &amp;lt; b");
    // Just the first and last blocks are rewritten. The others stay as they are: cobol has no
    // entry, mermaid is left alone even with one, and the fourth has an extra attribute. The line
    // break before the closing tag is not part of the lookup and is kept in the result.
    const QString html
        = QStringLiteral("<pre><code class=\"language-JSON\">{&quot;a&quot;: 1}\n</code></pre>\n"
                         "<pre><code class=\"language-cobol\">MOVE 1\n</code></pre>\n"
                         "<pre><code class=\"language-mermaid\">graph TD\n</code></pre>\n"
                         "<pre><code class=\"language-json\" data-x=\"1\">{&quot;a&quot;: 1}\n</code></pre>\n"
                         "<pre><code class=\"language-c\">a &amp;lt; b\n</code></pre>");
    EXPECT_EQ(highlighter.applyToHTML(html),
        "<pre><code class=\"language-json hljs\"><span class=\"hljs-attr\">&quot;a&quot;</span>: 1\n</code></pre>\n"
        "<pre><code class=\"language-cobol\">MOVE 1\n</code></pre>\n"
        "<pre><code class=\"language-mermaid\">graph TD\n</code></pre>\n"
        "<pre><code class=\"language-json\" data-x=\"1\">{&quot;a&quot;: 1}\n</code></pre>\n"
        "<pre><code class=\"language-c hljs\"><span class=\"hljs-built_in\">a</span> &amp;lt; b\n</code></pre>");
    EXPECT_EQ(highlighter.tokens("{\"a\": 1}", "Json"), QList<Token>({ { "\"a\"", "836C28" }, { ": 1", {} } }));
    // Code outside the batch gives no value at all, which differs from a list of uncoloured
    // tokens.
    EXPECT_FALSE(highlighter.tokens("MOVE 1", "cobol"));
    highlighter.clear();
    EXPECT_EQ(highlighter.applyToHTML(html), html);
}

TEST(BindHighlight, ABindCollectsTheFencedBlocksOfItsFilteredBodies)
{
    QHBindFilters filters;
    const QList<QHBindNoteInput> notes {
        { "One", "```json\n{\"a\": 1}\n```\n```\nno language\n```\n```mermaid\ngraph TD\n```",
            QHBindNoteRole::chapter },
        { "Two", "  ~~~python title\n  x = 1\n    y = 2\n  ~~~\n```json\n{\"a\": 1}\n```\n```c\nint x;\n",
            QHBindNoteRole::chapter },
    };
    // Blocks come in order of first appearance, and the json block found in both notes is listed
    // once. Fences without a language and diagrams are left out. The two spaces before the tilde
    // fence are taken off its lines, so "    y = 2" keeps two. The c fence is never closed, so it
    // runs to the end of the note with its last line break.
    const QList<QHBindSyntaxHighlighter::CodeBlock> expected { { "{\"a\": 1}", "json" }, { "x = 1\n  y = 2", "python" },
        { "int x;\n", "c" } };
    EXPECT_EQ(QHBindSyntaxHighlighter::codeBlocks(notes, filters), expected);
}

TEST_F(HighlighterTest, TheWebEngineColoursOneBatch)
{
    if (QHHighlightJS::script().isEmpty())
        GTEST_SKIP() << "highlight.js is not part of this build";
    const auto previous = QHHtmlRenderer::shared();
    QHWebEngineHtmlRenderer::registerShared();
    EXPECT_TRUE(highlighter.isAvailable());
    highlighter.highlightAll(
        { { "{\"a\": [1, true]}", "JSON" }, { "MOVE 1", "no-such-language" }, { "<b>&</b>", "xml" } });
    // The renderer is shared by the whole process, so it is put back before the first fatal
    // assertion could leave the test early. The checks below need only the results already stored.
    QHHtmlRenderer::setShared(previous);

    const auto json = highlighter.tokens("{\"a\": [1, true]}", "json");
    ASSERT_TRUE(json);
    QString text;
    for (const Token &token : *json)
        text += token.text;
    // Joining the tokens must give back the source exactly; colouring may split the code but not
    // lose or change a character.
    EXPECT_EQ(text, "{\"a\": [1, true]}");
    // The colour may be on any token, since how the code is split is up to highlight.js.
    EXPECT_TRUE(std::any_of(json->cbegin(), json->cend(), [](const Token &t) { return t.colorHex == "1C00CF"; }));
    // A language highlight.js does not know gets no entry, and the blocks after it in the batch
    // are still coloured.
    EXPECT_FALSE(highlighter.highlightedHTML("MOVE 1", "no-such-language"));
    const auto xml = highlighter.highlightedHTML("<b>&</b>", "xml");
    ASSERT_TRUE(xml);
    EXPECT_FALSE(xml->contains("<b>")) << "the code's own markup comes back escaped";
}

TEST_F(HighlighterTest, WithoutAWebEngineNothingIsColoured)
{
    const auto previous = QHHtmlRenderer::shared();
    QHHtmlRenderer::setShared(nullptr);
    EXPECT_FALSE(highlighter.isAvailable());
    // Without a renderer this has to return and leave the batch empty, so callers fall back to
    // plain code.
    highlighter.highlightAll({ { "x = 1", "python" } });
    EXPECT_FALSE(highlighter.tokens("x = 1", "python"));
    QHHtmlRenderer::setShared(previous);
}
