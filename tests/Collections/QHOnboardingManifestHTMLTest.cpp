/*
 * Checks the HTML made from a page's markdown and the rule for which addresses may open. A helper
 * builds a page holding only markdown and renders it against a base address. A table then names a
 * fragment that must appear in the result and, where it matters, one that must not. The last test
 * asks the link rule directly, without rendering anything.
 */
#include "QHCore/Collections/QHOnboardingManifest.h"

#include <gtest/gtest.h>

namespace {

QString html(const QString &markdown, const std::optional<QString> &base = QStringLiteral("https://example.org/o/"))
{
    QHOnboardingPage page;
    page.markdown = markdown;
    return page.safeHTML(base);
}

} // namespace

TEST(OnboardingPageHTML, ShowsNoRawHTMLOrScriptAndKeepsOnlyHttpsLinks)
{
    struct Case {
        const char *markdown;
        const char *contains;
        // Null when there is nothing to rule out; the loop then skips the second check.
        const char *lacks;
    };
    const Case cases[] = {
        { "# Hi\n\nSome **bold** text", "<strong>bold</strong>", "<script" },
        { "<script>alert(1)</script>", "raw HTML omitted", "<script" },
        { "text <img src=x onerror=alert(1)> more", "raw HTML omitted", "onerror" },
        { "<iframe src=\"https://evil.test\"></iframe>", "raw HTML omitted", "<iframe" },
        { "[go](https://example.org/a)", "<a href=\"https://example.org/a\">go</a>", nullptr },
        { "[rel](page.html)", "<a href=\"https://example.org/o/page.html\">rel</a>", nullptr },
        { "[js](javascript:alert(1))", "<p>js</p>", "<a" },
        { "[plain](http://example.org/a)", "<p>plain</p>", "<a" },
        { "[mail](mailto:a@example.org)", "<p>mail</p>", "<a" },
        { "see www.example.org", "see www.example.org", "<a" },
        { "![pic](shot.png)", "src=\"https://example.org/o/shot.png\"", nullptr },
        { "| a | b |\n|---|---|\n| 1 | 2 |", "<table>", nullptr },
    };
    for (const Case &c : cases) {
        const QString out = html(QString::fromUtf8(c.markdown));
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.contains))) << c.markdown << " -> " << out.toStdString();
        if (c.lacks) {
            EXPECT_FALSE(out.contains(QString::fromUtf8(c.lacks))) << c.markdown << " -> " << out.toStdString();
        }
    }

    // Without a base a relative link has nowhere safe to go.
    EXPECT_FALSE(html(QStringLiteral("[rel](page.html)"), std::nullopt).contains(QStringLiteral("<a")));
}

TEST(OnboardingPageHTML, OnlyHttpsAddressesOpen)
{
    EXPECT_TRUE(QHOnboardingPage::opensLink(QUrl(QStringLiteral("https://example.org/x"))));
    // "https:relative" has the right scheme but no host, so a test of the scheme alone would not
    // be enough.
    for (const char *address : { "http://example.org/x", "javascript:alert(1)", "file:///etc/passwd",
             "quillhive://open?id=1", "https:relative", "" })
        EXPECT_FALSE(QHOnboardingPage::opensLink(QUrl(QString::fromUtf8(address)))) << address;
}
