#pragma once
// Imports in progress, and the note files they wrote whose watcher reports are still to come:
// the views that follow the index wait for the end of an import before they reload, and the
// change handling skips the echo of a file an import wrote (the importer made its row already).
// Main thread only.

#include <QDateTime>
#include <QString>

#include <functional>

class QHImportActivity {
public:
    // Posted by end() when the last running import ends; no object, no user info.
    static inline const QString didFinishNotification = QStringLiteral("QHImportDidFinish");

    static void begin();
    // An end without a begin is ignored.
    static void end();
    static bool isActive();

    // An import is about to write the file.
    static void recordWritten(const QString &path);
    // Whether the file was recorded by recordWritten and not consumed or expired (ten minutes);
    // consumes the record.
    static bool consumeImportEcho(const QString &path);

    // The clock the records read; tests turn it forward. None puts back the system clock.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);
    // Forgets every record and run (tests).
    static void reset();
};
