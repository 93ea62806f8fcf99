/*
 * Checks the CSS and scripts that set the gap between lines and the line height, and the pass that
 * splits paragraphs at line breaks so that the gap has something to act on. The scripts change a
 * loaded page through the same custom property and style element that the CSS functions write.
 */
#include "QHCore/Rendering/QHPreviewLineSpacing.h"

#include "QHRenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(QHPreviewLineSpacing, GapIsWholePixels)
{
    // NaN fails every ordinary comparison, so it needs its own case to show that it ends as 0px
    // like a negative gap. Halves go up: 2.5 gives 3px, 2.49 gives 2px.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double gap;
        QString pixels;
    } cases[] = { { -3, "0px" }, { nan, "0px" }, { 0, "0px" }, { 2.5, "3px" }, { 2.49, "2px" }, { 12, "12px" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gap);
        EXPECT_EQ(QHPreviewLineSpacing::css(c.gap),
            ":root { --qh-line-gap: " + c.pixels + "; }\np.qh-line { margin-bottom: var(--qh-line-gap); }");
        EXPECT_EQ(QHPreviewLineSpacing::setGapScript(c.gap),
            "document.documentElement.style.setProperty('--qh-line-gap', '" + c.pixels + "')");
    }
}

TEST(QHPreviewLineSpacing, LineHeight)
{
    // The results fit (spacing - 5) / font size, not below zero: 3 gives 0, and 7 at size 14 gives
    // 2 / 14 = 0.142857. A font size of 0 gives 0 and no division by zero.
    EXPECT_EQ(QHPreviewLineSpacing::lineHeightExtra(3, 14), 0);
    EXPECT_EQ(QHPreviewLineSpacing::lineHeightExtra(7, 0), 0);
    EXPECT_NEAR(QHPreviewLineSpacing::lineHeightExtra(7, 14), 0.142857, 1e-6);
    EXPECT_EQ(QHPreviewLineSpacing::lineHeightCSS(0), QString());
    // An extra this small would vanish in the three decimals, so no rule is written.
    EXPECT_EQ(QHPreviewLineSpacing::lineHeightCSS(0.0004), QString());
    EXPECT_EQ(QHPreviewLineSpacing::lineHeightCSS(std::nan("")), QString());
    // The element is written even when empty, because the script finds it by its id later.
    EXPECT_EQ(QHPreviewLineSpacing::lineHeightStyleElement(0), "<style id=\"qh-line-height\">\n\n</style>");
    // The extra is added to the base heights: 1.7 + 0.142857 gives 1.843 and 1.6 + 0.142857 gives
    // 1.743.
    EXPECT_EQ(QHPreviewLineSpacing::lineHeightCSS(QHPreviewLineSpacing::lineHeightExtra(7, 14)),
        "body { line-height: 1.843; }\nli { line-height: 1.743; }");
    // Each height stops at 1 by itself: 1.7 - 0.65 = 1.05 stays, while 1.6 - 0.65 = 0.95 is raised
    // to 1.000.
    EXPECT_EQ(QHPreviewLineSpacing::lineHeightCSS(-0.65), "body { line-height: 1.050; }\nli { line-height: 1.000; }");
    EXPECT_EQ(QHPreviewLineSpacing::lineHeightCSS(-0.8), "body { line-height: 1.000; }\nli { line-height: 1.000; }");
    EXPECT_EQ(QHPreviewLineSpacing::setLineHeightScript(-0.8),
        "(function(){var s=document.getElementById('qh-line-height');if(s){s.textContent=\"body { line-height: "
        "1.000; }\\nli { line-height: 1.000; }\";}})()");
}

TEST(QHPreviewLineSpacing, SoftBreaksSplitParagraphs)
{
    // Only breaks directly inside a plain paragraph split it; one inside an em or a link stays, as
    // a cut there would tear the element apart. The last piece gets no class, so the gap falls
    // between lines and not after the paragraph. Unclosed input comes back unchanged.
    const struct {
        QString html, expected;
    } cases[] = {
        { "<p>a<br />\nb</p>", "<p class=\"qh-line\">a</p>\n<p>b</p>" },
        { "<p>a<br>b<br>\nc</p>\n<p>d</p>",
            "<p class=\"qh-line\">a</p>\n<p class=\"qh-line\">b</p>\n<p>c</p>\n<p>d</p>" },
        { "<p>a<br><br>b</p>", "<p class=\"qh-line\">a</p>\n<p class=\"qh-line\"></p>\n<p>b</p>" },
        { "<p><img src=\"x.png\"><br>b</p>", "<p class=\"qh-line\"><img src=\"x.png\"></p>\n<p>b</p>" },
        { "<p><em>a<br>b</em></p>", "<p><em>a<br>b</em></p>" },
        { "<p><a href=\"#\">a<BR>b</a></p>", "<p><a href=\"#\">a<BR>b</a></p>" },
        { "<p>x<span/>a<br>b</p>", "<p class=\"qh-line\">x<span/>a</p>\n<p>b</p>" },
        { "<p><!-- <em> -->a<br>b</p>", "<p class=\"qh-line\"><!-- <em> -->a</p>\n<p>b</p>" },
        { "<p><!-- open a<br>b</p>", "<p><!-- open a<br>b</p>" },
        { "<p class=\"x\">a<br>b</p>", "<p class=\"x\">a<br>b</p>" },
        { "<pre>a<br>b</pre>", "<pre>a<br>b</pre>" },
        { "<p>a<br>b", "<p>a<br>b" },
        { "<p>é<br>ü</p> tail", "<p class=\"qh-line\">é</p>\n<p>ü</p> tail" },
        { "<p>", "<p>" },
        // A paragraph in a paragraph is no note's HTML: left as it is, so a second pass finds
        // nothing more to split.
        { "<p><p><br></><BR></p>", "<p><p><br></><BR></p>" },
        { "<p>a<br><p>b</p>", "<p>a<br><p>b</p>" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        const QString once = QHPreviewLineSpacing::splittingLineBreaks(c.html);
        EXPECT_EQ(once, c.expected);
        EXPECT_EQ(QHPreviewLineSpacing::splittingLineBreaks(once), once);
    }
}
