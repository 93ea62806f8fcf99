#pragma once
// A text editor that never holds more than a number of user-perceived characters: typing or
// pasting beyond the limit leaves the first ones of the text it would have held.

class QPlainTextEdit;

namespace QHLengthLimit {

void install(QPlainTextEdit *editor, int limit);

} // namespace QHLengthLimit
