// The dates of a repeat rule's occurrences and the closing of a repeating task line.

#include "QHTaskRepeat.h"

#include "QHCore/Tasks/QHTaskLine.h"
#include "QHCore/Tasks/QHTaskScheduling.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <algorithm>

namespace {

// What the calendar answers when it cannot build a day.
const QDate distantFuture(4001, 1, 1);

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Months counted from year 0, so that adding n months is adding n.
qint64 monthIndex(QDate day)
{
    return qint64(day.year()) * 12 + day.month() - 1;
}

int yearOf(qint64 month)
{
    return int(floorDiv(month, 12));
}

int monthOf(qint64 month)
{
    return int(month - floorDiv(month, 12) * 12) + 1;
}

int daysInMonth(qint64 month)
{
    const int days = QDate(yearOf(month), monthOf(month), 1).daysInMonth();
    return days > 0 ? days : 28;
}

QDate dayOrDistantFuture(qint64 month, int day)
{
    const QDate date(yearOf(month), monthOf(month), day);
    return date.isValid() ? date : distantFuture;
}

// Day D of the month; 0, or a day past the month's end, is its last day.
QDate dateInMonth(qint64 month, int day)
{
    const int length = daysInMonth(month);
    return dayOrDistantFuture(month, std::max(1, day != 0 && day <= length ? day : length));
}

// The k-th ISO weekday of the month; k = 5 is the last one.
QDate ordinalInMonth(qint64 month, int ordinal, int weekday)
{
    const int length = daysInMonth(month);
    if (ordinal == 5) {
        for (int d = length; d >= 1; --d) {
            const QDate date = dayOrDistantFuture(month, d);
            if (date.dayOfWeek() == weekday)
                return date;
        }
        return distantFuture;
    }
    int seen = 0;
    for (int d = 1; d <= length; ++d) {
        const QDate date = dayOrDistantFuture(month, d);
        if (date.dayOfWeek() == weekday && ++seen == ordinal)
            return date;
    }
    return distantFuture;
}

std::set<int> realWeekdays(const std::set<int> &days)
{
    std::set<int> real;
    std::copy_if(days.begin(), days.end(), std::inserter(real, real.end()), [](int d) { return d >= 1 && d <= 7; });
    return real;
}

QDate mondayOf(QDate day)
{
    return day.addDays(1 - day.dayOfWeek());
}

// "2024-05-01" as the calendar builds it from its three numbers; an impossible day gives none.
std::optional<QDate> dayFromText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QList<int> numbers;
    for (const QString &part : text->split(u'-')) {
        bool ok = false;
        const int number = part.toInt(&ok);
        if (ok)
            numbers.append(number);
    }
    if (numbers.size() != 3)
        return std::nullopt;
    const QDate day(numbers[0], numbers[1], numbers[2]);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

QString dayText(QDate day)
{
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

// Every match of the regex with its first group kept and the rest replaced by the value.
QString replacingValues(const QHRegex &token, const QString &text, const QString &value)
{
    QString out;
    qsizetype from = 0;
    for (const QHRegex::Match &match : token.allMatches(text)) {
        out += QStringView(text).mid(from, match.range().location - from);
        out += match.captured(text, 1);
        out += value;
        from = match.range().end();
    }
    out += QStringView(text).mid(from);
    return out;
}

// The pattern of a "key:value" token of any value, with the white space before it.
QHRegex anyValueToken(const QString &key)
{
    return QHRegex(QStringLiteral("\\s*(?<![^\\s])") + QHRegex::escapedPattern(key) + QStringLiteral(":\\S+"),
        QHRegex::CaseInsensitive);
}

} // namespace

QDate QHTaskRepeat::nextDay(QDate start) const
{
    const int n = interval;
    switch (unit) {
    case Unit::day:
        return start.addDays(n);
    case Unit::week:
        if (const auto *weekdays = std::get_if<Weekdays>(&day)) {
            const QDate weekStart = mondayOf(start);
            for (qint64 s = 1; s <= 7 * qint64(n) + 7; ++s) {
                const QDate candidate = start.addDays(s);
                const qint64 week = weekStart.daysTo(candidate) / 7;
                if (week % n == 0 && weekdays->days.contains(candidate.dayOfWeek()))
                    return candidate;
            }
        }
        return start.addDays(7 * qint64(n));
    case Unit::month: {
        const qint64 month = monthIndex(start);
        if (const auto *date = std::get_if<Date>(&day)) {
            const QDate here = dateInMonth(month, date->day);
            return here > start ? here : dateInMonth(month + n, date->day);
        }
        if (const auto *ordinal = std::get_if<Ordinal>(&day)) {
            const QDate here = ordinalInMonth(month, ordinal->ordinal, ordinal->weekday);
            return here > start ? here : ordinalInMonth(month + n, ordinal->ordinal, ordinal->weekday);
        }
        return start.addMonths(n);
    }
    case Unit::year:
        return start.addYears(n);
    }
    return start;
}

// The first occurrence after the closed day when counting on from the anchor: the same day that
// stepping from occurrence to occurrence reaches, found by arithmetic so that a task anchored
// decades ago costs no more than one anchored yesterday.
QDate QHTaskRepeat::advancedDay(QDate anchor, QDate closed) const
{
    const QDate first = nextDay(anchor);
    if (first > closed)
        return first;
    const qint64 n = interval;

    const auto *weekdays = std::get_if<Weekdays>(&day);
    const bool searchesWeekdays = unit == Unit::week && weekdays && !realWeekdays(weekdays->days).empty();
    if (unit == Unit::day || (unit == Unit::week && !searchesWeekdays)) {
        const qint64 period = unit == Unit::day ? n : 7 * n;
        return anchor.addDays((anchor.daysTo(closed) / period + 1) * period);
    }

    if (searchesWeekdays) {
        // Occurrences fall in every n-th week counted from the anchor's week; stepping on from
        // within the last such week not after the closed day's week reaches the same days.
        const QDate anchorMonday = mondayOf(anchor);
        const qint64 weeks = anchorMonday.daysTo(closed) / 7;
        QDate r = nextDay(std::max(anchor, anchorMonday.addDays(7 * (weeks - weeks % n))));
        while (r <= closed)
            r = nextDay(r);
        return r;
    }

    const qint64 closedMonth = monthIndex(closed);
    const auto *date = std::get_if<Date>(&day);
    const auto *ordinal = std::get_if<Ordinal>(&day);
    if (unit == Unit::month && (date || ordinal)) {
        // Each occurrence after the first lies n months after the one before, on the rule's day.
        const auto inMonth = [&](qint64 month) {
            return date ? dateInMonth(month, date->day) : ordinalInMonth(month, ordinal->ordinal, ordinal->weekday);
        };
        const qint64 firstMonth = monthIndex(first);
        const qint64 steps = (closedMonth - firstMonth) / n;
        const QDate candidate = inMonth(firstMonth + steps * n);
        return candidate > closed ? candidate : inMonth(firstMonth + (steps + 1) * n);
    }

    // Calendar months or years: each step keeps the day of the month unless the month is too
    // short, and a day once cut short stays short (31 January, 29 February, 29 March…).
    const qint64 stride = unit == Unit::year ? 12 * n : n;
    const qint64 anchorMonth = monthIndex(anchor);
    const auto occurrence = [&](qint64 k) {
        int dayOfMonth = anchor.day();
        // Month lengths repeat every 400 years, so 4800 steps see every length the walk can meet.
        const qint64 walk = std::min<qint64>(k, 4800);
        for (qint64 i = 1; i <= walk && dayOfMonth > 28; ++i)
            dayOfMonth = std::min(dayOfMonth, daysInMonth(anchorMonth + i * stride));
        return dayOrDistantFuture(anchorMonth + k * stride, dayOfMonth);
    };
    const qint64 steps = std::max<qint64>(1, (closedMonth - anchorMonth) / stride);
    const QDate candidate = occurrence(steps);
    return candidate > closed ? candidate : occurrence(steps + 1);
}

QDate QHTaskRepeat::advancedPastClosing(QDate anchor, QDate closed) const
{
    if (countsFromDone && isPlainInterval())
        return nextDay(closed);
    return advancedDay(anchor, closed);
}

QHTaskRepeat QHTaskRepeat::forMonthEnds(QDate base) const
{
    // A monthly task from the 29th or later keeps coming back on that day (or the month's last)
    // instead of drifting to the 28th after February.
    if (unit == Unit::month && isPlainInterval() && !countsFromDone && base.day() >= 29)
        return QHTaskRepeat(std::max(1, interval), Unit::month, Date { base.day() }, false);
    return *this;
}

QDateTime QHTaskRepeat::next(const QDateTime &after, const QHCalendar &calendar) const
{
    return calendar.startOfDay(nextDay(calendar.day(after)));
}

QDateTime QHTaskRepeat::nextAnchor(const QDateTime &anchor, const QDateTime &closedOn, const QHCalendar &calendar) const
{
    return calendar.startOfDay(advancedPastClosing(calendar.day(anchor), calendar.day(closedOn)));
}

QHTaskRepeat::NextDates QHTaskRepeat::nextDates(const QDateTime &planned, const std::optional<QDateTime> &due,
    const QDateTime &closedOn, const QHCalendar &calendar) const
{
    const QDate plannedDay = calendar.day(planned);
    const std::optional<QDate> dueDay = due ? std::optional<QDate>(calendar.day(*due)) : std::nullopt;
    const QDate base = dueDay.value_or(plannedDay);
    const QHTaskRepeat rule = forMonthEnds(base);
    const QDate next = rule.advancedPastClosing(base, calendar.day(closedOn));
    if (!dueDay)
        return { calendar.startOfDay(next), std::nullopt, rule };
    // The scheduled day keeps its lead on the due day.
    const qint64 lead = plannedDay.daysTo(*dueDay);
    return { calendar.startOfDay(next.addDays(-lead)), calendar.startOfDay(next), rule };
}

QDateTime QHTaskRepeat::anchor(const std::optional<QDateTime> &planned, const std::optional<QDateTime> &due,
    const QDateTime &today, const QHCalendar &calendar)
{
    return calendar.startOfDay(due ? *due : planned ? *planned : today);
}

std::optional<QHTaskRepeat::Next> QHTaskRepeat::nextClosing(
    const QString &line, const QDateTime &closedOn, const QHCalendar &calendar)
{
    if (!QHTaskLine::isTaskLine(line))
        return std::nullopt;
    const std::optional<QHTaskRepeat> rule = QHTaskScheduling::repeatRule(line);
    if (!rule)
        return std::nullopt;
    const std::optional<QDate> scheduled = dayFromText(QHTaskScheduling::day(QStringLiteral("scheduled"), line));
    if (!scheduled)
        return std::nullopt;
    const std::optional<QDate> due = dayFromText(QHTaskScheduling::day(QStringLiteral("due"), line));

    static const QHRegex prefixPattern(QStringLiteral("^[ \\t]*[-*] \\[[^\\]]\\] "));
    const auto prefixMatch = prefixPattern.firstMatch(line);
    if (!prefixMatch)
        return std::nullopt;

    const NextDates dates = rule->nextDates(calendar.startOfDay(*scheduled),
        due ? std::optional<QDateTime>(calendar.startOfDay(*due)) : std::nullopt, closedOn, calendar);

    // The next occurrence starts afresh: no done or started day, and no id, which belongs to the
    // closed line.
    QString body = line.mid(prefixMatch->range().end());
    static const QHRegex freshStartTokens[] = { anyValueToken(QStringLiteral("done")),
        anyValueToken(QStringLiteral("started")), anyValueToken(QStringLiteral("id")) };
    for (const QHRegex &token : freshStartTokens)
        body = token.replace(body, QString());
    static const QHRegex scheduledToken(QStringLiteral("(?<![^\\s])(scheduled:)\\d{4}-\\d{2}-\\d{2}"));
    body = replacingValues(scheduledToken, body, dayText(calendar.day(dates.planned)));
    if (dates.due) {
        static const QHRegex dueToken(QStringLiteral("(?<![^\\s])(due:)\\d{4}-\\d{2}-\\d{2}"));
        body = replacingValues(dueToken, body, dayText(calendar.day(*dates.due)));
    }
    static const QHRegex repeatToken(QStringLiteral("(?<![^\\s])(repeat:)\\S+"), QHRegex::CaseInsensitive);
    body = replacingValues(repeatToken, body, dates.rule.written());

    static const QHRegex checkbox(QStringLiteral("\\[[^\\]]\\] $"));
    const QString prefix = checkbox.replace(prefixMatch->captured(line), QStringLiteral("[ ] "));

    Next next;
    next.closedLine = QHTaskScheduling::lineSettingRepeat(line, std::nullopt);
    next.nextLine = prefix + QHUnicode::trimmedWhitespace(body);
    next.planned = dates.planned;
    next.due = dates.due;
    return next;
}

int QHTaskRepeat::depth(const QString &line)
{
    int tabs = 0;
    int spaces = 0;
    for (QChar c : line) {
        if (c == u'\t')
            ++tabs;
        else if (c == u' ')
            ++spaces;
        else
            break;
    }
    return tabs + spaces / 4;
}

qsizetype QHTaskRepeat::insertionIndex(qsizetype afterTaskAt, const QStringList &lines)
{
    return insertionIndex(afterTaskAt, lines.size(), [&lines](qsizetype i) {
        const QString &line = lines.at(i);
        return std::pair<QString, int>(QHUnicode::trimmedWhitespace(line), depth(line));
    });
}

qsizetype QHTaskRepeat::insertionIndex(
    qsizetype afterTaskAt, qsizetype count, const std::function<std::pair<QString, int>(qsizetype)> &row)
{
    if (afterTaskAt < 0 || afterTaskAt >= count)
        return count;
    const int taskIndent = row(afterTaskAt).second;
    for (qsizetype i = afterTaskAt + 1; i < count; ++i) {
        const auto [trimmed, indent] = row(i);
        if (trimmed.isEmpty())
            return i;
        const bool isQuote = trimmed.startsWith(QStringLiteral("> ")) || trimmed == u">";
        if (isQuote ? indent < taskIndent : indent <= taskIndent)
            return i;
    }
    return count;
}
