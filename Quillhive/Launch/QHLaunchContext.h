#pragma once
// One line in the launch log saying how this run was started: by whom, whether it starts hidden
// or active, which process started it and with which arguments. Diagnostic only.

#include <QString>
#include <QStringList>

class QHLaunchContext {
public:
    // What the line says; the desktop hands a launch no event, so the event's fields read as such.
    struct Facts {
        QString launchedBy = QStringLiteral("unknown");
        QString senderPID = QStringLiteral("none");
        QString source = QStringLiteral("none");
        QString event = QStringLiteral("none");
        bool loginItem = false;
        bool serviceItem = false;
        bool hidden = false;
        bool active = false;
        QString parent;
        QStringList arguments;
    };

    // Writes the line of this run to the "launch" log, at the start of the launch. Main thread.
    static void logLaunch();
    // The facts of this run: the application's state, the parent process and the arguments
    // after the program's path.
    static Facts currentFacts();
    static QString line(const Facts &facts);
    // The parent process: its command name, "launchd" for process 1 when no name can be read,
    // else "pid " and the id.
    static QString describeParent(qint64 pid);
};
