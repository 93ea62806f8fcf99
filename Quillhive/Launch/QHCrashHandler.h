#pragma once
// Leaves a report when the process crashes: on SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT a
// handler on its own stack writes "Quillhive-<UTC stamp>.crash" (the signal, the faulting address
// and the backtrace; no note text) into the crash reports folder, then lets the signal end the
// process as it would have. The handler does only async-signal-safe work: everything it needs is
// prepared when it is installed.

#include <QString>

class QHCrashHandler {
public:
    // Installs the handlers, writing into the folder (made with mode 0700 when missing). Called
    // once the event loop runs; a later call moves the reports to the new folder.
    static void install(const QString &folder);
};
