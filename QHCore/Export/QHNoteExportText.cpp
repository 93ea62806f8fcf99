/*
 * Builds the text side of a single note's exports by passing strings through small rules that keep
 * no state between calls. The Markdown export and the blog file both hand the body to QHBindFilter
 * in the same order: comments, then tags, then tasks. The blog file adds front matter, where the
 * title and tags pass through the YAML quoting rules so that note text can't break the header.
 */
#include "QHCore/Export/QHNoteExportText.h"

#include "QHCore/Bind/QHBindFilter.h"

#include <QRegularExpression>

#include <algorithm>

QString QHNoteExportText::exportBaseName(const QString &title)
{
    QString name = title.trimmed();
    for (QChar &c : name)
        if (c == u'/' || c == u':' || c == u'\\')
            c = u'-';
    // Separators are replaced first, so "../a:b" becomes "..-a-b" here and then "-a-b". Dropping
    // dots can bare a space, as in ". Plan", which is why the ends are trimmed again below.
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
        // The separators don't include a carriage return, so one left by a Windows line end goes
        // here. "#a, ##b, #" gives "a" and "#b"; the lone "#" is empty by now and is dropped.
        piece = piece.trimmed();
        if (!piece.isEmpty())
            words.append(piece);
    }
    return words;
}

QHBindStripTasks QHNoteExportText::bindTaskMode(QHMarkdownToHTML::TaskExportMode mode)
{
    switch (mode) {
    case QHMarkdownToHTML::TaskExportMode::keepAll:
        return QHBindStripTasks::keep;
    case QHMarkdownToHTML::TaskExportMode::stripMetadata:
        return QHBindStripTasks::metadata;
    case QHMarkdownToHTML::TaskExportMode::stripLines:
        return QHBindStripTasks::lines;
    }
    // Reached only by a value outside the enumerators; keeping the tasks loses no text.
    return QHBindStripTasks::keep;
}

QString QHNoteExportText::markdown(
    const QString &markdown, bool includeComments, bool includeTags, QHMarkdownToHTML::TaskExportMode taskMode)
{
    QString text = includeComments ? markdown : QHBindFilter::stripComments(markdown);
    if (!includeTags)
        text = QHBindFilter::stripTags(text);
    // Runs in every mode, keep included, and sees the text only after the comment and tag options
    // were applied.
    return QHBindFilter::applyTaskFilter(text, bindTaskMode(taskMode));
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
    // An empty tag is quoted, since a bare one would leave a hole in the list. "work/home" stays
    // bare, while "two words" or "a,b" is quoted because a comma or bracket would otherwise be
    // read as list syntax.
    const bool bare = !tag.isEmpty() && std::all_of(tag.begin(), tag.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'/';
    });
    return bare ? tag : yamlQuoted(tag);
}

QString QHNoteExportText::blogMarkdown(
    const QString &title, const QDate &date, const QStringList &tags, const QString &body)
{
    // Trimmed last, because the filters can leave blank lines at either end of the body.
    const QString text = QHBindFilter::applyTaskFilter(
        QHBindFilter::stripTags(QHBindFilter::stripComments(body)), QHBindStripTasks::metadata)
                             .trimmed();
    QString file = QStringLiteral("---\ntitle: ") + yamlQuoted(title) + QStringLiteral("\ndate: ")
        + date.toString(QStringLiteral("yyyy-MM-dd")) + u'\n';
    // Tags "work" and "two words" give the line tags: [work, "two words"]; with no tags the key is
    // left out altogether.
    if (!tags.isEmpty()) {
        QStringList items;
        for (const QString &tag : tags)
            items.append(yamlTag(tag));
        file += QStringLiteral("tags: [") + items.join(QStringLiteral(", ")) + QStringLiteral("]\n");
    }
    file += QStringLiteral("draft: false\n---\n\n") + text + u'\n';
    return file;
}
