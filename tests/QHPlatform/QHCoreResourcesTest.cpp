#include "QHPlatform/QHCoreResources.h"

#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CoreResources, FirstCandidateHoldingTheBundleWins)
{
    QTemporaryDir root;
    const QString program = root.filePath("prefix/bin");
    const QStringList candidates = QHCoreResources::candidateFolders(program);
    ASSERT_EQ(candidates.size(), 3);
    EXPECT_EQ(candidates[0], root.filePath("prefix/share/quillhive"));
    EXPECT_EQ(candidates[1], root.filePath("prefix/bin/resources"));
    EXPECT_EQ(candidates[2], program);

    EXPECT_FALSE(QHCoreResources::locate(candidates).has_value());
    // Only the later candidates hold it: they are still tried.
    QDir().mkpath(candidates[2] + "/QHCore_QHCore.bundle");
    EXPECT_EQ(QHCoreResources::locate(candidates), candidates[2] + "/QHCore_QHCore.bundle");
    QDir().mkpath(candidates[0] + "/QHCore_QHCore.bundle");
    EXPECT_EQ(QHCoreResources::locate(candidates), candidates[0] + "/QHCore_QHCore.bundle");
}

TEST(CoreResources, BuiltProgramsFindTheBundleBesideThem)
{
    // The build copies the bundle beside each program, so the test program finds it too.
    const auto bundle = QHCoreResources::bundle();
    ASSERT_TRUE(bundle.has_value());
    EXPECT_TRUE(bundle->endsWith("/QHCore_QHCore.bundle"));
    EXPECT_FALSE(QHCoreResources::resource("no-such-script", "js").has_value());
}

// A lookup that finds nothing (made before the application object exists, or before the folder
// is in place) is made again on the next call; once a folder is found it is kept, whatever the
// lookup would answer later.
TEST(CoreResources, AMissIsLookedUpAgainAndAFindIsKept)
{
    QStringList answers = { QString(), QString(), QStringLiteral("/first"), QStringLiteral("/second") };
    int lookups = 0;
    QHCoreResources::Locator locator([&]() -> std::optional<QString> {
        const QString answer = answers.value(lookups++);
        return answer.isEmpty() ? std::nullopt : std::optional<QString>(answer);
    });
    EXPECT_FALSE(locator.get().has_value());
    EXPECT_FALSE(locator.get().has_value());
    EXPECT_EQ(locator.get(), QStringLiteral("/first"));
    EXPECT_EQ(locator.get(), QStringLiteral("/first"));
    EXPECT_EQ(lookups, 3);
}
