/*
 * Runs the real application once as a child process and judges it from outside, by the files it
 * leaves in the test's home and by its error output. The test first waits for the snapshot file,
 * then ends the process with SIGTERM, and only after it has finished reads the snapshot, the crash
 * folder's mode and the trace.
 */
#include "WidgetExtension/QHWidgetData.h"
#include "tests/Launch/QHChildCopies.h"
#include "tests/support/QHTestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

// What the application does for the world from its first moment: the crash handler's folder is
// ready, the launch trace starts at zero, and coming to the front writes the widget's snapshot.
TEST(LaunchWiring, StartingWritesTheTraceTheCrashFolderAndTheSnapshot)
{
    const QString data = QHTest::homeDir() + QStringLiteral("/.local/share/Quillhive");
    QProcess app;
    app.setProcessEnvironment(QHChildCopies::tracedEnvironment());
    app.start(QHTest::appExe(), {});
    ASSERT_TRUE(app.waitForStarted(30000));
    const QString snapshot = data + QStringLiteral("/group/widget-data.json");
    const QDeadlineTimer deadline(30000);
    // Also ends when the application dies early, so that a failed start is reported at once and
    // not after the full 30 seconds.
    while (!QFile::exists(snapshot) && !deadline.hasExpired() && app.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(snapshot)) << "no snapshot when the application came to the front";
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_EQ(app.exitCode(), 0);

    const std::optional<QHWidgetData> written = QHWidgetData::decode(QHTest::readFile(snapshot));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->overdueCount, 0);
    EXPECT_TRUE(written->lastUpdated.isValid());

    struct stat crashes { };
    ASSERT_EQ(::stat(QFile::encodeName(data + QStringLiteral("/crashes")).constData(), &crashes), 0);
    // The mask drops the file type bits and keeps the permissions: only the owner may enter or
    // read the folder.
    EXPECT_EQ(crashes.st_mode & 0777, 0700u);

    const QStringList trace = QString::fromUtf8(app.readAllStandardError())
                                  .split(u'\n')
                                  .filter(QStringLiteral("com.quillhive.launch: PIPE "));
    ASSERT_GE(trace.size(), 2);
    // The clock starts with this first line, so its time must be exactly 0.0 ms, padded to a fixed
    // width. The second line may carry any time.
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral("^com\\.quillhive\\.launch: PIPE \\+     0\\.0ms  docController \u2014 QHDocumentController "
                       "ACTIVE \\(extension-driven types\\)   \u00B7 AppDelegateLifecycle\\.cpp:\\d+$"))
                    .match(trace.at(0))
                    .hasMatch())
        << trace.at(0).toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^com\\.quillhive\\.launch: PIPE \\+ +[0-9.]+ms  app\\.didFinishLaunching   "
                                          "\u00B7 AppDelegateLifecycle\\.cpp:\\d+$"))
            .match(trace.at(1))
            .hasMatch())
        << trace.at(1).toStdString();
}
