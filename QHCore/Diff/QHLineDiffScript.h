#pragma once
// A shortest edit script between two sequences of symbols (Myers' algorithm in linear space):
// which elements of the first are removed and which of the second are inserted.

#include <vector>

namespace QHLineDiffScript {

struct Script {
    std::vector<bool> removed;
    std::vector<bool> inserted;
};

// Symbols are compared as integers; callers intern their lines or tokens first.
Script compute(const std::vector<int> &a, const std::vector<int> &b);

} // namespace QHLineDiffScript
