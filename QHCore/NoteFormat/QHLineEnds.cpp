/*
 * Finds the line breaks of a text: breakLength() decides what counts as one break, lines() cuts
 * the text there and mostCommon() counts them by kind. The lines are views into the caller's text
 * and must not outlive it, while mostCommon() returns a copy.
 */
#include "QHLineEnds.h"

#include "QHPlatform/QHUnicode.h"

#include <algorithm>

namespace {

// The length of the break at `i`: 2 for CR LF, 1 for another line-break character, else 0.
qsizetype breakLength(QStringView text, qsizetype i)
{
    if (!QHUnicode::isNewline(text[i].unicode()))
        return 0;
    return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
}

} // namespace

QList<QHLineEnds::Line> QHLineEnds::lines(QStringView text)
{
    QList<Line> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const qsizetype length = breakLength(text, i)) {
            out.append({ text.sliced(start, i - start), text.sliced(i, length) });
            // The loop's own step adds the last one. In "a", CR LF, "b" the break at 1 moves `i`
            // to 2 and `start` to 3, so the LF is not taken for a second break.
            i += length - 1;
            start = i + 1;
        }
    }
    // Runs for an empty text too, so the list has at least one line.
    out.append({ text.sliced(start), QStringView() });
    return out;
}

QString QHLineEnds::mostCommon(QStringView text)
{
    struct Seen {
        QStringView end;
        qsizetype count = 0;
    };
    // At most the seven breaks and CR LF.
    QList<Seen> seen;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = breakLength(text, i);
        if (!length)
            continue;
        const QStringView end = text.sliced(i, length);
        i += length - 1;
        const auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen &s) { return s.end == end; });
        if (it == seen.end())
            seen.append({ end, 1 });
        else
            ++it->count;
    }
    // max_element gives the first of equal counts.
    const auto best
        = std::max_element(seen.cbegin(), seen.cend(), [](const Seen &a, const Seen &b) { return a.count < b.count; });
    // One LF and two CR LF give CR LF.
    return best == seen.cend() ? QStringLiteral("\n") : best->end.toString();
}
