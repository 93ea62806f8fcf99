#pragma once
// The launch trace: one log line per step from launch to a note shown in a window, each with the
// time since the first trace line of the run and the source line that wrote it. Any part of the
// application may write it, from any thread.
//
//   PIPE +  1234.6ms  attachDocumentToEditor ENTRY — Notes · window=YES wc=YES   · QHMainWindow.cpp:88

#include <QLoggingCategory>
#include <QString>

#include <concepts>
#include <functional>
#include <type_traits>

class QWidget;

// The "com.quillhive.launch" category of the trace lines; its debug level is off by default.
const QLoggingCategory &launchTraceLog();
// The application delegate's plain launch messages: a handle of its own in the same category. Its
// step-by-step messages are debug-level, like the trace.
const QLoggingCategory &launchLog();

// A step's detail: a fixed text, or a computation that the trace runs exactly once, when it
// writes the line.
class QHTraceDetail {
public:
    QHTraceDetail() = default;
    QHTraceDetail(QString text)
        : m_text(std::move(text))
    {
    }
    QHTraceDetail(const char *text)
        : m_text(QString::fromUtf8(text))
    {
    }
    template <std::invocable Compute>
    requires std::convertible_to<std::invoke_result_t<Compute>, QString> QHTraceDetail(Compute &&compute)
        : m_compute(std::forward<Compute>(compute))
    {
    }

    QString evaluate() const { return m_compute ? QString(m_compute()) : m_text; }

private:
    QString m_text;
    std::function<QString()> m_compute;
};

// Writes "PIPE <elapsed>  <step>[ — <detail>]   · <file>:<line>" at the debug level, which is off
// unless QT_LOGGING_RULES turns it on ("com.quillhive.launch.debug=true"); the detail part only when
// the detail is not empty. File and line default to the caller's (the compilers'
// call-site builtins, which every compiler we build with has).
void pipeLog(const QString &step, const QHTraceDetail &detail = {}, const char *file = __builtin_FILE(),
    int line = __builtin_LINE());
// The same line at the warning level, with "⛔️ " before the step.
void pipeError(const QString &step, const QHTraceDetail &detail = {}, const char *file = __builtin_FILE(),
    int line = __builtin_LINE());
// pipeLog with the detail "flag set".
void pipeLogFlagSet(const QString &step, const char *file = __builtin_FILE(), int line = __builtin_LINE());

// "+%8.1fms": the milliseconds since the first reading of the trace clock in this process (a
// monotonic clock), which this call takes when it is the first.
QString launchElapsedText();
// The elapsed field for a number of milliseconds; wider than eleven characters from 100000 ms.
QString launchElapsedText(double milliseconds);
// "view=NIL" without a view; else "window=YES" or "window=NIL" (whether it is shown in a window)
// and " wc=YES" or " wc=NIL" (whether that window is a main window, which controls its views).
QString viewWindowState(const QWidget *view);
