/*
 * Works out which finished repeating tasks were followed by which new ones, by comparing the rows
 * before and after a refresh. Open tasks with a repeat rule, plus those still waiting from earlier
 * calls, are looked up in the new rows; each one now finished is paired with a newly arrived task
 * of the same note and words, or handed back to wait.
 */
#include "QHTaskLists.h"

#include <QRegularExpression>

bool QHTaskLists::hasRepeatRule(const QString &text)
{
    if (!text.contains(QLatin1String("repeat:")))
        return false;
    static const QRegularExpression token(QStringLiteral("(?:^|\\s)repeat:(\\S+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = token.match(text);
    return match.hasMatch() && QHTaskRepeat::fromWritten(match.captured(1)).has_value();
}

QHTaskLists::MovedOnResult QHTaskLists::movedOn(
    const QList<QHTaskListItem> &before, const QList<QHTaskListItem> &after, const QList<QHTaskListItem> &waiting)
{
    QList<QHTaskListItem> working = waiting;
    QSet<QUuid> workingIDs;
    for (const QHTaskListItem &item : waiting)
        workingIDs.insert(item.id);
    for (const QHTaskListItem &item : before) {
        if (item.isOpen() && !workingIDs.contains(item.id) && hasRepeatRule(item.text)) {
            working.append(item);
            workingIDs.insert(item.id);
        }
    }
    if (working.isEmpty())
        return {};

    QHash<QUuid, qint64> statusAfter;
    for (const QHTaskListItem &item : after) {
        if (workingIDs.contains(item.id))
            statusAfter.insert(item.id, item.statusRaw);
    }
    QList<QHTaskListItem> finished;
    for (const QHTaskListItem &item : std::as_const(working)) {
        // A task gone from the new rows gets -1, so it is neither matched nor kept waiting.
        if (statusAfter.value(item.id, -1) >= 2)
            finished.append(item);
    }
    if (finished.isEmpty())
        return {};

    QSet<QUuid> beforeIDs;
    for (const QHTaskListItem &item : before)
        beforeIDs.insert(item.id);
    // These point into after, which must stay unchanged while they are in use.
    QList<const QHTaskListItem *> candidates;
    for (const QHTaskListItem &item : after) {
        if (item.isOpen() && !beforeIDs.contains(item.id) && hasRepeatRule(item.text))
            candidates.append(&item);
    }

    MovedOnResult result;
    for (const QHTaskListItem &item : std::as_const(finished)) {
        const QString itemWords = words(item.text);
        const auto next = std::find_if(candidates.begin(), candidates.end(), [&](const QHTaskListItem *candidate) {
            return candidate->noteID == item.noteID && words(candidate->text) == itemWords;
        });
        if (next == candidates.end()) {
            result.waiting.append(item);
            continue;
        }
        result.moves.append(MovedOn { item.id, (*next)->id, int(statusAfter.value(item.id)), (*next)->scheduled });
        // A successor is used once, so two finished tasks with the same words take two different
        // ones, in row order.
        candidates.erase(next);
    }
    return result;
}
