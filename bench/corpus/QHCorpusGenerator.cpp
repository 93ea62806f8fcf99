#include "QHCorpusGenerator.h"

#include <QDir>
#include <QFile>

namespace QHCorpus {

Note generateNote(quint64 seed, int index)
{
    Note note;
    note.fileName = QStringLiteral("Note %1.md").arg(index);
    note.text = QStringLiteral("---\nid: %1\n---\n# Note %2\n").arg(seed).arg(index);
    return note;
}

QList<Note> generate(const Options &options)
{
    QList<Note> notes;
    for (int i = 0; i < options.noteCount; ++i)
        notes.append(generateNote(options.seed, i));
    return notes;
}

bool writeCollection(const QString &folder, const Options &options, QString *error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create %1").arg(folder);
        return false;
    }
    for (const Note &note : generate(options)) {
        QFile file(QDir(folder).filePath(note.fileName));
        if (!file.open(QIODevice::WriteOnly) || file.write(note.text.toUtf8()) < 0) {
            if (error)
                *error = QStringLiteral("Cannot write %1").arg(file.fileName());
            return false;
        }
    }
    return true;
}

} // namespace QHCorpus
