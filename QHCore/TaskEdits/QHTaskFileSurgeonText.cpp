// Task text edits: what a task line says after its marker, in its note file.

#include "QHTaskFileSurgeon.h"

#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHPlatform/QHUnicode.h"

namespace {

// The remainder as it is written: trimmed, on one line; empty when there is nothing to write.
QString writtenRemainder(const QString &remainder)
{
    // The ends are trimmed first, so line breaks there are gone before the rest is put on one
    // line. Text made only of whitespace comes out empty, which both callers test for.
    return QHTaskFileMap::oneLine(QHUnicode::trimmedWhitespaceAndNewlines(remainder));
}

// The same remainder goes to the line, to liveText and to the indexed row, so the three can't
// differ. A line that setRemainder leaves alone reports unchanged and carries no liveText.
QHTaskFileSurgeon::Edit textEdit(const QUuid &taskID, qint64 fallbackParagraphIndex, const QString &remainder)
{
    return { taskID, fallbackParagraphIndex,
        [taskID, remainder](QHTaskFileMap &map, qsizetype line) {
            if (!map.setRemainder(line, remainder, taskID))
                return QHTaskFileSurgeon::Change::unchanged();
            QHTaskFileSurgeon::Change change = QHTaskFileSurgeon::Change::changed();
            change.liveText = remainder;
            return change;
        },
        [taskID, remainder](QHModelContext &context, const QHTaskFileMap &) {
            QHTaskFileSurgeon::updateIndexedText(context, taskID, remainder);
        },
        true, std::nullopt };
}

} // namespace

void QHTaskFileSurgeon::setTaskText(const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex,
    const QString &newRemainder, Completion done)
{
    const QString remainder = writtenRemainder(newRemainder);
    // An empty text never reaches the file: the edit is skipped here, so a task can't lose its
    // words this way.
    if (remainder.isEmpty()) {
        skip(done);
        return;
    }
    edit(path, textEdit(taskID, fallbackParagraphIndex, remainder), std::move(done));
}

void QHTaskFileSurgeon::setTaskText(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
    const QString &newRemainder, Completion done)
{
    const QString remainder = writtenRemainder(newRemainder);
    if (remainder.isEmpty()) {
        // Unlike the overload that takes a path, this one refuses with a reason when the text is
        // empty, before the note is looked up.
        refuse(done, QHNoteWriteReport::notWrittenReason);
        return;
    }
    editNote(noteID, textEdit(taskID, fallbackParagraphIndex, remainder), std::move(done));
}
