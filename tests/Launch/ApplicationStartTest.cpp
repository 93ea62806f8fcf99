#include "tests/support/QHTestSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

// The application starts, keeps running with its window, and quits cleanly when told to stop.
TEST(ApplicationStart, RunsUntilTerminatedThenQuitsCleanly)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QHTest::appExe(), {});
    ASSERT_TRUE(process.waitForStarted(30000));
    EXPECT_FALSE(process.waitForFinished(1500)) << "the application exited on its own";
    ASSERT_EQ(process.state(), QProcess::Running);

    // First start on an empty home: the default collection exists, is registered, and the
    // registry is mirrored into the shared folder for the command-line entry.
    const QString home = QHTest::homeDir();
    EXPECT_TRUE(QFileInfo(home + "/Documents/Quillhive").isDir());
    for (const QString &registry : {home + "/.local/share/Quillhive/collections.json",
             home + "/.local/share/Quillhive/group/collections.json"}) {
        QFile file(registry);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << registry.toStdString();
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        EXPECT_FALSE(root.isEmpty()) << registry.toStdString();
    }
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}
