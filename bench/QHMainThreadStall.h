#pragma once
// The longest the main thread is kept from its events: while the object lives, a timer due every
// millisecond notes the longest gap between its ticks.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class QHMainThreadStall {
public:
    QHMainThreadStall()
    {
        m_sinceTick.start();
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_maxMs = std::max(m_maxMs, gapMs());
            m_sinceTick.restart();
        });
        m_ticker.start();
    }
    QHMainThreadStall(const QHMainThreadStall &) = delete;
    QHMainThreadStall &operator=(const QHMainThreadStall &) = delete;

    // The longest gap so far in milliseconds, the one still open included.
    double maxMs() const { return std::max(m_maxMs, gapMs()); }

private:
    double gapMs() const { return double(m_sinceTick.nsecsElapsed()) / 1e6; }

    QElapsedTimer m_sinceTick;
    QTimer m_ticker;
    double m_maxMs = 0;
};
