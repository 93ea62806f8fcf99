// The preview's soft-break splitter over arbitrary HTML: it never fails, leaves a text without
// line-break tags as it is, and a second pass over its output changes nothing more.

#include "QHCore/Rendering/QHPreviewLineSpacing.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "preview line breaks fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString once = QHPreviewLineSpacing::splittingLineBreaks(html);
    if (!html.contains(QStringLiteral("<br"), Qt::CaseInsensitive))
        require(once == html, "changed a text without line breaks");
    require(QHPreviewLineSpacing::splittingLineBreaks(once) == once, "a second pass changed the text");
    return 0;
}
