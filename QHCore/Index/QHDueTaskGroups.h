#pragma once
// The open, dated tasks of the notes that are neither trashed nor archived, in the three groups
// that due lists show: overdue (the 17:00 cutoff of the due day has passed), due later today, and
// due in the seven days after today. Each group is counted whole in the store; only its first
// tasks by due date are read.

#include "QHCore/Tasks/QHTaskDue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>

class QHModelStore;

struct QHDueTaskGroups {
    enum Group { overdue, today, upcoming };

    struct Task {
        QUuid id;
        QUuid noteID;
        QString noteTitle;
        QString text;
        QDateTime dateDue;
        qint64 priority = 0;
    };

    // The groups as ranges of due dates, fixed from one reading of the clock: overdue before
    // overdueEnd, today from there to todayEnd (the start of tomorrow), upcoming from there to
    // upcomingEnd (seven days later). Because the cutoff is 17:00 of the due day whatever the due
    // time, overdueEnd is the start of today before today's cutoff and the start of tomorrow from
    // it on.
    struct Bounds {
        QDateTime overdueEnd;
        QDateTime todayEnd;
        QDateTime upcomingEnd;
    };
    static Bounds bounds(const QDateTime &now, const QHCalendar &calendar);

    // Tasks in each group, all of them.
    std::array<qint64, 3> counts {};
    // The first tasks of each group by due date (the stored row among equal dates).
    std::array<QList<Task>, 3> tasks;

    // Reads what the store has saved. Throws QHModelError when it cannot be read.
    static QHDueTaskGroups read(const QHModelStore &store, const Bounds &bounds, int listedPerGroup);
};
