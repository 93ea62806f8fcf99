#pragma once
// Writers' private remarks (HTML comments) taken out of note text before it leaves the editor.

#include <QString>

namespace QHCommentStripper {

// Removes every "<!--" with the first "-->" after it and all between, across lines; nothing
// around a comment goes. An opening without a closer stays, with everything after it. Costs time
// linear in the text however many openings it holds.
QString stripWriterComments(const QString &text);

} // namespace QHCommentStripper
