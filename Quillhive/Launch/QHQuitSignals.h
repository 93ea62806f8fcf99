#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop, so the clean-quit
// steps run when the session ends or the process is told to stop.

#include <functional>

class QHQuitSignals {
public:
    // Installs the handlers; call once, after the application object exists.
    static void install();
    // What a signal does, on the main thread: asks the application to quit unless a handler is
    // set (the application delegate sets one that applies its quit rule). An empty handler brings
    // the plain quit back.
    static void setHandler(std::function<void()> handler);
};
