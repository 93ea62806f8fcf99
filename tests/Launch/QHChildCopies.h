#pragma once
// Copies of the application started by a test: a home and runtime folder of their own, the launch
// trace turned on, waiting for a line of their output, and stopping them as the desktop would.

#include "tests/support/QHTestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <unistd.h>

namespace QHChildCopies {

// The launch trace is debug-level, off unless the logging rules turn it on: the copies a test
// waits on write it.
inline void turnOnTrace(QProcessEnvironment &environment)
{
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.quillhive.launch.debug=true"));
}

// This process's environment for a copy that shares its home, with the trace turned on.
inline QProcessEnvironment tracedEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    turnOnTrace(environment);
    return environment;
}

// A home of its own for the copies a test starts, with its own runtime folder.
inline QProcessEnvironment childEnvironment(const QString &root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto set = [&](const QString &name, const QString &path) {
        QDir().mkpath(path);
        environment.insert(name, path);
    };
    set(QStringLiteral("HOME"), root + "/home");
    set(QStringLiteral("XDG_CONFIG_HOME"), root + "/home/.config");
    set(QStringLiteral("XDG_DATA_HOME"), root + "/home/.local/share");
    set(QStringLiteral("XDG_CACHE_HOME"), root + "/home/.cache");
    set(QStringLiteral("XDG_STATE_HOME"), root + "/home/.local/state");
    set(QStringLiteral("XDG_RUNTIME_DIR"), root + "/runtime");
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("QH_ALLOW_MULTIPLE_INSTANCES"));
    turnOnTrace(environment);
    return environment;
}

// Reads the process's merged output until it holds the text or the time is up.
inline bool waitForOutput(QProcess &process, QByteArray &output, const QByteArray &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!output.contains(text)) {
        if (deadline.hasExpired() || process.state() != QProcess::Running)
            return false;
        process.waitForReadyRead(100);
        output += process.readAll();
    }
    return true;
}

// Starts a copy of the application with its output merged; whether it started.
inline bool startCopy(QProcess &process, const QProcessEnvironment &environment, const QStringList &arguments = {})
{
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QHTest::appExe(), arguments);
    return process.waitForStarted(30000);
}

inline void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(30000))
        process.kill();
}

} // namespace QHChildCopies
