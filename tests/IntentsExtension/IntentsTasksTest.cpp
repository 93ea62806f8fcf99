// quillhive-intents answering about the fixture's tasks at fixed moments: each case a real run of
// the program under faketime, in a zone with summer time.

#include "tests/support/QHIntentsFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each instance is a self-contained home. The constructor copies the fixture tasks into a
// temporary folder, registers that copy as the active collection and prepares the environment that
// at() gives to each run. Runs share these files but no process, so the cases do not depend on
// their order as long as the commands only read. The folder disappears with the instance, which
// must therefore outlive its runs.
struct TaskHome {
    QTemporaryDir dir;
    QProcessEnvironment environment;

    TaskHome()
    {
        const QString folder = dir.filePath(QStringLiteral("Tasks"));
        QHIntentsFixture::copyFolder(QHTest::fixturePath(QStringLiteral("Intents/tasks")), folder);
        const QString data = dir.filePath(QStringLiteral("home/.local/share"));
        // QFile creates no missing parent folders, so the path has to exist before the registry is
        // opened for writing.
        QDir().mkpath(data + QStringLiteral("/Quillhive/group"));
        QFile registry(data + QStringLiteral("/Quillhive/group/collections.json"));
        registry.open(QIODevice::WriteOnly);
        registry.write(QJsonDocument(QJsonObject { { "activeCollectionID", QHIntentsFixture::kFirstID },
                                         { "collections",
                                             QJsonArray { QHIntentsFixture::record(
                                                 QHIntentsFixture::kFirstID, QStringLiteral("Tasks"), folder, true) } } })
                           .toJson());
        // Closing flushes the buffered JSON, so the registry is complete on disk before a run
        // reads it.
        registry.close();
        // Starting from the system environment keeps PATH, through which faketime is found. The
        // inserts below then replace what would tie a result to the machine: home, XDG folders,
        // zone and locale.
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", dir.filePath("home"));
        // This must stay the folder under which the registry was written above, or the program
        // would look for its collections elsewhere.
        environment.insert("XDG_DATA_HOME", data);
        environment.insert("XDG_CACHE_HOME", dir.filePath("home/.cache"));
        environment.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
        environment.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
        // With the zone fixed, 17:00 in a case is the same wall-clock time on every machine.
        environment.insert("TZ", "Europe/Berlin");
        // LC_ALL outranks LANG and the other LC_ variables, so an inherited locale cannot change
        // the expected English dates or the UTF-8 output.
        environment.insert("LC_ALL", "C.UTF-8");
        environment.insert("LANG", "C.UTF-8");
        QDir().mkpath(dir.filePath("runtime"));
        // The XDG specification wants the runtime folder accessible to its owner alone, which is
        // mode 0700.
        QFile::setPermissions(dir.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The program at the moment, local time in Berlin.
    QHIntentsFixture::Run at(const QString &moment, const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        // faketime takes the moment first, then the command to run. QProcess starts it without a
        // shell, so the space inside "2025-03-12 17:00:00" needs no quoting.
        process.start(QStringLiteral("faketime"), QStringList { moment, QHTest::intentsExe() } + arguments);
        process.waitForFinished(60000);
        return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()) };
    }
};

} // namespace

TEST(Tasks, DueWindowsAndListsAtTheirMoments)
{
    // This check comes before any files are copied, and a machine without faketime reports a skip
    // instead of a failure in every case.
    if (QStandardPaths::findExecutable(QStringLiteral("faketime")).isEmpty())
        GTEST_SKIP() << "faketime is not installed (scripts/debian-packages.txt lists it)";
    const TaskHome home;
    struct Case {
        QString moment;
        QStringList arguments;
        QString output;
    };
    // The line is the title, a tab, the details joined by middle dots, and another tab. It ends at
    // that tab because the rest of the line is not compared.
    const QString milk = QStringLiteral("Buy milk\t[ ] \u00B7 [high] \u00B7 due Mar 12, 2025\t");
    // 12 March 2025 is a Wednesday, so "due Tuesday" in the thisWeek answer is a day in the next
    // calendar week: the window reaches past Sunday. The first case names no window and gets the
    // answer for today.
    const QList<Case> cases = {
        // A task due today leaves today for overdue at 17:00.
        { "2025-03-12 16:59:00", { "get-tasks-due" }, "2 tasks due today: Buy milk. Weed beds.\n" },
        { "2025-03-12 17:00:00", { "get-tasks-due", "--window", "today" }, "Nothing due today.\n" },
        { "2025-03-12 17:00:00", { "overdue-tasks" },
            "4 tasks overdue: Fix the tap, due Monday. Pay rent, due yesterday. Buy milk, due today. Weed beds, due today.\n" },
        { "2025-03-12 10:00:00", { "get-tasks-due", "--window", "nextDays", "--days", "3" },
            "3 tasks due in the next 3 days: Buy milk, due today. Weed beds, due today. Call the bank, due tomorrow.\n" },
        { "2025-03-12 10:00:00", { "get-tasks-due", "--window", "thisWeek" },
            "4 tasks due this week: Buy milk, due today. Weed beds, due today. Call the bank, due tomorrow. Plan holiday, "
            "due Tuesday.\n" },
        { "2025-03-01 10:00:00", { "shortcut", "Quillhive what's overdue" }, "You have no overdue tasks. Nice work.\n" },
        { "2025-03-12 10:00:00", { "shortcut", "Quillhive what's due tomorrow" }, "One task due tomorrow: Call the bank.\n" },
    };
    for (const Case &c : cases) {
        // The trace adds the moment and arguments to a failure, which would otherwise not show
        // which case it came from.
        SCOPED_TRACE((c.moment + u' ' + c.arguments.join(u' ')).toStdString());
        const QHIntentsFixture::Run result = home.at(c.moment, c.arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // The sentence, then one line per task.
        EXPECT_EQ(result.out.section(u'\n', 0, 0) + u'\n', c.output);
    }
    // todays-tasks goes by the day: at 18:00 it still counts the two tasks that became overdue at
    // 17:00, and also the letter, which is already done.
    const QHIntentsFixture::Run today = home.at("2025-03-12 18:00:00", { "todays-tasks" });
    EXPECT_TRUE(today.out.startsWith("3 tasks due today: Buy milk. Weed beds. Post the letter.\n" + milk)) << today.out.toStdString();
    EXPECT_TRUE(today.out.contains("Post the letter\t[x] \u00B7 due Mar 12, 2025\t"));
    const QJsonArray overdueAtSix
        = QJsonDocument::fromJson(home.at("2025-03-12 18:00:00", { "todays-tasks", "--json" }).out.toUtf8())
              .object()
              .value("value")
              .toArray();
    // The size is asserted because the checks below index the array. Its order is that of the
    // sentence above: 0 is Buy milk, 2 is the finished letter, which is not overdue although its
    // day's 17:00 has passed.
    ASSERT_EQ(overdueAtSix.size(), 3);
    EXPECT_TRUE(overdueAtSix.at(0).toObject().value("isOverdue").toBool());
    EXPECT_FALSE(overdueAtSix.at(2).toObject().value("isOverdue").toBool());
    EXPECT_EQ(overdueAtSix.at(0).toObject().value("priority").toString(), "high");

    // Reduces each output line to what precedes its first tab, so "Buy milk\t[ ] ..." gives "Buy
    // milk". A leading sentence would show up as an extra title, and the comparisons below also
    // fix the order.
    const auto lines = [](const QHIntentsFixture::Run &run) {
        QStringList titles;
        for (const QString &line : run.out.split(u'\n', Qt::SkipEmptyParts))
            titles.append(line.section(u'\t', 0, 0));
        return titles;
    };
    EXPECT_EQ(lines(home.at("2025-03-12 10:00:00", { "get-tasks", "--project", "home" })), QStringList({ "Fix the tap", "Pay rent" }));
    EXPECT_EQ(lines(home.at("2025-03-12 10:00:00", { "get-tasks", "--filter", "all", "--context", "ERRANDS" })),
        QStringList({ "Fix the tap" }));
    EXPECT_EQ(lines(home.at("2025-03-12 10:00:00", { "get-tasks", "--filter", "done" })),
        QStringList({ "Old done task", "Post the letter" }));
    // The query ends in a space that the title "Call the bank" does not have, so the match must
    // ignore it.
    EXPECT_EQ(lines(home.at("2025-03-12 10:00:00", { "find", "task", "bank " })), QStringList({ "Call the bank" }));
}
