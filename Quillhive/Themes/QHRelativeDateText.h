#pragma once
// The short date text of a note-list row: minutes or hours ago, "Yesterday", a weekday within the
// last week, else day and month (with the year when it is not the current one). Safe to call
// from any thread.

#include "QHCore/Days/QHCalendar.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// At the current moment, in the user's calendar and language.
QString relativeDateText(const QDateTime &date);
// At a given moment, in a given calendar and language.
QString relativeDateText(
    const QDateTime &date, const QDateTime &now, const QHCalendar &calendar, const QLocale &locale = QLocale());
// Day and month ("3 Feb"), with the year when it is not the current one ("3 Feb 2023").
QString dayAndMonthText(
    const QDateTime &date, const QDateTime &now, const QHCalendar &calendar, const QLocale &locale = QLocale());
