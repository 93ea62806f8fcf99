#pragma once
// Work run once on the main thread after a delay unless cancelled first: hover delays, highlights
// that fade, anything that waits a moment. The delay runs on a scheduler, a single-shot QTimer
// unless a test hands in a clock of its own.

#include <functional>

// Starts the work after the delay; the returned function cancels it.
using QHScheduler = std::function<std::function<void()>(int milliseconds, std::function<void()> work)>;

class QObject;

// One single-shot QTimer per call; with an owner, its timers go with it and never fire after it.
QHScheduler qhTimerScheduler(QObject *owner = nullptr);

// At most one pending call; a new start replaces it, and the call never runs once its holder is
// gone.
class QHDelayedCall {
public:
    QHDelayedCall() = default;
    ~QHDelayedCall() { cancel(); }
    QHDelayedCall(const QHDelayedCall &) = delete;
    QHDelayedCall &operator=(const QHDelayedCall &) = delete;

    // Without a scheduler the call goes to a QTimer.
    void start(const QHScheduler &scheduler, int milliseconds, std::function<void()> work);
    void cancel();
    bool isPending() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};
