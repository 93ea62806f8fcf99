/*
 * Keeps the last reachability report in one optional guarded by a mutex. The first question queues
 * the start of the watch on the object's own thread and returns without waiting, and each report
 * then overwrites the value under the same lock.
 */
#include "QHNetworkStatus.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QNetworkInformation>

namespace {

// Every state but Unknown and Disconnected counts as usable, so a machine that reaches only its
// local network is not offline.
std::optional<bool> usable(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Unknown:
        return std::nullopt;
    case QNetworkInformation::Reachability::Disconnected:
        return false;
    default:
        return true;
    }
}

} // namespace

QHNetworkStatus &QHNetworkStatus::shared()
{
    static QHNetworkStatus *instance = [] {
        auto *status = new QHNetworkStatus;
        // The first caller may be on a worker thread; queued calls need the application's thread,
        // whose event loop runs them.
        if (QCoreApplication::instance())
            status->moveToThread(QCoreApplication::instance()->thread());
        return status;
    }();
    return *instance;
}

void QHNetworkStatus::startMonitorLocked()
{
    if (m_monitoring)
        return;
    // Set before the backend loads, so loading is tried once; if it fails, no report comes.
    m_monitoring = true;
    // The reachability backend is a main-thread object; it is loaded there once and reports there,
    // later, since the caller holds the lock its report takes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!QNetworkInformation::instance()
                && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
                return;
            auto *information = QNetworkInformation::instance();
            const auto update = [this](QNetworkInformation::Reachability reachability) {
                QMutexLocker locker(&m_lock);
                m_hasNetwork = usable(reachability);
            };
            connect(information, &QNetworkInformation::reachabilityChanged, this, update);
            // The signal tells only of changes, so the present state is read once here.
            update(information->reachability());
        },
        Qt::QueuedConnection);
}

bool QHNetworkStatus::isOffline()
{
    QMutexLocker locker(&m_lock);
    startMonitorLocked();
    // An empty optional does not equal false, so an unknown state is not offline.
    return m_hasNetwork == false;
}

std::optional<bool> QHNetworkStatus::hasNetwork()
{
    QMutexLocker locker(&m_lock);
    startMonitorLocked();
    return m_hasNetwork;
}

void QHNetworkStatus::setHasNetworkForTesting(std::optional<bool> value)
{
    QMutexLocker locker(&m_lock);
    // Marks the watch as started so that a later question does not start it and overwrite the
    // value.
    m_monitoring = true;
    m_hasNetwork = value;
}
