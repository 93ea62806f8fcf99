/*
 * Hands changes between threads through a queue under one lock; the signals are emitted after the
 * lock is released, so that a directly connected slot may call next() without deadlock.
 */
#include "QHSyncChange.h"

#include <QDeadlineTimer>

void QHSyncChangeStream::yield(const QHSyncChange &change)
{
    {
        QMutexLocker locker(&m_lock);
        if (m_finished)
            return;
        m_buffer.enqueue(change);
        m_arrived.wakeAll();
    }
    emit available();
}

void QHSyncChangeStream::finish()
{
    {
        QMutexLocker locker(&m_lock);
        if (m_finished)
            return;
        m_finished = true;
        m_arrived.wakeAll();
    }
    emit finished();
}

bool QHSyncChangeStream::isFinished() const
{
    QMutexLocker locker(&m_lock);
    return m_finished;
}

std::optional<QHSyncChange> QHSyncChangeStream::next(int timeoutMs)
{
    QMutexLocker locker(&m_lock);
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    // Checks again after each wake, as another consumer may have taken the change; the deadline is
    // fixed beforehand, so repeated waits do not extend it.
    while (m_buffer.isEmpty() && !m_finished) {
        if (!m_arrived.wait(&m_lock, deadline))
            break;
    }
    if (m_buffer.isEmpty())
        return std::nullopt;
    return m_buffer.dequeue();
}
