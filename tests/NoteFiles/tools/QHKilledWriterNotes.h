#pragma once
// The notes the killed writer writes and the killed-writes test reads: every text names its
// generation and has a length of its own, so that a file is whole only when it is exactly the
// text of the generation it names.

#include <QByteArray>
#include <QString>

namespace QHKilledWriterNotes {

// Filler bytes of the notes of each kind of write: saves of large notes, creates, and the many
// small files of a task-id write-back.
constexpr qsizetype saveFiller = 256 * 1024;
constexpr qsizetype createFiller = 32 * 1024;
constexpr qsizetype writeBackFiller = 2 * 1024;
// Files of one write-back: more than one round of its steps, so that two rounds overlap.
constexpr int writeBackFiles = 160;

inline QByteArray text(const QString &name, int generation, qsizetype filler)
{
    return "# " + name.toUtf8() + ' ' + QByteArray::number(generation) + '\n'
        + QByteArray(filler + generation % 97, char('a' + generation % 26)) + "\nend " + QByteArray::number(generation)
        + '\n';
}

// The generation the note's bytes are the whole text of; -1 when they are no such text.
inline int generation(const QString &name, const QByteArray &bytes, qsizetype filler)
{
    const QByteArray head = "# " + name.toUtf8() + ' ';
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (!bytes.startsWith(head) || lineEnd < 0)
        return -1;
    bool ok = false;
    const int number = bytes.mid(head.size(), lineEnd - head.size()).toInt(&ok);
    return ok && number >= 0 && bytes == text(name, number, filler) ? number : -1;
}

} // namespace QHKilledWriterNotes
