#pragma once
// The colour tones of task cards and rows: of a status, a priority and a due date, and of the
// state, priority and due texts of outline rows; and how a tone's base colour becomes the text
// and the fill of a pill. The colours themselves are the application's.

#include "QHCore/Days/QHCalendar.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace QHTaskCardText {

// Stored as one byte, in this order.
enum class Tone : quint8 { red, yellow, blue, green, gray, purple };
inline constexpr std::array<Tone, 6> allTones { Tone::red, Tone::yellow, Tone::blue, Tone::green, Tone::gray,
    Tone::purple };

// 0 blue, 1 yellow, 2 green, 3 gray, any other blue.
Tone stateTone(qint64 status);
// 1 blue, 2 yellow, 3 red, any other none.
std::optional<Tone> priorityTone(qint64 priority);
// Red from the due day's 5 PM cutoff on, yellow while due today or tomorrow, blue later.
Tone dueTone(const QDateTime &due, const QDateTime &now, const QHCalendar &calendar);
// "todo", "started", "done", "canceled" or "cancelled".
std::optional<Tone> bikeStateTone(const std::optional<QString> &state);
// "1" red, "2" yellow, "3" blue: the opposite direction of a task's priority.
std::optional<Tone> bikePriorityTone(const std::optional<QString> &priority);
// A "yyyy-MM-dd" day (or one that begins so): red once the day is past, yellow today and
// tomorrow, blue later; none for a finished row or a text that names no day.
std::optional<Tone> bikeDueTone(
    const QString &due, bool finished, const QDateTime &now, const QHCalendar &calendar);

struct Components {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const Components &, const Components &) = default;
};
// A pill's text colour from its tone's base colour (components 0 to 1): towards white in a dark
// appearance, towards black in a light one.
Components textComponents(double red, double green, double blue, Tone tone, bool dark);
// The opacity of a pill's fill, drawn in the tone's base colour.
double pillTint(bool dark);

} // namespace QHTaskCardText
