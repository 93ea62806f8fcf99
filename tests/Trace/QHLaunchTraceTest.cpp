/*
 * Checks the lines of the launch trace: the width of the elapsed time, the step, detail and source
 * position, the log levels, and the silence when the trace is off. Since the elapsed time varies
 * between runs, the lines are first split by parse into a fixed text and a number, and the number
 * is only required not to go back. The quiet test catches messages with a handler of its own
 * instead of the recorder. A last test covers the short text that describes a view's window.
 */
#include "tests/support/QHLogRecorder.h"
#include "Quillhive/Trace/QHLaunchTrace.h"

#include <QMainWindow>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString kCategory = QStringLiteral("com.quillhive.launch");

// The line with its elapsed field taken out, and the field's milliseconds.
struct Parsed {
    QString line;
    double milliseconds = -1;
};

// Turns "PIPE +     0.3ms  step" into "PIPE <t>  step" and 0.3. A message of another shape comes
// back whole with -1, so it fails the comparison with the expected line.
Parsed parse(const QString &message)
{
    static const QRegularExpression elapsed(QStringLiteral("^PIPE \\+ *([0-9]+\\.[0-9])ms  "));
    const QRegularExpressionMatch match = elapsed.match(message);
    if (!match.hasMatch())
        return { message, -1 };
    return { QStringLiteral("PIPE <t>  ") + message.mid(match.capturedEnd()), match.captured(1).toDouble() };
}

} // namespace

TEST(LaunchTrace, ElapsedFieldIsRightAlignedAndWidensInsteadOfCutting)
{
    // The number is rounded to one decimal and padded to eight characters: 1234.56 becomes
    // "1234.6" with two spaces before it. 1234567.0 needs nine and simply makes the field wider.
    const struct {
        double milliseconds;
        const char *text;
    } cases[] = {
        { 0.0, "+     0.0ms" },
        { 0.04, "+     0.0ms" },
        { 1234.56, "+  1234.6ms" },
        { 99999.94, "+ 99999.9ms" },
        { 123456.0, "+123456.0ms" },
        { 1234567.0, "+1234567.0ms" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(launchElapsedText(c.milliseconds), QString::fromLatin1(c.text)) << c.milliseconds;
}

TEST(LaunchTrace, LinesCarryStepDetailAndTheWritersFileAndLine)
{
    QHLogRecorder log({ kCategory });
    int evaluations = 0;
    // Details are computed when the line is written, once.
    const auto seeded = [&] {
        ++evaluations;
        return QStringLiteral("26 refs seeded");
    };
    const auto nothing = [&] {
        ++evaluations;
        return QString();
    };
    // Must stay directly above the first call, and the six calls must stay on consecutive lines
    // with nothing between them, because the expected positions are counted from here as line to
    // line + 5.
    const int line = __LINE__ + 1;
    pipeLog(QStringLiteral("warm: ROW seed end"), seeded);
    pipeLog(QStringLiteral("warm: startMonitoring"));
    pipeLog(QStringLiteral("autoLoadMostRecentNote"), nothing);
    pipeLogFlagSet(QStringLiteral("docList.requestAutoSelectFirst"));
    pipeError(QStringLiteral("launch hygiene"), "disk full");
    pipeLog(QStringLiteral("% and %1 stay as written"), QStringLiteral("%2"));
    // One for each of the two callables, even though the second returns an empty text.
    EXPECT_EQ(evaluations, 2);

    const QString file = QStringLiteral("QHLaunchTraceTest.cpp:");
    // An empty detail drops the dash along with it, as in the third line. The last line shows that
    // percent signs in a step or detail are not taken as places to fill in.
    const QStringList expected = {
        QStringLiteral("PIPE <t>  warm: ROW seed end \u2014 26 refs seeded   \u00B7 ") + file + QString::number(line),
        QStringLiteral("PIPE <t>  warm: startMonitoring   \u00B7 ") + file + QString::number(line + 1),
        QStringLiteral("PIPE <t>  autoLoadMostRecentNote   \u00B7 ") + file + QString::number(line + 2),
        QStringLiteral("PIPE <t>  docList.requestAutoSelectFirst \u2014 flag set   \u00B7 ") + file
            + QString::number(line + 3),
        QStringLiteral("PIPE <t>  \u26D4\uFE0F launch hygiene \u2014 disk full   \u00B7 ") + file
            + QString::number(line + 4),
        QStringLiteral("PIPE <t>  % and %1 stay as written \u2014 %2   \u00B7 ") + file + QString::number(line + 5),
    };
    const QList<QHLogRecorder::Line> lines = log.lines();
    // Fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(lines.size(), expected.size());
    // Starts below zero so that the first line passes with an elapsed time of 0.0.
    double previous = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const Parsed parsed = parse(lines[i].message);
        EXPECT_EQ(parsed.line, expected[i]);
        EXPECT_GE(parsed.milliseconds, previous) << "elapsed time went back";
        previous = parsed.milliseconds;
        // Only the error line carries the mark, and only it is written at the warning level; the
        // others are debug lines, written only where the category is turned on.
        const bool error = i == 4;
        EXPECT_EQ(lines[i].type, error ? QtWarningMsg : QtDebugMsg) << i;
        EXPECT_EQ(lines[i].message.contains(QStringLiteral("\u26D4")), error) << i;
    }
}

// Unless the logging rules turn the trace on, a step writes nothing and computes no detail.
TEST(LaunchTrace, StepsAreQuietUnlessTurnedOn)
{
    // Rules set in the environment could turn the trace on and defeat the test, so it stops here
    // with a clear cause.
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"));
    QStringList written;
    // A message handler is a plain function pointer, so the lambda can't capture the local list.
    // It reaches the list through this static pointer, which needs no capture.
    static QStringList *sink = nullptr;
    sink = &written;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { sink->append(message); });
    int evaluations = 0;
    pipeLog(QStringLiteral("docList.applySnapshot"), [&] {
        ++evaluations;
        return QStringLiteral("notes=3");
    });
    pipeLogFlagSet(QStringLiteral("docList.requestAutoSelectFirst"));
    // Put back before the checks and before the list goes out of scope, as the handler would
    // otherwise write to a list that no longer exists.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(written.isEmpty()) << written.join(u'\n').toStdString();
    // The detail callable was never run, so a costly detail costs nothing while the trace is off.
    EXPECT_EQ(evaluations, 0);
    EXPECT_TRUE(launchTraceLog().isInfoEnabled()) << "the category's other levels stay on";
}

TEST(LaunchTrace, WindowStateOfAView)
{
    EXPECT_EQ(viewWindowState(nullptr), QStringLiteral("view=NIL"));

    QWidget loose;
    // A widget with no parent that was never shown has no window yet for this purpose.
    EXPECT_EQ(viewWindowState(&loose), QStringLiteral("window=NIL wc=NIL"));

    QWidget panel;
    panel.show();
    // Shown by itself, a plain widget has a window, but the second field stays NIL; it takes a
    // QMainWindow, as below, to make it YES.
    EXPECT_EQ(viewWindowState(&panel), QStringLiteral("window=YES wc=NIL"));

    QMainWindow window;
    auto *split = new QWidget;
    // The main window takes ownership of the widget, so it is not deleted here.
    window.setCentralWidget(split);
    // Being inside a main window is not enough: both fields stay NIL until that window is shown.
    EXPECT_EQ(viewWindowState(split), QStringLiteral("window=NIL wc=NIL"));
    window.show();
    EXPECT_EQ(viewWindowState(split), QStringLiteral("window=YES wc=YES"));
}
