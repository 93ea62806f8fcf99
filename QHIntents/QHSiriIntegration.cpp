/*
 * Ties the application's notifications to one replaceable function that updates the reminder
 * lists. install registers two observers that call it, and launchSyncFinished calls it directly.
 * The function is looked up at each call, so it may be set before or after install; while none is
 * set, a call does nothing.
 */
#include "QHSiriIntegration.h"

#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/Queries/QHSearchPrivacy.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHCore/TaskNotifications/QHTaskNotificationScheduler.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QCoreApplication>

namespace {

QHSiriIntegration::ReminderListsUpdate &updateSlot()
{
    static QHSiriIntegration::ReminderListsUpdate update;
    return update;
}

void startUpdate(bool force)
{
    if (const QHSiriIntegration::ReminderListsUpdate &update = updateSlot())
        update(force);
}

} // namespace

void QHSiriIntegration::setReminderListsUpdate(ReminderListsUpdate update)
{
    updateSlot() = std::move(update);
}

void QHSiriIntegration::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QHSpotlightIndexer::setAttributeSetDecorator([](const QHSpotlightIndexer::NoteIndexData &, QHSpotlightIndexer::AttributeSet &) {});
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    // The application object must exist by now, as both observers are tied to it.
    center.addObserver(qhProjectsChanged, QCoreApplication::instance(), QHNotificationCenter::Delivery::mainThread,
        [](const QHNotification &) { startUpdate(false); });
    center.addObserver(qhShowInSpotlightAndSiriChanged, QCoreApplication::instance(),
        QHNotificationCenter::Delivery::mainThread, [](const QHNotification &) {
            // Read when the notification arrives: a switch that is now off starts no update.
            if (QHSearchPrivacy::showInSpotlightAndSiri())
                startUpdate(true);
        });
    QHTaskNotificationScheduler::setContentDecorator([](QHNotificationRequest &, const QUuid &, const QUuid &) {});
}

void QHSiriIntegration::launchSyncFinished()
{
    startUpdate(false);
}
