#pragma once
// A scheduler whose delays run only when the test moves its clock, in the order they fall due.

#include "QHPlatform/QHDelayedCall.h"

#include <QList>

#include <algorithm>
#include <memory>

namespace QHTest {

class FakeScheduler {
public:
    QHScheduler scheduler()
    {
        return [this](int milliseconds, std::function<void()> work) {
            auto cancelled = std::make_shared<bool>(false);
            m_pending.append({ m_now + milliseconds, m_order++, std::move(work), cancelled });
            return std::function<void()>([cancelled] { *cancelled = true; });
        };
    }
    // Runs what falls due up to now + the milliseconds, each at its own time.
    void advance(qint64 milliseconds)
    {
        const qint64 end = m_now + milliseconds;
        for (;;) {
            m_pending.removeIf([](const Pending &p) { return *p.cancelled; });
            const auto next
                = std::min_element(m_pending.begin(), m_pending.end(), [](const Pending &a, const Pending &b) {
                      return std::pair(a.due, a.order) < std::pair(b.due, b.order);
                  });
            if (next == m_pending.end() || next->due > end)
                break;
            const Pending due = *next;
            m_pending.erase(next);
            m_now = due.due;
            due.work();
        }
        m_now = end;
    }
    int pendingCount() const
    {
        return int(std::count_if(m_pending.cbegin(), m_pending.cend(), [](const Pending &p) { return !*p.cancelled; }));
    }

private:
    struct Pending {
        qint64 due;
        qint64 order;
        std::function<void()> work;
        std::shared_ptr<bool> cancelled;
    };
    qint64 m_now = 0;
    qint64 m_order = 0;
    QList<Pending> m_pending;
};

} // namespace QHTest
