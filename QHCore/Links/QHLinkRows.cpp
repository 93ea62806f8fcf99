#include "QHLinkRows.h"

#include "QHCore/Lexer/QHWikiLink.h"
#include "QHPlatform/QHUnicode.h"

#include <QStringList>

QHash<QString, QHLinkRows::ContextLine> QHLinkRows::contextLines(const QSet<QString> &titles, const QString &body)
{
    QHash<QString, ContextLine> result;
    if (titles.isEmpty() || !body.contains(QStringLiteral("[[")))
        return result;
    QSet<QString> pending = titles;
    const QStringList lines = body.split(u'\n');
    for (qsizetype i = 0; i < lines.size() && !pending.isEmpty(); ++i) {
        if (!lines[i].contains(QStringLiteral("[[")))
            continue;
        for (const QHWikiLink::Found &found : QHWikiLink::findAll(lines[i])) {
            if (pending.remove(found.link.target))
                result.insert(found.link.target, { QHUnicode::trimmedWhitespace(lines[i]), i });
        }
    }
    return result;
}
