#pragma once
// The bytes of a file's lines kept through an editor that works on its own form of them. The
// editor reads leading spaces as tabs, and a note's line breaks as line feeds; a write puts back
// the file's own text, line break included, for every line whose text the editor did not change,
// a line moved elsewhere too, so that other programs see only the lines the user changed. A new
// or changed line is written as the editor has it (the note's own form), or, in a file outside
// the collection, with the indentation the file gives its level (an edited line keeps that of the
// line it replaced when it stands as deep); it ends with the file's most common line break.

#include <QString>

#include <optional>

struct QHKeptLines {
    // The file's text as last read or written, and the editor's text that stood for it then.
    QString fileText;
    QString editorText;

    enum class NewLines {
        // As the editor has them.
        asTyped,
        // With the indentation the file uses for their level; other leading tabs as spaces.
        fileIndentation,
    };

    struct Opening;
    struct Saving;

    // The editor's form of a file outside the collection: the body's leading spaces become tabs;
    // a front-matter block is kept as it stands.
    static QString editorFormOf(const QString &fileText);
    static Opening opening(const QString &fileText);

    // The text to write for the editor's text now, and what to remember from then on. New and
    // changed lines end with `lineBreak`, by default the file's most common break. When the file's
    // lines and the editor's do not pair one to one, nothing of the file is kept: the editor's
    // text is written as it stands (its leading tabs as spaces with fileIndentation).
    Saving saving(
        const QString &editorText, NewLines newLines, const std::optional<QString> &lineBreak = std::nullopt) const;

    // A note's body to write over the note file's text `fileText`, whose body read as `bodyThen`
    // (QHFileFrontMatter::fileBody, line for line): `bodyNow` with the file's own line for every
    // line left as it was; new lines end with the most common break of the whole file.
    static QString noteBody(const QString &fileText, const QString &bodyThen, const QString &bodyNow);

    friend bool operator==(const QHKeptLines &, const QHKeptLines &) = default;
};

struct QHKeptLines::Opening {
    QString editorText;
    QHKeptLines memory;
};

struct QHKeptLines::Saving {
    QString fileText;
    QHKeptLines memory;
};
