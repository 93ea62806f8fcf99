/*
 * Pins the text of the style and script block that a rendered page gets for code highlighting and
 * diagrams. The library sources come from one reader shared by the whole process, which the first
 * test swaps for fixed strings so that the expected output is short and known. Each swap lasts for
 * one scope and is undone at its end, because the last test reads the real libraries through the
 * same reader.
 */
#include "QHCore/Rendering/QHHighlightJS.h"

#include "QHRenderTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Replaces the library reader for one test: "highlight.min" and "mermaid.min" as given.
class Libraries {
public:
    Libraries(QString highlight, QString mermaid)
        : m_saved(QHHighlightJS::reader())
    {
        // Both strings are captured by value, because the reader is still called after the
        // constructor's arguments are gone. Other names read as an empty string, which is also
        // what a missing library gives.
        QHHighlightJS::reader() = [highlight, mermaid](const QString &name, const QString &) {
            return name == u"highlight.min" ? highlight : name == u"mermaid.min" ? mermaid : QString();
        };
    }
    ~Libraries() { QHHighlightJS::reader() = m_saved; }

private:
    QHHighlightJS::Reader m_saved;
};

} // namespace

TEST(QHHighlightJS, BlockWithAndWithoutTheLibraries)
{
    {
        Libraries libraries(QString(), "MERMAID");
        // Without the highlighter the whole block is empty, even though the diagram library is
        // there and diagrams are asked for.
        EXPECT_EQ(QHHighlightJS::htmlBlock(false, true, true), QString());
        // The closing "void 0" makes the script evaluate to undefined, and the try block keeps an
        // error during setup from leaving the script.
        EXPECT_EQ(QHHighlightJS::mermaidLoadScript(false),
            "MERMAID\n;(function() { try {\n"
            "mermaid.initialize({ startOnLoad: false, theme: 'default', "
            "securityLevel: 'strict', fontFamily: '-apple-system, "
            "BlinkMacSystemFont, \"SF Pro Text\", sans-serif' });\n"
            "window.qhMermaid = mermaid;\n} catch (e) {} })();\nvoid 0;\n");
    }
    {
        Libraries libraries("HLJS", QString());
        const QString block = QHHighlightJS::htmlBlock(true, false, true);
        EXPECT_TRUE(
            block.startsWith("<style>\n/* Highlight.js — Quillhive Dark */\n.hljs { background: transparent; }"));
        EXPECT_TRUE(block.contains(
            "pre.mermaid-pre::before { content: 'mermaid'; }\n</style>\n<script>\nHLJS\n</script>\n<script>\n"));
        EXPECT_TRUE(block.contains("hljs.highlightElement"));
        EXPECT_FALSE(block.contains("line-number"));
        // Diagrams are asked for here too, but without their library neither the setup nor a load
        // script is written.
        EXPECT_FALSE(block.contains("mermaid.initialize"));
        EXPECT_EQ(QHHighlightJS::mermaidLoadScript(true), QString());
    }
    {
        Libraries libraries("HLJS", "MERMAID");
        const QString block = QHHighlightJS::htmlBlock(true, true, true);
        EXPECT_TRUE(block.contains("class=\"line-number\""));
        EXPECT_TRUE(block.contains("<script>MERMAID</script>\n<script>\n"));
        EXPECT_TRUE(block.contains("theme: 'dark'"));
        EXPECT_TRUE(block.endsWith("</script>\n"));
        EXPECT_FALSE(QHHighlightJS::htmlBlock(false, false, false).contains("MERMAID"));
    }
}

TEST(QHHighlightJS, ThemesTokensAndDiagramDetection)
{
    EXPECT_TRUE(QHHighlightJS::themeCSS(false).startsWith("/* Highlight.js — Quillhive Light */\n"));
    EXPECT_TRUE(QHHighlightJS::lightThemeCSS.contains(".hljs-deletion { color: #c41a16; background: #ffebe9; }"));
    EXPECT_TRUE(QHHighlightJS::darkThemeCSS.contains(".hljs-link { color: #6699ff; text-decoration: underline; }"));
    const auto &colors = QHHighlightJS::lightTokenColors();
    EXPECT_EQ(colors.size(), 27);
    EXPECT_EQ(colors.value("section"), "AD3DA4");
    EXPECT_EQ(colors.value("params"), "5C2699");
    EXPECT_EQ(colors.value("subst"), "1A1A2E");

    EXPECT_TRUE(QHHighlightJS::bodyHasDiagram("<pre><code class=\"language-mermaid\">a</code></pre>"));
    // The class has to be exactly "language-mermaid": a second class or a capital letter is enough
    // to miss.
    EXPECT_FALSE(QHHighlightJS::bodyHasDiagram("<pre><code class=\"language-mermaid x\">a</code></pre>"));
    EXPECT_FALSE(QHHighlightJS::bodyHasDiagram("<pre><code class=\"language-Mermaid\">a</code></pre>"));
}

TEST(QHHighlightJS, BundledLibrariesAreThere)
{
    QH_SKIP_WITHOUT_SCRIPT_LIBRARIES();
    // The build fetches both libraries into the resource folder beside the program.
    EXPECT_TRUE(QHHighlightJS::script().contains("hljs"));
    EXPECT_TRUE(QHHighlightJS::mermaidScript().contains("mermaid"));
    // Qt treats a null string and an empty one as equal, so either passes.
    EXPECT_EQ(QHHighlightJS::resourceText("no-such-library", "js"), QString());
}
