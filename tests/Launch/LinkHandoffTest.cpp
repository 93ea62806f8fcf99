// Links reach the one running copy as real processes hand them over: from a later copy's command
// line and through the desktop's link opener once the desktop entry is registered.

#include "QHChildCopies.h"
#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace QHChildCopies;

namespace {

const QString kPlanID = QStringLiteral("5A1C0F3E-7B2D-4E6F-9A8B-1C2D3E4F5A6B");

void writeNote(const QString &path, const QString &id, const QString &title)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("---\nid: %1\n---\n# %2\nSome text.\n").arg(id, title).toUtf8());
}

// Runs a helper program to its end; its exit code, or -1.
int run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
    QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

TEST(LinkHandoff, LinksFromACommandLineAndTheDesktopOpenTheNoteInTheRunningCopy)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment environment = childEnvironment(root.path());
    const QString home = environment.value(QStringLiteral("HOME"));
    writeNote(home + "/Documents/Quillhive/Plan.md", kPlanID, QStringLiteral("Plan"));
    writeNote(home + "/Documents/Quillhive/Other.md", QUuid::createUuid().toString(QUuid::WithoutBraces),
        QStringLiteral("Other"));

    QProcess running;
    ASSERT_TRUE(startCopy(running, environment));
    QByteArray output;
    ASSERT_TRUE(waitForOutput(running, output, "launch pipeline finished", 60000)) << output.toStdString();

    const QByteArray attached = "deep-link: direct attach into main window \xE2\x80\x94 " + kPlanID.toLower().toUtf8();
    const QString link = "quillhive://open?id=" + kPlanID;
    EXPECT_EQ(run(QHTest::appExe(), { link }, environment), 0);
    EXPECT_TRUE(waitForOutput(running, output, attached, 30000)) << output.toStdString();
    const qsizetype afterCommandLine = output.count(attached);

    // The desktop entry registered under this home makes the program the links' handler.
    QByteArray answer;
    ASSERT_EQ(run(QStringLiteral("bash"),
                  { QHTest::sourcePath(QStringLiteral("scripts/register-url-handler.sh")), QHTest::appExe() },
                  environment, &answer),
        0)
        << answer.toStdString();
    // The entry passes the desktop entry validator without a remark.
    EXPECT_FALSE(answer.contains("quillhive.desktop:")) << answer.toStdString();
    ASSERT_EQ(
        run(QStringLiteral("xdg-mime"), { "query", "default", "x-scheme-handler/quillhive" }, environment, &answer), 0);
    EXPECT_EQ(answer.trimmed(), "quillhive.desktop");
    // The opener asks for a display before it looks for a handler; the copies stay offscreen.
    QProcessEnvironment desktop = environment;
    desktop.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    desktop.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    desktop.remove(QStringLiteral("DESKTOP_SESSION"));
    EXPECT_EQ(run(QStringLiteral("xdg-open"), { link }, desktop, &answer), 0) << answer.toStdString();
    QDeadlineTimer deadline(30000);
    while (
        output.count(attached) <= afterCommandLine && !deadline.hasExpired() && running.state() == QProcess::Running) {
        running.waitForReadyRead(100);
        output += running.readAll();
    }
    EXPECT_GT(output.count(attached), afterCommandLine) << output.toStdString();

    // Handovers naming a web page or a folder open nothing.
    const qsizetype before = output.count("deep-link");
    EXPECT_EQ(
        run(QHTest::appExe(), { QStringLiteral("http://example.com/open?id=") + kPlanID }, environment), 0);
    EXPECT_EQ(run(QHTest::appExe(), { home }, environment), 0);
    EXPECT_TRUE(waitForOutput(running, output, QByteArray("0 URL(s), 1 file(s)"), 30000)) << output.toStdString();
    EXPECT_EQ(output.count("deep-link"), before) << output.toStdString();

    stop(running);
}
