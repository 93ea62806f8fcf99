// The channel on which quillhive-intents asks the running application about its index.

#include "tests/support/QHTestSupport.h"

#include "Quillhive/Launch/QHIntentsChannel.h"

#include "QHIntents/QHIntentIndex.h"

#include <QCoreApplication>

#include <future>

#include <gtest/gtest.h>

TEST(IntentsChannel, HelloAnswersTheActiveCollectionAndWhetherItsIndexIsReady)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{0d2b7a6c-1e3f-4a5b-9c8d-7e6f5a4b3c2d}"));
    const QJsonObject hello { { QStringLiteral("action"), QStringLiteral("hello") } };
    EXPECT_EQ(QHIntentsChannel::answer(hello, { id, true }),
        QJsonObject({ { QStringLiteral("collectionID"), QStringLiteral("0D2B7A6C-1E3F-4A5B-9C8D-7E6F5A4B3C2D") },
            { QStringLiteral("indexReady"), true } }));
    EXPECT_EQ(QHIntentsChannel::answer(hello, { std::nullopt, true }),
        QJsonObject({ { QStringLiteral("indexReady"), false } }));
    EXPECT_EQ(QHIntentsChannel::answer({ { QStringLiteral("action"), QStringLiteral("quit") } }, { id, true }),
        QJsonObject({ { QStringLiteral("error"), QStringLiteral("unknown action") } }));

    // Served for real, and asked as the helper asks it.
    bool building = true;
    QHIntentsChannel channel([&] { return QHIntentsChannel::State { id, !building }; });
    ASSERT_TRUE(channel.listen());
    const auto ask = [] {
        auto pending = std::async(std::launch::async, [] { return QHIntentIndex::askApplication(3000); });
        while (pending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return pending.get();
    };
    std::optional<QHIntentIndex::ApplicationIndex> answer = ask();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->collectionID, id);
    EXPECT_FALSE(answer->ready);
    building = false;
    answer = ask();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ready);
}
