/*
 * Turns a tree of JSON values into the compact bytes of a board file and defines the order in
 * which object keys come out. appendCompact walks the tree recursively and appends everything to
 * one buffer, handing strings to appendString and numbers to appendWhole or appendShortest. A
 * number that came from a file goes out as its own literal where literalNeedsKeeping finds that
 * the double would lose something. Since the object maps sort by QHCanvasKeyLess, changing that
 * order changes the written bytes.
 */
#include "QHCore/Canvas/QHCanvasJSON.h"

#include <charconv>
#include <cmath>

// The first differing unit settles the order, and a text that begins the other comes before it.
// U+FF5E against U+1F600 compares FF5E with D83D: by plain units the second would come first, but
// only y is a surrogate here, so a is less.
bool QHCanvasKeyLess::operator()(const QString &a, const QString &b) const
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        // Surrogates (scalars above U+FFFF) sort after every other unit.
        const bool xs = x >= 0xD800 && x <= 0xDFFF;
        const bool ys = y >= 0xD800 && y <= 0xDFFF;
        if (xs != ys)
            return ys;
        return x < y;
    }
    return a.size() < b.size();
}

namespace {

// Whether a literal says more than its double keeps: an integer beyond 2^53 that does not come
// back from the double, more significant digits than a double holds, or a value out of range.
bool literalNeedsKeeping(const QHCanvasJSON::Number &number)
{
    const QByteArray &source = number.source;
    if (source.isEmpty())
        return false;
    // A literal such as 1e999 reads as infinity, so only its source still tells the number.
    if (!std::isfinite(number.value))
        return true;
    // Digits count from the first nonzero one up to the exponent: 0.00120 counts three.
    int digits = 0;
    bool leading = true;
    for (const char c : source) {
        if (c == 'e' || c == 'E')
            break;
        if (c >= '0' && c <= '9') {
            if (leading && c == '0')
                continue;
            leading = false;
            ++digits;
        }
    }
    if (digits > 17)
        return true;
    const bool integer = !source.contains('.') && !source.contains('e') && !source.contains('E');
    // 9007199254740993 reads as the double 9007199254740992, so the two texts differ and the
    // source is kept.
    if (integer && std::fabs(number.value) >= 9007199254740992.0) {
        QByteArray canonical;
        QHCanvasJSON::appendWhole(canonical, number.value);
        return canonical != source;
    }
    return false;
}

} // namespace

void QHCanvasJSON::appendWhole(QByteArray &out, double value)
{
    double rounded = std::round(value);
    if (rounded == 0)
        rounded = 0;
    // The bound lies just under 2^63, about 9.22e18, so the cast below cannot overflow. NaN and
    // the infinities leave here too.
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.2e18) {
        // Beyond 64-bit integers: the shortest form of the rounded double.
        appendShortest(out, rounded);
        return;
    }
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<qlonglong>(rounded));
    out.append(buffer, result.ptr - buffer);
}

void QHCanvasJSON::appendShortest(QByteArray &out, double value)
{
    if (!std::isfinite(value)) {
        // JSON has no infinities; the largest double stands in.
        value = std::isnan(value) ? 0 : std::copysign(1.7976931348623157e308, value);
    }
    // The longest result, such as -1.7976931348623157e+308, takes 24 characters.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void QHCanvasJSON::appendString(QByteArray &out, const QString &text)
{
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    static const char hex[] = "0123456789abcdef";
    const char *run = utf8.constData();
    const char *end = run + utf8.size();
    // Runs that need no escape go in whole.
    for (const char *p = run; p != end; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        // Bytes of multi-byte UTF-8 sequences are 0x80 or above, so they stay unescaped.
        if (u >= 0x20 && u != '"' && u != '\\')
            continue;
        out.append(run, p - run);
        run = p + 1;
        switch (u) {
        case '\t': out.append("\\t", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        default: {
            const char escape[] = { '\\', 'u', '0', '0', hex[u >> 4], hex[u & 15] };
            out.append(escape, 6);
        }
        }
    }
    out.append(run, end - run);
    out.append('"');
}

void QHCanvasJSON::appendCompact(QByteArray &out) const
{
    std::visit(
        [&out](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Null>) {
                out.append("null");
            } else if constexpr (std::is_same_v<T, bool>) {
                out.append(v ? "true" : "false");
            } else if constexpr (std::is_same_v<T, Number>) {
                // The literal is tested first, as the other branches see only the double.
                // Otherwise 1.0 goes out as 1 and 0.25 as 0.25.
                if (literalNeedsKeeping(v))
                    out.append(v.source);
                else if (v.value == std::round(v.value) && std::fabs(v.value) < 1e15)
                    appendWhole(out, v.value);
                else
                    appendShortest(out, v.value);
            } else if constexpr (std::is_same_v<T, QString>) {
                appendString(out, v);
            } else if constexpr (std::is_same_v<T, Array>) {
                out.append('[');
                for (size_t i = 0; i < v.size(); ++i) {
                    if (i)
                        out.append(',');
                    v[i].appendCompact(out);
                }
                out.append(']');
            } else {
                out.append('{');
                bool first = true;
                for (const auto &[key, value] : v) {
                    if (!first)
                        out.append(',');
                    first = false;
                    appendString(out, key);
                    out.append(':');
                    value.appendCompact(out);
                }
                out.append('}');
            }
        },
        m_value);
}
