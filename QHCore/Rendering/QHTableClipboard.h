#pragma once
// One Markdown table in the forms other applications read from the clipboard (HTML and
// tab-separated text), and the test whether pasted text is exactly one Markdown table. Every
// operation takes any text and never fails.

#include <QString>

namespace QHTableClipboard {

// The table as the note's HTML for sharing.
QString html(const QString &tableMarkdown);
// One line per table line, the delimiter line left out, cells cleaned of links and emphasis and
// joined by tabs.
QString tabSeparated(const QString &tableMarkdown);
bool isOneTable(const QString &text);

} // namespace QHTableClipboard
