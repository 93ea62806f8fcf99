/*
 * Finds the headings a task can be moved under and keeps a list of recent destination notes for
 * each collection. Headings are numbered among those of equal level and title, so a place can name
 * one without its line. The recent list lives in the user defaults as id texts, newest first, and
 * is read back, changed and stored whole.
 */
#include "QHTaskMove.h"

#include "QHCore/TaskEdits/QHTaskLineText.h"
#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHUuidText.h"

#include <QHash>

namespace {

QString recentKey(const std::optional<QUuid> &collectionID)
{
    return QStringLiteral("QHTaskMoveRecent.")
        + (collectionID ? QHUuidText::canonical(*collectionID) : QStringLiteral("none"));
}

} // namespace

QList<QHTaskMove::Heading> QHTaskMove::headings(const QStringList &lines, qsizetype from)
{
    QList<Heading> found;
    QHash<QString, int> counts;
    bool fenced = false;
    for (qsizetype i = qMax<qsizetype>(from, 0); i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QStringView trimmed = QHTaskLineText::trimmedSpacesAndTabs(line);
        if (trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~")) {
            fenced = !fenced;
            continue;
        }
        if (fenced || !line.startsWith(u'#'))
            continue;
        qsizetype run = 0;
        while (run < line.size() && line[run] == u'#')
            ++run;
        // "#tag" has no space after its run and seven # signs are too many, so neither counts.
        if (run > 6 || run >= line.size() || line[run] != u' ')
            continue;
        const QString title = QHTaskLineText::trimmedSpacesAndTabs(QStringView(line).sliced(run)).toString();
        if (title.isEmpty())
            continue;
        // Level and title form the key, so "# Plans" and "## Plans" are counted apart, each from
        // 0.
        int &count = counts[QString::number(run) + u'|' + title];
        found.append({ int(run), title, count, i });
        ++count;
    }
    return found;
}

QList<QHTaskMove::Heading> QHTaskMove::headingsInBody(const QString &body)
{
    return headings(body.split(u'\n'));
}

QList<QUuid> QHTaskMove::recentDestinations(const std::optional<QUuid> &collectionID)
{
    QList<QUuid> ids;
    for (const QString &text :
        QHUserDefaults::standard().stringListForKey(recentKey(collectionID)).value_or(QStringList())) {
        // Texts that don't parse as ids are dropped, and the next remember stores the list without
        // them.
        if (const std::optional<QUuid> id = QHUuidText::parse(text))
            ids.append(*id);
    }
    return ids;
}

void QHTaskMove::remember(const QUuid &noteID, const std::optional<QUuid> &collectionID)
{
    QList<QUuid> ids = recentDestinations(collectionID);
    // Removed before it is put in front, so a note used again moves up instead of appearing twice.
    ids.removeAll(noteID);
    ids.prepend(noteID);
    QStringList texts;
    for (const QUuid &id : ids.first(qMin<qsizetype>(ids.size(), recentLimit)))
        texts.append(QHUuidText::canonical(id));
    QHUserDefaults::standard().setStringList(recentKey(collectionID), texts);
}
