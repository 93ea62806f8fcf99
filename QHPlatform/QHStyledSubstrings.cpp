#include "QHStyledSubstrings.h"

namespace QHStyledSubstrings {

QList<QHAttributedString> read(const QHMutableAttributedString &text, const QList<QHRange> &ranges)
{
    QList<QHAttributedString> out;
    if (ranges.isEmpty())
        return out;
    out.reserve(ranges.size());
    // The stretch from the first range to the last, read once: its characters and its runs.
    const QHRange span
        = qhRangeWithin({ ranges.first().location, ranges.last().end() - ranges.first().location }, text.length());
    const QHMutableAttributedString whole = text.attributedSubstring(span);
    const QString string = whole.string();
    const QList<QHAttributedString::Run> runs = whole.runs();
    qsizetype run = 0;
    for (const QHRange &absolute : ranges) {
        const QHRange range = qhRangeWithin({ absolute.location - span.location, absolute.length }, string.size());
        // Runs that end at or before the range start are behind every later range too.
        while (run < runs.size() && runs.at(run).range.end() <= range.location)
            ++run;
        QList<QHAttributedString::Run> clipped;
        for (qsizetype k = run; k < runs.size() && runs.at(k).range.location < range.end(); ++k) {
            const QHRange r = runs.at(k).range;
            const qsizetype from = std::max(r.location, range.location);
            const qsizetype to = std::min(r.end(), range.end());
            clipped.append({ { from - range.location, to - from }, runs.at(k).attributes });
        }
        out.append(QHAttributedString(string.mid(range.location, range.length), std::move(clipped)));
    }
    return out;
}

} // namespace QHStyledSubstrings
