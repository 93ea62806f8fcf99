/*
 * Carries a signal from its handler into the event loop through a socket pair: onSignal writes one
 * byte at one end, and a notifier on the other end reads it and runs the set handler or quits. The
 * pair is created before the signal actions are installed, so onSignal has a valid descriptor to
 * write to.
 */
#include "QHQuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = { -1, -1 };
std::function<void()> g_handler;

void onSignal(int)
{
    // Only async-signal-safe work here: wake the event loop through the socket pair.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
}

} // namespace

void QHQuitSignals::install()
{
    // A filled pair means an earlier call succeeded; if no pair can be made, the signals keep
    // their previous actions.
    if (g_pipe[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(g_pipe[1], &byte, 1);
        if (g_handler)
            g_handler();
        else
            QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void QHQuitSignals::setHandler(std::function<void()> handler)
{
    g_handler = std::move(handler);
}
