/*
 * Keeps undo and redo entries made of closures and replays one entry at a time from one list to
 * the other. Steps go into the innermost group of the m_open stack; a closing group hands its
 * steps to the group around it, and the outermost one becomes an undo entry. replay() opens a
 * collecting group of its own, so whatever the steps register lands there and then moves to the
 * opposite list.
 */
#include "QHUndoManager.h"

#include "QHMainThread.h"

#include <algorithm>
#include <utility>

QHUndoManager::QHUndoManager(QObject *parent)
    : QObject(parent)
{
}

QHUndoManager::~QHUndoManager() = default;

void QHUndoManager::assertMainThread(const char *where) const
{
    Q_ASSERT_X(qhIsMainThread(), where, "called off the main thread");
    Q_UNUSED(where)
}

void QHUndoManager::registerUndo(const void *target, std::function<void()> step)
{
    assertMainThread("QHUndoManager::registerUndo");
    if (m_disabled > 0)
        return;
    // Read before a group is opened below, because afterwards m_open is no longer empty.
    const bool entryOfItsOwn = m_open.empty() && !m_groupsByEvent;
    if (m_open.empty() && m_groupsByEvent)
        openEventGroup();
    else if (m_open.empty())
        m_open.push_back({});
    // A new change makes the redo entries stale. During a replay they stay, so that several undos
    // can be redone one after the other.
    if (!m_undoing && !m_redoing)
        m_redoList.clear();
    m_open.back().steps.push_back({ target, std::move(step) });
    ++m_revision;
    if (entryOfItsOwn)
        endUndoGrouping();
    else
        emit changed();
}

void QHUndoManager::openEventGroup()
{
    m_open.push_back({ {}, {}, true });
    // The queued call runs only when control is back in the event loop, so all steps registered
    // until then share this group.
    QMetaObject::invokeMethod(this, &QHUndoManager::closeEventGroup, Qt::QueuedConnection);
}

void QHUndoManager::closeEventGroup()
{
    // undo() or redo() may have closed the event's group already, in which case the queued call
    // finds nothing to close.
    if (m_open.empty() || !m_open.front().eventGroup)
        return;
    // A caller's group is still open: the event's group closes at a later turn.
    if (m_open.size() > 1)
        QMetaObject::invokeMethod(this, &QHUndoManager::closeEventGroup, Qt::QueuedConnection);
    else
        endUndoGrouping();
}

void QHUndoManager::beginUndoGrouping(const QString &actionName)
{
    assertMainThread("QHUndoManager::beginUndoGrouping");
    // Inside an event-loop turn the caller's group nests in the turn's group, as every step does.
    if (m_open.empty() && m_groupsByEvent)
        openEventGroup();
    // True while no caller's group is open. Two named groups that follow each other in one turn
    // both pass, so the later name stays; a group nested in a caller's group does not.
    const bool outermost
        = std::all_of(m_open.begin(), m_open.end(), [](const Group &group) { return group.eventGroup; });
    m_open.push_back({});
    if (!actionName.isEmpty() && outermost && !m_undoing && !m_redoing)
        m_open.front().actionName = actionName;
}

void QHUndoManager::endUndoGrouping()
{
    assertMainThread("QHUndoManager::endUndoGrouping");
    Q_ASSERT_X(!m_open.empty(), "QHUndoManager::endUndoGrouping", "no group is open");
    if (m_open.empty())
        return;
    Group group = std::move(m_open.back());
    m_open.pop_back();
    // A nested group makes no entry: its steps follow those already in the outer group, which
    // keeps the order that replay() reverses.
    if (!m_open.empty()) {
        std::vector<Step> &steps = m_open.back().steps;
        steps.insert(
            steps.end(), std::make_move_iterator(group.steps.begin()), std::make_move_iterator(group.steps.end()));
        return;
    }
    if (group.steps.empty())
        return;
    push(m_undoList, std::move(group));
    emit changed();
    emit didCloseUndoGroup();
}

void QHUndoManager::push(std::vector<Group> &list, Group group)
{
    list.push_back(std::move(group));
    trim(list);
}

void QHUndoManager::trim(std::vector<Group> &list) const
{
    // Drops the oldest entries from the front: with 7 entries and 5 levels, the first 2 go.
    if (m_levelsOfUndo > 0 && list.size() > size_t(m_levelsOfUndo))
        list.erase(list.begin(), list.end() - m_levelsOfUndo);
}

void QHUndoManager::setActionName(const QString &actionName)
{
    if (m_undoing || m_redoing)
        return;
    if (!m_open.empty())
        m_open.front().actionName = actionName;
    else if (!m_undoList.empty())
        m_undoList.back().actionName = actionName;
    emit changed();
}

bool QHUndoManager::canUndo() const
{
    // An open group counts because undo() closes it first. During a replay the open group only
    // collects the reverse steps, so it does not count.
    return !m_undoList.empty() || (!m_undoing && !m_redoing && !m_open.empty() && !m_open.front().steps.empty());
}

bool QHUndoManager::canRedo() const
{
    return !m_redoList.empty();
}

QString QHUndoManager::undoActionName() const
{
    if (!m_undoing && !m_redoing && !m_open.empty() && !m_open.front().steps.empty())
        return m_open.front().actionName;
    return m_undoList.empty() ? QString() : m_undoList.back().actionName;
}

QString QHUndoManager::redoActionName() const
{
    return m_redoList.empty() ? QString() : m_redoList.back().actionName;
}

void QHUndoManager::undo()
{
    replay(m_undoList, m_redoList, m_undoing);
}

void QHUndoManager::redo()
{
    replay(m_redoList, m_undoList, m_redoing);
}

// Runs the last entry of one list backwards, after closing a group left open at level 1; what its
// steps register becomes the last entry of the other list, under the same name.
void QHUndoManager::replay(std::vector<Group> &from, std::vector<Group> &to, bool &flag)
{
    assertMainThread("QHUndoManager::undo and redo");
    if (m_undoing || m_redoing)
        return;
    if (m_open.size() > 1)
        return;
    // This can add an entry to the undo list, so it has to come before the list is tested and its
    // last entry taken.
    if (m_open.size() == 1)
        endUndoGrouping();
    if (from.empty())
        return;
    // The entry leaves its list before its steps run, so a step that clears the lists does not
    // destroy the closure being run.
    Group entry = std::move(from.back());
    from.pop_back();
    flag = true;
    m_open.push_back({ entry.actionName, {}, false });
    for (auto step = entry.steps.rbegin(); step != entry.steps.rend(); ++step)
        step->run();
    // Groups a step left open belong to the reverse entry too.
    while (m_open.size() > 1)
        endUndoGrouping();
    // Taken off by hand, since endUndoGrouping() would put it on the undo list even for an undo
    // and announce a new change. If no step registered a reverse, the entry is gone from both
    // lists.
    Group reverse = std::move(m_open.back());
    m_open.pop_back();
    flag = false;
    if (!reverse.steps.empty())
        push(to, std::move(reverse));
    ++m_revision;
    emit changed();
    const bool undid = &flag == &m_undoing;
    // The flags are off by now, so the work may register steps or undo again. Emptying the member
    // first keeps this loop clear of work added by such a nested undo.
    const std::vector<std::function<void()>> after = std::exchange(m_afterStep, {});
    for (const std::function<void()> &work : after)
        work();
    if (undid)
        emit didUndoChange();
    else
        emit didRedoChange();
}

void QHUndoManager::afterCurrentStep(std::function<void()> work)
{
    assertMainThread("QHUndoManager::afterCurrentStep");
    if (m_undoing || m_redoing)
        m_afterStep.push_back(std::move(work));
    else
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void QHUndoManager::removeAllActions()
{
    assertMainThread("QHUndoManager::removeAllActions");
    m_undoList.clear();
    m_redoList.clear();
    // Open groups lose their steps but stay open, so that the callers' pending endUndoGrouping()
    // calls still match.
    for (Group &group : m_open)
        group.steps.clear();
    ++m_revision;
    emit changed();
}

void QHUndoManager::removeAllActions(const void *target)
{
    assertMainThread("QHUndoManager::removeAllActions");
    const auto forTarget = [target](const Step &step) { return step.target == target; };
    // Entries left without steps are dropped from the lists, as undoing them would do nothing;
    // open groups are kept even when empty.
    const auto strip = [&](std::vector<Group> &groups, bool dropEmpty) {
        for (Group &group : groups)
            std::erase_if(group.steps, forTarget);
        if (dropEmpty)
            std::erase_if(groups, [](const Group &group) { return group.steps.empty(); });
    };
    strip(m_undoList, true);
    strip(m_redoList, true);
    strip(m_open, false);
    ++m_revision;
    emit changed();
}

void QHUndoManager::enableUndoRegistration()
{
    Q_ASSERT_X(m_disabled > 0, "QHUndoManager::enableUndoRegistration", "registration is not off");
    if (m_disabled > 0)
        --m_disabled;
}

void QHUndoManager::setLevelsOfUndo(int levels)
{
    // A negative number counts as 0, which trim() takes as no limit.
    m_levelsOfUndo = std::max(levels, 0);
    trim(m_undoList);
    trim(m_redoList);
    emit changed();
}
