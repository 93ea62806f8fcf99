#pragma once
// Runs the event loop while a test waits: for a time, or until a condition holds.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace QHEventWait {

// Whether the condition came true within the time.
template <typename Condition> bool until(Condition condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

inline void wait(int milliseconds)
{
    until([] { return false; }, milliseconds);
}

} // namespace QHEventWait
