#pragma once
// Whether the machine is offline, from the system's network reachability, so that waits for
// downloads end at once when nothing can arrive.

#include <QMutex>
#include <QObject>

#include <optional>

class QHNetworkStatus : public QObject {
    Q_OBJECT

public:
    static QHNetworkStatus &shared();

    // True only once the system has reported that no network is usable; the first question of a
    // run starts the watch and answers false.
    bool isOffline();
    // Whether the last reported network is usable; none before the first report.
    std::optional<bool> hasNetwork();

    // Stands in for the system's report.
    void setHasNetworkForTesting(std::optional<bool> value);

private:
    QHNetworkStatus() = default;
    void startMonitorLocked();

    QMutex m_lock;
    bool m_monitoring = false;
    std::optional<bool> m_hasNetwork;
};
