#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct WidgetRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The widget as a desktop without a display would start it: no DISPLAY, no Wayland socket and
// no platform plugin chosen.
WidgetRun runWidget(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QHTest::widgetExe(), arguments);
    if (!process.waitForFinished(30000))
        return {};
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()) };
}

} // namespace

TEST(WidgetEntry, PrintsUsageWithoutADisplay)
{
    for (const QStringList &arguments :
        { QStringList { QStringLiteral("--help") }, QStringList { "-h" }, QStringList {} }) {
        const WidgetRun run = runWidget(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: quillhive-widget"))) << run.out.toStdString();
    }
    const WidgetRun bogus = runWidget({ QStringLiteral("--bogus") });
    EXPECT_EQ(bogus.exitCode, 2);
    EXPECT_TRUE(bogus.err.contains(QStringLiteral("unknown option \"--bogus\""))) << bogus.err.toStdString();
}

TEST(WidgetEntry, PrintsTheSnapshotOrSaysThereIsNone)
{
    const QString file = QHTest::homeDir() + QStringLiteral("/.local/share/Quillhive/group/widget-data.json");
    QFile::remove(file);
    const WidgetRun none = runWidget({ QStringLiteral("--print") });
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_TRUE(none.out.startsWith(QStringLiteral("No snapshot yet"))) << none.out.toStdString();

    QHTest::writeFile(file, QHTest::readFile(QHTest::fixturePath(QStringLiteral("WidgetExtension/widget-data.json"))));
    const WidgetRun shown = runWidget({ QStringLiteral("--print") });
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    for (const char *expected :
        { "Groceries — Milk, eggs and bread", "quillhive://open?id=6F2A1C3E-8B7D-4E5F-9A0B-1C2D3E4F5A6B", "Overdue (1)",
            "Buy milk — Groceries", "Today (0)", "Upcoming (1)", "Call Ana — Plans & \"ideas\"",
            "quillhive://open?title=Plans%20%26%20%22ideas%22" })
        EXPECT_TRUE(shown.out.contains(QString::fromUtf8(expected))) << expected << "\n" << shown.out.toStdString();
}
