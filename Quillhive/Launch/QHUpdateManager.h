#pragma once
// When Quillhive looks for a newer version without being asked: a silent check 4 seconds after
// launch, which escalates to a user-initiated check (and its alert) when it finds one, and at most
// one silent check per interval while the application stays open, which only shows the Update
// pill. The user's "Check for Updates…" goes straight to a user-initiated check. Main thread only.

#include "QHUpdater.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// Receives the updater's reports and passes on what the manager needs.
class QHUpdateDelegate : public QHUpdaterDelegate {
public:
    // The end of a silent check's cycle, with whether it found an update.
    std::function<void(bool)> onProbeFinished;
    // True when a valid update was found, false when none was.
    std::function<void(bool)> onUpdateAvailabilityChanged;
    bool probeFoundUpdate = false;

    void didFinishLoadingFeed(const QList<QHUpdateItem> &items) override;
    void didFindValidUpdate(const QHUpdateItem &item) override;
    void didNotFindUpdate() override;
    void didFinishUpdateCycle(Check check, const std::optional<QHUpdateError> &error) override;
    void didAbortWithError(const QHUpdateError &error) override;
};

class QHUpdateManager : public QObject {
    Q_OBJECT
public:
    static constexpr int launchProbeDelayMS = 4000;
    static constexpr int presentRetryMS = 200;
    static constexpr int presentRetries = 40;
    // The updater's own schedule, pushed a hundred years away: every automatic check is ours.
    static constexpr double scheduledCheckInterval = 3'153'600'000.0;

    static QHUpdateManager &shared();
    // The manager being or last created; empty once it is gone.
    static QHUpdateManager *current();
    static QString availabilityChangedNotification()
    {
        return QStringLiteral("com.quillhive.updateAvailabilityChanged");
    }
    // "QHUpdateRecheckSeconds": from 60 on, replaces the 24 hours between looks while open.
    static QString recheckSecondsKey() { return QStringLiteral("QHUpdateRecheckSeconds"); }

    // With no updater given, the real one.
    explicit QHUpdateManager(std::unique_ptr<QHUpdater> updater = nullptr, QObject *parent = nullptr);
    ~QHUpdateManager() override;

    QHUpdater &updater() const { return *m_updater; }
    const QHUpdateDelegate &updateDelegate() const { return m_updateDelegate; }
    bool updateIsAvailable() const { return m_updateIsAvailable; }
    // When this manager last started a check; kept in memory only.
    QDateTime lastCheckedAt() const { return m_lastCheckedAt; }
    void setLastCheckedAt(const QDateTime &moment) { m_lastCheckedAt = moment; }
    bool probeShowsPill() const { return m_probeShowsPill; }

    // The user's request: a user-initiated check, or without a feed the alert that nothing was checked.
    void checkForUpdates(QObject *sender = nullptr);
    // The periodic check's turn: a silent check when one is due.
    void lookWhileOpen();

    // The steps behind the timers and the updater's reports.
    void runLaunchProbe();
    void probeFinished(bool found);
    void presentFoundUpdate(int attempt);
    void setUpdateAvailable(bool available);

private:
    std::unique_ptr<QHUpdater> m_updater;
    QHUpdateDelegate m_updateDelegate;
    bool m_updateIsAvailable = false;
    QDateTime m_lastCheckedAt;
    bool m_probeShowsPill = false;
};
