#pragma once
// The text rules of a single note's exports: the file name every export proposes, the tag words
// typed for a blog post, the note's Markdown with the content options applied, and the blog
// file with its YAML front matter. Pure text; no files.

#include "QHCore/Bind/QHBindSpec.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"

#include <QDate>
#include <QString>
#include <QStringList>

class QHNoteExportText {
public:
    // The title trimmed, "/", ":" and "\" made "-", leading dots dropped, trimmed again; "Note"
    // when nothing is left.
    static QString exportBaseName(const QString &title);
    // Split at spaces, commas, line feeds and tabs; one leading "#" dropped from each piece;
    // empty pieces dropped; order and repeats kept.
    static QStringList tagWords(const QString &text);

    // The manuscript engine's task filter of the same number: keep, metadata, lines.
    static QHBindStripTasks bindTaskMode(QHMarkdownToHTML::TaskExportMode mode);
    // The Markdown export: comments, tags and tasks as the content options say, by the manuscript
    // engine's body filters.
    static QString markdown(
        const QString &markdown, bool includeComments, bool includeTags, QHMarkdownToHTML::TaskExportMode taskMode);

    // A YAML double-quoted scalar: backslash and double quote escaped, control characters as
    // "\uXXXX".
    static QString yamlQuoted(const QString &text);
    // A tag as a YAML flow item: bare when it is letters, digits, "-", "_" and "/" only, else
    // quoted.
    static QString yamlTag(const QString &tag);
    // The blog file: the front matter (title, date, tags when there are any, draft), an empty
    // line, the body without comments, tags and task metadata, trimmed, and a line feed.
    static QString blogMarkdown(const QString &title, const QDate &date, const QStringList &tags, const QString &body);
};
