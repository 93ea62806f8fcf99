/*
 * Runs work once after a delay and hands back a way to call it off. QHDelayedCall's only state is
 * that cancel function, which is set while a call is pending.
 */
#include "QHPlatform/QHDelayedCall.h"

#include <QPointer>
#include <QTimer>

#include <utility>

QHScheduler qhTimerScheduler(QObject *owner)
{
    const QPointer<QObject> parent(owner);
    // The plain pointer tells "no owner given" from "owner destroyed", which the QPointer alone
    // cannot.
    return [owner, parent](int milliseconds, std::function<void()> work) -> std::function<void()> {
        // An owner already gone runs nothing.
        if (owner && !parent)
            return [] {};
        auto *timer = new QTimer(owner);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
            // The running lambda belongs to the timer's connection, so the timer must outlive this
            // call and is deleted later.
            timer->deleteLater();
            work();
        });
        timer->start(milliseconds);
        const QPointer<QTimer> guard(timer);
        return [guard] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        };
    };
}

void QHDelayedCall::start(const QHScheduler &scheduler, int milliseconds, std::function<void()> work)
{
    cancel();
    const QHScheduler &run = scheduler ? scheduler : qhTimerScheduler();
    // The holder cancels in its destructor, so the call never finds it gone.
    m_cancel = run(milliseconds, [this, work = std::move(work)] {
        // Cleared before the work runs, so the work may call start() again without its new call
        // being wiped.
        m_cancel = nullptr;
        work();
    });
}

void QHDelayedCall::cancel()
{
    if (const std::function<void()> cancel = std::exchange(m_cancel, nullptr))
        cancel();
}
