#include "QHPlatform/QHOffMain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

template <typename Condition> bool runEventsUntil(Condition condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return condition();
}

} // namespace

// Many short works end while their results are being waited for: every result comes back once,
// on the context's thread, in a later turn of its loop.
TEST(OffMain, EveryResultOfManyShortWorksComesBackOnceOnTheContextsThread)
{
    QObject context;
    constexpr int count = 20000;
    int done = 0;
    long long sum = 0;
    bool otherThread = false;
    for (int i = 0; i < count; ++i) {
        qhOffMain(
            &context, [i] { return i; },
            [&](int value) {
                ++done;
                sum += value;
                otherThread = otherThread || QThread::currentThread() != context.thread();
            });
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(runEventsUntil([&] { return done == count; }, 60000)) << done;
    EXPECT_EQ(sum, (long long)(count - 1) * count / 2);
    EXPECT_FALSE(otherThread);
    QCoreApplication::processEvents();
    EXPECT_EQ(done, count);
}

// A context gone before the work ends gets nothing; the work still runs to its end.
TEST(OffMain, NothingComesBackOnceTheContextIsGone)
{
    auto context = std::make_unique<QObject>();
    std::atomic<bool> release { false };
    std::atomic<bool> finished { false };
    bool done = false;
    qhOffMain(
        context.get(),
        [&] {
            while (!release)
                QThread::msleep(1);
            finished = true;
        },
        [&] { done = true; });
    context.reset();
    release = true;
    ASSERT_TRUE(runEventsUntil([&] { return finished.load(); }, 10000));
    runEventsUntil([] { return false; }, 50);
    EXPECT_FALSE(done);
}
