/*
 * Keeps the date of the last visit in the user defaults and compares it with the present on a
 * return; a long gap sets the active state, which activity() prolongs by restarting one timer
 * until quietCheck() clears it.
 */
#include "QHSyncCatchUp.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"

QHSyncCatchUp &QHSyncCatchUp::shared()
{
    static QHSyncCatchUp instance;
    return instance;
}

void QHSyncCatchUp::setActive(bool active)
{
    if (m_isActive == active)
        return;
    m_isActive = active;
    QHNotificationCenter::defaultCenter().post(changedNotification);
}

void QHSyncCatchUp::wentAway(const QDateTime &now)
{
    QHUserDefaults::standard().setDate(lastHereKey, now);
}

void QHSyncCatchUp::cameBack(const QDateTime &now)
{
    // Read before the next line overwrites it. Exactly 86400 seconds counts as long; a negative
    // span, from a clock set back, does not.
    const std::optional<QDateTime> lastHere = QHUserDefaults::standard().dateForKey(lastHereKey);
    QHUserDefaults::standard().setDate(lastHereKey, now);
    if (!lastHere || !lastHere->isValid() || lastHere->secsTo(now) < longAbsence)
        return;
    // Must come first, as activity() ignores calls while inactive.
    setActive(true);
    activity(now);
}

void QHSyncCatchUp::activity(const QDateTime &now)
{
    if (!m_isActive)
        return;
    m_lastActivity = now;
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] { quietCheck(QDateTime::currentDateTimeUtc()); });
    }
    // Restarts a running timer: changes at 0 s and 30 s put the check at 75 s.
    m_timer->start(std::chrono::seconds(quiet));
}

void QHSyncCatchUp::quietCheck(const QDateTime &now)
{
    if (!m_isActive)
        return;
    if (m_lastActivity.msecsTo(now) < quiet * 1000)
        return;
    if (m_timer)
        m_timer->stop();
    setActive(false);
}
