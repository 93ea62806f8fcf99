/*
 * Checks the static import state: a depth of nested runs that posts one notification when the
 * outermost ends, and a record of written paths that each answer once. Both tests reset it first,
 * since it outlives a single test.
 */
#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(QHImportActivity, NestedRunsFinishOnceAndAnUnbalancedEndIsIgnored)
{
    QHImportActivity::reset();
    int finished = 0;
    const auto observer = QHNotificationCenter::defaultCenter().addObserver(QHImportActivity::didFinishNotification,
        nullptr, QHNotificationCenter::Delivery::postingThread, [&](const QHNotification &) { ++finished; });
    // If this took the depth to -1, the two begins below would reach only 1 and the first end
    // after them would already finish the run.
    QHImportActivity::end();
    EXPECT_FALSE(QHImportActivity::isActive());
    QHImportActivity::begin();
    QHImportActivity::begin();
    QHImportActivity::end();
    EXPECT_TRUE(QHImportActivity::isActive());
    EXPECT_EQ(finished, 0);
    QHImportActivity::end();
    EXPECT_FALSE(QHImportActivity::isActive());
    EXPECT_EQ(finished, 1);
    QHNotificationCenter::defaultCenter().removeObserver(observer);
}

TEST(QHImportActivity, AnEchoIsConsumedOnceByItsStandardPathUntilItExpires)
{
    QHImportActivity::reset();
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The clock reads the local by reference, so changing it moves the time; the empty clock set
    // at the end drops that reference.
    QHImportActivity::setClock([&now] { return now; });
    const QString path = QDir::tempPath() + QStringLiteral("/collection/Note.md");
    QHImportActivity::recordWritten(QDir::tempPath() + QStringLiteral("/collection/./sub/../Note.md"));
    EXPECT_FALSE(QHImportActivity::consumeImportEcho(QDir::tempPath() + QStringLiteral("/collection/Other.md")));
    EXPECT_TRUE(QHImportActivity::consumeImportEcho(path));
    EXPECT_FALSE(QHImportActivity::consumeImportEcho(path));

    QHImportActivity::recordWritten(path);
    now = now.addSecs(600);
    EXPECT_FALSE(QHImportActivity::consumeImportEcho(path));
    QHImportActivity::setClock({});
    QHImportActivity::reset();
}
