#pragma once
// Task-list cards on an open board: the projects a card can be narrowed to, the tab a card
// follows, and the pending clicks of the status hold laid over a card's content. The constants
// and limit labels are beside the card's settings (QHCanvasDocument.h). Main thread.

#include "QHCore/Canvas/QHCanvasDocument.h"
#include "QHCore/CanvasCards/QHWhiteboardTaskListContent.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/TaskLists/QHTaskListItem.h"
#include "QHCore/TaskLists/QHTaskLists.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

class QHTaskStatusHold;

namespace QHWhiteboardTaskLists {

// The tab of a card's settings (its raw value is always one of the six).
QHTaskLists::Tab tab(const QHCanvasTaskList &list);

// The projects of the active collection's store that are not archived, then those the Tasks
// model's tasks name, each once (the first spelling met), none at or under an archived project,
// sorted case-insensitively in the user's language.
QStringList projectChoices();
QStringList projectChoices(const QHProjectMap &projects, const QList<QHTaskListItem> &items);

// The content with the hold's pending statuses shown, and the share of each timed hold still to
// run (0 once its deadline has passed, none once its change is being written).
QHWhiteboardTaskListContent holding(
    const QHWhiteboardTaskListContent &content, const QHTaskStatusHold &hold, const QDateTime &now);

} // namespace QHWhiteboardTaskLists
