#pragma once
// A clock that moves only when told, and the timers of the task lists and the status hold, which
// fire in the order they fall due as it passes them, the clock standing at each one's time.

#include "QHCore/TaskLists/QHTaskListsModel.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace QHTest {

class FakeTaskClock {
public:
    class Timer : public QHTaskListsModel::Timer {
    public:
        explicit Timer(FakeTaskClock &clock)
            : m_clock(clock)
        {
        }
        ~Timer() override { m_clock.timers.removeAll(this); }
        void schedule(qint64 milliseconds, std::function<void()> work) override
        {
            due = m_clock.now.addMSecs(milliseconds);
            m_work = std::move(work);
        }
        void cancel() override { due.reset(); }
        void fire()
        {
            due.reset();
            std::exchange(m_work, {})();
        }
        std::optional<QDateTime> due;

    private:
        FakeTaskClock &m_clock;
        std::function<void()> m_work;
    };

    // A new timer on this clock.
    std::unique_ptr<QHTaskListsModel::Timer> make()
    {
        auto timer = std::make_unique<Timer>(*this);
        timers.append(timer.get());
        return timer;
    }

    void advance(qint64 milliseconds)
    {
        const QDateTime target = now.addMSecs(milliseconds);
        for (;;) {
            Timer *next = nullptr;
            for (Timer *timer : timers) {
                if (timer->due && *timer->due <= target && (!next || *timer->due < *next->due))
                    next = timer;
            }
            if (!next)
                break;
            now = *next->due;
            next->fire();
        }
        now = target;
    }
    void advanceSeconds(double seconds) { advance(qint64(seconds * 1000)); }

    QDateTime now;
    // In the order they were made.
    QList<Timer *> timers;
};

} // namespace QHTest
