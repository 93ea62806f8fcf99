#pragma once
// Support for Markdown files and outlines opened from outside a collection.
// QHExternalIndentation lets the editor work with tab indentation while the file keeps its own:
// lines the user did not touch are written back exactly as read, an edited line keeps the
// indentation of the line it replaced at the same level, and a new line is indented the way
// the file indents its level. QHExternalPositionDigest fingerprints a file by size and date so
// that a remembered position is reused only while the file is unchanged.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct QHExternalIndentation {
    // The file's lines as last read or written, and the editor's lines that correspond one to
    // one. Two empty lists mean nothing is remembered.
    QStringList fileLines;
    QStringList editorLines;

    struct Opening;
    struct Saving;

    // The body's leading spaces become tabs; a front-matter block is kept as it stands.
    static QString editorText(const QString &fileText);
    static Opening opening(const QString &fileText);
    // The text to write for the editor's text, and the memory to keep from then on.
    Saving saving(const QString &editorText) const;

    friend bool operator==(const QHExternalIndentation &, const QHExternalIndentation &) = default;
};

struct QHExternalIndentation::Opening {
    QString editorText;
    QHExternalIndentation memory;
};

struct QHExternalIndentation::Saving {
    QString fileText;
    QHExternalIndentation memory;
};

namespace QHExternalPositionDigest {
// "<size>-<seconds since 2001-01-01 UTC>" of the file (of the text file inside an outline
// package); none when its size cannot be read.
std::optional<QString> digest(const QString &path);
bool stillMatches(const std::optional<QString> &digest, const QString &path);
// The id of the outline's first list element, from the head of a Bike file.
std::optional<QString> bikeRootID(const QByteArray &data);
} // namespace QHExternalPositionDigest
