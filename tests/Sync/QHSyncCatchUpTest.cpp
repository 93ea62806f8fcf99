/*
 * Takes the shared catch-up state through one absence, from a first run to the end of the
 * catch-up, with times passed in by hand so that no real waiting is needed.
 */
#include "QHCore/Sync/QHSyncCatchUp.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"

#include <gtest/gtest.h>

TEST(SyncCatchUp, ADayAwayStartsACatchUpThatEndsAfterQuiet)
{
    auto &catchUp = QHSyncCatchUp::shared();
    int notifications = 0;
    const auto observer = QObject::connect(
        &QHNotificationCenter::defaultCenter(), &QHNotificationCenter::posted, [&](const QHNotification &notification) {
            if (notification.name == QHSyncCatchUp::changedNotification)
                ++notifications;
        });
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // The last-here time is kept in the user defaults, so a value from an earlier run would look
    // like an absence.
    QHUserDefaults::standard().removeObject(QHSyncCatchUp::lastHereKey);

    catchUp.cameBack(start);
    EXPECT_FALSE(catchUp.isActive()) << "a first run has no absence";
    catchUp.cameBack(start.addSecs(QHSyncCatchUp::longAbsence - 1));
    EXPECT_FALSE(catchUp.isActive());
    // Sets the last-here time back to the start, so that the next return comes after exactly the
    // long absence, which is already enough.
    catchUp.wentAway(start);
    catchUp.cameBack(start.addSecs(QHSyncCatchUp::longAbsence));
    EXPECT_TRUE(catchUp.isActive());

    const QDateTime back = start.addSecs(QHSyncCatchUp::longAbsence);
    catchUp.activity(back.addSecs(30));
    catchUp.quietCheck(back.addSecs(60));
    EXPECT_TRUE(catchUp.isActive()) << "changes 30 seconds apart hold it";
    // The quiet time counts from the last activity, 30 seconds after the return, and not from the
    // return itself.
    catchUp.quietCheck(back.addSecs(30 + QHSyncCatchUp::quiet));
    EXPECT_FALSE(catchUp.isActive());
    // One notice for the start and one for the end; the activity and the early check post none.
    EXPECT_EQ(notifications, 2);
    // The lambda refers to a local counter, so it must be disconnected before the test returns.
    QObject::disconnect(observer);
}
