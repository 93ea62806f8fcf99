#pragma once
// Waiting in board window tests: the board's writes and posted events run while a condition is
// awaited, for at most 8 seconds.

#include "QHCore/Whiteboards/QHWhiteboardIO.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

inline bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 8000) {
        QHWhiteboardIO::shared().waitUntilDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(3);
    }
    return done();
}

inline void settleFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    waitFor([&] { return clock.elapsed() > milliseconds; });
}
