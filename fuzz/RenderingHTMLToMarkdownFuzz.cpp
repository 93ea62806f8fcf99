// Pasted HTML to note Markdown over arbitrary input: it converts without fault, the allow list
// leaves nothing that runs script in the pasted HTML itself, and the Markdown it gives renders to
// a body that is clean as well.

#include "QHCore/Rendering/QHHTMLSanitizer.h"
#include "QHCore/Rendering/QHHTMLToMarkdown.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "tests/Rendering/QHHTMLInjectionCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void requireClean(const QString &html, const char *what)
{
    const QStringList findings = QHHTMLInjectionCheck::findings(html);
    if (!findings.isEmpty()) {
        std::fprintf(stderr, "html to markdown fuzz: %s: %s\n", what, qPrintable(findings.join(u'\n')));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    requireClean(QHHTMLSanitizer::sanitize(html), "allow list over the pasted HTML");
    const QString markdown = QHHTMLToMarkdown::convert(html);
    requireClean(QHMarkdownToHTML::htmlBody(markdown, QHMarkdownToHTML::SharingOptions::preview()), "pasted note");
    return 0;
}
