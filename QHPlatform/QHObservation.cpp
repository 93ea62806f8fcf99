#include "QHObservation.h"

#include <algorithm>

QHObservationRegistrar::Token QHObservationRegistrar::observe(int member, Handler handler)
{
    const Token token = m_nextToken++;
    m_observers.emplace(token, Observer { member, std::move(handler) });
    return token;
}

void QHObservationRegistrar::removeObserver(Token token)
{
    m_observers.erase(token);
}

void QHObservationRegistrar::notify(int member, Phase phase)
{
    if (m_observers.empty())
        return;
    // A handler may add or remove observers, so it runs from a copy.
    std::vector<std::pair<Token, Handler>> handlers;
    for (const auto &[token, observer] : m_observers) {
        if (observer.member == member)
            handlers.emplace_back(token, observer.handler);
    }
    for (const auto &[token, handler] : handlers) {
        if (m_observers.contains(token))
            handler(member, phase);
    }
}

namespace {

struct Tracking {
    struct Registration {
        QHObservationRegistrar *registrar;
        std::weak_ptr<void> alive;
        QHObservationRegistrar::Token token;
    };
    std::vector<Registration> registrations;
    std::function<void()> onChange;
    bool fired = false;

    void end()
    {
        for (const Registration &registration : registrations) {
            if (!registration.alive.expired())
                registration.registrar->removeObserver(registration.token);
        }
        registrations.clear();
    }
};

} // namespace

void QHObservation::track(const std::function<void()> &apply, std::function<void()> onChange)
{
    Scope scope;
    Scope *outer = currentScope;
    currentScope = &scope;
    apply();
    currentScope = outer;
    // A nested scope's reads belong to the outer one too: its view depends on them as well.
    if (outer)
        outer->accesses.insert(outer->accesses.end(), scope.accesses.begin(), scope.accesses.end());

    auto tracking = std::make_shared<Tracking>();
    tracking->onChange = std::move(onChange);
    std::vector<std::pair<QHObservationRegistrar *, int>> seen;
    for (const auto &access : scope.accesses) {
        if (std::find(seen.begin(), seen.end(), access) != seen.end())
            continue;
        seen.push_back(access);
        auto [registrar, member] = access;
        // The registrar's handler owns the tracking; ending it drops every handler, and a handler
        // runs from the registrar's copy, so dropping it while it runs is safe.
        const QHObservationRegistrar::Token token
            = registrar->observe(member, [tracking](int, QHObservationRegistrar::Phase phase) {
                  if (tracking->fired || phase != QHObservationRegistrar::Phase::willChange)
                      return;
                  tracking->fired = true;
                  const std::shared_ptr<Tracking> keep = tracking;
                  const std::function<void()> callback = std::move(tracking->onChange);
                  tracking->end();
                  callback();
              });
        tracking->registrations.push_back({ registrar, registrar->liveness(), token });
    }
}
