/*
 * Gives each notification timing the English label that names its day and hour.
 */
#include "QHTaskNotificationTiming.h"

QString QHTaskNotificationTimings::displayName(QHTaskNotificationTiming timing)
{
    switch (timing) {
    case QHTaskNotificationTiming::morningOf:
        return QStringLiteral("Morning of due date (9 AM)");
    case QHTaskNotificationTiming::afternoonOf:
        return QStringLiteral("Afternoon of due date (2 PM)");
    case QHTaskNotificationTiming::eveningOf:
        return QStringLiteral("Evening of due date (5 PM)");
    case QHTaskNotificationTiming::dayBefore:
        return QStringLiteral("Day before (9 AM)");
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new timing has no label.
    return {};
}
