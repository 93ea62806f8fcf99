// The inline lexer over arbitrary text: it must end, make progress on every token, keep every
// line end, and never read or step past the end of the text.

#include "QHCore/Lexer/Lexer.h"
#include "QHPlatform/QHUnicode.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::u32string scalars = QHUnicode::toScalars(text);
    qsizetype newlines = 0;
    for (char32_t c : scalars)
        newlines += QHUnicode::isNewline(c) ? 1 : 0;

    Lexer lexer(text, QHProjectTermsSnapshot::defaultSnapshot());
    qsizetype tokens = 0;
    qsizetype eols = 0;
    const qsizetype limit = 2 * static_cast<qsizetype>(scalars.size()) + 2 * newlines + 4;
    for (;;) {
        const LToken token = lexer.nextToken();
        if (token.kind == LToken::Kind::end)
            break;
        if (token.kind == LToken::Kind::ignore)
            std::abort(); // ignore never leaves the lexer
        if (token.kind == LToken::Kind::eol)
            ++eols;
        if (++tokens > limit)
            std::abort(); // a token that consumed nothing
    }
    if (eols != newlines)
        std::abort();
    if (lexer.nextToken().kind != LToken::Kind::end)
        std::abort();
    return 0;
}
