// The controller's side of task-list cards: the cards of the document, the rows they show and
// the holds over them, and the requests their rows make of the window.

#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardTaskLists.h"

namespace {

// The hold's ring shrinks in steps of a fifteenth of a second.
constexpr int holdTickMilliseconds = 1000 / 15;

using RowRect = std::optional<QRectF> (QHCanvasCardLayout::*)(const QUuid &) const;

// A rectangle of a task row's layout, in view coordinates; none without the card, its layout or
// the row.
std::optional<QRectF> rowRectInView(
    const QHWhiteboardController &controller, const QUuid &task, const QString &card, RowRect rect)
{
    // The layout can be missing although the node exists, so both are looked up before either is
    // used.
    const QHCanvasNode *node = controller.document().node(card);
    const auto layout = controller.layouts().constFind(card);
    if (!node || layout == controller.layouts().cend())
        return std::nullopt;
    // The member pointer picks which rectangle is asked for, the whole row or its menu button. The
    // answer is relative to the card's corner and still has to be moved to the board and then to
    // the view.
    const std::optional<QRectF> found = (*layout.*rect)(task);
    if (!found)
        return std::nullopt;
    return controller.toView(found->translated(controller.cardFrame(*node).topLeft()));
}

} // namespace

QHWhiteboardController::QHWhiteboardController()
    : QHWhiteboardController(QHTaskStatusHold::Services::standard())
{
}

QHWhiteboardController::QHWhiteboardController(QHTaskStatusHold::Services holdServices)
    : m_taskActions(std::make_unique<QHWhiteboardTaskActions>(std::move(holdServices)))
{
    // The actions live as long as the controller and drop this hook before they go.
    m_taskActions->onHoldChanged = [this] { holdChanged(); };
}

// Keyed by card id. Nodes that give no task list are left out, so an empty result means the board
// has none.
QHash<QString, QHCanvasTaskList> QHWhiteboardController::taskLists() const
{
    QHash<QString, QHCanvasTaskList> lists;
    for (const QHCanvasNode &node : m_document.nodes) {
        if (std::optional<QHCanvasTaskList> list = node.taskList())
            lists.insert(node.id, std::move(*list));
    }
    return lists;
}

// The new lists are stored before the callback runs, so a callback that leads back here finds them
// equal and the announcement does not repeat.
void QHWhiteboardController::announceTaskListsIfChanged()
{
    QHash<QString, QHCanvasTaskList> lists = taskLists();
    if (lists == m_announcedTaskLists)
        return;
    m_announcedTaskLists = std::move(lists);
    if (onTaskListsChanged)
        onTaskListsChanged();
}

void QHWhiteboardController::setTaskListContent(const QHash<QString, QHWhiteboardTaskListContent> &content)
{
    if (content == m_taskListContent)
        return;
    // New rows can bring a held task onto the board or take the last one off, so holdChanged
    // decides again whether the timer is needed, besides telling of the change.
    m_taskListContent = content;
    holdChanged();
}

// Lays the hold over the stored rows at the moment of asking. The stored content stays as it was
// given, so nothing has to be put back once a hold ends.
std::optional<QHWhiteboardTaskListContent> QHWhiteboardController::shownTaskList(const QString &card) const
{
    const auto content = m_taskListContent.constFind(card);
    if (content == m_taskListContent.cend())
        return std::nullopt;
    const QHTaskStatusHold &hold = m_taskActions->hold();
    return QHWhiteboardTaskLists::holding(*content, hold, hold.now());
}

// Runs from the hold's hook, from new content and from each tick of its own timer. It tells of the
// change every time, which is what moves the ring on, and then decides whether ticks are still
// needed.
void QHWhiteboardController::holdChanged()
{
    tellStateChanged();
    const QHTaskStatusHold &hold = m_taskActions->hold();
    const QDateTime now = hold.now();
    bool counting = false;
    // Only tasks on this board's cards count: a hold on a task that no card lists needs no ring
    // and no timer. One held row settles it, so both loops stop there.
    for (const QHWhiteboardTaskListContent &content : std::as_const(m_taskListContent)) {
        for (const QHWhiteboardTaskRow &row : content.rows()) {
            if (hold.remaining(row.item.id, now)) {
                counting = true;
                break;
            }
        }
        if (counting)
            break;
    }
    if (!counting) {
        m_holdTimer.reset();
        return;
    }
    // A running timer is left alone. Starting it anew would push the next tick back at each call,
    // and frequent calls would make the ring stall.
    if (m_holdTimer)
        return;
    m_holdTimer = std::make_unique<QTimer>();
    // Integer division makes this 66 ms.
    m_holdTimer->setInterval(holdTickMilliseconds);
    QObject::connect(m_holdTimer.get(), &QTimer::timeout, [this] { holdChanged(); });
    m_holdTimer->start();
}

// Looks in the content as it was set, without the hold over it, and on the given card alone: a
// task listed only on another card is not found.
std::optional<QHTaskListItem> QHWhiteboardController::taskItem(const QUuid &task, const QString &card) const
{
    const auto content = m_taskListContent.constFind(card);
    if (content == m_taskListContent.cend())
        return std::nullopt;
    for (const QHWhiteboardTaskListContent::Section &section : content->sections) {
        for (const QHWhiteboardTaskRow &row : section.rows) {
            if (row.item.id == task)
                return row.item;
        }
    }
    return std::nullopt;
}

// The place of the row's menu button, the anchor for showTaskMenu; taskRowRect below gives the
// whole row, the anchor for editTask.
std::optional<QRectF> QHWhiteboardController::taskMenuRect(const QUuid &task, const QString &card) const
{
    return rowRectInView(*this, task, card, &QHCanvasCardLayout::taskMenuRect);
}

std::optional<QRectF> QHWhiteboardController::taskRowRect(const QUuid &task, const QString &card) const
{
    return rowRectInView(*this, task, card, &QHCanvasCardLayout::taskRowRect);
}

// The task comes from the content and the anchor from the layout, and the row must be in both. If
// either lacks it, nothing opens.
void QHWhiteboardController::showTaskMenu(const QUuid &task, const QString &card)
{
    if (isReadOnly || !delegate)
        return;
    const std::optional<QHTaskListItem> item = taskItem(task, card);
    const std::optional<QRectF> anchor = taskMenuRect(task, card);
    if (item && anchor)
        delegate->whiteboardShowTaskMenu(*this, *item, *anchor);
}

void QHWhiteboardController::editTask(const QUuid &task, const QString &card)
{
    if (isReadOnly || !delegate)
        return;
    const std::optional<QHTaskListItem> item = taskItem(task, card);
    const std::optional<QRectF> anchor = taskRowRect(task, card);
    if (item && anchor)
        delegate->whiteboardEditTask(*this, *item, *anchor);
}

// Works on a read-only board too, unlike the menu and the editing, and needs no anchor, so the row
// may be absent from the layout.
void QHWhiteboardController::openTask(const QUuid &task, const QString &card)
{
    if (!delegate)
        return;
    if (const std::optional<QHTaskListItem> item = taskItem(task, card))
        delegate->whiteboardOpenTask(*this, *item);
}

// A list without a project passes on none. A card that has gone or holds no task list asks for
// nothing.
void QHWhiteboardController::showTasksView(const QString &card)
{
    const QHCanvasNode *node = m_document.node(card);
    const std::optional<QHCanvasTaskList> list = node ? node->taskList() : std::nullopt;
    if (list && delegate)
        delegate->whiteboardShowTasksView(*this, QHWhiteboardTaskLists::tab(*list), list->project);
}

// Acts for the card where the press began, press.node, with the row and part taken from the
// press's hit. The circle goes to the hold and not straight to the delegate; the menu and the rest
// of the row each make their own request.
void QHWhiteboardController::releaseTaskListPress(const PressGesture &press)
{
    const Hit &hit = press.hit;
    if (hit.kind == Hit::Kind::showAll) {
        showTasksView(press.node);
        return;
    }
    if (hit.kind != Hit::Kind::taskRow)
        return;
    switch (hit.part) {
    case QHCanvasCardLayout::TaskRowPart::circle:
        if (const std::optional<QHTaskListItem> item = taskItem(hit.task, press.node))
            m_taskActions->hold().tap(*item);
        break;
    case QHCanvasCardLayout::TaskRowPart::menu:
        showTaskMenu(hit.task, press.node);
        break;
    case QHCanvasCardLayout::TaskRowPart::row:
        editTask(hit.task, press.node);
        break;
    }
}

// A resize handle names its card in the hit's own id; other hits go through hitCard. The node is
// then checked, so hits on other kinds of card give none.
std::optional<QString> QHWhiteboardController::taskListCardOf(const Hit &hit) const
{
    const std::optional<QString> card = hit.kind == Hit::Kind::resize ? std::optional(hit.id) : hitCard(hit);
    const QHCanvasNode *node = card ? m_document.node(*card) : nullptr;
    if (!node || !node->taskList())
        return std::nullopt;
    return card;
}

std::optional<QHWhiteboardController::ContextMenuTarget> QHWhiteboardController::taskListMenuTarget(
    const Hit &hit) const
{
    const std::optional<QString> card = taskListCardOf(hit);
    if (!card)
        return std::nullopt;
    // A row whose task is no longer in the content gets no menu at all, instead of falling back to
    // the menu of the whole list.
    if (hit.kind == Hit::Kind::taskRow)
        return taskItem(hit.task, *card) ? std::optional(ContextMenuTarget::task) : std::nullopt;
    return ContextMenuTarget::taskList;
}

// Tells whether the click belonged to a task-list card with something to show. It is true even
// without a delegate, since the answer is about the click and not about a menu having opened.
bool QHWhiteboardController::showTaskListMenu(const QPointF &point)
{
    const Hit hit = hitTest(point);
    const std::optional<QString> card = taskListCardOf(hit);
    const std::optional<ContextMenuTarget> target = taskListMenuTarget(hit);
    if (!card || !target)
        return false;
    // The menus open where the click was.
    const QRectF anchor(point, QSizeF(1, 1));
    if (*target == ContextMenuTarget::task) {
        const std::optional<QHTaskListItem> item = taskItem(hit.task, *card);
        if (!item)
            return false;
        if (delegate)
            delegate->whiteboardShowTaskMenu(*this, *item, anchor);
        return true;
    }
    // The card's own menu selects it first, while the menu of a task leaves the selection alone.
    // The card's menu is asked for through the same request as a note's outline.
    select({ *card });
    if (delegate)
        delegate->whiteboardShowOutline(*this, *card, anchor);
    return true;
}

std::optional<QString> QHWhiteboardController::addTaskList(
    QHTaskLists::Tab tab, const std::optional<QString> &project, const QPointF &boardPoint)
{
    if (isReadOnly || isScratch)
        return std::nullopt;
    // A running edit is ended with its text before the card is added, so the two do not mix in one
    // change.
    if (m_editing)
        endEditing(m_editing->text);
    QHCanvasTaskList list;
    list.tab = QHTaskLists::rawValue(tab);
    list.project = project;
    const QString id = m_document.addTaskList(list, boardPoint);
    m_selectedNodes = { id };
    m_selectedEdge.reset();
    commit(QStringLiteral("Add Task List"));
    return id;
}

// The change works on a copy of the list. If the copy comes back equal, the node is not written
// and no undo step is made.
void QHWhiteboardController::changeTaskList(const QString &card, const std::function<void(QHCanvasTaskList &)> &change)
{
    const QHCanvasNode *found = m_document.node(card);
    if (isReadOnly || !found || !found->taskList())
        return;
    if (m_editing)
        endEditing(m_editing->text);
    // Ending the edit may have changed the nodes.
    QHCanvasNode *node = mutableNode(card);
    // The node is looked up again and its list read afresh, since the earlier pointer may no
    // longer hold and the card itself may have gone.
    const std::optional<QHCanvasTaskList> before = node ? node->taskList() : std::nullopt;
    if (!before)
        return;
    QHCanvasTaskList after = *before;
    change(after);
    if (after == *before)
        return;
    node->setTaskList(after);
    // The changed list may have other rows, so the old scroll offset no longer fits and the card
    // starts from its top.
    m_cardOffsets.remove(card);
    commit(QStringLiteral("Change Task List"));
}
