#pragma once
// What makes a line a task line: after any indentation of spaces and tabs, one of the four
// checkbox markers ("- [ ] ", "- [/] ", "- [x] ", "- [-] ").

#include <QStringView>

namespace QHTaskLine {

inline constexpr qsizetype markerLength = 6;

// Spaces and tabs at the start of the line.
qsizetype indentLength(QStringView line);
// True when the text (indentation already removed) begins with a checkbox marker.
bool startsWithMarker(QStringView text);
bool isTaskLine(QStringView line);

} // namespace QHTaskLine
