/*
 * Runs the built widget program as a child process and checks its command line: what it prints, on
 * which channel, and its exit status. runWidget() serves the runs that end by themselves and takes
 * away the display, while the preview test keeps its windows offscreen and kills them after the
 * first frame. The statuses are 0 for a request that was answered, 1 for a missing display and 2
 * for arguments that are refused. Where a snapshot matters, the test writes or removes the file
 * under homeDir() before the program starts.
 */
#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// The -1 stands for a run with no exit status of its own: not started, timed out or crashed. No
// test expects it, so such a run fails the status check.
struct WidgetRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The widget as a desktop without a display would start it: no DISPLAY, no Wayland socket and
// no platform plugin chosen.
WidgetRun runWidget(const QStringList &arguments)
{
    // The rest of the environment is passed on, which is how the child finds the same home and the
    // snapshot that a test has put there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QHTest::widgetExe(), arguments);
    // Also false when the program could not be started. On a timeout the QProcess destructor kills
    // the child on the way out, so no widget is left running.
    if (!process.waitForFinished(30000))
        return {};
    // After a crash exitCode() means nothing, so it is replaced by -1 and cannot pass for a real
    // status.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()) };
}

} // namespace

TEST(WidgetEntry, PrintsUsageWithoutADisplay)
{
    // Help must be answered before anything needs a display, as runWidget() offers none.
    for (const QStringList &arguments : { QStringList { QStringLiteral("--help") }, QStringList { "-h" } }) {
        const WidgetRun run = runWidget(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: quillhive-widget"))) << run.out.toStdString();
    }
    const WidgetRun bogus = runWidget({ QStringLiteral("--bogus") });
    EXPECT_EQ(bogus.exitCode, 2);
    EXPECT_TRUE(bogus.err.contains(QStringLiteral("unknown option \"--bogus\""))) << bogus.err.toStdString();

    // The window needs a display: without one, one line and status 1.
    for (const QStringList &arguments : { QStringList {}, QStringList { QStringLiteral("--preview") } }) {
        const WidgetRun windowless = runWidget(arguments);
        EXPECT_EQ(windowless.exitCode, 1);
        // Compared whole and not by a part, so a message from Qt about its platform plugin, beside
        // the program's own line, would fail the test.
        EXPECT_EQ(windowless.err,
            QStringLiteral("quillhive-widget needs a graphical desktop: no display was found (DISPLAY and "
                           "WAYLAND_DISPLAY are not set).\n"));
        EXPECT_TRUE(windowless.out.isEmpty());
    }
}

TEST(WidgetEntry, RefusesAFamilyTheWidgetDoesNotOffer)
{
    // The pairs without --widget ask for both widgets, and the one that lacks the size is named:
    // tasks for small, notes for extra-large. A size must be offered by every widget in the
    // window.
    const struct {
        QStringList arguments;
        const char *said;
    } cases[] = {
        { { "--widget", "tasks", "--family", "small" }, "The Tasks widget has no small size.\n" },
        { { "--family", "small" }, "The Tasks widget has no small size.\n" },
        { { "--widget", "notes", "--family", "extra-large" }, "The Recent Notes widget has no extra large size.\n" },
        { { "--family", "extra-large" }, "The Recent Notes widget has no extra large size.\n" },
    };
    for (const auto &c : cases) {
        const WidgetRun run = runWidget(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.said;
        EXPECT_EQ(run.err, QString::fromUtf8(c.said));
    }
    // An unknown widget, an option without its value, an unknown family, and two modes that
    // exclude each other. Unlike the refusals above, which are one exact line, these also print
    // the usage, and on standard error.
    for (const QStringList &wrong : { QStringList { "--widget", "clock" }, QStringList { "--family" },
             QStringList { "--family", "huge" }, QStringList { "--print", "--preview" } }) {
        const WidgetRun run = runWidget(wrong);
        EXPECT_EQ(run.exitCode, 2) << wrong.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: quillhive-widget"))) << run.err.toStdString();
    }
}

TEST(WidgetEntry, APreviewShowsTheSampleBesideASnapshot)
{
    const QString file = QHTest::homeDir() + QStringLiteral("/.local/share/Quillhive/group/widget-data.json");
    QHTest::writeFile(file, QHTest::readFile(QHTest::fixturePath(QStringLiteral("WidgetExtension/widget-data.json"))));
    // Starts the widget with a window, gathers its log up to the first frame and kills it, since a
    // window does not end by itself.
    const auto firstFrame = [](const QStringList &arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.quillhive.widget.debug=true"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QHTest::widgetExe(), arguments);
        QString err;
        // At most 200 rounds of 100 ms, about 20 seconds. waitForReadyRead() waits for standard
        // output while the log comes on standard error, so its result is ignored and it only sets
        // the pace.
        for (int i = 0; i < 200 && !err.contains(QStringLiteral("widget.frame")); ++i) {
            process.waitForReadyRead(100);
            err += QString::fromUtf8(process.readAllStandardError());
        }
        process.kill();
        process.waitForFinished();
        return err;
    };
    const QString preview
        = firstFrame({ QStringLiteral("--preview"), QStringLiteral("--widget"), QStringLiteral("notes") });
    // Three notes and three tasks are the sample's numbers. "Groceries", expected of the run
    // without --preview, is the first note of the file, so the two outputs cannot be confused.
    EXPECT_TRUE(preview.contains(QStringLiteral("widget.frame — notes=3 tasks=3 first=Meeting Notes")))
        << preview.toStdString();
    const QString shown = firstFrame({ QStringLiteral("--widget"), QStringLiteral("notes") });
    EXPECT_TRUE(shown.contains(QStringLiteral("first=Groceries"))) << shown.toStdString();
}

TEST(WidgetEntry, PrintsTheSnapshotOrSaysThereIsNone)
{
    const QString file = QHTest::homeDir() + QStringLiteral("/.local/share/Quillhive/group/widget-data.json");
    QFile::remove(file);
    // Having no snapshot is an ordinary answer: it goes to standard output with status 0.
    const WidgetRun none = runWidget({ QStringLiteral("--print") });
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_TRUE(none.out.startsWith(QStringLiteral("No snapshot yet"))) << none.out.toStdString();

    QHTest::writeFile(file, QHTest::readFile(QHTest::fixturePath(QStringLiteral("WidgetExtension/widget-data.json"))));
    const WidgetRun shown = runWidget({ QStringLiteral("--print") });
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    // The expected parts cover a note opened by id and one opened by title. In the title's link a
    // space becomes %20, & becomes %26 and a quote %22, so Plans & "ideas" is written
    // Plans%20%26%20%22ideas%22, while the printed task line keeps the plain title. The group with
    // no tasks is still printed, as "Today (0)".
    for (const char *expected :
        { "Groceries — Milk, eggs and bread", "quillhive://open?id=6F2A1C3E-8B7D-4E5F-9A0B-1C2D3E4F5A6B", "Overdue (1)",
            "Buy milk — Groceries", "Today (0)", "Upcoming (1)", "Call Ana — Plans & \"ideas\"",
            "quillhive://open?title=Plans%20%26%20%22ideas%22" })
        EXPECT_TRUE(shown.out.contains(QString::fromUtf8(expected))) << expected << "\n" << shown.out.toStdString();
}
