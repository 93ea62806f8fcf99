#pragma once
// Writes collections of realistic notes for benchmarks and tests: headings, nested lists, tasks
// with metadata, tables, code blocks, links, tags and front matter. The same seed always gives
// the same notes.

#include <QList>
#include <QString>

namespace QHCorpus {

struct Note {
    QString fileName;
    QString text; // the whole file: front matter and body
};

struct Options {
    int noteCount = 100;
    quint64 seed = 1;
};

// One note, determined by the seed and its index.
Note generateNote(quint64 seed, int index);
QList<Note> generate(const Options &options);
// Writes the notes into the folder (created if missing); false with a message on failure.
bool writeCollection(const QString &folder, const Options &options, QString *error = nullptr);

} // namespace QHCorpus
