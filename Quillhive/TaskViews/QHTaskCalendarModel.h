#pragma once
// What the task calendar works out before it draws: which cards fall on which day, the signatures
// that tell whether anything a day shows changed, which cards a change applies to, the captions
// of its buttons and list rows, how many chips a day cell holds, and the colours of a chip. No
// widgets here; the theme is read only where a colour is asked for.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/TaskLists/QHTaskCardText.h"
#include "Quillhive/TaskWidgets/TaskCard.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace QHTaskCalendarModel {

// ---- Days ----
// The cards of each day, keyed by the day in the calendar: every card on its due day, and an open
// card planned for another day (or without a due day) a second time, as a planned copy, on its
// scheduled day. Each day's cards come by priority, highest first, then by words, else in the
// given order.
using Buckets = QHash<QDate, QList<TaskCard>>;
Buckets dayBuckets(const QList<TaskCard> &cards, const QHCalendar &calendar);
// Stable within one run only. Of the cards, what the day cells show of them, in order.
size_t tasksSignature(const QList<TaskCard> &cards);
// Of one day's cards, with whether each is selected.
size_t bucketSignature(const QList<TaskCard> &cards, const QSet<QUuid> &selected);

// The first day of each week, ascending: from the week that holds the day 24 months before today
// to the last one starting at most 18 months after it.
QList<QDate> weekStarts(QDate today, Qt::DayOfWeek firstDay);
QDate weekStart(QDate day, Qt::DayOfWeek firstDay);
// The month title of a week: the month of its fourth day, "MMMM yyyy" in the user's locale.
QString monthTitle(QDate weekStart);
// "MMM" in the user's locale, shown with the day number on the first of a month.
QString monthShort(QDate day);

// ---- Changes ----
// From the due day's 17:00 on, while open.
bool isOverdue(const TaskCard &card, const QDateTime &now, const QHCalendar &calendar);
bool sameDay(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b, const QHCalendar &calendar);

enum class Field { status, due, scheduled, priority };
struct Change {
    Field field = Field::status;
    int number = 0;
    std::optional<QDateTime> date;
};
struct Refused {
    TaskCard card;
    QString reason;
};
struct Plan {
    // As they were before the change, in the given order.
    QList<TaskCard> toWrite;
    QList<Refused> refused;
    // The changed copies, which the calendar shows at once.
    QList<TaskCard> changed;
};
// The cards the change applies to: those whose value differs (days compared in the calendar);
// for a scheduled day, which becomes the start of its day, a card due earlier is refused.
Plan plan(const QList<TaskCard> &cards, const Change &change, const QHCalendar &calendar);
TaskCard changed(const TaskCard &card, const Change &change);

// ---- Captions ----
QString statusLabel(int status);
// "Not Started (5 · 2 overdue)  ▾"; the overdue count only when there is one.
QString statusTitle(int status, qsizetype count, qsizetype overdue);
// " (3 tasks)" for more than one card, else nothing.
QString countSuffix(qsizetype count);

// The rows of a status list: overdue by due day, then dated by due day and priority, then the
// undated by priority and words.
QList<TaskCard> listOrder(const QList<TaskCard> &cards, const QDateTime &now, const QHCalendar &calendar);
struct DueCaption {
    QString text;
    QHTaskCardText::Tone tone = QHTaskCardText::Tone::gray;
    // "no date" is drawn in the theme's light text instead of a tone.
    bool undated = false;
    bool bold = false;
};
// "overdue 3d", "today", "no date" or the day as "d MMM yy" in the user's locale.
DueCaption dueCaption(const TaskCard &card, const QDateTime &now, const QHCalendar &calendar);

// ---- Day cells ----
inline constexpr int rowHeight = 110;
inline constexpr int rowPitch = 111;
inline constexpr int chipTop = 20;
inline constexpr int chipPitch = 17;
inline constexpr int chipHeight = 16;
struct Slots {
    int chips = 0;
    // The cards behind "+n more"; the button stands in slot `chips`.
    int hidden = 0;
};
Slots chipSlots(int cellHeight, int cards);
QString moreTitle(int hidden);

// ---- Chips ----
struct ChipLook {
    QColor background;
    QColor border;
    qreal borderWidth = 1;
    QString dotSymbol;
    QColor dotColor;
    QColor textColor;
};
ChipLook chipLook(const TaskCard &card, bool selected, const QDateTime &now, const QHCalendar &calendar);

// Points a drag scrolls per tick near the top (negative) or bottom edge of a view this high.
qreal autoscrollSpeed(qreal y, qreal height);

} // namespace QHTaskCalendarModel
