#pragma once
// The one thread on which every board file read, write, listing, rename and reference rewrite
// runs, one after another ("com.quillhive.whiteboard.io"): a save queued before a rename or a
// rewrite is written before it, and two rewrites never race. Answers go back to the main thread
// by queued calls and are dropped when the object waiting for them is gone.

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

// "com.quillhive.whiteboard": opening, saving, merging and damaged boards.
Q_DECLARE_LOGGING_CATEGORY(qhWhiteboardLog)

class QHWhiteboardIO {
public:
    static QHWhiteboardIO &shared();
    ~QHWhiteboardIO();

    // Runs the work on the queue after everything queued before it. The work must not throw.
    void enqueue(std::function<void()> work);

    // Runs the work on the queue, then done(result) on the main thread while the context lives.
    template <class Work, class Done> void run(QObject *context, Work work, Done done)
    {
        QPointer<QObject> guard(context);
        enqueue([guard, work = std::move(work), done = std::move(done)]() mutable {
            if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
                work();
                toMainThread([guard, done] {
                    if (guard)
                        done();
                });
            } else {
                auto result = work();
                toMainThread([guard, done, result = std::move(result)] {
                    if (guard)
                        done(result);
                });
            }
        });
    }

    // Blocks until everything queued before the call has run, or the limit has passed; true when
    // the queue got there.
    bool waitUntilDone(std::optional<std::chrono::milliseconds> limit = std::nullopt);
    bool isCurrentThread() const;

private:
    QHWhiteboardIO();
    void loop();
    static void toMainThread(std::function<void()> call);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_progress;
    std::deque<std::function<void()>> m_work;
    quint64 m_queued = 0;
    quint64 m_finished = 0;
    bool m_stopping = false;
    std::thread m_thread;
};
