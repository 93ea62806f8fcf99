/*
 * Maps task facts to tones and shades a tone's base colour for text. Two families sit side by
 * side: index tasks give numbers and a due moment, outline rows give optional strings, where a
 * missing or unknown value yields no tone. Each function depends only on its arguments, so the
 * current moment and the calendar must come from the caller. textComponents() then takes the
 * chosen tone together with its base colour.
 */
#include "QHTaskCardTone.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Tasks/QHTaskDue.h"

namespace QHTaskCardText {

Tone stateTone(qint64 status)
{
    switch (status) {
    case 1:
        return Tone::yellow;
    case 2:
        return Tone::green;
    case 3:
        return Tone::gray;
    default:
        return Tone::blue;
    }
}

std::optional<Tone> priorityTone(qint64 priority)
{
    switch (priority) {
    case 1:
        return Tone::blue;
    case 2:
        return Tone::yellow;
    case 3:
        return Tone::red;
    default:
        return std::nullopt;
    }
}

Tone dueTone(const QDateTime &due, const QDateTime &now, const QHCalendar &calendar)
{
    // Must come first: a task due today is red once its cutoff has passed, although the test below
    // would still call it yellow.
    if (QHTaskDue::isOverdue(due, now, calendar))
        return Tone::red;
    const QDate today = calendar.day(now);
    // An exclusive limit at the start of the day after tomorrow: on a Monday it is Wednesday's
    // first moment, so Tuesday 23:59 is still yellow.
    const QDateTime limit = calendar.startOfDay(today.addDays(2));
    if (limit.isValid() && due < limit)
        return Tone::yellow;
    return Tone::blue;
}

std::optional<Tone> bikeStateTone(const std::optional<QString> &state)
{
    if (!state)
        return std::nullopt;
    if (*state == u"todo")
        return Tone::blue;
    if (*state == u"started")
        return Tone::yellow;
    if (*state == u"done")
        return Tone::green;
    if (*state == u"canceled" || *state == u"cancelled")
        return Tone::gray;
    return std::nullopt;
}

std::optional<Tone> bikePriorityTone(const std::optional<QString> &priority)
{
    if (!priority)
        return std::nullopt;
    if (*priority == u"1")
        return Tone::red;
    if (*priority == u"2")
        return Tone::yellow;
    if (*priority == u"3")
        return Tone::blue;
    return std::nullopt;
}

std::optional<Tone> bikeDueTone(const QString &due, bool finished, const QDateTime &now, const QHCalendar &calendar)
{
    if (finished)
        return std::nullopt;
    std::optional<QDateTime> day = QHDateOnly::localDate(due);
    // A longer text gets a second try with its first ten characters, the length of "yyyy-MM-dd",
    // so a time after the day does no harm.
    if (!day)
        day = QHDateOnly::localDate(due.left(10));
    if (!day)
        return std::nullopt;
    const QDate today = calendar.day(now);
    // Whole days are compared here, without the cutoff used by dueTone(), so a row due today stays
    // yellow until the day ends.
    const QDateTime dayStart = calendar.startOfDay(*day);
    if (dayStart < calendar.startOfDay(today))
        return Tone::red;
    const QDateTime limit = calendar.startOfDay(today.addDays(2));
    if (limit.isValid() && dayStart < limit)
        return Tone::yellow;
    return Tone::blue;
}

Components textComponents(double red, double green, double blue, Tone tone, bool dark)
{
    // The target is black unless dark. In light mode yellow and green are pulled further than the
    // other tones; in dark mode the tone makes no difference.
    double target = 0;
    double factor = 0.35;
    if (dark) {
        target = 1;
        factor = 0.4;
    } else if (tone == Tone::yellow) {
        factor = 0.55;
    } else if (tone == Tone::green) {
        factor = 0.45;
    }
    // Moves each component part of the way to the target: light yellow turns 0.8 into 0.8 - 0.55 *
    // 0.8 = 0.36, and dark turns 0.5 into 0.5 + 0.4 * 0.5 = 0.7.
    const auto mix = [&](double c) { return c + factor * (target - c); };
    return { mix(red), mix(green), mix(blue) };
}

double pillTint(bool dark)
{
    return dark ? 0.28 : 0.16;
}

} // namespace QHTaskCardText
