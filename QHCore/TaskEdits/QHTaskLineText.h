#pragma once
// The pieces of a note line that the task edits cut: its leading spaces and tabs, and the line
// trimmed of spaces and tabs only (the front matter and comment lines are read so).

#include <QStringView>

namespace QHTaskLineText {

inline bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

inline QStringView leadingSpacesAndTabs(QStringView line)
{
    qsizetype end = 0;
    while (end < line.size() && isSpaceOrTab(line[end]))
        ++end;
    return line.first(end);
}

inline QStringView trimmedSpacesAndTabs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start]))
        ++start;
    while (end > start && isSpaceOrTab(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

} // namespace QHTaskLineText
