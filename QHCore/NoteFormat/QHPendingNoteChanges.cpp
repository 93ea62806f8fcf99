/*
 * Counts running edits and holds back callbacks until none is left.
 */
#include "QHPendingNoteChanges.h"

#include <QList>

namespace {

int g_busy = 0;
QList<std::function<void()>> g_idleQueue;

} // namespace

bool QHPendingNoteChanges::isBusy()
{
    return g_busy > 0;
}

void QHPendingNoteChanges::begin()
{
    ++g_busy;
}

void QHPendingNoteChanges::end()
{
    const int before = g_busy;
    g_busy = std::max(before - 1, 0);
    if (before > 1)
        return;
    // The queue is emptied before the callbacks run, so one that queues more work does not change
    // the list being walked.
    const QList<std::function<void()>> taken = std::exchange(g_idleQueue, {});
    for (const auto &action : taken)
        action();
}

void QHPendingNoteChanges::whenIdle(std::function<void()> action)
{
    if (g_busy == 0)
        action();
    else
        g_idleQueue.append(std::move(action));
}
