/*
 * Checks when a scheduled export is due and what it leaves behind in its folder. The decision test
 * hands a fixed time and a hand-built DueCheck to decide and compares the returned Decision, in
 * places also the logged lines. The run tests fill a temporary folder with files of chosen dates,
 * let perform call an export function that either writes an archive or throws, and then list the
 * files that are left.
 */
#include "Quillhive/Launch/QHScheduledExport.h"

#include "tests/support/QHTestDates.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Decision = QHScheduledExport::Decision;

QDateTime local(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Picks out the tagged lines and cuts off whatever stands before the tag, so that comparisons do
// not depend on a prefix.
QStringList exportLines(const QHTest::LoggedLines &log)
{
    QStringList lines;
    for (const QString &line : log.lines()) {
        if (const qsizetype at = line.indexOf(QLatin1String("[QHExport]")); at >= 0)
            lines.append(line.mid(at));
    }
    return lines;
}

} // namespace

TEST(ScheduledExportDue, FrequencyAttemptAndRunningDecide)
{
    // local() builds times in the system's zone, and the daily rule depends on where midnight
    // falls, so the zone is fixed.
    const QHScopedTimeZone zone("Europe/Berlin");
    const QDateTime now = local(2026, 3, 12, 9, 30);
    // Starts with no export running and no attempt made; the cases below set lastAttempt and
    // inProgress on a copy.
    const auto check = [](QHExportFrequency frequency, std::optional<QDateTime> last) {
        return QHScheduledExport::DueCheck { true, frequency, false, last, std::nullopt };
    };
    {
        QHTest::LoggedLines log;
        // Weekly needs seven whole days. Six days before 12 March is 6 March, the date the log
        // line names; exactly seven days back is due.
        EXPECT_EQ(QHScheduledExport::decide(check(QHExportFrequency::weekly, now.addDays(-6)), now), Decision::notNow);
        ASSERT_EQ(exportLines(log).size(), 1);
        EXPECT_TRUE(exportLines(log).first().startsWith(QStringLiteral("[QHExport] Scheduled export not due (weekly): the last one was 2026-03-06")));
    }
    EXPECT_EQ(QHScheduledExport::decide(check(QHExportFrequency::weekly, now.addDays(-7)), now), Decision::due);
    // Six days and a bit is still six whole days.
    EXPECT_EQ(QHScheduledExport::decide(check(QHExportFrequency::weekly, now.addDays(-7).addSecs(60)), now), Decision::notNow);
    // Daily goes by the calendar day and not by 24 hours: 23:59 to 00:01 is two minutes and due,
    // while 00:01 to 23:59 of one day is nearly 24 hours and not due.
    EXPECT_EQ(QHScheduledExport::decide(check(QHExportFrequency::daily, local(2026, 3, 11, 23, 59)), local(2026, 3, 12, 0, 1)),
        Decision::due);
    EXPECT_EQ(QHScheduledExport::decide(check(QHExportFrequency::daily, local(2026, 3, 12, 0, 1)), local(2026, 3, 12, 23, 59)),
        Decision::notNow);
    EXPECT_EQ(QHScheduledExport::decide(check(QHExportFrequency::daily, std::nullopt), now), Decision::due);

    QHScheduledExport::DueCheck tried = check(QHExportFrequency::daily, std::nullopt);
    // An attempt at 00:05 blocks the rest of that day, even though no export has ever succeeded.
    tried.lastAttempt = local(2026, 3, 12, 0, 5);
    {
        QHTest::LoggedLines log;
        EXPECT_EQ(QHScheduledExport::decide(tried, now), Decision::notNow);
        EXPECT_EQ(exportLines(log),
            QStringList { QStringLiteral("[QHExport] Scheduled export due, but already tried today \u2014 the next try is tomorrow") });
    }
    // The attempt is only ten and a half hours old, but it was made the day before, so it no
    // longer blocks.
    tried.lastAttempt = local(2026, 3, 11, 23, 0);
    EXPECT_EQ(QHScheduledExport::decide(tried, now), Decision::due);

    QHScheduledExport::DueCheck running = check(QHExportFrequency::daily, std::nullopt);
    running.inProgress = true;
    EXPECT_EQ(QHScheduledExport::decide(running, now), Decision::notNow);

    // Idle differs from notNow in that it logs nothing: here the frequency is onQuit, or the first
    // flag of the check is off.
    QHTest::LoggedLines quiet;
    QHScheduledExport::DueCheck onQuit = check(QHExportFrequency::onQuit, std::nullopt);
    EXPECT_EQ(QHScheduledExport::decide(onQuit, now), Decision::idle);
    EXPECT_EQ(QHScheduledExport::decide({ false, QHExportFrequency::daily, false, {}, {} }, now), Decision::idle);
    EXPECT_TRUE(exportLines(quiet).isEmpty());
}

TEST(ScheduledExportRun, PrunesOnlyOlderScheduledArchivesAfterASuccess)
{
    QTemporaryDir folder;
    // File n is dated base plus n days, so the dates rise with the numbers in the names.
    const QDateTime base = QDateTime::currentDateTime().addDays(-30);
    for (int day = 1; day <= 6; ++day)
        QHTest::writeFile(folder.filePath(QStringLiteral("Quillhive Export 2026-01-0%1 0900.zip").arg(day)), "zip", base.addDays(day));
    // Each name misses the pattern in one way: extension, leading dot, prefix, or upper-case
    // extension. Dated at base, they are the oldest files and would be pruned first if they
    // counted.
    const QStringList bystanders { QStringLiteral("Quillhive Export x.txt"), QStringLiteral(".Quillhive Export old.zip"),
        QStringLiteral("Work Export 2026-01-01 0900.zip"), QStringLiteral("Quillhive Export caps.ZIP") };
    for (const QString &name : bystanders)
        QHTest::writeFile(folder.filePath(name), "x", base);

    QHTest::LoggedLines log;
    const QString name = QStringLiteral("Quillhive Export 2026-01-08 0900.zip");
    // The retention of five includes the new archive: six old ones and the new one make seven, so
    // the two oldest go.
    EXPECT_TRUE(QHScheduledExport::perform(folder.path(), name, 5,
        [&] { QHTest::writeFile(folder.filePath(name), "new", base.addDays(8)); }));

    // Hidden files must be listed because one bystander starts with a dot. Taking the bystanders
    // out proves that they survived and leaves just the archives to compare.
    QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : bystanders)
        EXPECT_TRUE(left.removeOne(name)) << name.toStdString();
    EXPECT_EQ(left,
        (QStringList { QStringLiteral("Quillhive Export 2026-01-03 0900.zip"), QStringLiteral("Quillhive Export 2026-01-04 0900.zip"),
            QStringLiteral("Quillhive Export 2026-01-05 0900.zip"), QStringLiteral("Quillhive Export 2026-01-06 0900.zip"),
            QStringLiteral("Quillhive Export 2026-01-08 0900.zip") }));
    const QStringList lines = exportLines(log);
    // One line for the start, two for pruning, the newer archive first, and one for completion,
    // which is matched by pattern because its duration varies.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("[QHExport] Scheduled export started on the main thread (quitting): ") + name);
    EXPECT_EQ(lines[1], QStringLiteral("[QHExport] Pruned old export: Quillhive Export 2026-01-02 0900.zip"));
    EXPECT_EQ(lines[2], QStringLiteral("[QHExport] Pruned old export: Quillhive Export 2026-01-01 0900.zip"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\[QHExport\] Scheduled export completed: .* \(\d+\.\d s\)$)"))
                    .match(lines.last())
                    .hasMatch())
        << lines.last().toStdString();
}

TEST(ScheduledExportRun, AFailureKeepsEveryArchiveAndALowRetentionKeepsTheNewest)
{
    QTemporaryDir folder;
    const QDateTime base = QDateTime::currentDateTime().addDays(-30);
    QHTest::writeFile(folder.filePath(QStringLiteral("Quillhive Export a.zip")), "a", base);
    QHTest::writeFile(folder.filePath(QStringLiteral("Quillhive Export b.zip")), "b", base.addDays(1));
    {
        QHTest::LoggedLines log;
        // With a retention of 0, pruning after the failure would show at once. The exception does
        // not leave perform: it becomes a false result and a log line with its text.
        EXPECT_FALSE(QHScheduledExport::perform(folder.path(), QStringLiteral("Quillhive Export c.zip"), 0,
            [] { throw std::runtime_error("disk full"); }));
        EXPECT_EQ(exportLines(log).last(), QStringLiteral("[QHExport] Scheduled export failed: disk full"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    }
    // Even a retention of 0 keeps one archive, the one with the latest date.
    QHScheduledExport::prune(folder.path(), 0);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("Quillhive Export b.zip") });
}
