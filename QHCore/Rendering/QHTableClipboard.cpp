/*
 * Converts one Markdown table for the clipboard and recognises text that is one. The HTML form
 * goes whole through the Markdown converter; the tab-separated form and the test split the text
 * into lines and cells and share the delimiter check.
 */
#include "QHCore/Rendering/QHTableClipboard.h"

#include "QHCore/Lexer/QHTableData.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "QHPlatform/QHRegex.h"

#include <QStringList>

namespace QHTableClipboard {

namespace {

bool isDelimiterCell(const QString &cell)
{
    // At least one dash is required, so ":--:" passes while ":" and an empty cell fail.
    if (cell.isEmpty() || !cell.contains(u'-'))
        return false;
    for (const QChar c : cell)
        if (c != u'-' && c != u':')
            return false;
    return true;
}

QString cleanCell(const QString &cell)
{
    static const QHRegex wikiLink(QStringLiteral("\\[\\[([^\\]]+)\\]\\]"));
    static const QHRegex markdownLink(QStringLiteral("\\[([^\\]]*)\\]\\([^)]*\\)"));
    QString text = cell.trimmed();
    text = wikiLink.replace(text, QStringLiteral("$1"));
    text = markdownLink.replace(text, QStringLiteral("$1"));
    // The marks go wherever they stand, paired or not: "2**3" becomes "23". Single asterisks and
    // underscores stay.
    for (const QString &mark :
        { QStringLiteral("**"), QStringLiteral("__"), QStringLiteral("~~"), QStringLiteral("=="), QStringLiteral("`") })
        text.remove(mark);
    // A tab left inside a cell would read as a column boundary.
    text.replace(u'\t', u' ');
    return text;
}

QStringList linesOf(const QString &text)
{
    QString unified = text;
    // The pair goes first; replacing the lone carriage return before it would turn one line end
    // into two.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    return unified.split(u'\n');
}

} // namespace

QString html(const QString &tableMarkdown)
{
    return QHMarkdownToHTML::htmlBody(tableMarkdown, QHMarkdownToHTML::SharingOptions::sharing(), {}, {}, false, true);
}

QString tabSeparated(const QString &tableMarkdown)
{
    QStringList lines = linesOf(tableMarkdown);
    lines.removeAll(QString());
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList cells = QHTableData::splitCells(lines.at(i));
        // Only the second line can be the delimiter line; a later row of dashes is kept as data.
        if (i == 1 && std::all_of(cells.begin(), cells.end(), isDelimiterCell))
            continue;
        QStringList cleaned;
        for (const QString &cell : cells)
            cleaned.append(cleanCell(cell));
        out.append(cleaned.join(u'\t'));
    }
    return out.join(u'\n');
}

bool isOneTable(const QString &text)
{
    QStringList lines = linesOf(text);
    const auto blank = [](const QString &line) { return line.trimmed().isEmpty(); };
    while (!lines.isEmpty() && blank(lines.first()))
        lines.removeFirst();
    while (!lines.isEmpty() && blank(lines.last()))
        lines.removeLast();
    if (lines.size() < 2)
        return false;
    for (const QString &line : lines)
        if (!line.startsWith(u'|'))
            return false;
    QStringList cells;
    for (const QString &cell : QHTableData::splitCells(lines.at(1)))
        if (!cell.trimmed().isEmpty())
            cells.append(cell.trimmed());
    // The emptiness check is needed because all_of is true for an empty list.
    return !cells.isEmpty() && std::all_of(cells.begin(), cells.end(), isDelimiterCell);
}

} // namespace QHTableClipboard
