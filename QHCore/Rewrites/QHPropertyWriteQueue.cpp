/*
 * Runs jobs one after another on a single pool thread and brings their results back to the main
 * thread as queued calls. Typed jobs are reduced to std::any, so one path does the counting,
 * posting and completing; rewrites add a cancellation and progress on top. The counters and lists
 * are touched only on the main thread, which is why they have no lock.
 */
#include "QHPropertyWriteQueue.h"

#include "QHPlatform/QHNotificationCenter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

const QString QHPropertyWriteQueue::changedNotification = QStringLiteral("com.quillhive.propertyWritesChanged");

QHPropertyWriteQueue &QHPropertyWriteQueue::shared()
{
    // Kept for the whole run: a job may still complete while the process winds down.
    static QHPropertyWriteQueue *queue = new QHPropertyWriteQueue;
    return *queue;
}

QHPropertyWriteQueue::QHPropertyWriteQueue()
{
    // One thread is what makes the queue serial.
    m_worker.setMaxThreadCount(1);
    // A negative timeout keeps the worker thread from expiring between jobs.
    m_worker.setExpiryTimeout(-1);
    // Queued calls run in this object's thread, so it has to belong to the application's thread
    // even if first used from another.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
}

void QHPropertyWriteQueue::post()
{
    QHNotificationCenter::defaultCenter().post(changedNotification, this);
}

void QHPropertyWriteQueue::enqueue(std::function<void()> job, std::function<void()> completion)
{
    enqueueErased(
        [job = std::move(job)] {
            job();
            return std::any();
        },
        [completion = std::move(completion)](std::any) {
            if (completion)
                completion();
        });
}

void QHPropertyWriteQueue::enqueueErased(ErasedJob job, ErasedCompletion completion)
{
    // Counted before the job starts, so isBusy() is true as soon as the call returns.
    ++m_jobs;
    post();
    m_worker.start([this, job = std::move(job), completion = std::move(completion)]() mutable {
        auto value = std::make_shared<std::any>(job());
        QMetaObject::invokeMethod(
            this,
            [this, value, completion = std::move(completion)] {
                // The completion runs while its job still counts. A job it enqueues keeps the
                // count above 0, and the idle handlers wait for that one too.
                completion(std::move(*value));
                --m_jobs;
                post();
                if (m_jobs == 0) {
                    // The list is emptied first, so a handler may add new idle actions without
                    // changing the list being walked.
                    const auto handlers = std::exchange(m_idleHandlers, {});
                    for (const auto &handler : handlers)
                        handler();
                }
            },
            Qt::QueuedConnection);
    });
}

void QHPropertyWriteQueue::enqueueRewriteErased(
    std::function<std::any(QHPropertyRewriter::Cancellation &, const QHPropertyRewriter::ProgressReporter &)> job,
    ErasedCompletion completion)
{
    auto cancellation = std::make_shared<QHPropertyRewriter::Cancellation>();
    // Listed from the moment of enqueueing, so a rewrite still waiting can be cancelled.
    m_rewriteCancellations.append(cancellation);
    const QHPropertyRewriter::ProgressReporter reporter = [this](const QHPropertyRewriter::Progress &progress) {
        QMetaObject::invokeMethod(
            this,
            [this, progress] {
                // A report that arrives when no rewrite is listed is dropped, or it would bring
                // back finished progress.
                if (m_rewriteCancellations.isEmpty())
                    return;
                m_rewriteProgress = progress;
                post();
            },
            Qt::QueuedConnection);
    };
    enqueueErased([job = std::move(job), cancellation, reporter] { return job(*cancellation, reporter); },
        [this, cancellation, completion = std::move(completion)](std::any value) {
            // Cleared before the caller's completion runs, so that it no longer sees this rewrite
            // as active.
            m_rewriteCancellations.removeOne(cancellation);
            m_rewriteProgress.reset();
            completion(std::move(value));
        });
}

void QHPropertyWriteQueue::cancelRewrites()
{
    for (const auto &cancellation : m_rewriteCancellations)
        cancellation->cancel();
}

void QHPropertyWriteQueue::whenIdle(std::function<void()> action)
{
    if (m_jobs < 1)
        action();
    else
        m_idleHandlers.append(std::move(action));
}

void QHPropertyWriteQueue::waitForWorker()
{
    m_worker.waitForDone();
}
