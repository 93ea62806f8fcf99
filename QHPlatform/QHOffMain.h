#pragma once
// Slow work (file reads, index writes, rendering) runs on the thread pool and its result comes
// back to an object's thread in a later turn of its event loop, never through a nested one.
//
// The result comes back through a future watcher owned by the object, not through a continuation
// attached with QFuture::then: with the Qt that Debian 12 ships, a continuation with a context
// whose own future is not kept can run on freed state, or not at all, when the work ends while it
// is being attached.

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

// Runs work on the global pool, then done(result) on the context's thread; done never runs once
// the context is gone. Call it on the context's thread. The work must not throw.
template <class Work, class Done> void qhOffMain(QObject *context, Work &&work, Done &&done)
{
    using Result = std::invoke_result_t<Work>;
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::forward<Done>(done)]() mutable {
            watcher->deleteLater();
            if constexpr (std::is_void_v<Result>)
                done();
            else
                done(watcher->future().takeResult());
        });
    watcher->setFuture(QtConcurrent::run(std::forward<Work>(work)));
}
