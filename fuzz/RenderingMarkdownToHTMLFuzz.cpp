// A note's Markdown to an HTML body, with the preview's and the sharing options: whatever the note
// holds, the body has no script element, no event attribute, no style that loads an address and
// no address of another scheme, also once web pictures are held back; and pasting the body back
// converts without fault.

#include "QHCore/Rendering/QHHTMLToMarkdown.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "tests/Rendering/QHHTMLInjectionCheck.h"

#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void requireClean(const QString &html, const char *what)
{
    const QStringList findings = QHHTMLInjectionCheck::findings(html);
    if (!findings.isEmpty()) {
        std::fprintf(stderr, "markdown to html fuzz: %s: %s\n", what, qPrintable(findings.join(u'\n')));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString markdown = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    using Options = QHMarkdownToHTML::SharingOptions;
    Options preview = Options::preview();
    preview.attachmentHandling = Options::AttachmentHandling::chip;
    preview.attachmentsMayBeAnyType = true;
    preview.backlinkResolver = [](const QString &target) -> std::optional<QString> {
        return target.size() % 2 ? std::optional<QString>(target) : std::nullopt;
    };
    const QUuid id = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    const QString previewHTML = QHMarkdownToHTML::htmlBody(markdown, preview, {}, { { 0, id }, { 2, id } }, true, true);
    requireClean(previewHTML, "preview");
    requireClean(QHMarkdownToHTML::blockWebImages(previewHTML), "preview without web pictures");
    const QString shared = QHMarkdownToHTML::htmlBody(markdown, Options::sharing(), { id }, {}, false, false);
    requireClean(shared, "sharing");
    QHHTMLToMarkdown::convert(shared);
    return 0;
}
