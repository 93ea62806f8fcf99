#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop, so the clean-quit
// steps run when the session ends or the process is told to stop.

class QHQuitSignals {
public:
    // Installs the handlers; call once, after the application object exists.
    static void install();
};
