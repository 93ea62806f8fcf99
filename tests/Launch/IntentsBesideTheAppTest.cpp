// quillhive-intents writing a note that the running application has open: the application saves
// the note when asked, takes the written file in afterwards, and quits with the line in it once.

#include "QHChildCopies.h"
#include "tests/support/QHTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace QHChildCopies;

namespace {

// Drives two real processes: a running copy of the application and the command-line helper, both
// given one environment so that they share a home folder and its note. Each test writes the note,
// starts the application, waits for its launch to end, and then lets the helper change the file.
// What the application did is read from its accumulated output, where the save must stand before
// the reload. The file itself is checked only after the application has been stopped.
const QString kPlanID = QStringLiteral("5B2D0F3E-7B2D-4E6F-9A8B-1C2D3E4F5A6B");

// The defaults stand for a run that did not finish: -1 never equals the 0 the tests expect, so a
// timeout fails there with empty output.
struct Helper {
    int exitCode = -1;
    QByteArray out;
};

// Blocks until the helper ends, at most 60 seconds. Give it the running copy's environment; with
// another one it would look in another home folder.
Helper intents(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QHTest::intentsExe(), arguments);
    if (!process.waitForFinished(60000)) {
        // Waiting again after the kill lets the process end before its QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return {};
    }
    // Standard output comes first, so a check on the start of the text sees the result line before
    // anything from standard error.
    return { process.exitCode(), process.readAllStandardOutput() + process.readAllStandardError() };
}

} // namespace

TEST(IntentsBesideTheApp, AppendToTheOpenNoteIsSavedFirstReloadedAfterAndKeptOnce)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment environment = childEnvironment(root.path());
    // The waits below match text the running copy logs, so these two categories have to be
    // switched on for it.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
        QStringLiteral("com.quillhive.launch.debug=true\ncom.quillhive.intents.info=true"));
    // The helper finds quillhive on the path, as an installed pair finds it beside itself.
    environment.insert(QStringLiteral("PATH"),
        QFileInfo(QHTest::appExe()).absolutePath() + u':' + environment.value(QStringLiteral("PATH")));
    const QString note = environment.value(QStringLiteral("HOME")) + QStringLiteral("/Documents/Quillhive/Plan.md");
    QDir().mkpath(QFileInfo(note).path());
    {
        QFile file(note);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The inner scope closes the file, so the whole note is on disk before the application
        // starts and scans for it.
        file.write(QStringLiteral("---\nid: %1\ncreated: 2024-01-01T09:00:00Z\n---\n# Plan\nSome text.\n").arg(kPlanID).toUtf8());
    }

    QProcess running;
    ASSERT_TRUE(startCopy(running, environment));
    QByteArray output;
    ASSERT_TRUE(waitForOutput(running, output, "launch pipeline finished", 60000)) << output.toStdString();

    // The escapes are the UTF-8 bytes of an arrow, because the output is compared as raw bytes.
    // The note must be open before the helper writes, or the test would not cover an open note.
    ASSERT_TRUE(waitForOutput(running, output, "open note \xE2\x86\x92 row 0", 60000)) << output.toStdString();
    // open-note hands the note's link to the running copy, which shows it.
    const Helper opened = intents({ "open-note", "--note", kPlanID }, environment);
    EXPECT_EQ(opened.exitCode, 0) << opened.out.toStdString();
    EXPECT_TRUE(waitForOutput(running, output, "handover received \xE2\x80\x94 1 URL(s), 0 file(s) quillhive://open?id=" + kPlanID.toUtf8(), 30000))
        << output.toStdString();

    const Helper appended = intents({ "append-to-note", "--note", "Plan", "--content", "From the helper" }, environment);
    EXPECT_EQ(appended.exitCode, 0) << appended.out.toStdString();
    // Once the reload is logged, a save that came before it is already in the output too, so one
    // wait is enough to check both.
    ASSERT_TRUE(waitForOutput(running, output, "intents.request \xE2\x80\x94 reload " + note.toUtf8(), 10000))
        << output.toStdString();
    const qsizetype save = output.indexOf("intents.request \xE2\x80\x94 save " + note.toUtf8());
    // A missing save gives -1, which would pass the order check below; this line rules that out.
    EXPECT_GE(save, 0);
    EXPECT_LT(save, output.indexOf("intents.request \xE2\x80\x94 reload " + note.toUtf8()));

    // The application's index has the line within 3 seconds: the helper reads that index while
    // the application says it is ready.
    QElapsedTimer clock;
    clock.start();
    Helper found;
    // Searches at least once. The deadline is looked at only after a miss and a 200 ms pause, so a
    // search begun at 2.9 seconds still counts when it ends later.
    do {
        found = intents({ "search-notes", "--query", "From the helper" }, environment);
        if (found.out.contains("Plan\t"))
            break;
        QThread::msleep(200);
    } while (clock.elapsed() < 3000);
    EXPECT_TRUE(found.out.contains("Plan\t")) << found.out.toStdString();

    // The application has to be gone before the file is read, so that a write made while quitting
    // is included.
    stop(running);
    QFile file(note);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A count of 0 would mean that older editor text replaced the line, 2 that it was added twice.
    EXPECT_EQ(file.readAll().count("From the helper"), 1);
}

TEST(IntentsBesideTheApp, AReminderChangedInTheOpenNoteIsSavedFirstAndReloadedAfter)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment environment = childEnvironment(root.path());
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
        QStringLiteral("com.quillhive.launch.debug=true\ncom.quillhive.intents.info=true"));
    const QString note = environment.value(QStringLiteral("HOME")) + QStringLiteral("/Documents/Quillhive/Plan.md");
    QDir().mkpath(QFileInfo(note).path());
    {
        QFile file(note);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("---\nid: %1\ncreated: 2024-01-01T09:00:00Z\n---\n# Plan\n- [ ] Call the bank\n").arg(kPlanID).toUtf8());
    }

    QProcess running;
    ASSERT_TRUE(startCopy(running, environment));
    QByteArray output;
    ASSERT_TRUE(waitForOutput(running, output, "launch pipeline finished", 60000)) << output.toStdString();
    ASSERT_TRUE(waitForOutput(running, output, "open note \xE2\x86\x92 row 0", 60000)) << output.toStdString();

    // The target is given in lower case while the note has a capital C. Completion and due date
    // travel in one request, and both must end up on the same task line.
    const Helper updated = intents(
        { "reminders.updateReminder", "--target", "call the bank", "--is-completed", "true", "--due-date", "2025-03-04" },
        environment);
    EXPECT_EQ(updated.exitCode, 0) << updated.out.toStdString();
    EXPECT_TRUE(updated.out.startsWith("Marked Call the bank done.\n")) << updated.out.toStdString();
    ASSERT_TRUE(waitForOutput(running, output, "intents.request \xE2\x80\x94 reload " + note.toUtf8(), 10000))
        << output.toStdString();
    const qsizetype save = output.indexOf("intents.request \xE2\x80\x94 save " + note.toUtf8());
    EXPECT_GE(save, 0);
    // Both positions come from the same growing output, so a smaller index means that it was
    // logged earlier.
    EXPECT_LT(save, output.indexOf("intents.request \xE2\x80\x94 reload " + note.toUtf8()));

    // The application's index follows: the reminder reads as completed there within 3 seconds.
    QElapsedTimer clock;
    clock.start();
    Helper found;
    do {
        found = intents({ "find", "reminders.reminder", "bank", "--json" }, environment);
        // The JSON is matched as text, so this depends on there being no space after the colon.
        if (found.out.contains("\"isCompleted\":true"))
            break;
        QThread::msleep(200);
    } while (clock.elapsed() < 3000);
    EXPECT_TRUE(found.out.contains("\"isCompleted\":true")) << found.out.toStdString();

    stop(running);
    QFile file(note);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // One occurrence shows that the task line was changed in place and not added a second time.
    EXPECT_EQ(text.count("Call the bank"), 1);
    EXPECT_TRUE(text.contains("- [x] Call the bank due:2025-03-04")) << text.toStdString();
}
