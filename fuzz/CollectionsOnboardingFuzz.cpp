// The onboarding manifest comes from the network: decoding never stops the program, a manifest
// read and written back reads the same, and every page renders to HTML made only of the tags the
// Markdown renderer writes itself, with no script and no link to anything but an https: address.

#include "QHCore/Collections/QHOnboardingManifest.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "onboarding fuzz: %s\n", what);
        std::abort();
    }
}

bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Every "<" opens a tag the renderer writes, or the comment it puts where raw HTML stood;
// every link's address is an https: one.
void requireSafe(const QString &html)
{
    static const QSet<QString> allowed { QStringLiteral("p"), QStringLiteral("h1"), QStringLiteral("h2"),
        QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("a"),
        QStringLiteral("img"), QStringLiteral("em"), QStringLiteral("strong"), QStringLiteral("code"),
        QStringLiteral("pre"), QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("li"),
        QStringLiteral("blockquote"), QStringLiteral("hr"), QStringLiteral("br"), QStringLiteral("table"),
        QStringLiteral("thead"), QStringLiteral("tbody"), QStringLiteral("tr"), QStringLiteral("th"),
        QStringLiteral("td"), QStringLiteral("del") };
    static const QString omitted = QStringLiteral("<!-- raw HTML omitted -->");
    static const QSet<QString> attributes { QStringLiteral("href"), QStringLiteral("title"), QStringLiteral("src"),
        QStringLiteral("alt"), QStringLiteral("class"), QStringLiteral("align"), QStringLiteral("start") };

    for (qsizetype at = html.indexOf(u'<'); at >= 0; at = html.indexOf(u'<', at + 1)) {
        if (QStringView(html).mid(at).startsWith(omitted))
            continue;
        qsizetype nameStart = at + 1;
        if (nameStart < html.size() && html[nameStart] == u'/')
            ++nameStart;
        qsizetype nameEnd = nameStart;
        while (nameEnd < html.size() && isNameChar(html[nameEnd]))
            ++nameEnd;
        require(allowed.contains(html.mid(nameStart, nameEnd - nameStart)), "a tag the renderer does not write");
        // Attributes as the renderer writes them: a known name and a quoted value without quotes.
        qsizetype i = nameEnd;
        while (i < html.size() && html[i] == u' ') {
            const qsizetype attributeStart = ++i;
            while (i < html.size() && isNameChar(html[i]))
                ++i;
            const QString attribute = html.mid(attributeStart, i - attributeStart);
            if (attribute.isEmpty())
                break; // the " />" of an image
            require(attributes.contains(attribute), "an attribute the renderer does not write");
            require(QStringView(html).mid(i).startsWith(u"=\""), "an attribute without a quoted value");
            const qsizetype valueStart = i + 2;
            const qsizetype valueEnd = html.indexOf(u'"', valueStart);
            require(valueEnd >= 0, "an attribute value that does not end");
            const QString value = html.mid(valueStart, valueEnd - valueStart);
            require(!value.contains(u'<') && !value.contains(u'>'), "a raw angle bracket in an attribute");
            if (attribute == u"href")
                require(value.startsWith(QStringLiteral("https://")), "a link that is not https:");
            i = valueEnd + 1;
        }
        require(QStringView(html).mid(i).startsWith(u">") || QStringView(html).mid(i).startsWith(u"/>"),
            "a tag that does not close");
    }
    require(!html.contains(QStringLiteral("<script"), Qt::CaseInsensitive), "a script in the page");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QHOnboardingManifest> manifest = QHOnboardingManifest::decode(bytes);
    if (!manifest)
        return 0;

    const QByteArray written = manifest->encoded();
    const std::optional<QHOnboardingManifest> again = QHOnboardingManifest::decode(written);
    require(again.has_value(), "a written manifest does not read");
    require(*again == *manifest, "the manifest changed on a write");

    for (const QHOnboardingPage &page : manifest->pages) {
        requireSafe(page.safeHTML(manifest->baseURL));
        requireSafe(page.safeHTML(std::nullopt));
        if (page.minAppVersion)
            page.isAvailable(*page.minAppVersion);
    }
    for (const QHOnboardingPlatform platform :
        { QHOnboardingPlatform::macOS, QHOnboardingPlatform::iOS, QHOnboardingPlatform::all }) {
        require(manifest->pagesFor(platform, std::nullopt).size() <= manifest->pages.size(), "pages made up");
        manifest->pagesFor(platform, QStringLiteral("1.10.0"));
    }
    return 0;
}
