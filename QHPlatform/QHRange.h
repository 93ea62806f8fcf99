#pragma once
// A range of UTF-16 code units in a text: where a paragraph, match or attribute run lies.

#include <QtGlobal>

#include <algorithm>

struct QHRange {
    qsizetype location = 0;
    qsizetype length = 0;

    constexpr qsizetype end() const { return location + length; }
    constexpr bool contains(qsizetype index) const { return index >= location && index < end(); }
    friend constexpr bool operator==(const QHRange &, const QHRange &) = default;
};

// The "not found" range of a failed search.
inline constexpr QHRange QHNotFoundRange{-1, 0};

// The part of range inside a text of the given length. A range reaching outside the text is a
// caller's mistake, asserted in debug builds; cut to the text, it cannot damage it.
inline QHRange qhRangeWithin(QHRange range, qsizetype textLength)
{
    Q_ASSERT_X(range.location >= 0 && range.length >= 0 && range.end() <= textLength, "qhRangeWithin",
        "range outside the text");
    const qsizetype location = std::clamp<qsizetype>(range.location, 0, textLength);
    const qsizetype end = std::clamp<qsizetype>(range.end(), location, textLength);
    return { location, end - location };
}
