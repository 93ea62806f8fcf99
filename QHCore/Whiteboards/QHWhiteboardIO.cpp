#include "QHCore/Whiteboards/QHWhiteboardIO.h"

#include <pthread.h>

Q_LOGGING_CATEGORY(qhWhiteboardLog, "com.quillhive.whiteboard")

QHWhiteboardIO &QHWhiteboardIO::shared()
{
    // The log is made first so that it outlives the queue, whose last writes at exit may log.
    qhWhiteboardLog();
    static QHWhiteboardIO queue;
    return queue;
}

QHWhiteboardIO::QHWhiteboardIO()
    : m_thread([this] { loop(); })
{
}

QHWhiteboardIO::~QHWhiteboardIO()
{
    // What was queued is still written: a board save must not be lost at exit.
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void QHWhiteboardIO::enqueue(std::function<void()> work)
{
    {
        std::lock_guard guard(m_lock);
        m_work.push_back(std::move(work));
        ++m_queued;
    }
    m_wake.notify_one();
}

bool QHWhiteboardIO::waitUntilDone(std::optional<std::chrono::milliseconds> limit)
{
    std::unique_lock guard(m_lock);
    const quint64 ticket = m_queued;
    const auto reached = [this, ticket] { return m_finished >= ticket; };
    if (!limit) {
        m_progress.wait(guard, reached);
        return true;
    }
    return m_progress.wait_for(guard, *limit, reached);
}

bool QHWhiteboardIO::isCurrentThread() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void QHWhiteboardIO::loop()
{
    // The kernel keeps 15 characters of a thread's name.
    pthread_setname_np(pthread_self(), "qh.whiteboardio");
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock guard(m_lock);
            m_wake.wait(guard, [this] { return m_stopping || !m_work.empty(); });
            if (m_work.empty())
                return;
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        work();
        {
            std::lock_guard guard(m_lock);
            ++m_finished;
        }
        m_progress.notify_all();
    }
}

void QHWhiteboardIO::toMainThread(std::function<void()> call)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}
