// The code highlighter over arbitrary lines and start states. The first byte picks the language,
// the second the state the line starts in; the rest is the line, as UTF-8, or as raw UTF-16 units
// (lone surrogates included) when the first byte is odd. A scan must not crash, must keep its
// tokens inside the line, in order and apart, and must end in a state a next line can start from.

#include "QHCore/Rendering/QHCodeHighlighter.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "code highlighter fuzz: %s\n", what);
        std::abort();
    }
}

const QStringList &ids()
{
    static const QStringList list = [] {
        QStringList keys = QHCodeLanguage::table().keys();
        keys.sort();
        return keys;
    }();
    return list;
}

QHCodeLineState startState(uint8_t selector)
{
    using Inside = QHCodeLineState::Inside;
    static const QString closers[] = { QStringLiteral("*/"), QStringLiteral("\"\"\""), QStringLiteral("-->"),
        QStringLiteral("]]"), QStringLiteral("'''"), QStringLiteral("`"), QStringLiteral("\"\"\"#") };
    const QString &close = closers[(selector >> 2) % 7];
    QHCodeLineState state;
    state.braces = (selector >> 5) % 4;
    switch (selector % 4) {
    case 1:
        state.inside = Inside::comment(close, 1 + (selector >> 6));
        break;
    case 2:
        state.inside = Inside::string(close, (selector & 0x20) != 0);
        break;
    case 3:
        state.inside = Inside::tag();
        break;
    default:
        break;
    }
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QString id = ids()[data[0] % ids().size()];
    const QHCodeLineState start = startState(data[1]);
    const char *bytes = reinterpret_cast<const char *>(data + 2);
    const qsizetype count = static_cast<qsizetype>(size - 2);
    const QString line = data[0] % 2 == 1 ? QString(reinterpret_cast<const QChar *>(bytes), count / 2)
                                          : QString::fromUtf8(bytes, count);

    const QHCodeHighlighter::ScanResult result = QHCodeHighlighter::scan(line, id, start);
    qsizetype previousEnd = 0;
    for (const QHCodeToken &token : result.tokens) {
        require(token.range.length > 0, "an empty token");
        require(token.range.location >= previousEnd, "tokens overlap or go back");
        require(token.range.end() <= line.size(), "a token beyond the line");
        require(static_cast<size_t>(token.kind) < qhAllCodeTokenKinds.size(), "a token of no kind");
        previousEnd = token.range.end();
    }
    const QHCodeLineState::Inside &end = result.end.inside;
    require(result.end.braces >= 0, "a negative brace depth");
    using Kind = QHCodeLineState::Inside::Kind;
    if (end.kind == Kind::comment)
        require(end.depth > 0 && !end.close.isEmpty(), "an open comment without closer or depth");
    if (end.kind == Kind::string)
        require(!end.close.isEmpty(), "an open string without closer");
    // The same line from the same state scans the same way.
    require(QHCodeHighlighter::endState(line, id, start) == result.end, "two scans disagree");
    return 0;
}
