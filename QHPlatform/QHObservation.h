#pragma once
// Observation of single members of model objects (the settings, the theme). A getter records its
// member in the tracking scope open on its thread, so code that styles a view learns which
// members it read; a setter that really changes a member tells that member's observers once
// before and once after. Used on the thread that owns the object.

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QHObservationRegistrar;

namespace QHObservation {

// The reads made while a tracking scope is open on this thread.
struct Scope {
    std::vector<std::pair<QHObservationRegistrar *, int>> accesses;
};
inline thread_local Scope *currentScope = nullptr;

// Runs apply with a tracking scope open, then calls onChange once, just before the first change
// of any member read meanwhile; the tracking then ends. Reads made by onChange are not tracked.
void track(const std::function<void()> &apply, std::function<void()> onChange);

} // namespace QHObservation

class QHObservationRegistrar {
public:
    enum class Phase { willChange, didChange };
    using Handler = std::function<void(int member, Phase phase)>;
    using Token = quint64;

    QHObservationRegistrar() = default;
    QHObservationRegistrar(const QHObservationRegistrar &) = delete;
    QHObservationRegistrar &operator=(const QHObservationRegistrar &) = delete;

    // A read costs one thread-local test unless a tracking scope is open.
    void access(int member) const
    {
        if (QHObservation::currentScope)
            QHObservation::currentScope->accesses.emplace_back(const_cast<QHObservationRegistrar *>(this), member);
    }
    void willSet(int member) { notify(member, Phase::willChange); }
    void didSet(int member) { notify(member, Phase::didChange); }

    // The handler hears every change of the member until the token is removed.
    Token observe(int member, Handler handler);
    void removeObserver(Token token);

    // Lets a tracking that outlives the object find out that it is gone.
    std::weak_ptr<void> liveness() const { return m_alive; }

private:
    void notify(int member, Phase phase);

    struct Observer {
        int member;
        Handler handler;
    };
    std::map<Token, Observer> m_observers;
    Token m_nextToken = 1;
    std::shared_ptr<void> m_alive = std::make_shared<char>(0);
};
