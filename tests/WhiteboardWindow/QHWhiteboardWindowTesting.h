#pragma once
// What the board window tests wait for: the board I/O thread and the events it posted, a few
// rounds of them, a condition to come true within a few seconds, or a while to pass.

#include "QHCore/Whiteboards/QHWhiteboardIO.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

inline void settle(int rounds = 8)
{
    for (int round = 0; round < rounds; ++round) {
        QHWhiteboardIO::shared().waitUntilDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

inline bool settleUntil(const std::function<bool()> &condition, int milliseconds = 3000)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < milliseconds) {
        QHWhiteboardIO::shared().waitUntilDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return condition();
}

inline bool waitFor(const std::function<bool()> &done, int milliseconds = 8000)
{
    return settleUntil(done, milliseconds);
}

inline void settleFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    waitFor([&] { return clock.elapsed() > milliseconds; });
}
