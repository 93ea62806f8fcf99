#pragma once
// The text operations on one task line that every editor of task dates shares: read a date token,
// set or clear the due, scheduled and repeat tokens, and the caption and refusal shown for them.

#include "QHCore/Tasks/QHTaskRepeat.h"
#include "QHPlatform/QHRange.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace QHTaskScheduling {

// Why a scheduled day was not set: it would fall after the existing due day.
struct Refusal {
    static Refusal afterDue(const QDateTime &due) { return Refusal { due }; }
    QDateTime due;
    friend bool operator==(const Refusal &, const Refusal &) = default;
};

// The line with the scheduled day set, or the refusal and the line as it was.
struct ScheduledResult {
    QString line;
    std::optional<Refusal> refusal;
    bool succeeded() const { return !refusal.has_value(); }
};

// The "yyyy-MM-dd" text of the first "key:" date token standing at the start or after white space.
std::optional<QString> day(const QString &key, const QString &line);

// Removes every "forKey:" day token (with the white space before it) and, given a day, appends one
// after the line's trailing white space is cut.
QString line(const QString &line, const std::optional<QString> &settingDay, const QString &forKey);
// The first "repeat:" token (any case) with the white space before it; none when there is none.
std::optional<QHRange> firstRepeatToken(const QString &line);

// Sets (at the end of the line) or clears the due day; a scheduled day before the new due day
// moves with it.
QString lineSettingDue(const QString &line, const std::optional<QDateTime> &due);
// Sets or clears the scheduled day, refusing a day after the due day. Clearing it also ends the
// repetition: without a scheduled day there is nothing to repeat from.
ScheduledResult lineSettingScheduled(const QString &line, const std::optional<QDateTime> &scheduled);
// Replaces every "repeat:" token (any case) by one for the rule, or removes them all.
QString lineSettingRepeat(const QString &line, const std::optional<QHTaskRepeat> &rule);
// The rule of the line's first "repeat:" token; none when that token does not parse.
std::optional<QHTaskRepeat> repeatRule(const QString &line);

// "Due " and the day as the user's locale writes a weekday and a day of the month.
QString dueCaption(const QDateTime &due);
// The sentence shown for a refusal.
QString message(const Refusal &refusal);

} // namespace QHTaskScheduling
