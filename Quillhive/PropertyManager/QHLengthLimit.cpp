/*
 * Trims the editor's text back to the limit after each change, counting graphemes while cursor
 * positions count UTF-16 units.
 */
#include "QHLengthLimit.h"

#include "QHPlatform/QHUnicode.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace QHLengthLimit {

void install(QPlainTextEdit *editor, int limit)
{
    QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [editor, limit] {
        const QString text = editor->toPlainText();
        if (QHUnicode::graphemeCount(text) <= limit)
            return;
        const int position = editor->textCursor().position();
        const QString kept = QHUnicode::leftGraphemes(text, limit);
        // Keeps setPlainText from emitting textChanged and re-entering this handler.
        const QSignalBlocker quiet(editor);
        editor->setPlainText(kept);
        QTextCursor cursor = editor->textCursor();
        // The old position may lie beyond the shortened text.
        cursor.setPosition(std::min(position, int(kept.size())));
        editor->setTextCursor(cursor);
    });
}

} // namespace QHLengthLimit
