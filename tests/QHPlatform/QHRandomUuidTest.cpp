#include "QHPlatform/QHRandomUuid.h"

#include <QSet>

#include <gtest/gtest.h>

#include <thread>

// Across several blocks and two threads every identity is a distinct random (version 4,
// RFC 4122 variant) UUID, as QUuid::createUuid() would give.
TEST(RandomUuid, DistinctVersionFourAcrossBlocksAndThreads)
{
    constexpr int count = 2000;
    QList<QUuid> mine;
    QList<QUuid> theirs;
    std::thread other([&] {
        for (int i = 0; i < count; ++i)
            theirs.append(QHRandomUuid::make());
    });
    for (int i = 0; i < count; ++i)
        mine.append(QHRandomUuid::make());
    other.join();
    QSet<QUuid> seen;
    for (const QUuid &id : mine + theirs) {
        EXPECT_FALSE(id.isNull());
        EXPECT_EQ(id.version(), QUuid::Random);
        EXPECT_EQ(id.variant(), QUuid::DCE);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 2 * count);
}
