/*
 * Cuts many ranges out of one styled text by copying the span they share once, then clipping that
 * copy's runs to each range. Results come back in the order of the ranges given, each with its
 * runs counted from its own start. The index into the runs carries over from one range to the
 * next, so ranges that move forward don't search again.
 */
#include "QHStyledSubstrings.h"

#include <algorithm>

namespace QHStyledSubstrings {

QList<QHAttributedString> read(const QHMutableAttributedString &text, const QList<QHRange> &ranges)
{
    QList<QHAttributedString> out;
    if (ranges.isEmpty())
        return out;
    out.reserve(ranges.size());
    // The stretch from the first range to the last, read once: its characters and its runs.
    qsizetype first = ranges.first().location;
    qsizetype last = ranges.first().end();
    for (const QHRange &range : ranges) {
        first = std::min(first, range.location);
        last = std::max(last, range.end());
    }
    const QHRange span = qhRangeWithin({ first, last - first }, text.length());
    const QHMutableAttributedString whole = text.attributedSubstring(span);
    const QString string = whole.string();
    const QList<QHAttributedString::Run> runs = whole.runs();
    qsizetype run = 0;
    qsizetype previous = 0;
    for (const QHRange &absolute : ranges) {
        const QHRange range = qhRangeWithin({ absolute.location - span.location, absolute.length }, string.size());
        // Ranges in text order walk the runs once; one before the last starts the walk again.
        if (range.location < previous)
            run = 0;
        previous = range.location;
        while (run < runs.size() && runs.at(run).range.end() <= range.location)
            ++run;
        QList<QHAttributedString::Run> clipped;
        // run stays put while k goes ahead, since the next range may begin in the same run. Runs
        // {0,5} and {5,4} against the range {3,4} give {0,2} and {2,2}.
        for (qsizetype k = run; k < runs.size() && runs.at(k).range.location < range.end(); ++k) {
            const QHRange r = runs.at(k).range;
            const qsizetype from = std::max(r.location, range.location);
            const qsizetype to = std::min(r.end(), range.end());
            // An empty range inside a run gets this far with to equal to from, and ends up with no
            // runs.
            if (to > from)
                clipped.append({ { from - range.location, to - from }, runs.at(k).attributes });
        }
        out.append(QHAttributedString(string.mid(range.location, range.length), std::move(clipped)));
    }
    return out;
}

} // namespace QHStyledSubstrings
