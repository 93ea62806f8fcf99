// What the pointer does on the board: selecting cards, opening a card's note at its task, the
// card menu, and taking cards dragged from this run onto a column.

#include "QHTaskBoardViewController.h"

#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/TaskBoard/TaskBoardColumnView.h"
#include "Quillhive/TaskBoard/TaskCardView.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

#include <algorithm>

// ---- Selection ----

void QHTaskBoardViewController::handleCardClick(const QUuid &taskID, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier) {
        QSet<QUuid> selection = m_selectedTaskIDs;
        // Removal answers false for a card that was not selected, which turns the click into an
        // addition. Ctrl is tested first, so it wins when Shift is held too.
        if (!selection.remove(taskID))
            selection.insert(taskID);
        setSelectedTaskIDs(selection);
    } else if ((modifiers & Qt::ShiftModifier) && m_lastClickedTaskID) {
        // The range works in both directions and keeps what was selected: with A, B, C, D shown, C
        // clicked last and A clicked now, the positions are 2 and 0, and A to C are added.
        const QList<QUuid> order = visibleCardOrder();
        const qsizetype i = order.indexOf(*m_lastClickedTaskID);
        const qsizetype j = order.indexOf(taskID);
        if (i >= 0 && j >= 0) {
            // One change per card newly selected, in the order shown.
            for (qsizetype k = std::min(i, j); k <= std::max(i, j); ++k) {
                if (!m_selectedTaskIDs.contains(order[k]))
                    setSelectedTaskIDs(QSet<QUuid>(m_selectedTaskIDs).unite({ order[k] }));
            }
        } else {
            // One end of the range has no card view at present, so the click counts as a plain
            // one.
            setSelectedTaskIDs({ taskID });
        }
    } else {
        setSelectedTaskIDs({ taskID });
    }
    // Ctrl and Shift clicks move this starting point too, so the next Shift click extends from the
    // card clicked last.
    m_lastClickedTaskID = taskID;
    applySelectionToCardViews();
}

// The order is read from the views and not from the columns' tasks, so a card without a view
// cannot be an end of a Shift range or fall inside it.
QList<QUuid> QHTaskBoardViewController::visibleCardOrder() const
{
    QList<QUuid> order;
    for (const TaskBoardColumnView *column : m_columnWidgets) {
        for (const TaskCardView *view : column->cardViews())
            order.append(view->card().taskID);
    }
    return order;
}

// One click can deselect cards in other columns, so the mark is set again on all the cached views,
// not just on the clicked one.
void QHTaskBoardViewController::applySelectionToCardViews()
{
    for (auto it = m_cardViewsByID.cbegin(); it != m_cardViewsByID.cend(); ++it)
        it.value()->setCardSelected(m_selectedTaskIDs.contains(it.key()));
}

// The caller takes ownership of the data. The ids come from a set, so their order carries no
// meaning.
QMimeData *QHTaskBoardViewController::selectionDragData() const
{
    auto *data = new QMimeData;
    data->setData(TaskCardDrag::mimeType, TaskCardDrag::encode(m_selectedTaskIDs.values()));
    return data;
}

// ---- Opening ----

void QHTaskBoardViewController::openCard(const TaskCard &card)
{
    if (openCardHandler) {
        openCardHandler(card);
        return;
    }
    openNoteAtTask(card.noteID, card.taskID, card.paragraphIndex, window(), true);
}

// An id that matches no card on the board does nothing.
void QHTaskBoardViewController::openCard(const QUuid &taskID)
{
    if (const std::optional<TaskCard> found = card(taskID))
        openCard(*found);
}

void QHTaskBoardViewController::postOpenNoteRequest(const QUuid &noteID, const QUuid &taskID, qint64 paragraphIndex)
{
    QHEditorViewController::postOpenNoteRequest(noteID, NotePresentation::task(taskID, paragraphIndex));
}

namespace {

// Posts the request once the main window is active, or once the wait is over in any case: a
// compositor may refuse to hand it the focus.
class OpenWhenActive : public QObject {
public:
    // Being a child of the window, the waiting object goes when the window does, and its timers go
    // with it, so nothing is posted for a closed window.
    OpenWhenActive(QWidget *window, std::function<void()> post)
        : QObject(window)
        , m_post(std::move(post))
    {
        window->installEventFilter(this);
        QTimer::singleShot(QHTaskBoardViewController::waitForMainWindowSeconds * 1000, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The zero timer lets the window finish handling its activation before the request is
        // posted.
        if (event->type() == QEvent::WindowActivate)
            QTimer::singleShot(0, this, [this] { fire(); });
        return QObject::eventFilter(watched, event);
    }

private:
    // Activation and the timeout can both lead here, and the window may be activated again before
    // the deferred deletion; the flag lets only the first call post.
    void fire()
    {
        if (m_fired)
            return;
        m_fired = true;
        m_post();
        deleteLater();
    }

    std::function<void()> m_post;
    bool m_fired = false;
};

} // namespace

void QHTaskBoardViewController::openNoteAtTask(
    const QUuid &noteID, const QUuid &taskID, qint64 paragraphIndex, QWidget *sourceWindow, bool marksBoardOrigin)
{
    QHDocumentWindowController *main = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if ((main = qobject_cast<QHDocumentWindowController *>(top)))
            break;
    }
    if (!main)
        return;
    // A board hosted inside the main window is not a separate source, so no origin is noted for
    // it.
    if (marksBoardOrigin && main != sourceWindow && main->rootSplitView())
        main->rootSplitView()->noteOpenedFromBoardWindow(noteID);
    const auto post = [noteID, taskID, paragraphIndex] { postOpenNoteRequest(noteID, taskID, paragraphIndex); };
    // A window that is already active would get no activation event, and the request would wait
    // for the full timeout.
    if (main->isActiveWindow()) {
        post();
        return;
    }
    // The filter has to be in place before the window is activated, or the event could be missed.
    new OpenWhenActive(main, post);
    main->show();
    main->raise();
    main->activateWindow();
}

QMenu *QHTaskBoardViewController::cardMenu(TaskCardView *view)
{
    // The menu belongs to the card view and is deleted with it; the view is also the context of
    // the actions, which ends their connections at the same time.
    auto *menu = new QMenu(view);
    const QPointer<TaskCardView> card(view);
    menu->addAction(QStringLiteral("Edit Task…"), view, [card] {
        if (card)
            card->editTaskAction();
    });
    menu->addAction(QStringLiteral("Move to Note…"), view, [card] {
        if (card)
            card->moveTaskAction();
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Open Note at Task"), view, [card] {
        if (card)
            card->openTaskAction();
    });
    return menu;
}

// ---- Drops ----

bool QHTaskBoardViewController::acceptsCardDrops() const
{
    return m_grouping == TaskBoardGrouping::byStatus || m_grouping == TaskBoardGrouping::byPriority
        || m_grouping == TaskBoardGrouping::byWeek;
}

std::optional<int> QHTaskBoardViewController::dropColumn(const QPoint &point) const
{
    // Both lists are indexed below, so the shorter one sets the limit when views and columns
    // differ in number.
    const qsizetype count = std::min(m_columnWidgets.size(), m_columns.size());
    for (int i = 0; i < count; ++i) {
        const QWidget *view = m_columnWidgets[i];
        // The outer columns reach to the board's edges while the gaps between columns stay empty.
        // With three columns 200 wide, 12 apart and starting at 10, x = 3 falls in the first, x =
        // 215 in none and x = 222 in the second. The right edge is exclusive, and the last column
        // ends where the board's body does, so the calendar pane is not part of it.
        const int left = i == 0 ? 0 : view->mapTo(this, QPoint(0, 0)).x();
        const int right = i == count - 1 ? m_boardBody->width() : view->mapTo(this, QPoint(view->width(), 0)).x();
        if (point.x() < left || point.x() >= right || point.y() < 0 || point.y() >= height())
            continue;
        const BoardColumn &column = m_columns[i];
        // A column without a target cannot tell what a drop should change, so it is passed over.
        if (column.targetStatusRaw || column.targetPriorityRaw || column.weekTarget)
            return i;
    }
    return std::nullopt;
}

bool QHTaskBoardViewController::canDrop(const QMimeData *data, const QPoint &point) const
{
    const std::optional<int> at = dropColumn(point);
    if (!at)
        return false;
    // Without card data only the column is judged.
    if (!data || !data->hasFormat(TaskCardDrag::mimeType))
        return true;
    QList<TaskCard> cards;
    for (const QUuid &id : TaskCardDrag::decode(data->data(TaskCardDrag::mimeType))) {
        if (const std::optional<TaskCard> found = card(id))
            cards.append(*found);
    }
    // None of the ids matches a card on the board, so there is nothing to compare and the column
    // alone decides.
    if (cards.isEmpty())
        return true;
    const BoardColumn &column = m_columns[*at];
    const auto any = [&](const std::function<bool(const TaskCard &)> &test) {
        return std::any_of(cards.cbegin(), cards.cend(), test);
    };
    // One card that would change is enough: cards with statuses 0 and 1 may go to a column for
    // status 1, but two cards that both have status 1 may not.
    if (column.targetStatusRaw)
        return any([&](const TaskCard &c) { return c.statusRaw != *column.targetStatusRaw; });
    if (column.targetPriorityRaw)
        return any([&](const TaskCard &c) { return c.priority != *column.targetPriorityRaw; });
    if (!column.weekTarget)
        return false;
    // A week column has no single value to compare, so a card counts as changing when the column
    // does not already hold it.
    return any([&](const TaskCard &c) { return !column.tasks.contains(c); });
}

void QHTaskBoardViewController::highlightDropColumn(std::optional<int> column)
{
    // Drag moves arrive in quick succession; staying within one column must not restyle it each
    // time.
    if (column == m_highlightedColumn)
        return;
    // The columns may have been rebuilt since the highlight was set, so the kept index is checked
    // against the present views.
    if (m_highlightedColumn && *m_highlightedColumn < m_columnWidgets.size())
        m_columnWidgets[*m_highlightedColumn]->setAutoFillBackground(false);
    m_highlightedColumn = column;
    if (!column || *column >= m_columnWidgets.size())
        return;
    TaskBoardColumnView *view = m_columnWidgets[*column];
    QColor tint = QHTheme::shared().accentText();
    tint.setAlphaF(0.08f);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, tint);
    view->setPalette(palette);
    // The palette colour is painted only while this is on, which is why switching it off is enough
    // to remove the highlight.
    view->setAutoFillBackground(true);
}

// Cards dragged in this run only: a drop from another program could name any task.
bool QHTaskBoardViewController::dragMoves(QDropEvent *event)
{
    // A drag that comes from another program has no source widget.
    if (!event->source() || !event->mimeData()->hasFormat(TaskCardDrag::mimeType) || !acceptsCardDrops())
        return false;
    const QPoint point = event->position().toPoint();
    if (!canDrop(event->mimeData(), point)) {
        highlightDropColumn(std::nullopt);
        return false;
    }
    highlightDropColumn(dropColumn(point));
    return true;
}

void QHTaskBoardViewController::dragEnterEvent(QDragEnterEvent *event)
{
    // Taken over the whole board, so that the moves that follow decide column by column.
    if (!event->source() || !event->mimeData()->hasFormat(TaskCardDrag::mimeType) || !acceptsCardDrops()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    if (dragMoves(event))
        event->accept();
    else
        event->acceptProposedAction();
}

void QHTaskBoardViewController::dragMoveEvent(QDragMoveEvent *event)
{
    // Ignoring a move refuses just the present position; later moves are still delivered and can
    // be accepted over another column.
    if (dragMoves(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void QHTaskBoardViewController::dragLeaveEvent(QDragLeaveEvent *event)
{
    highlightDropColumn(std::nullopt);
    QWidget::dragLeaveEvent(event);
}

void QHTaskBoardViewController::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the highlight has to be cleared here, before any
    // of the early returns.
    highlightDropColumn(std::nullopt);
    if (!event->source() || !event->mimeData()->hasFormat(TaskCardDrag::mimeType) || !acceptsCardDrops()) {
        event->ignore();
        return;
    }
    const QList<QUuid> ids = TaskCardDrag::decode(event->mimeData()->data(TaskCardDrag::mimeType));
    const std::optional<int> at = dropColumn(event->position().toPoint());
    if (ids.isEmpty() || !at) {
        event->ignore();
        return;
    }
    // This is a copy because the handlers move cards between columns, and the week handler takes
    // its target by reference; a reference into the list could change or dangle under it.
    const BoardColumn column = m_columns[*at];
    if (column.targetStatusRaw)
        handleDrop(ids, *column.targetStatusRaw);
    else if (column.targetPriorityRaw)
        handlePriorityDrop(ids, *column.targetPriorityRaw);
    else if (column.weekTarget)
        handleWeekDrop(ids, *column.weekTarget, this);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
