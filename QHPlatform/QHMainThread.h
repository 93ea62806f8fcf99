#pragma once
// Whether the caller runs on the main (GUI) thread, for the checks of main-thread-only types.
// Before an application object exists every thread counts as the main one.

#include <QCoreApplication>
#include <QThread>

inline bool qhIsMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}
