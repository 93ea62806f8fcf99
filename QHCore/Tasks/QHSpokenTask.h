#pragma once
// The words of tasks read aloud or shown in a small panel: a task's Markdown as plain words, a due
// day as people say it (tomorrow, a weekday, a day of a month), and the answers for a list of
// tasks or of matching notes, each in a full and a short supporting form.

#include "QHCore/Days/QHCalendar.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace QHSpokenTask {

struct Item {
    // The task text as the index stores it, Markdown included.
    QString text;
    std::optional<QDateTime> due;

    friend bool operator==(const Item &, const Item &) = default;
};

struct Answer {
    QString full;
    QString supporting;
};

// The plain words of a task text: no metadata, links as their titles or the word "link".
QString words(const QString &text);
// The day of the date seen from now: "today", "tomorrow", "yesterday", a weekday within six days
// either way, else day and month, with the year when it is another year's.
QString dueDay(const QDateTime &date, const QDateTime &now, const QHCalendar &calendar, const QLocale &locale);
// The answer for tasks: the overdue ones first, then the items, at most cap (at least 1) read out.
Answer answer(const QString &label, const QList<Item> &items, bool sayDue, const QList<Item> &alsoOverdue,
    const QString &empty, int cap, const QDateTime &now, const QHCalendar &calendar, const QLocale &locale);
// The answer for the titles of the notes that match a search.
Answer noteAnswer(const QStringList &titles, const QString &query, int cap);

} // namespace QHSpokenTask
