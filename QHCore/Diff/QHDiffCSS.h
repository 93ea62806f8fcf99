#pragma once
// The style sheet of the diff and merge pages, in a dark and a light palette.

#include <QString>

class QHDiffCSS {
public:
    static QString generate(bool isDark);
};
