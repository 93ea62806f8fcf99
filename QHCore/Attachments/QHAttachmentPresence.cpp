#include "QHCore/Attachments/QHAttachmentPresence.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <time.h>

namespace {

// Runs a job on the main thread's event loop, after a delay when one is given.
void onMainThread(std::function<void()> job, int milliseconds)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [job = std::move(job), milliseconds] {
            if (milliseconds <= 0)
                job();
            else
                QTimer::singleShot(milliseconds, QCoreApplication::instance(), job);
        },
        Qt::QueuedConnection);
}

} // namespace

QHWorkQueue QHWorkQueue::serial()
{
    // One thread, so jobs run one at a time and in the order they came; never deleted, so work
    // still queued at exit finds it there.
    auto *pool = new QThreadPool;
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    QHWorkQueue queue;
    queue.async = [pool](std::function<void()> job) { pool->start(std::move(job)); };
    // Delays are counted on the main thread's timers, then the job joins the queue.
    queue.after = [pool](double seconds, std::function<void()> job) {
        onMainThread([pool, job = std::move(job)] { pool->start(job); }, int(seconds * 1000));
    };
    return queue;
}

QHWorkQueue QHWorkQueue::main()
{
    QHWorkQueue queue;
    queue.async = [](std::function<void()> job) { onMainThread(std::move(job), 0); };
    queue.after = [](double seconds, std::function<void()> job) { onMainThread(std::move(job), int(seconds * 1000)); };
    return queue;
}

double qhSystemUptime()
{
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
