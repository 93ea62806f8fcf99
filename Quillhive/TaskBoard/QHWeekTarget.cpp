/*
 * Places a planned day in the week by counting calendar days from today, with the scheduled day
 * taking precedence over the due day.
 */
#include "QHWeekTarget.h"

#include "Quillhive/TaskBoard/TaskCard.h"

QList<QHWeekTarget> QHWeekTarget::columns(QDate today)
{
    QList<QHWeekTarget> targets;
    for (int k = 0; k < daysShown; ++k) {
        const QDate date = today.addDays(k);
        if (date.isValid())
            targets.append(day(date));
    }
    targets.append(later());
    targets.append(noDate());
    return targets;
}

QHWeekTarget QHWeekTarget::of(const std::optional<QDateTime> &planned, QDate today, const QHCalendar &calendar)
{
    if (!planned)
        return noDate();
    const QDate plannedDay = calendar.day(*planned);
    // If today itself is invalid, the target returned is not among columns(), so a caller's lookup
    // must allow for a miss.
    if (!plannedDay.isValid() || !today.isValid())
        return day(today);
    const qint64 ahead = today.daysTo(plannedDay);
    if (ahead <= 0)
        return day(today);
    // Six days ahead still gets a day of its own; seven is later.
    if (ahead >= daysShown)
        return later();
    return day(plannedDay);
}

QHWeekTarget QHWeekTarget::of(const TaskCard &card, QDate today, const QHCalendar &calendar)
{
    return of(card.dateScheduled ? card.dateScheduled : card.dateDue, today, calendar);
}
