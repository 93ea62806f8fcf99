#pragma once
// What the settings ask of the due-task notification scheduler, which the task rules own: the
// scheduler installs itself at start, and until it does every call does nothing. Each call
// returns at once; the scheduler reads its two settings keys itself and finishes later.

class QHTaskNotificationScheduling {
public:
    virtual ~QHTaskNotificationScheduling() = default;

    // Asks the desktop for permission to show task notifications; a refusal is only logged.
    virtual void requestAuthorization() = 0;
    // Brings the scheduled due-task notifications in line with the tasks and the settings.
    virtual void reconcile() = 0;
    // Removes every scheduled task notification; delivered ones stay.
    virtual void removeAllTaskNotifications() = 0;

    // The installed scheduler, else one that does nothing.
    static QHTaskNotificationScheduling &current();
    // The caller keeps ownership; null puts back the one that does nothing.
    static void install(QHTaskNotificationScheduling *scheduler);
};
