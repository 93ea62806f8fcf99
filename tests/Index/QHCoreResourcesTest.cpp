/*
 * Checks how the resource bundle is found: an ordered list of candidate folders is derived from
 * the program's folder, and the first folder that holds the bundle gives the answer. The second
 * test runs the same lookup for the test program itself.
 */
#include "QHCore/Index/QHCoreResources.h"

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

    // Nothing has been created under the temporary folder yet, so the lookup must come back empty.
    EXPECT_FALSE(QHCoreResources::locate(candidates).has_value());
    // Only the later candidates hold it: they are still tried.
    QDir().mkpath(candidates[2] + "/QHCore_QHCore.bundle");
    EXPECT_EQ(QHCoreResources::locate(candidates), candidates[2] + "/QHCore_QHCore.bundle");
    // The last candidate keeps its bundle, so the changed answer shows that list order decides,
    // not which bundle appeared first.
    QDir().mkpath(candidates[0] + "/QHCore_QHCore.bundle");
    EXPECT_EQ(QHCoreResources::locate(candidates), candidates[0] + "/QHCore_QHCore.bundle");
}

TEST(CoreResources, BuiltProgramsFindTheBundleBesideThem)
{
    // The build copies the bundle beside each program, so the test program finds it too.
    const auto bundle = QHCoreResources::bundle();
    ASSERT_TRUE(bundle.has_value());
    EXPECT_TRUE(bundle->endsWith("/QHCore_QHCore.bundle"));
    EXPECT_EQ(QHCoreResources::bundle(), bundle) << "located once and kept";
    EXPECT_FALSE(QHCoreResources::resource("no-such-script", "js").has_value());
}
