/*
 * Joins styled segments into one text with one list of runs, whose ranges count from the start of
 * the whole text; appending and cutting both shift the runs to keep that true.
 */
#include "QHMutableAttributedString.h"

#include <algorithm>

void QHMutableAttributedString::append(const QHAttributedString &segment)
{
    // Taken before the text grows: after 5 characters, a segment's run at 0 lands at 5.
    const qsizetype base = m_text.size();
    m_text.append(segment.string());
    for (const QHAttributedString::Run &run : segment.runs())
        m_runs.append({ QHRange { base + run.range.location, run.range.length }, run.attributes });
}

QHMutableAttributedString QHMutableAttributedString::attributedSubstring(QHRange range) const
{
    QHMutableAttributedString out;
    out.m_text = m_text.mid(range.location, range.length);
    for (const QHAttributedString::Run &run : m_runs) {
        // Each run is clipped to the range and then shifted: cutting 4 characters from 2 turns a
        // run over 0 to 3 into one of length 1 at 0. Runs left empty are dropped.
        const qsizetype start = std::max(run.range.location, range.location);
        const qsizetype end = std::min(run.range.end(), range.end());
        if (start < end)
            out.m_runs.append({ QHRange { start - range.location, end - start }, run.attributes });
    }
    return out;
}

QHAttributedString QHMutableAttributedString::toAttributedString() const
{
    return QHAttributedString(m_text, m_runs);
}
