/*
 * Works out what a board's task-list card offers and shows: the tab it follows, the project names
 * it can be narrowed to, and its rows with pending status clicks laid over them. Names from the
 * project store and from the tasks pass through one filter and one de-duplication and are then
 * sorted. The overlay is made on a copy, so the computed content can be overlaid again at a later
 * time.
 */
#include "QHCore/Whiteboards/QHWhiteboardTaskLists.h"

#include "QHCore/TaskEdits/QHTaskStatusHold.h"
#include "QHCore/TaskLists/QHTaskListsModel.h"
#include "QHPlatform/QHNameOrder.h"

#include <QSet>

#include <algorithm>

QHTaskLists::Tab QHWhiteboardTaskLists::tab(const QHCanvasTaskList &list)
{
    return QHTaskLists::tabFromRawValue(list.tab).value_or(QHTaskLists::Tab::today);
}

QStringList QHWhiteboardTaskLists::projectChoices()
{
    return projectChoices(QHProjectStore::shared().loadAll(), QHTaskListsModel::shared().items());
}

QStringList QHWhiteboardTaskLists::projectChoices(const QHProjectMap &projects, const QList<QHTaskListItem> &items)
{
    QSet<QString> archived;
    QStringList candidates;
    for (auto it = projects.cbegin(); it != projects.cend(); ++it) {
        if (it->isArchived)
            archived.insert(it.key().toLower());
        else
            candidates.append(it.key());
    }
    for (const QHTaskListItem &item : items)
        if (item.project)
            candidates.append(*item.project);
    QStringList taken;
    QSet<QString> seen;
    // Store names come first, so with "Garden" in the store and "GARDEN" on a task, "Garden" is
    // the spelling kept.
    for (const QString &candidate : std::as_const(candidates)) {
        const QString name = QHCanvasTaskList::trimmedProject(candidate);
        if (name.isEmpty() || QHProjectStore::isArchived(name, archived))
            continue;
        const QString fold = name.toLower();
        if (seen.contains(fold))
            continue;
        seen.insert(fold);
        taken.append(name);
    }
    const QCollator order = QHNameOrder::caseInsensitive();
    std::stable_sort(taken.begin(), taken.end(), [&order](const QString &a, const QString &b) { return order.compare(a, b) < 0; });
    return taken;
}

QHWhiteboardTaskListContent QHWhiteboardTaskLists::holding(
    const QHWhiteboardTaskListContent &content, const QHTaskStatusHold &hold, const QDateTime &now)
{
    if (hold.isEmpty())
        return content;
    QHWhiteboardTaskListContent held = content;
    for (QHWhiteboardTaskListContent::Section &section : held.sections) {
        for (QHWhiteboardTaskRow &row : section.rows) {
            // Cleared before the hold is asked, so a row without a timed hold carries no share
            // left over from the input.
            row.holdProgress.reset();
            const std::optional<int> status = hold.status(row.item.id);
            if (!status)
                continue;
            row.statusRaw = *status;
            // With half the duration left the share is 0.5.
            if (const std::optional<double> left = hold.remaining(row.item.id, now))
                row.holdProgress = std::max(*left, 0.0) / QHTaskStatusHold::duration;
        }
    }
    return held;
}
