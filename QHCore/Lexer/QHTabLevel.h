#pragma once
// The outline depth of a line from its leading tabs and spaces: a tab is one level, spaces alone
// make a level per four (rounded up), and spaces after tabs add whole levels of four, at least one.

#include <QtGlobal>

#include <algorithm>

namespace QHTabLevel {

constexpr qint64 maximum = 22;

constexpr qint64 level(qint64 tabs, qint64 spaces)
{
    qint64 level;
    if (spaces == 0)
        level = tabs;
    else if (tabs == 0)
        level = (spaces + 3) / 4;
    else
        level = tabs + std::max<qint64>(spaces, 4) / 4;
    return std::min(level, maximum);
}

} // namespace QHTabLevel
