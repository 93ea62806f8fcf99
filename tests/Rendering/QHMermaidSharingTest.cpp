// Mermaid diagrams for pages without scripts: sources listed from the Markdown, their blocks in
// the note HTML replaced by pictures or left out.

#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "QHCore/Rendering/QHMermaidSharing.h"
#include "tests/Rendering/QHRenderTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A render result made without drawing anything. The three bytes "PNG" are "UE5H" in Base64, which
// the expected data address below contains.
QHBindMermaidRenderer::Rendered picture(double width)
{
    QHBindMermaidRenderer::Rendered rendered;
    rendered.png = QByteArray("PNG");
    rendered.widthIn = width;
    return rendered;
}

// Builds the page with the sharing options, so the block functions are tried on real converter
// output.
QString html(const QString &markdown)
{
    return QHMarkdownToHTML::htmlBody(markdown, QHMarkdownToHTML::SharingOptions::sharing());
}

} // namespace

TEST(QHMermaidSharing, Sources)
{
    struct Case {
        QString markdown;
        QStringList expected;
    };
    // A longer fence keeps shorter ones as content, and only a closing line ends the source, or
    // else the end of the text. The first word after the fence decides, in either case: "mermaid
    // theme=dark" counts, "mermaidjs" does not.
    const QList<Case> cases {
        { "no fences", {} },
        { "```mermaid\na-->b\n```\ntext\n```mermaid\nc\n```", { "a-->b", "c" } },
        { "````mermaid\na\n```\nb\n````", { "a\n```\nb" } },
        { "```mermaid theme=dark\nx\n```", { "x" } },
        { "```mermaidjs\nx\n```", {} },
        { "```Mermaid\nx\n```", { "x" } },
        { "```mermaid\nopen\nto the end", { "open\nto the end" } },
        { "```swift\n```mermaid\n```", { "" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markdown.toStdString());
        EXPECT_EQ(QHMermaidSharing::sources(c.markdown), c.expected);
    }
}

TEST(QHMermaidSharing, ReplacesAndRemovesBlocks)
{
    // The quotes, the arrow and the blank line before the closing fence make the block's HTML
    // differ from its source, so finding it takes more than a plain text search.
    const QString note = QStringLiteral("```mermaid\ngraph TD\n  A[\"x\"] --> B\n\n```\n\n```mermaid\nother\n```");
    const QString page = html(note);
    const QStringList sources = QHMermaidSharing::sources(note);
    // An assertion, because the lines below index both sources.
    ASSERT_EQ(sources.size(), 2);

    // Only the first source has a picture, so the second block must stay as code. The width 6.5 is
    // written with two decimals, as "6.50in".
    const QString replaced = QHMermaidSharing::replacingBlocks(page, { { sources[0], picture(6.5) } });
    EXPECT_TRUE(replaced.startsWith(QStringLiteral(
        "<figure class=\"qh-mermaid\"><img alt=\"diagram\" src=\"data:image/png;base64,UE5H\" style=\"width: "
        "6.50in; max-width: 100%; height: auto;\" /></figure>")))
        << replaced.toStdString();
    EXPECT_TRUE(replaced.contains(QStringLiteral("<code class=\"language-mermaid\">other")));
    EXPECT_EQ(QHMermaidSharing::replacingBlocks(page, {}), page);

    // The added white space must not matter: sources are matched without regard to what trails
    // them.
    const QString removed = QHMermaidSharing::removingBlocks(page, { sources[1] + QStringLiteral("\n\t ") });
    EXPECT_FALSE(removed.contains(QStringLiteral("other")));
    EXPECT_TRUE(removed.contains(QStringLiteral("graph TD")));
    EXPECT_EQ(QHMermaidSharing::removingBlocks(page, { QStringLiteral("nowhere") }), page);

    // Removal looks for the lowercase class only, so this block stays although sources() lists
    // such a fence.
    const QString capital = html(QStringLiteral("```Mermaid\nx\n```"));
    EXPECT_EQ(QHMermaidSharing::removingBlocks(capital, { QStringLiteral("x") }), capital);
}
