#pragma once
// The processor time the main thread spends on one event: the benchmark's application times each
// event the event loop hands out with the thread's own clock, so that time the scheduler gives to
// other processes on a loaded machine does not count, and a QHMainThreadSlices notes the longest
// while it lives. Work a benchmark calls outside the event loop is not timed: start it from the
// loop (QTimer::singleShot) to have it counted as the event that starts it.

#include "bench/QHBenchMain.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <memory>

#include <time.h>

class QHMainThreadSlices {
public:
    // The application to hand to qhRunBenchmarks; Base is QGuiApplication or QApplication.
    template <class Base = QGuiApplication> static QHBenchApplication application()
    {
        return [](int &argc, char **argv) -> std::unique_ptr<QCoreApplication> {
            return std::make_unique<Timed<Base>>(argc, argv);
        };
    }

    QHMainThreadSlices()
    {
        if (!dynamic_cast<const Timing *>(QCoreApplication::instance()))
            qFatal("QHMainThreadSlices: the program's application does not time its events");
        m_outer = std::exchange(current(), this);
    }
    ~QHMainThreadSlices() { current() = m_outer; }
    QHMainThreadSlices(const QHMainThreadSlices &) = delete;
    QHMainThreadSlices &operator=(const QHMainThreadSlices &) = delete;

    // The longest so far in milliseconds.
    double maxMs() const { return double(m_maxNs) / 1e6; }

private:
    struct Timing {
        virtual ~Timing() = default;
    };

    // Times the events it delivers on its own thread from the event loop; an event sent while
    // another is handled is part of that one's slice.
    template <class Base> class Timed : public Base, public Timing {
    public:
        Timed(int &argc, char **argv)
            : Base(argc, argv)
        {
        }

        bool notify(QObject *receiver, QEvent *event) override
        {
            if (m_depth > 0 || QThread::currentThread() != this->thread())
                return Base::notify(receiver, event);
            struct Depth {
                int &depth;
                const qint64 start = threadNs();
                explicit Depth(int &d)
                    : depth(d)
                {
                    ++depth;
                }
                ~Depth()
                {
                    --depth;
                    for (QHMainThreadSlices *meter = current(); meter; meter = meter->m_outer)
                        meter->m_maxNs = std::max(meter->m_maxNs, threadNs() - start);
                }
            } depth(m_depth);
            return Base::notify(receiver, event);
        }

    private:
        int m_depth = 0;
    };

    static qint64 threadNs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    static QHMainThreadSlices *&current()
    {
        static QHMainThreadSlices *meter = nullptr;
        return meter;
    }

    QHMainThreadSlices *m_outer = nullptr;
    qint64 m_maxNs = 0;
};
