/*
 * Checks that a delayed call runs at most once, and only while what it depends on is alive. The
 * calls fire from the event loop, so nothing can run between start and spin, and the tests
 * replace, cancel or destroy in that gap.
 */
#include "QHPlatform/QHDelayedCall.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the event loop for about the milliseconds.
void spin(int milliseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < milliseconds) {
        QCoreApplication::processEvents();
        // The short sleep keeps the loop from using a whole core while it waits.
        QThread::msleep(2);
    }
}

} // namespace

TEST(QHDelayedCall, RunsOnceOnTheTimerAndANewStartReplacesThePendingCall)
{
    QStringList ran;
    QHDelayedCall call;
    call.start({}, 10, [&ran] { ran.append("first"); });
    call.start({}, 10, [&ran] { ran.append("second"); });
    EXPECT_TRUE(call.isPending());
    spin(80);
    EXPECT_EQ(ran, QStringList({ "second" }));
    EXPECT_FALSE(call.isPending());

    call.start({}, 10, [&ran] { ran.append("cancelled"); });
    call.cancel();
    spin(40);
    EXPECT_EQ(ran, QStringList({ "second" }));
}

TEST(QHDelayedCall, NothingRunsOnceTheHolderOrTheTimersOwnerIsGone)
{
    int ran = 0;
    auto call = std::make_unique<QHDelayedCall>();
    call->start({}, 10, [&ran] { ++ran; });
    call.reset();

    auto owner = std::make_unique<QObject>();
    const QHScheduler owned = qhTimerScheduler(owner.get());
    owned(10, [&ran] { ++ran; });
    owner.reset();
    // The scheduler outlives its owner here: using it afterwards must neither run the call nor
    // touch the deleted object.
    owned(10, [&ran] { ++ran; });
    spin(60);
    EXPECT_EQ(ran, 0);
}
