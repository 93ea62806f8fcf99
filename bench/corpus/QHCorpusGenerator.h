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
    // The share of notes, in percent, written as other applications write them: a front matter
    // block of their own keys (tags, aliases, dates, a quoted title; no id or creation date of
    // ours) and lists indented with spaces. Their bodies read as those of the same notes would.
    int foreignPercent = 0;
    // The share of notes, in percent, written without any front matter block, their lists
    // indented with spaces, as plain Markdown editors leave them.
    int plainPercent = 0;
    // The share of wiki links, in percent, that name another note of the collection by its title;
    // the others name titles no note has.
    int linkedPercent = 0;
};

// One note, determined by the seed and its index (and whether it is written by another
// application, which leaves what it says the same). Its links name other notes of a collection
// of noteCount notes in the linked share.
Note generateNote(quint64 seed, int index, int foreignPercent = 0, int plainPercent = 0, int linkedPercent = 0,
    int noteCount = 0);
QList<Note> generate(const Options &options);
// One long note: the lines of notes generated from the seed, one after another, up to the count
// of lines, each with its line feed.
QString noteOfLines(quint64 seed, int lineCount);
// Writes the notes into the folder (created if missing); false with a message on failure.
bool writeCollection(const QString &folder, const Options &options, QString *error = nullptr);
// Copies every file below source (hidden ones too) into folder, keeping their relative paths: a
// benchmark run on a real collection.
void copyCollection(const QString &source, const QString &folder);

} // namespace QHCorpus
