#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

// The application starts, keeps running with its window, and quits cleanly when told to stop.
TEST(ApplicationStart, RunsUntilTerminatedThenQuitsCleanly)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral(QH_APP_EXE), {});
    ASSERT_TRUE(process.waitForStarted(30000));
    EXPECT_FALSE(process.waitForFinished(1500)) << "the application exited on its own";
    ASSERT_EQ(process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}
