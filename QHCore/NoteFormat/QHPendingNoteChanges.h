#pragma once
// Note edits started from the interface that are still running, so that quitting can wait for
// them. Main-thread state: every call happens on the main thread.

#include <functional>

class QHPendingNoteChanges {
public:
    static bool isBusy();
    static void begin();
    // One edit fewer, never below zero; the edit that brings the count to zero runs the callbacks
    // queued while busy, in their order.
    static void end();
    // Runs the callback now when nothing is pending, else once the count returns to zero.
    static void whenIdle(std::function<void()> action);
};
