#pragma once
// Whether the application is catching up with a backlog of synced changes after an absence of a
// day or more: active from that return until 45 seconds pass without a sync change.

#include <QDateTime>
#include <QObject>
#include <QTimer>

class QHSyncCatchUp : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 longAbsence = 86400;
    static constexpr qint64 quiet = 45;
    static inline const QString lastHereKey = QStringLiteral("QHSyncCatchUp.lastHere");
    static inline const QString changedNotification = QStringLiteral("com.quillhive.syncCatchUpChanged");
    static inline const QString initialSyncProgressNotification = QStringLiteral("com.quillhive.initialSyncProgress");

    static QHSyncCatchUp &shared();

    // Main thread only.
    void wentAway(const QDateTime &now);
    void cameBack(const QDateTime &now);
    void activity(const QDateTime &now);
    bool isActive() const { return m_isActive; }

    // The check the quiet timer runs, with the date it fires at.
    void quietCheck(const QDateTime &now);

private:
    QHSyncCatchUp() = default;
    void setActive(bool active);

    bool m_isActive = false;
    QDateTime m_lastActivity;
    QTimer *m_timer = nullptr;
};
