#include "QHLinkRows.h"

#include "QHPlatform/QHUnicode.h"

#include <QStringList>

QHash<QString, QHLinkRows::ContextLine> QHLinkRows::contextLines(const QSet<QString> &titles, const QString &body)
{
    QHash<QString, ContextLine> result;
    if (titles.isEmpty())
        return result;
    const QStringList lines = body.split(u'\n');
    for (const QString &title : titles) {
        const QString needle = QStringLiteral("[[") + title + QStringLiteral("]]");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].contains(needle)) {
                result.insert(title, { QHUnicode::trimmedWhitespace(lines[i]), i });
                break;
            }
        }
    }
    return result;
}
