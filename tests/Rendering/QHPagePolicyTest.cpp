/*
 * Pins the exact text of the page's content policy and of the script that defines its message
 * handlers, since a browser compares script hashes literally.
 */
#include "QHCore/Rendering/QHPageMessages.h"
#include "QHCore/Rendering/QHPagePolicy.h"

#include "QHRenderTestSupport.h"

#include <gtest/gtest.h>

TEST(QHPagePolicy, ScriptHashesAndPolicyText)
{
    const QString empty = QStringLiteral("'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    const QString x = QStringLiteral("'sha256-LXEWQrcmsEQBYnyp+6wy9chTD7GQPMTbAiWHF5IaSIE='");
    // Three script elements give two hashes: they come in order of first appearance, and a
    // repeated body is listed once.
    EXPECT_EQ(QHPagePolicy::scriptHashes("<script></script>\n<p>text</p><script>x</script><script></script>"),
        QStringList({ empty, x }));
    EXPECT_EQ(QHPagePolicy::scriptHashes("<p>no scripts</p>"), QStringList());
    EXPECT_EQ(QHPagePolicy::policy({ x }),
        "default-src 'none'; script-src " + x
            + "; style-src 'unsafe-inline'; img-src data:; font-src data:; base-uri 'none'; form-action 'none'");
    // With no hashes and no image sources, both directives fall back to 'none' instead of being
    // left empty.
    EXPECT_TRUE(QHPagePolicy::policy({}, {}).contains("script-src 'none'; style-src 'unsafe-inline'; img-src 'none';"));
    EXPECT_EQ(QHPagePolicy::metaElement("a \"b\" & c"),
        "<meta http-equiv=\"Content-Security-Policy\" content=\"a &quot;b&quot; &amp; c\">");
}

TEST(QHPageMessages, ShimDefinesOnlyIdentifierHandlers)
{
    // The names are written into the script between single quotes, so one holding a quote could
    // end the string early. Names that are not identifiers are dropped, and the rest keep their
    // order.
    const QString shim = QHPageMessages::shimScript({ "previewScroll", "bad-name", "x'];alert(1);//", "_ok$" });
    EXPECT_TRUE(shim.startsWith("<script>\n") && shim.endsWith("\n</script>"));
    EXPECT_TRUE(shim.contains("var names = ['previewScroll', '_ok$'];"));
    EXPECT_FALSE(shim.contains("alert"));
    EXPECT_FALSE(QHPageMessages::isIdentifier("1abc"));
    EXPECT_FALSE(QHPageMessages::isIdentifier(""));
}
