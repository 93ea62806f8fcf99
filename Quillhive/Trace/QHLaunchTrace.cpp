/*
 * Turns a launch step into a log line stamped with the time since one process-wide monotonic
 * reference. A trace call joins the step with its detail, then reads the clock and cuts the source
 * path to its file name. The debug trace stops before that work when its level is off, while the
 * error line does it regardless.
 */
#include "QHLaunchTrace.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QWidget>

namespace {

// Started by the first reading, once per process (a function-local static is made once, safely
// under concurrent first use), and never restarted.
const QElapsedTimer &referenceInstant()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer;
}

QString location(const char *file, int line)
{
    return QFileInfo(QString::fromUtf8(file)).fileName() + u':' + QString::number(line);
}

QString message(const QString &step, const QHTraceDetail &detail)
{
    const QString text = detail.evaluate();
    return text.isEmpty() ? step : step + QStringLiteral(" \u2014 ") + text;
}

} // namespace

const QLoggingCategory &launchTraceLog()
{
    static const QLoggingCategory category("com.quillhive.launch", QtInfoMsg);
    return category;
}

const QLoggingCategory &launchLog()
{
    static const QLoggingCategory category("com.quillhive.launch", QtInfoMsg);
    return category;
}

QString launchElapsedText(double milliseconds)
{
    // Eight places with one decimal keep the columns in line: 1234.56 gives "+  1234.6ms".
    return QString::asprintf("+%8.1fms", milliseconds);
}

QString launchElapsedText()
{
    const QElapsedTimer &reference = referenceInstant();
    return launchElapsedText(double(reference.nsecsElapsed()) / 1'000'000.0);
}

void pipeLog(const QString &step, const QHTraceDetail &detail, const char *file, int line)
{
    // Tested before the detail is evaluated, so a costly computation is not run for a line that is
    // not written.
    if (!launchTraceLog().isDebugEnabled())
        return;
    const QString text = message(step, detail);
    // The three texts are filled in one pass, so a "%1" inside a step or detail stays as written.
    qCDebug(launchTraceLog()).noquote()
        << QStringLiteral("PIPE %1  %2   \u00B7 %3").arg(launchElapsedText(), text, location(file, line));
}

void pipeError(const QString &step, const QHTraceDetail &detail, const char *file, int line)
{
    const QString text = message(step, detail);
    qCWarning(launchTraceLog()).noquote()
        << QStringLiteral("PIPE %1  \u26D4\uFE0F %2   \u00B7 %3").arg(launchElapsedText(), text, location(file, line));
}

void pipeLogFlagSet(const QString &step, const char *file, int line)
{
    pipeLog(step, "flag set", file, line);
}

QString viewWindowState(const QWidget *view)
{
    if (!view)
        return QStringLiteral("view=NIL");
    const QWidget *window = view->window();
    // windowHandle() is null until the native window exists, so a view built but not yet shown
    // counts as NIL.
    const bool inWindow = window && window->windowHandle() && window->isVisible();
    const bool controlled = inWindow && qobject_cast<const QMainWindow *>(window);
    return QStringLiteral("window=%1 wc=%2")
        .arg(inWindow ? QStringLiteral("YES") : QStringLiteral("NIL"),
            controlled ? QStringLiteral("YES") : QStringLiteral("NIL"));
}
