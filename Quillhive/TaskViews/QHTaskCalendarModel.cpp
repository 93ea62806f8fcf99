/*
 * Works out what the task calendar and its lists show, and what a change to cards would do,
 * without keeping state or writing anything back. dayBuckets files the cards under their days,
 * chipSlots and chipLook say how a cell draws them, listOrder and dueCaption put cards in order
 * and word their dates, and the signatures give one number to compare for changes. plan sorts out
 * which cards to write and which to refuse, and builds the new ones with changed. Order, caption
 * and colour share isOverdue, so they agree on what is late.
 */
#include "QHTaskCalendarModel.h"

#include "QHCore/Tasks/QHTaskDue.h"
#include "QHCore/Tasks/QHTaskScheduling.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHDateTemplate.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace QHTaskCalendarModel {

namespace {

// Days are written on their own fields: the formatter works in UTC on the day at noon.
QString formatDay(QDate day, const QString &pattern)
{
    const QString locale = QHDateTemplate::currentLocaleName();
    const QHDateFormatter formatter = QHDateFormatter::withPattern(pattern, locale, QTimeZone::utc());
    return formatter.format(QDateTime(day, QTime(12, 0), QTimeZone::utc()));
}

// Hashes each value into the running seed, as the standard hash of a tuple does.
struct Hasher {
    size_t seed = 0;
    template <class T> void add(const T &value) { seed = QtPrivate::QHashCombine()(seed, value); }
    void add(const std::optional<QDateTime> &date)
    {
        // Whether there is a date goes in first. Without it, a card due on a day with no plan and
        // one planned for that day with no due date would feed the same values.
        add(date.has_value());
        if (date)
            add(date->toMSecsSinceEpoch());
    }
    void addCard(const TaskCard &card)
    {
        add(card.taskID);
        add(card.statusRaw);
        add(card.priority);
        add(card.dateDue);
        add(card.dateScheduled);
    }
};

bool byPriorityThenWords(const TaskCard &a, const TaskCard &b)
{
    if (a.priority != b.priority)
        return a.priority > b.priority;
    return a.text < b.text;
}

} // namespace

Buckets dayBuckets(const QList<TaskCard> &cards, const QHCalendar &calendar)
{
    Buckets buckets;
    for (const TaskCard &card : cards) {
        std::optional<QDate> dueDay;
        if (card.dateDue) {
            dueDay = calendar.day(*card.dateDue);
            buckets[*dueDay].append(card);
        }
        // An open card planned for another day than its due day is filed twice. Due on 12 May and
        // planned for 10 May, it stands under the 12th as it is and under the 10th as a marked
        // copy. Without a due date, just the copy is filed.
        if (card.isOpen() && card.dateScheduled) {
            const QDate planned = calendar.day(*card.dateScheduled);
            if (planned != dueDay) {
                TaskCard copy = card;
                copy.calendarPlanned = true;
                buckets[planned].append(std::move(copy));
            }
        }
    }
    for (QList<TaskCard> &bucket : buckets)
        std::stable_sort(bucket.begin(), bucket.end(), byPriorityThenWords);
    return buckets;
}

size_t tasksSignature(const QList<TaskCard> &cards)
{
    // The global seed is random per process by default, so signatures can be compared within one
    // run but not stored.
    Hasher hasher { QHashSeed::globalSeed() };
    hasher.add(cards.size());
    for (const TaskCard &card : cards) {
        hasher.addCard(card);
        hasher.add(card.text);
    }
    return hasher.seed;
}

size_t bucketSignature(const QList<TaskCard> &cards, const QSet<QUuid> &selected)
{
    Hasher hasher { QHashSeed::globalSeed() };
    hasher.add(cards.size());
    for (const TaskCard &card : cards) {
        hasher.addCard(card);
        hasher.add(card.calendarPlanned);
        hasher.add(card.text);
        hasher.add(selected.contains(card.taskID));
    }
    return hasher.seed;
}

QDate weekStart(QDate day, Qt::DayOfWeek firstDay)
{
    // Adding 7 keeps the remainder from going negative. For a Wednesday (3) with weeks from Sunday
    // (7), 3 - 7 + 7 = 3 days back is the Sunday.
    return day.addDays(-((day.dayOfWeek() - int(firstDay) + 7) % 7));
}

QList<QDate> weekStarts(QDate today, Qt::DayOfWeek firstDay)
{
    QList<QDate> starts;
    const QDate last = today.addMonths(18);
    for (QDate day = weekStart(today.addMonths(-24), firstDay); day <= last; day = day.addDays(7))
        starts.append(day);
    return starts;
}

QString monthTitle(QDate weekStart)
{
    // The fourth day lies in the month that holds most of the week: a week from 29 September gives
    // 2 October.
    return formatDay(weekStart.addDays(3), QStringLiteral("MMMM yyyy"));
}

QString monthShort(QDate day)
{
    return formatDay(day, QStringLiteral("MMM"));
}

bool isOverdue(const TaskCard &card, const QDateTime &now, const QHCalendar &calendar)
{
    return card.isOpen() && card.dateDue && QHTaskDue::isOverdue(*card.dateDue, now, calendar);
}

bool sameDay(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b, const QHCalendar &calendar)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return calendar.day(*a) == calendar.day(*b);
}

TaskCard changed(const TaskCard &card, const Change &change)
{
    TaskCard made = card;
    switch (change.field) {
    case Field::status:
        made.statusRaw = change.number;
        // dayBuckets marks an open card that stands away from its due day; a new status or due day
        // can end that, so the mark goes.
        made.calendarPlanned = false;
        break;
    case Field::due:
        made.dateDue = change.date;
        made.calendarPlanned = false;
        break;
    case Field::scheduled:
        made.dateScheduled = change.date;
        break;
    case Field::priority:
        made.priority = change.number;
        break;
    }
    return made;
}

Plan plan(const QList<TaskCard> &cards, const Change &asked, const QHCalendar &calendar)
{
    Change change = asked;
    // Cut to the start of the day, because the due day is cut the same way below. Otherwise a plan
    // for 15:00 on the due day itself would be refused as too late.
    if (change.field == Field::scheduled && change.date)
        change.date = calendar.startOfDay(*change.date);
    Plan made;
    for (const TaskCard &card : cards) {
        bool differs = false;
        switch (change.field) {
        case Field::status:
            differs = card.statusRaw != change.number;
            break;
        case Field::priority:
            differs = card.priority != change.number;
            break;
        case Field::due:
            differs = !sameDay(card.dateDue, change.date, calendar);
            break;
        case Field::scheduled:
            // Tested before the comparison: a card already planned after its due day is refused too.
            if (change.date && card.dateDue && *change.date > calendar.startOfDay(*card.dateDue)) {
                made.refused.append(
                    { card, QHTaskScheduling::message(QHTaskScheduling::Refusal::afterDue(*card.dateDue)) });
                continue;
            }
            differs = !sameDay(card.dateScheduled, change.date, calendar);
            break;
        }
        // toWrite and changed grow together, so the same index gives a card before and after. A
        // card that already has the value lands in no list.
        if (differs) {
            made.toWrite.append(card);
            made.changed.append(changed(card, change));
        }
    }
    return made;
}

QString statusLabel(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("Not Started");
    case 1:
        return QStringLiteral("In Progress");
    case 2:
        return QStringLiteral("Done");
    case 3:
        return QStringLiteral("Cancelled");
    }
    return {};
}

QString statusTitle(int status, qsizetype count, qsizetype overdue)
{
    QString title = statusLabel(status) + QStringLiteral(" (") + QString::number(count);
    if (overdue > 0)
        title += QStringLiteral(" \u00b7 ") + QString::number(overdue) + QStringLiteral(" overdue");
    return title + QStringLiteral(")  \u25be");
}

QString countSuffix(qsizetype count)
{
    return count >= 2 ? QStringLiteral(" (%1 tasks)").arg(count) : QString();
}

QList<TaskCard> listOrder(const QList<TaskCard> &cards, const QDateTime &now, const QHCalendar &calendar)
{
    QList<TaskCard> overdue, dated, undated;
    for (const TaskCard &card : cards) {
        // A closed card is not overdue, however old its date, and goes with the dated ones.
        // isOverdue requires a due date, so the sort of this group may read it unchecked.
        if (isOverdue(card, now, calendar))
            overdue.append(card);
        else if (card.dateDue)
            dated.append(card);
        else
            undated.append(card);
    }
    std::stable_sort(
        overdue.begin(), overdue.end(), [](const TaskCard &a, const TaskCard &b) { return *a.dateDue < *b.dateDue; });
    // Priority decides just between cards due at the same instant, not on the same day.
    std::stable_sort(dated.begin(), dated.end(), [](const TaskCard &a, const TaskCard &b) {
        if (*a.dateDue != *b.dateDue)
            return *a.dateDue < *b.dateDue;
        return a.priority > b.priority;
    });
    std::stable_sort(undated.begin(), undated.end(), byPriorityThenWords);
    return overdue + dated + undated;
}

DueCaption dueCaption(const TaskCard &card, const QDateTime &now, const QHCalendar &calendar)
{
    using Tone = QHTaskCardText::Tone;
    if (!card.dateDue)
        return { QStringLiteral("no date"), Tone::gray, true, false };
    const QDate due = calendar.day(*card.dateDue);
    if (isOverdue(card, now, calendar)) {
        // At least 1, for a card that counts as overdue within its due day. Due on 10 May, on 13
        // May it reads "overdue 3d".
        const qint64 days = std::max<qint64>(1, due.daysTo(calendar.day(now)));
        return { QStringLiteral("overdue %1d").arg(days), Tone::red, false, true };
    }
    const Tone tone = QHTaskCardText::dueTone(calendar.startOfDay(due), now, calendar);
    const QString text
        = due == calendar.day(now) ? QStringLiteral("today") : formatDay(due, QStringLiteral("d MMM yy"));
    return { text, tone, false, false };
}

Slots chipSlots(int cellHeight, int cards)
{
    // The button takes a slot of its own when cards are left over. With a chipPitch of 18, a cell
    // 100 high has 79 / 18 = 4 slots: 4 cards all show, 6 cards give 3 chips and 3 hidden. A cell
    // too low for one slot hides all its cards.
    const int fit = (cellHeight - 19 - 2) / chipPitch;
    int free = std::max(fit, 0);
    if (fit >= 1 && cards > free)
        --free;
    const int chips = std::min(free, cards);
    return { chips, cards - chips };
}

QString moreTitle(int hidden)
{
    return QStringLiteral("+%1 more").arg(hidden);
}

ChipLook chipLook(const TaskCard &card, bool selected, const QDateTime &now, const QHCalendar &calendar)
{
    const QHTheme &theme = QHTheme::shared();
    const QColor planned = QHTaskCardStyle::toneTextColor(QHTaskCardText::Tone::blue, QHTaskCardStyle::isDark());
    ChipLook look;
    // Selection wins over the planned look for fill and border, but the dot of a planned card
    // keeps the planned colour.
    if (selected) {
        QColor fill = theme.accentText();
        fill.setAlphaF(0.15f);
        look.background = fill;
        look.border = theme.accentText();
        look.borderWidth = 1.5;
    } else if (card.calendarPlanned) {
        look.background = Qt::transparent;
        look.border = planned;
    } else {
        look.background = theme.backgroundText();
        look.border = theme.tableSeparator();
    }
    const QString round = card.calendarPlanned ? QStringLiteral("circle") : QStringLiteral("circle.fill");
    QColor status;
    if (card.statusRaw == 2) {
        look.dotSymbol = QStringLiteral("checkmark.circle.fill");
        status = theme.taskCircleDone();
    } else {
        look.dotSymbol = round;
        if (card.statusRaw == 3)
            status = theme.lightText();
        else
            status = isOverdue(card, now, calendar) ? theme.taskCircleOverdue() : theme.taskCircleActive();
    }
    look.dotColor = card.calendarPlanned ? planned : status;
    look.textColor = card.statusRaw < 2 ? theme.bodyText() : theme.lightText();
    return look;
}

qreal autoscrollSpeed(qreal y, qreal height)
{
    // The speed grows evenly from 0 at the inner edge of a band to 16 at the rim, negative near
    // the top. With a height of 400, y = 20 gives -8, y = 390 gives 12, and 40 to 360 give 0.
    constexpr qreal band = 40;
    constexpr qreal fastest = 16;
    if (y < 0 || y > height)
        return 0;
    if (y < band)
        return -fastest * (1 - y / band);
    if (y > height - band)
        return fastest * (1 - (height - y) / band);
    return 0;
}

} // namespace QHTaskCalendarModel
