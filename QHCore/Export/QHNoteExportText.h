#pragma once
// The text rules of a single note's exports: the file name every export proposes, the tag words
// typed for a blog post, the note's Markdown with the content options applied, and the blog
// file with its YAML front matter. Pure text; no files.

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

    // The "#tag" words as the lexer reads them taken out (never in code or link targets).
    static QString stripTags(const QString &markdown);
    // keepAll: unchanged; stripMetadata: the "due:", "done:", "priority:" and "id:" words of every
    // line taken out, the indentation kept; stripLines: task lines taken out. Fenced code stays.
    static QString applyTaskFilter(const QString &markdown, QHMarkdownToHTML::TaskExportMode mode);
    // The Markdown export: comments, tags and tasks as the content options say.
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
