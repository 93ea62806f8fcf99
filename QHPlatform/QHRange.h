#pragma once
// A range of UTF-16 code units in a text: where a paragraph, match or attribute run lies.

#include <QtGlobal>

struct QHRange {
    qsizetype location = 0;
    qsizetype length = 0;

    constexpr qsizetype end() const { return location + length; }
    constexpr bool contains(qsizetype index) const { return index >= location && index < end(); }
    friend constexpr bool operator==(const QHRange &, const QHRange &) = default;
};

// The "not found" range of a failed search.
inline constexpr QHRange QHNotFoundRange{-1, 0};
