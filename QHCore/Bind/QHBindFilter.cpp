#include "QHBindFilter.h"

#include "QHCore/Bind/QHBindDOCXBuilder.h"
#include "QHCore/NoteFiles/QHTagRewriter.h"
#include "QHCore/Rendering/QHCommentStripper.h"
#include "QHPlatform/QHRegex.h"

namespace QHBindFilter {

namespace {

// Split at LF, CR, CR LF and the Unicode line and paragraph separators.
QStringList splitLines(const QString &body)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029)) {
            lines.append(body.mid(start, i - start));
            if (c == u'\r' && i + 1 < body.size() && body[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    lines.append(body.mid(start));
    // A final terminator ends the last line; it opens no empty one.
    if (!body.isEmpty() && start == body.size())
        lines.removeLast();
    return lines;
}

QString joinLines(const QStringList &lines, const QString &body)
{
    QString out = lines.join(u'\n');
    // A body ending in CR LF ends in that pair, not in a line feed of its own.
    if (body.endsWith(u'\n') && !body.endsWith(QStringLiteral("\r\n")))
        out += u'\n';
    return out;
}

QString collapseSpaces(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u' ' && out.endsWith(u' '))
            continue;
        out += c;
    }
    return out;
}

} // namespace

bool isTaskLine(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    if (line.size() - i < 5 || QStringView(line).mid(i, 3) != u"- [")
        return false;
    const QChar status = line[i + 3];
    return (status == u' ' || status == u'x' || status == u'X' || status == u'/' || status == u'-')
        && line[i + 4] == u']';
}

QString stripComments(const QString &body)
{
    return QHCommentStripper::stripWriterComments(body);
}

QString applyTaskFilter(const QString &body, QHBindStripTasks mode)
{
    if (mode == QHBindStripTasks::keep)
        return body;
    QStringList lines = splitLines(body);
    if (mode == QHBindStripTasks::lines) {
        lines.removeIf([](const QString &line) { return isTaskLine(line); });
        return joinLines(lines, body);
    }
    static const QHRegex metadata(QStringLiteral("\\b(due|done|priority|id):[^\\s]+"));
    for (QString &line : lines) {
        if (!isTaskLine(line))
            continue;
        qsizetype indent = 0;
        while (indent < line.size() && (line[indent] == u' ' || line[indent] == u'\t'))
            ++indent;
        // The indentation says how deep the task is nested: only the text after it is tidied.
        const QString rest = collapseSpaces(metadata.replace(line.mid(indent), QString()));
        qsizetype end = rest.size();
        while (end > 0 && (rest[end - 1] == u' ' || rest[end - 1] == u'\t'))
            --end;
        line = line.left(indent) + rest.left(end);
    }
    return joinLines(lines, body);
}

QString stripTags(const QString &body)
{
    static const QHRegex tag(QStringLiteral("#[A-Za-z][A-Za-z0-9_/\\-]*"));
    QStringList lines = body.split(u'\n');
    QHBindCodeFenceWalk fences;
    for (QString &line : lines) {
        if (fences.isCode(line))
            continue;
        // The indentation that nests a list item stays, and the line is read as the prose it is
        // here (indented, the lexer would take it for code).
        qsizetype indent = 0;
        while (indent < line.size() && (line[indent] == u' ' || line[indent] == u'\t'))
            ++indent;
        const QString text = line.mid(indent);
        const QString stripped = QHTagRewriter::replacingTags(text, tag, QString());
        if (stripped != text)
            line = line.left(indent) + collapseSpaces(stripped);
    }
    return lines.join(u'\n');
}

QString replaceMermaidBlocks(const QString &body, const QString &caption)
{
    static const QHRegex block(QStringLiteral("```mermaid\\s*\\n[\\s\\S]*?\\n```"));
    return block.replace(body, QHRegex::escapedTemplate(caption));
}

QString diagramCaption()
{
    return QStringLiteral("*(diagram \u2014 view in Quillhive)*");
}

QString apply(const QString &body, const QHBindFilters &filters)
{
    QString text = body;
    if (filters.stripComments)
        text = stripComments(text);
    text = applyTaskFilter(text, filters.stripTasks);
    if (filters.stripTags)
        text = stripTags(text);
    if (!filters.renderMermaid)
        text = replaceMermaidBlocks(text, diagramCaption());
    return text;
}

} // namespace QHBindFilter
