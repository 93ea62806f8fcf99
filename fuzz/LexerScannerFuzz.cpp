// Drains the paragraph token scanner over arbitrary bytes read as UTF-8 and aborts when the
// stream does not end within a bound linear in the text, or yields more line ends than lines.

#include "QHCore/Lexer/ParagraphTokenScanner.h"
#include "QHPlatform/QHUnicode.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::u32string scalars = QHUnicode::toScalars(text);
    qint64 newlines = 0;
    for (char32_t c : scalars)
        newlines += QHUnicode::isNewline(c) ? 1 : 0;

    const qint64 maxTokens = (static_cast<qint64>(scalars.size()) + 2) * 4 + 8;
    ParagraphTokenScanner scanner(text);
    qint64 tokens = 0;
    qint64 lineEnds = 0;
    for (;;) {
        const PToken token = scanner.nextToken();
        if (++tokens > maxTokens) {
            std::fprintf(stderr, "no end after %lld tokens for %zu scalars\n", static_cast<long long>(maxTokens),
                scalars.size());
            std::abort();
        }
        if (token.kind == PToken::Kind::eol && ++lineEnds > newlines + 1) {
            std::fprintf(stderr, "%lld line ends for %lld newlines\n", static_cast<long long>(lineEnds),
                static_cast<long long>(newlines));
            std::abort();
        }
        if (token.kind == PToken::Kind::end)
            break;
    }
    // Once at the end the scanner stays there.
    if (scanner.nextToken().kind != PToken::Kind::end)
        std::abort();
    return 0;
}
