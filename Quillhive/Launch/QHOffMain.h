#pragma once
// The launch's steps run on the main thread and hand slow work (file reads, index writes, the
// engine's calls) to the thread pool; the work's result comes back to the main thread in a later
// turn of its event loop, never through a nested one.

#include <QFuture>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

// Runs work on the global pool, then done(result) on the context's thread; done never runs once
// the context is gone. The work must not throw.
template <class Work, class Done> void qhOffMain(QObject *context, Work &&work, Done &&done)
{
    using Result = std::invoke_result_t<Work>;
    QFuture<Result> future = QtConcurrent::run(std::forward<Work>(work));
    if constexpr (std::is_void_v<Result>)
        future.then(context, [done = std::forward<Done>(done)]() mutable { done(); });
    else
        future.then(context, [done = std::forward<Done>(done)](Result result) mutable { done(std::move(result)); });
}
