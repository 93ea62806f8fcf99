/*
 * Decides when to look for a newer version and how much of the result the user sees. Checks start
 * from a timer after launch, from a periodic look while the application is open, or from the
 * user's request. The updater answers through the delegate, whose callbacks turn its reports into
 * availability changes and the end of a silent probe. At that end m_probeShowsPill tells the two
 * silent paths apart: the launch probe escalates to a check with an alert, the look while open
 * does not. All paths stamp m_lastCheckedAt, from which the periodic look works out whether it is
 * due.
 */
#include "QHUpdateManager.h"

#include "Quillhive/Widgets/QHAlert.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QTimer>

#include <utility>

namespace {

constexpr double kDefaultRecheckSeconds = 86'400;
constexpr double kMinimumRecheckSeconds = 60;

// The QPointer turns null by itself when the manager is destroyed, and a newer manager replaces an
// older one.
QPointer<QHUpdateManager> &currentManager()
{
    static QPointer<QHUpdateManager> manager;
    return manager;
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString hours(double seconds)
{
    return QString::number(seconds / 3600.0, 'f', 1);
}

} // namespace

void QHUpdateDelegate::didFinishLoadingFeed(const QList<QHUpdateItem> &items)
{
    qCDebug(qhUpdatesLog).noquote() << QStringLiteral("Update feed loaded: %1 item(s).").arg(items.size());
}

void QHUpdateDelegate::didFindValidUpdate(const QHUpdateItem &item)
{
    probeFoundUpdate = true;
    qCDebug(qhUpdatesLog).noquote()
        << QStringLiteral("Update FOUND: %1 (build %2).").arg(item.displayVersion, item.build);
    if (onUpdateAvailabilityChanged)
        onUpdateAvailabilityChanged(true);
}

void QHUpdateDelegate::didNotFindUpdate()
{
    probeFoundUpdate = false;
    qCDebug(qhUpdatesLog).noquote() << "No update available (app already current).";
    if (onUpdateAvailabilityChanged)
        onUpdateAvailabilityChanged(false);
}

void QHUpdateDelegate::didFinishUpdateCycle(Check check, const std::optional<QHUpdateError> &)
{
    // Without this return, the user-initiated check that presentFoundUpdate() starts would itself
    // end as a probe that found something, and so start another check and alert, over and over.
    if (check != Check::updateInformation)
        return;
    const bool found = std::exchange(probeFoundUpdate, false);
    qCDebug(qhUpdatesLog).noquote() << (found ? "Silent probe found an update."
                                              : "Silent probe finished: nothing to present.");
    if (onProbeFinished)
        onProbeFinished(found);
}

void QHUpdateDelegate::didAbortWithError(const QHUpdateError &error)
{
    // The updater also sends "no update" through this report, after didNotFindUpdate(), so only
    // real failures are logged as warnings. A failure leaves the availability as it was.
    if (error.isNoUpdate()) {
        qCDebug(qhUpdatesLog).noquote() << "Check finished without an update (benign).";
        return;
    }
    qCWarning(qhUpdatesLog).noquote() << QStringLiteral("Check FAILED: %1 code %2 \u2014 %3")
                                             .arg(
                                                 error.domain, QString::number(error.code), error.localizedDescription);
}

QHUpdateManager &QHUpdateManager::shared()
{
    // Lives for the whole run.
    static QHUpdateManager *instance = new QHUpdateManager();
    return *instance;
}

QHUpdateManager *QHUpdateManager::current()
{
    return currentManager().data();
}

QHUpdateManager::QHUpdateManager(std::unique_ptr<QHUpdater> updater, QObject *parent)
    : QObject(parent)
    , m_updater(updater ? std::move(updater) : std::make_unique<QHUpdater>())
    , m_lastCheckedAt(QDateTime::currentDateTimeUtc())
{
    const bool hasFeed = QHUpdater::hasFeed();
    m_updater->setDelegate(&m_updateDelegate);
    if (hasFeed)
        m_updater->startUpdater();
    currentManager() = this;
    m_updater->setUpdateCheckInterval(scheduledCheckInterval);
    qCDebug(qhUpdatesLog).noquote() << QStringLiteral("Updates: feed address configured=%1, automatic checks=%2.")
                                           .arg(yesNo(hasFeed), yesNo(m_updater->automaticallyChecksForUpdates()));

    // A copy of a callback that outlives the manager finds this pointer null and does nothing.
    const QPointer<QHUpdateManager> self(this);
    m_updateDelegate.onProbeFinished = [self](bool found) {
        if (self)
            self->probeFinished(found);
    };
    m_updateDelegate.onUpdateAvailabilityChanged = [self](bool available) {
        if (self)
            self->setUpdateAvailable(available);
    };
    if (hasFeed)
        QTimer::singleShot(launchProbeDelayMS, this, &QHUpdateManager::runLaunchProbe);
}

QHUpdateManager::~QHUpdateManager()
{
    // Members are destroyed in reverse order, so m_updateDelegate goes before m_updater. Detaching
    // it first keeps the updater from holding a pointer to a destroyed delegate.
    m_updater->setDelegate(nullptr);
}

void QHUpdateManager::runLaunchProbe()
{
    if (!m_updater->automaticallyChecksForUpdates()) {
        qCDebug(qhUpdatesLog).noquote() << "Skipping launch probe \u2014 automatic updates turned OFF in Settings.";
        return;
    }
    qCDebug(qhUpdatesLog).noquote() << "Launch probe (+4 s): starting the silent information check.";
    // Looks while open count their interval from here. m_probeShowsPill stays false, which
    // probeFinished() takes as the mark of the launch probe.
    m_lastCheckedAt = QDateTime::currentDateTimeUtc();
    m_updater->checkForUpdateInformation();
}

void QHUpdateManager::lookWhileOpen()
{
    if (!QHUpdater::hasFeed() || !m_updater->automaticallyChecksForUpdates())
        return;
    if (m_updateIsAvailable) {
        qCDebug(qhUpdatesLog).noquote() << "Look while open: skipped \u2014 the Update pill is already showing.";
        return;
    }
    const double elapsed = double(m_lastCheckedAt.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
    const double recheck = QHUserDefaults::standard().doubleForKey(recheckSecondsKey());
    // A stored value below the minimum is ignored, not raised to it: 30 gives 86,400 s, while 90
    // gives 90 s.
    const double interval = recheck >= kMinimumRecheckSeconds ? recheck : kDefaultRecheckSeconds;
    if (elapsed < interval) {
        qCDebug(qhUpdatesLog).noquote() << QStringLiteral(
            "Look while open: not due \u2014 last look %1 h ago; the next after %2 h.")
                                               .arg(hours(elapsed), hours(interval));
        return;
    }
    // This has to come before m_probeShowsPill is set: a check the updater refuses to start sends
    // no reports, so nothing would clear the mark and a later launch probe would pass for a look
    // while open.
    if (!m_updater->canCheckForUpdates() || m_updater->sessionInProgress()) {
        qCDebug(qhUpdatesLog).noquote() << "Look while open: skipped \u2014 the updater is busy.";
        return;
    }
    m_lastCheckedAt = QDateTime::currentDateTimeUtc();
    m_probeShowsPill = true;
    qCDebug(qhUpdatesLog).noquote() << QStringLiteral(
        "Look while open: last look %1 h ago; starting the silent information check.")
                                           .arg(hours(elapsed));
    m_updater->checkForUpdateInformation();
}

void QHUpdateManager::setUpdateAvailable(bool available)
{
    // The new value is stored before the notification goes out, so observers that ask
    // updateIsAvailable() already get it. Repeated results post nothing.
    const bool changed = available != m_updateIsAvailable;
    m_updateIsAvailable = available;
    if (changed)
        QHNotificationCenter::defaultCenter().post(availabilityChangedNotification());
}

void QHUpdateManager::probeFinished(bool found)
{
    // Cleared even when nothing was found, so that the mark of one look does not carry over to the
    // next probe.
    const bool lookWhileOpen = std::exchange(m_probeShowsPill, false);
    if (!found)
        return;
    if (lookWhileOpen) {
        qCDebug(qhUpdatesLog).noquote() << "Look while open found an update \u2014 the Update pill shows; no window.";
        return;
    }
    qCDebug(qhUpdatesLog).noquote()
        << "Launch probe found an update \u2014 escalating to a user-initiated check to present it.";
    presentFoundUpdate(0);
}

// Tries to start the user-initiated check and, while the updater is busy, tries again from a
// timer. Attempts run from 0 to 40 with 200 ms between them, so it gives up with a warning after
// about 8 seconds. The timer is bound to this object and dies with it.
void QHUpdateManager::presentFoundUpdate(int attempt)
{
    const bool canCheck = m_updater->canCheckForUpdates();
    const bool busy = m_updater->sessionInProgress();
    if (canCheck && !busy) {
        qCDebug(qhUpdatesLog).noquote() << QStringLiteral(
            "Presenting the found update through the user-initiated check (attempt %1).")
                                               .arg(attempt);
        m_updater->checkForUpdates();
        return;
    }
    if (attempt < presentRetries) {
        QTimer::singleShot(presentRetryMS, this, [this, attempt] { presentFoundUpdate(attempt + 1); });
        return;
    }
    qCWarning(qhUpdatesLog).noquote() << QStringLiteral(
        "Timed out waiting to present found update \u2014 canCheckForUpdates=%1 sessionInProgress=%2")
                                             .arg(yesNo(canCheck), yesNo(busy));
}

// Starting the updater again is harmless, as that only sets a flag. The time stamp also puts off
// the next look while open.
void QHUpdateManager::checkForUpdates(QObject *)
{
    if (QHUpdater::hasFeed()) {
        m_lastCheckedAt = QDateTime::currentDateTimeUtc();
        // A feed the user set during this run is checked at once, without a restart.
        m_updater->startUpdater();
        m_updater->checkForUpdates();
        return;
    }
    // Without a source nothing was looked at, so nothing can be said about being up to date.
    QHAlert {
        QStringLiteral("No Update Source Set"),
        QStringLiteral("Quillhive has no update source set, so it did not check for a newer version."),
        QHAlert::Style::informational, {}
    }.runModal();
}
