#pragma once
// The one serial queue on which collection-wide changes of note files run, one job at a time on
// one worker thread, never on the main thread. It counts the jobs not yet completed, posts
// "com.quillhive.propertyWritesChanged" (object: the queue) on enqueue, progress and completion,
// lets the interface cancel rewrites and runs actions once it is idle. Its members are called on
// the main thread, where every completion and progress report arrives.

#include "QHCore/Rewrites/QHRewriteRecords.h"

#include <QList>
#include <QObject>
#include <QThreadPool>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class QHPropertyWriteQueue : public QObject {
public:
    static QHPropertyWriteQueue &shared();
    static const QString changedNotification;

    bool isBusy() const { return m_jobs > 0; }
    bool isRewriting() const { return !m_rewriteCancellations.isEmpty(); }
    std::optional<QHPropertyRewriter::Progress> rewriteProgress() const { return m_rewriteProgress; }
    int jobCount() const { return m_jobs; }

    // The job runs on the worker; the completion gets its value on the main thread, in enqueue
    // order. A job counts until its completion has run.
    template <typename T> void enqueue(std::function<T()> job, std::function<void(T)> completion)
    {
        enqueueErased([job = std::move(job)] { return std::any(job()); },
            [completion = std::move(completion)](std::any value) { completion(std::any_cast<T>(std::move(value))); });
    }
    void enqueue(std::function<void()> job, std::function<void()> completion = {});
    // A rewrite: cancellable through cancelRewrites(), its progress kept in rewriteProgress().
    template <typename T>
    void enqueueRewrite(std::function<T(QHPropertyRewriter::Cancellation &, const QHPropertyRewriter::ProgressReporter &)> job,
        std::function<void(T)> completion)
    {
        enqueueRewriteErased(
            [job = std::move(job)](QHPropertyRewriter::Cancellation &cancellation,
                const QHPropertyRewriter::ProgressReporter &progress) { return std::any(job(cancellation, progress)); },
            [completion = std::move(completion)](std::any value) { completion(std::any_cast<T>(std::move(value))); });
    }
    // Asks every queued or running rewrite to stop; each still completes.
    void cancelRewrites();
    // Now when idle, else right after the completion of the last job, in the order added.
    void whenIdle(std::function<void()> action);

    // Blocks until the worker has finished its jobs (completions still need the event loop);
    // for tests and the end of a process.
    void waitForWorker();

private:
    QHPropertyWriteQueue();
    using ErasedJob = std::function<std::any()>;
    using ErasedCompletion = std::function<void(std::any)>;
    void enqueueErased(ErasedJob job, ErasedCompletion completion);
    void enqueueRewriteErased(
        std::function<std::any(QHPropertyRewriter::Cancellation &, const QHPropertyRewriter::ProgressReporter &)> job,
        ErasedCompletion completion);
    void post();

    QThreadPool m_worker;
    int m_jobs = 0;
    QList<std::function<void()>> m_idleHandlers;
    QList<std::shared_ptr<QHPropertyRewriter::Cancellation>> m_rewriteCancellations;
    std::optional<QHPropertyRewriter::Progress> m_rewriteProgress;
};
