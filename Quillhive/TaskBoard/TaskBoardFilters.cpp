/*
 * Narrows the board's cards and prepares the tag and context values the filters work with. A card
 * must pass every kind of filter that is set, while within projects or contexts one match is
 * enough. The scope is applied in a separate step, and tags are checked through a set of notes the
 * caller has already found.
 */
#include "TaskBoardFilters.h"

#include "QHCore/Queries/QHQueryExecutor.h"
#include "QHCore/TaskEdits/QHTaskLineText.h"
#include "QHPlatform/QHNameOrder.h"

#include <QCollator>

#include <algorithm>

QString TaskBoardFilters::needle() const
{
    return QHTaskLineText::trimmedSpacesAndTabs(text).toString().toLower();
}

namespace TaskBoardFiltering {

namespace {

bool admitsProject(const TaskCard &card, const QSet<QString> &projects)
{
    for (const QString &wanted : projects) {
        // The empty name admits a missing project as well as an empty one; other names also admit
        // the projects under them.
        if (wanted.isEmpty() ? !card.project || card.project->isEmpty()
                             : QHQueryExecutor::projectIsUnder(card.project, wanted))
            return true;
    }
    return false;
}

bool admitsContext(const TaskCard &card, const QSet<QString> &contexts)
{
    const bool wantsNone = contexts.contains(QString());
    if (wantsNone && card.contexts.isEmpty())
        return true;
    for (const QString &context : card.contexts) {
        // Only the card's side is lowered here, so the filter's contexts must already be in lower
        // case to match.
        const QString lower = context.toLower();
        if (!lower.isEmpty() && contexts.contains(lower))
            return true;
    }
    return false;
}

bool admitsText(const TaskCard &card, const QString &needle)
{
    return card.text.contains(needle, Qt::CaseInsensitive) || card.noteTitle.contains(needle, Qt::CaseInsensitive)
        || (card.project && card.project->contains(needle, Qt::CaseInsensitive));
}

} // namespace

QList<TaskCard> filtered(const QList<TaskCard> &cards, const TaskBoardFilters &filters, const QSet<QUuid> &tagNotes)
{
    const QString needle = filters.needle();
    const bool byTag = filters.tagPath && !filters.tagPath->isEmpty();
    // An empty or missing tag path counts as no filter. With nothing set, the list goes back as it
    // is without a pass over the cards.
    if (filters.statuses.isEmpty() && filters.projects.isEmpty() && !byTag && filters.contexts.isEmpty()
        && needle.isEmpty())
        return cards;
    QList<TaskCard> kept;
    for (const TaskCard &card : cards) {
        if (!filters.statuses.isEmpty() && !filters.statuses.contains(card.statusRaw))
            continue;
        if (!filters.projects.isEmpty() && !admitsProject(card, filters.projects))
            continue;
        // Tags belong to the note, so one tagged note admits all of its cards.
        if (byTag && !tagNotes.contains(card.noteID))
            continue;
        if (!filters.contexts.isEmpty() && !admitsContext(card, filters.contexts))
            continue;
        if (!needle.isEmpty() && !admitsText(card, needle))
            continue;
        kept.append(card);
    }
    return kept;
}

QList<TaskCard> scoped(const QList<TaskCard> &cards, const std::optional<QSet<QUuid>> &scope)
{
    if (!scope)
        return cards;
    QList<TaskCard> kept;
    for (const TaskCard &card : cards) {
        if (scope->contains(card.taskID))
            kept.append(card);
    }
    return kept;
}

QHash<QString, int> contextCounts(const QList<TaskCard> &cards)
{
    QHash<QString, int> counts;
    for (const TaskCard &card : cards) {
        for (const QString &context : card.contexts) {
            if (!context.isEmpty())
                ++counts[context];
        }
    }
    return counts;
}

bool tagIsUnder(const QString &tag, const QString &path)
{
    // The length is checked first, so there is a character after the path to compare with the
    // slash.
    return tag == path || (tag.size() > path.size() && tag.startsWith(path) && tag[path.size()] == u'/');
}

QStringList tagPaths(const QList<TaskBoardTag> &tags)
{
    QSet<QString> paths;
    for (const TaskBoardTag &tag : tags) {
        if (tag.text.isEmpty())
            continue;
        const QStringList parts = tag.text.split(u'/');
        // "a/b/c" adds "a", "a/b" and "a/b/c", so a parent can be picked even when no note carries
        // it alone.
        for (qsizetype n = 1; n <= parts.size(); ++n)
            paths.insert(parts.first(n).join(u'/'));
    }
    QStringList sorted(paths.begin(), paths.end());
    const QCollator collator = QHNameOrder::caseInsensitive();
    std::sort(sorted.begin(), sorted.end(), [&](const QString &a, const QString &b) {
        // Paths that differ only in case compare equal here. The plain comparison then gives them
        // a fixed order, which the set they come from does not.
        if (const int order = collator.compare(a, b); order != 0)
            return order < 0;
        return a < b;
    });
    return sorted;
}

std::optional<QString> tagFilter(const QString &typed, const QStringList &knownPaths)
{
    const QString text = QHTaskLineText::trimmedSpacesAndTabs(typed).toString();
    if (text.isEmpty())
        return std::nullopt;
    // An exact match goes first, so a full path is never replaced by an earlier one that merely
    // contains it.
    if (knownPaths.contains(text))
        return text;
    // The order of the list decides: with "Homework" before "Work", typing "work" gives
    // "Homework".
    for (const QString &path : knownPaths) {
        if (path.contains(text, Qt::CaseInsensitive))
            return path;
    }
    return text;
}

} // namespace TaskBoardFiltering
