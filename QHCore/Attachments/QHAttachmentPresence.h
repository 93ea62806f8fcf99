/*
 * Serves answers from a cache that is filled in the background. A first question schedules a job
 * on the work queue and returns unknown; the job resolves its references, and deliver() stores the
 * results under the lock and posts the changed ones to the delivery queue. Missing references
 * enter a watch list, whose single timer sends them through the same path again. A job carries the
 * generation it was started in, so results for an earlier context are dropped on arrival.
 */
#pragma once
// Whether the file behind an attachment reference is there, answered without blocking: answers
// are worked out on a serial work queue, kept, and reported to a change handler; references found
// missing are looked at again on a back-off schedule for as long as somebody keeps asking about
// them. The context (the folder references are resolved against, say) comes with each question;
// a different one drops every kept answer. Every operation may be called from any thread; one
// mutex guards the state, and neither the resolver nor the handler runs under it.

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

// Where work runs: at once in turn, or after a delay in seconds.
struct QHWorkQueue {
    // Both functions must be set before the queue is used, since calling an empty std::function
    // throws.
    std::function<void(std::function<void()>)> async;
    std::function<void(double seconds, std::function<void()>)> after;

    // A queue of its own thread, running one job at a time in order; it lives for the whole run.
    static QHWorkQueue serial();
    // The main thread's event loop.
    static QHWorkQueue main();
};

// Seconds since the machine started.
double qhSystemUptime();

// Copies of a checker share one state, cache and timer included. Context must be copyable and
// comparable with ==, because adopt() compares it and schedule() copies it into the job.
template <typename Context> class QHAttachmentPresence {
public:
    class Answer {
    public:
        enum class Kind { present, unknown, missing };
        static Answer present(QUrl url) { return Answer(Kind::present, std::move(url)); }
        static Answer unknown() { return Answer(Kind::unknown, {}); }
        static Answer missing() { return Answer(Kind::missing, {}); }
        Kind kind() const { return m_kind; }
        bool isPresent() const { return m_kind == Kind::present; }
        // The file, for a present answer.
        const QUrl &url() const { return m_url; }
        // The URL takes part in the comparison, so a file that is still present but resolves to
        // another URL is reported as changed.
        friend bool operator==(const Answer &, const Answer &) = default;

    private:
        Answer(Kind kind, QUrl url)
            : m_kind(kind)
            , m_url(std::move(url))
        {
        }
        Kind m_kind;
        QUrl m_url;
    };

    using Resolver = std::function<std::optional<QUrl>(const QString &reference, const Context &context)>;
    using ChangeHandler = std::function<void(const QSet<QString> &changed)>;

    // Throws std::invalid_argument for an empty retry schedule.
    QHAttachmentPresence(Resolver resolve, QHWorkQueue deliveryQueue, QHWorkQueue workQueue,
        QList<double> retryIntervals, double watchWindow, std::function<double()> now = qhSystemUptime)
        : m_state(std::make_shared<State>())
    {
        // armRetry() clamps its index to size() - 1, which would be -1 for an empty list.
        if (retryIntervals.isEmpty())
            throw std::invalid_argument("QHAttachmentPresence needs at least one retry interval");
        State &s = *m_state;
        s.resolve = std::move(resolve);
        s.deliveryQueue = std::move(deliveryQueue);
        s.workQueue = std::move(workQueue);
        s.retryIntervals = std::move(retryIntervals);
        s.watchWindow = watchWindow;
        s.now = std::move(now);
    }

    void setChangeHandler(ChangeHandler handler)
    {
        QMutexLocker lock(&m_state->lock);
        m_state->changeHandler = std::move(handler);
    }

    // Returns at once in every case. While a lookup for the reference is pending, asking again
    // schedules nothing and gives unknown again; asking about a missing one renews its place in
    // the watch list.
    Answer answer(const QString &reference, const Context &context)
    {
        State &s = *m_state;
        QMutexLocker lock(&s.lock);
        // Has to come before the lookup, or an answer kept for the previous context could be
        // returned.
        adopt(s, context);
        const auto it = s.known.constFind(reference);
        if (it == s.known.constEnd()) {
            Job job = schedule(m_state, { reference });
            // Released first because a work queue that runs its job on the spot would reach
            // deliver(), which takes the same mutex.
            lock.unlock();
            run(job);
            return Answer::unknown();
        }
        const Answer cached = *it;
        if (cached.kind() == Answer::Kind::missing)
            watch(m_state, reference);
        return cached;
    }

    // Takes no context and starts no lookup of its own: a reference without a kept answer gives
    // false. A true result counts as interest and keeps the retries going.
    bool isKnownMissing(const QString &reference)
    {
        State &s = *m_state;
        QMutexLocker lock(&s.lock);
        const auto it = s.known.constFind(reference);
        if (it == s.known.constEnd() || it->kind() != Answer::Kind::missing)
            return false;
        watch(m_state, reference);
        return true;
    }

    // The kept answers go on being served while the new lookups run, so a reader does not fall
    // back to unknown; the handler hears only of those that come out different.
    void recheckAll()
    {
        State &s = *m_state;
        QMutexLocker lock(&s.lock);
        // The next timer to be armed uses the first interval again; one already running keeps its
        // delay.
        s.retryStep = 0;
        Job job = schedule(m_state, QSet<QString>(s.known.keyBegin(), s.known.keyEnd()));
        lock.unlock();
        run(job);
    }

    void recheckMissing()
    {
        State &s = *m_state;
        QMutexLocker lock(&s.lock);
        s.retryStep = 0;
        // Covers the missing references asked about within the watch window, not every missing one
        // in the cache.
        Job job = schedule(m_state, liveWatched(s));
        lock.unlock();
        run(job);
    }

    void forget(const QString &reference)
    {
        QMutexLocker lock(&m_state->lock);
        m_state->known.remove(reference);
        m_state->watched.remove(reference);
    }

private:
    struct State {
        Resolver resolve;
        QHWorkQueue deliveryQueue;
        QHWorkQueue workQueue;
        QList<double> retryIntervals;
        double watchWindow = 0;
        std::function<double()> now;

        QMutex lock;
        std::optional<Context> context;
        // Raised with each change of context; deliver() compares it with the number a job was
        // started under.
        int generation = 0;
        QHash<QString, Answer> known;
        // References with a lookup under way, kept so that repeated questions do not queue the
        // same work twice.
        QSet<QString> pending;
        // For each watched reference, when it was last asked about or first found missing, in
        // seconds of the now() clock.
        QHash<QString, double> watched;
        int retryStep = 0;
        bool retryArmed = false;
        ChangeHandler changeHandler;
    };
    using Job = std::function<void()>;

    static void run(const Job &job)
    {
        if (job)
            job();
    }

    static void adopt(State &s, const Context &context)
    {
        if (s.context && *s.context == context)
            return;
        s.context = context;
        // Jobs still running for the old context will be turned away by deliver() and so never
        // remove their pending entries; these must be cleared here, or the references could not be
        // scheduled again.
        ++s.generation;
        s.known.clear();
        s.pending.clear();
        s.watched.clear();
        s.retryStep = 0;
    }

    // Under the lock; the job runs after it is released. The queue holds the state, not the
    // checker, so work in flight outlives neither.
    static Job schedule(const std::shared_ptr<State> &state, const QSet<QString> &references)
    {
        State &s = *state;
        if (!s.context)
            return {};
        QList<QString> fresh;
        for (const QString &reference : references)
            if (!s.pending.contains(reference))
                fresh.append(reference);
        if (fresh.isEmpty())
            return {};
        for (const QString &reference : fresh)
            s.pending.insert(reference);
        // Copied while the lock is held, since the job runs without it and the state may have
        // changed by then.
        const Context context = *s.context;
        const int generation = s.generation;
        // A weak pointer, so a queued job does not keep the state alive; if it is gone when the
        // lookup ends, the results are dropped.
        const std::weak_ptr<State> weak = state;
        QHWorkQueue queue = s.workQueue;
        Resolver resolve = s.resolve;
        return [queue, resolve, fresh, context, generation, weak] {
            queue.async([resolve, fresh, context, generation, weak] {
                QList<std::pair<QString, Answer>> results;
                for (const QString &reference : fresh) {
                    const std::optional<QUrl> url = resolve(reference, context);
                    results.append({ reference, url ? Answer::present(*url) : Answer::missing() });
                }
                if (const std::shared_ptr<State> live = weak.lock())
                    deliver(live, results, generation);
            });
        };
    }

    static void deliver(
        const std::shared_ptr<State> &state, const QList<std::pair<QString, Answer>> &results, int generation)
    {
        State &s = *state;
        QMutexLocker lock(&s.lock);
        // Leaves before touching the pending set, whose entries now belong to lookups of the newer
        // generation.
        if (generation != s.generation)
            return;
        QSet<QString> changed;
        for (const auto &[reference, answer] : results) {
            s.pending.remove(reference);
            const auto previous = s.known.constFind(reference);
            // A first result counts as a change too, whether present or missing, because the
            // caller was told unknown until now. The comparison must precede the insert, which may
            // invalidate the iterator.
            if (previous == s.known.constEnd() || !(*previous == answer))
                changed.insert(reference);
            s.known.insert(reference, answer);
            if (answer.kind() == Answer::Kind::missing) {
                // A reference that is missing once more keeps its old time and the back-off step.
                // Otherwise the retries themselves would renew the watch and it would never run
                // out.
                if (!s.watched.contains(reference)) {
                    s.watched.insert(reference, s.now());
                    s.retryStep = 0;
                }
            } else if (answer.kind() == Answer::Kind::present) {
                s.watched.remove(reference);
            }
        }
        armRetry(state);
        // Copied under the lock so that setChangeHandler() can replace the original meanwhile; a
        // delivery already queued still calls the handler copied here.
        const ChangeHandler handler = s.changeHandler;
        const QHWorkQueue delivery = s.deliveryQueue;
        lock.unlock();
        if (!changed.isEmpty() && handler)
            delivery.async([handler, changed] { handler(changed); });
    }

    // Needs the lock held. A reference new to the list restarts the back-off, while a repeated
    // question only renews its time.
    static void watch(const std::shared_ptr<State> &state, const QString &reference)
    {
        State &s = *state;
        if (!s.watched.contains(reference))
            s.retryStep = 0;
        s.watched.insert(reference, s.now());
        armRetry(state);
    }

    static void armRetry(const std::shared_ptr<State> &state)
    {
        State &s = *state;
        if (s.retryArmed || s.watched.isEmpty())
            return;
        s.retryArmed = true;
        // With intervals 1, 5 and 30 the steps 0, 1 and 2 wait that long; step 3 is clamped to
        // index 2, so later waits stay at 30.
        const double delay = s.retryIntervals[std::min<qsizetype>(s.retryStep, s.retryIntervals.size() - 1)];
        ++s.retryStep;
        const std::weak_ptr<State> weak = state;
        // Called with the lock held, so the queue must not run this job before after() returns:
        // retryTick() takes the same mutex.
        s.workQueue.after(delay, [weak] {
            if (const std::shared_ptr<State> live = weak.lock())
                retryTick(live);
        });
    }

    // Prunes the watch list while collecting from it. With a window of 60 at time 100 the cutoff
    // is 40: a reference last asked about at 40 stays, one at 39 is erased.
    static QSet<QString> liveWatched(State &s)
    {
        const double cutoff = s.now() - s.watchWindow;
        QSet<QString> live;
        for (auto it = s.watched.begin(); it != s.watched.end();) {
            const auto answer = s.known.constFind(it.key());
            if (it.value() >= cutoff && answer != s.known.constEnd() && answer->kind() == Answer::Kind::missing) {
                live.insert(it.key());
                ++it;
            } else {
                it = s.watched.erase(it);
            }
        }
        return live;
    }

    static void retryTick(const std::shared_ptr<State> &state)
    {
        State &s = *state;
        QMutexLocker lock(&s.lock);
        // Cleared before the job runs, so that deliver() can arm the next timer once the results
        // are in. When nothing is left to watch, no job is made and the retries stop until watch()
        // or deliver() adds a reference.
        s.retryArmed = false;
        Job job = schedule(state, liveWatched(s));
        lock.unlock();
        run(job);
    }

    std::shared_ptr<State> m_state;
};
