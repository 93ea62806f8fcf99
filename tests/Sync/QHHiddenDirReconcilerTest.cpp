/*
 * Exercises the merging of numbered forks, such as ".daily 2", back into the hidden folder they
 * belong to. parseForkName decides which folders are forks; reconcile then moves, drops or renames
 * their files, removes the forks that end up empty and returns a report of it all. Each test
 * builds its own small tree on disk and compares both the report and the files left behind.
 */
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using Kind = QHHiddenDirReconciler::Move::Kind;

namespace {

// The folder is emptied first, so files left by an earlier run cannot change the counts in the
// report.
QString freshRoot(const QString &name)
{
    const QString root = QHTest::homeDir() + u'/' + name;
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    return root;
}

} // namespace

TEST(HiddenDirReconciler, RecognisesForksOfManagedFoldersOnly)
{
    // A fork is a managed folder name, one space and a number from 2 upwards, with nothing after
    // it. The .trash folder is not a managed one, so its numbered copy is left alone.
    const QList<std::pair<QString, bool>> cases {
        { ".daily 2", true },
        { ".attachments 3", true },
        { ".config 12", true },
        { ".daily 1", false },
        { ".daily 2a", false },
        { ".daily copy 2", false },
        { "Notes 2", false },
        { ".trash 2", false },
        { ".daily ", false },
    };
    for (const auto &[name, fork] : cases)
        EXPECT_EQ(QHHiddenDirReconciler::parseForkName(name).has_value(), fork) << qPrintable(name);
}

TEST(HiddenDirReconciler, MergesForksKeepingBothVersionsOfWhatDiffers)
{
    const QString root = freshRoot("forks");
    QHTest::writeFile(root + "/.templates/Same.md", "same");
    QHTest::writeFile(root + "/.templates 2/Same.md", "same");
    QHTest::writeFile(root + "/.templates 2/Plan.md", "first");
    QHTest::writeFile(root + "/.templates 3/Plan.md", "second");
    // This file appears in none of the counts below and does not keep its fork from being removed.
    QHTest::writeFile(root + "/.templates 3/.DS_Store", "finder");
    QHTest::writeFile(root + "/.daily/2024-03-01.md", "mine");
    QHTest::writeFile(root + "/.daily 2/2024-03-01.md", "theirs");

    const auto report = QHHiddenDirReconciler::reconcile(root, false);
    EXPECT_EQ(report.forksProcessed.size(), 3);
    // The one move is Plan.md from fork 2, which finds the name free. Same.md is the duplicate,
    // being equal in both places, and Plan.md from fork 3 is the recovered one, because the name
    // is taken by then.
    EXPECT_EQ(report.movedCount(), 1);
    EXPECT_EQ(report.duplicateCount(), 1);
    EXPECT_EQ(report.recoveredCount(), 1);
    // Forks are handled in the order of their numbers, so the file from fork 2 keeps the plain
    // name.
    EXPECT_EQ(QHTest::readFile(root + "/.templates/Plan.md"), "first");
    EXPECT_EQ(QHTest::readFile(root + "/.templates/Plan (recovered).md"), "second");
    EXPECT_FALSE(QFileInfo::exists(root + "/.templates 2"));
    EXPECT_FALSE(QFileInfo::exists(root + "/.templates 3"));
    EXPECT_EQ(report.forksRemoved.size(), 2);

    // A daily note keeps its name: the differing copy stays for the user.
    EXPECT_EQ(QHTest::readFile(root + "/.daily 2/2024-03-01.md"), "theirs");
    // The unmerged daily note also keeps its fork in place, and the report says so; a caller
    // should expect errors in a merge that otherwise went through.
    EXPECT_EQ(report.errors.size(), 2);
    EXPECT_TRUE(report.errors.contains(".daily 2: left in place — 1 unmerged item(s)"));

    EXPECT_TRUE(QHHiddenDirReconciler::reconcile(freshRoot("no-forks"), false).isNoOp());
}

TEST(HiddenDirReconciler, ADryRunChangesNothing)
{
    const QString root = freshRoot("dry");
    QHTest::writeFile(root + "/.attachments 2/a.png", "png");
    // The second argument asks for a dry run.
    const auto report = QHHiddenDirReconciler::reconcile(root, true);
    ASSERT_EQ(report.moves.size(), 1);
    EXPECT_EQ(report.moves[0].kind, Kind::moved);
    // The planned target is reported in full even though its folder does not exist and is not
    // created.
    EXPECT_EQ(report.moves[0].to, root + "/.attachments/a.png");
    EXPECT_TRUE(report.forksRemoved.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(root + "/.attachments 2/a.png"));
    EXPECT_FALSE(QFileInfo::exists(root + "/.attachments"));
}
