#include "QHCore/Export/QHNoteExportText.h"

#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHCore/Rendering/QHCommentStripper.h"
#include "QHPlatform/QHRegex.h"

#include <QRegularExpression>

#include <algorithm>

QString QHNoteExportText::exportBaseName(const QString &title)
{
    QString name = title.trimmed();
    for (QChar &c : name)
        if (c == u'/' || c == u':' || c == u'\\')
            c = u'-';
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // Spaces only: a line break inside stays as the title had it.
    qsizetype start = 0;
    qsizetype end = name.size();
    const auto blank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    while (start < end && blank(name[start]))
        ++start;
    while (end > start && blank(name[end - 1]))
        --end;
    name = name.mid(start, end - start);
    return name.isEmpty() ? QStringLiteral("Note") : name;
}

QStringList QHNoteExportText::tagWords(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[ ,\\n\\t]"));
    QStringList words;
    for (QString piece : text.split(separators, Qt::SkipEmptyParts)) {
        if (piece.startsWith(u'#'))
            piece.remove(0, 1);
        piece = piece.trimmed();
        if (!piece.isEmpty())
            words.append(piece);
    }
    return words;
}

QString QHNoteExportText::stripTags(const QString &markdown)
{
    const QList<QHRange> tags = QHTagExtractor::tagRanges(markdown);
    QString text = markdown;
    for (auto it = tags.crbegin(); it != tags.crend(); ++it)
        text.remove(it->location, it->length);
    return text;
}

namespace {

bool isFence(const QString &line)
{
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(QStringLiteral("```")) || trimmed.startsWith(QStringLiteral("~~~"));
}

} // namespace

QString QHNoteExportText::applyTaskFilter(const QString &markdown, QHMarkdownToHTML::TaskExportMode mode)
{
    using Mode = QHMarkdownToHTML::TaskExportMode;
    if (mode == Mode::keepAll)
        return markdown;
    static const QHRegex taskLine(QStringLiteral("^\\s*[-*+]\\s+\\[[ xX/\\-]\\](\\s|$)"));
    static const QHRegex metadata(QStringLiteral("\\b(due|done|priority|id):[^\\s]+"));
    static const QHRegex spaces(QStringLiteral("[ \\t]{2,}"));
    const QStringList lines = markdown.split(u'\n');
    QStringList kept;
    kept.reserve(lines.size());
    bool inFence = false;
    for (const QString &line : lines) {
        if (isFence(line)) {
            inFence = !inFence;
            kept.append(line);
            continue;
        }
        if (inFence) {
            kept.append(line);
            continue;
        }
        if (mode == Mode::stripLines) {
            const std::optional<QHRegex::Match> m = taskLine.firstMatch(line);
            if (!m || m->range().location != 0)
                kept.append(line);
            continue;
        }
        if (!metadata.matchesAnywhere(line)) {
            kept.append(line);
            continue;
        }
        // The indentation keeps nested tasks nested; only the gaps the words leave are closed.
        const qsizetype indent
            = std::find_if(line.begin(), line.end(), [](QChar c) { return c != u' ' && c != u'\t'; }) - line.begin();
        QString rest = spaces.replace(metadata.replace(line.mid(indent), QString()), QStringLiteral(" "));
        while (rest.endsWith(u' ') || rest.endsWith(u'\t'))
            rest.chop(1);
        kept.append(line.left(indent) + rest);
    }
    return kept.join(u'\n');
}

QString QHNoteExportText::markdown(
    const QString &markdown, bool includeComments, bool includeTags, QHMarkdownToHTML::TaskExportMode taskMode)
{
    QString text = includeComments ? markdown : QHCommentStripper::stripWriterComments(markdown);
    if (!includeTags)
        text = stripTags(text);
    return applyTaskFilter(text, taskMode);
}

QString QHNoteExportText::yamlQuoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'"')
            out += QStringLiteral("\\\"");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0)
            || c.unicode() == 0x2028 || c.unicode() == 0x2029 || c.unicode() == 0xfeff)
            out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

QString QHNoteExportText::yamlTag(const QString &tag)
{
    const bool bare = !tag.isEmpty() && std::all_of(tag.begin(), tag.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'/';
    });
    return bare ? tag : yamlQuoted(tag);
}

QString QHNoteExportText::blogMarkdown(
    const QString &title, const QDate &date, const QStringList &tags, const QString &body)
{
    QString text = QHCommentStripper::stripWriterComments(body);
    text = applyTaskFilter(stripTags(text), QHMarkdownToHTML::TaskExportMode::stripMetadata).trimmed();
    QString file = QStringLiteral("---\ntitle: ") + yamlQuoted(title) + QStringLiteral("\ndate: ")
        + date.toString(QStringLiteral("yyyy-MM-dd")) + u'\n';
    if (!tags.isEmpty()) {
        QStringList items;
        for (const QString &tag : tags)
            items.append(yamlTag(tag));
        file += QStringLiteral("tags: [") + items.join(QStringLiteral(", ")) + QStringLiteral("]\n");
    }
    file += QStringLiteral("draft: false\n---\n\n") + text + u'\n';
    return file;
}
