/*
 * Finds, in one pass over a note's body, the first line that links to each wanted title.
 * contextLines cuts the body into lines and gives those with "[[" to QHWikiLink::findAll; pending
 * holds the titles still sought and ends the pass once it is empty.
 */
#include "QHLinkRows.h"

#include "QHCore/Lexer/QHWikiLink.h"
#include "QHPlatform/QHUnicode.h"


QHash<QString, QHLinkRows::ContextLine> QHLinkRows::contextLines(const QSet<QString> &titles, const QString &body)
{
    QHash<QString, ContextLine> result;
    if (titles.isEmpty() || !body.contains(QStringLiteral("[[")))
        return result;
    QSet<QString> pending = titles;
    // CR, LF and CR LF each end a line; only a line holding "[[" is searched.
    const auto search = [&](qsizetype start, qsizetype end, qint64 index) {
        const QStringView line = QStringView(body).sliced(start, end - start);
        if (!line.contains(QStringLiteral("[[")))
            return;
        const QString text = line.toString();
        for (const QHWikiLink::Found &found : QHWikiLink::findAll(text)) {
            if (pending.remove(found.link.target))
                result.insert(found.link.target, { QHUnicode::trimmedWhitespace(text), index });
        }
    };
    qsizetype start = 0;
    qint64 index = 0;
    for (qsizetype i = 0; i < body.size() && !pending.isEmpty(); ++i) {
        const QChar c = body[i];
        if (c != u'\r' && c != u'\n')
            continue;
        search(start, i, index);
        // CR LF counts once: in "a", CR, LF, "b" the second line starts at 3 and has index 1.
        if (c == u'\r' && i + 1 < body.size() && body[i + 1] == u'\n')
            ++i;
        start = i + 1;
        ++index;
    }
    // The last line may have no terminator; a body ending in a line break leaves start at the end
    // and adds no line.
    if (!pending.isEmpty() && start < body.size())
        search(start, body.size(), index);
    return result;
}
