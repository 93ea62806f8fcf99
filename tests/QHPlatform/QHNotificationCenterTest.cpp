/*
 * Checks which observers a posted notification reaches, when an observer stops hearing, and on
 * which thread it is called. Each delivery test has a center of its own, so observers of one test
 * cannot hear posts of another. The closures capture locals by reference, and those locals outlive
 * every post made here.
 */
#include "QHPlatform/QHNotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

TEST(NotificationCenter, ObserversHearOnlyTheirNameWithObjectAndUserInfo)
{
    QHNotificationCenter center;
    QObject sender;
    QList<QHNotification> heard;
    const auto observer = center.addObserver(QStringLiteral("com.quillhive.a"), nullptr,
        QHNotificationCenter::Delivery::postingThread, [&](const QHNotification &n) { heard.append(n); });

    center.post(QStringLiteral("com.quillhive.b"));
    center.post(QStringLiteral("com.quillhive.a"), &sender, { { QStringLiteral("key"), 42 } });
    // An assertion that stops the test, because heard[0] below needs an element. The post under
    // the other name came first, so a center that ignored names would give 2 here.
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].name, QStringLiteral("com.quillhive.a"));
    EXPECT_EQ(heard[0].object, &sender);
    EXPECT_EQ(heard[0].userInfo.value(QStringLiteral("key")).toInt(), 42);

    center.removeObserver(observer);
    center.post(QStringLiteral("com.quillhive.a"));
    EXPECT_EQ(heard.size(), 1);
}

TEST(NotificationCenter, ObserverEndsWithItsContext)
{
    QHNotificationCenter center;
    int count = 0;
    auto context = std::make_unique<QObject>();
    center.addObserver(QStringLiteral("n"), context.get(), QHNotificationCenter::Delivery::mainThread,
        [&](const QHNotification &) { ++count; });
    center.post(QStringLiteral("n"));
    EXPECT_EQ(count, 1);
    // The return value of addObserver was dropped, so the end of the context is the one thing that
    // can silence this observer.
    context.reset();
    center.post(QStringLiteral("n"));
    EXPECT_EQ(count, 1);
}

TEST(NotificationCenter, DeliveryThreads)
{
    QHNotificationCenter center;
    QObject context;
    // Atomic because the worker's post writes it from that thread; the two plain variables below
    // are written by the main-thread observer.
    std::atomic<QThread *> postingThreadHeardOn = nullptr;
    QThread *mainThreadHeardOn = nullptr;
    int mainCount = 0;
    center.addObserver(QStringLiteral("n"), &context, QHNotificationCenter::Delivery::postingThread,
        [&](const QHNotification &) { postingThreadHeardOn = QThread::currentThread(); });
    center.addObserver(
        QStringLiteral("n"), &context, QHNotificationCenter::Delivery::mainThread, [&](const QHNotification &) {
            mainThreadHeardOn = QThread::currentThread();
            ++mainCount;
        });

    // Posted on the main thread, both observers hear it at once.
    center.post(QStringLiteral("n"));
    EXPECT_EQ(postingThreadHeardOn.load(), QThread::currentThread());
    EXPECT_EQ(mainCount, 1);

    QThread *worker = QThread::create([&] { center.post(QStringLiteral("n")); });
    worker->start();
    // Waiting blocks the main thread without running its event loop, so the queued delivery cannot
    // slip in before mainCount is checked.
    worker->wait();
    EXPECT_EQ(postingThreadHeardOn.load(), worker);
    // The main-thread observer waits for the event loop.
    EXPECT_EQ(mainCount, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(mainCount, 2);
    EXPECT_EQ(mainThreadHeardOn, QCoreApplication::instance()->thread());
    // The caller owns what QThread::create returns, and a QThread may be deleted only once it has
    // finished.
    delete worker;
}

TEST(NotificationCenter, DefaultCenterIsOneForTheProcess)
{
    EXPECT_EQ(&QHNotificationCenter::defaultCenter(), &QHNotificationCenter::defaultCenter());
}
