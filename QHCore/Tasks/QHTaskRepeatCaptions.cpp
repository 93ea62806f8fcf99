/*
 * Builds the English texts and ready rules for a repeat rule, and the model that a custom editor
 * changes. Sentences are put together from fixed name tables, with the anchor's day filling in
 * where a rule has no day of its own. Custom starts from the anchor's day, takes over what a given
 * rule sets, and its rule() clamps and normalises the fields back into a QHTaskRepeat. Its
 * sentence, its caption of the next dates and its offer to count from done all go through rule(),
 * so they agree with the rule that results.
 */
#include "QHTaskRepeat.h"

#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHDateTemplate.h"

namespace {

using Unit = QHTaskRepeat::Unit;

QString unitName(Unit unit)
{
    // The enum value is the index, so unitTitles must keep the order of Unit.
    return QHTaskRepeat::Custom::unitTitles().value(int(unit));
}

QString weekdayTitle(int weekday)
{
    // summary does not check validity, so a weekday outside 1 to 7 is shown as its number instead
    // of indexing past the list.
    return weekday >= 1 && weekday <= 7 ? QHTaskRepeat::dayNames()[weekday - 1] : QString::number(weekday);
}

QString withSuffix(int number)
{
    return QString::number(number) + QHTaskRepeat::ordinalSuffix(number);
}

// "Monday", "Monday and Friday", "Monday, Wednesday and Friday".
QString joinedNames(const std::set<int> &days)
{
    QStringList names;
    for (const int day : days)
        names.append(weekdayTitle(day));
    // No name gives an empty text and one name stands alone; only from two on is there an "and" to
    // place.
    if (names.size() < 2)
        return names.join(QString());
    // takeLast also removes the name, so the comma join below covers just the ones before "and".
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// The day of the month and its month's name ("15 March").
QString dayAndMonth(QDate day)
{
    // value() gives an empty name for an index out of range, as for an invalid date, whose month
    // is 0.
    return QString::number(day.day()) + u' ' + QHTaskRepeat::monthNames().value(day.month() - 1);
}

// Where the ordinal choice of a day of the month falls: 1 to 4, 5 (last) from the 29th.
int ordinalOfDay(int dayOfMonth)
{
    // Integer division counts the full weeks before the day: the 15th gives 14 / 7 + 1 = 3, the
    // 28th 27 / 7 + 1 = 4, the 29th 28 / 7 + 1 = 5. A 28th gives 4 even where it is also the last
    // such weekday of its month.
    return (dayOfMonth - 1) / 7 + 1;
}

QString formatted(const QDateTime &day, const QHCalendar &calendar)
{
    const QString locale = QHDateTemplate::currentLocaleName();
    QString pattern = QHDateTemplate::pattern(QStringLiteral("EEE d MMM"), locale);
    // With no pattern for the locale, the template itself serves as the pattern.
    if (pattern.isEmpty())
        pattern = QStringLiteral("EEE d MMM");
    // The formatter writes the fields of the calendar's day, so it works in UTC on that day.
    const QHDateFormatter formatter = QHDateFormatter::withPattern(pattern, locale, QTimeZone::utc());
    return formatter.format(QDateTime(calendar.day(day), QTime(0, 0), Qt::UTC));
}

} // namespace

const QStringList &QHTaskRepeat::dayNames()
{
    // Monday comes first, so an ISO weekday less one is the index.
    static const QStringList names { QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
        QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday"), QStringLiteral("Sunday") };
    return names;
}

const QStringList &QHTaskRepeat::monthNames()
{
    static const QStringList names { QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"), QStringLiteral("July"),
        QStringLiteral("August"), QStringLiteral("September"), QStringLiteral("October"), QStringLiteral("November"),
        QStringLiteral("December") };
    return names;
}

QString QHTaskRepeat::summary(const std::optional<QDateTime> &anchor, const QHCalendar &calendar) const
{
    const QString unitText = unitName(unit);
    const QString base = interval == 1 ? unitText : QString::number(interval) + u' ' + unitText + u's';
    // Here an interval of 1 is spelled out, "1 week after the day it’s done", while the "Every"
    // sentences leave it away: "Every week". No anchor is needed, as the day of closing decides
    // the date.
    if (countsFromDone && isPlainInterval())
        return (interval == 1 ? QStringLiteral("1 ") + unitText : base) + QStringLiteral(" after the day it\u2019s done");

    // This local is the anchor's date and hides the member of the same name, which is why the
    // rule's own day is read as this->day below.
    const std::optional<QDate> day = anchor ? std::optional<QDate>(calendar.day(*anchor)) : std::nullopt;
    QString sentence = QStringLiteral("Every ") + base;
    switch (unit) {
    case Unit::day:
        break;
    case Unit::week:
        if (const auto *weekdays = std::get_if<Weekdays>(&this->day)) {
            // Only an interval of 1 is shortened; with 2 the sentence lists the names, "Every 2
            // weeks on Monday, Tuesday, Wednesday, Thursday and Friday".
            if (interval == 1 && weekdays->days == workWeek())
                return QStringLiteral("Every weekday");
            sentence += QStringLiteral(" on ") + joinedNames(weekdays->days);
        } else if (day) {
            sentence += QStringLiteral(" on ") + weekdayTitle(day->dayOfWeek());
        }
        break;
    case Unit::month:
        if (const auto *ordinal = std::get_if<Ordinal>(&this->day)) {
            sentence += QStringLiteral(" on the ")
                + (ordinal->ordinal == 5 ? QStringLiteral("last") : withSuffix(ordinal->ordinal)) + u' '
                + weekdayTitle(ordinal->weekday);
        } else if (const auto *date = std::get_if<Date>(&this->day)) {
            sentence += QStringLiteral(" on the ") + (date->day == 0 ? QStringLiteral("last day") : withSuffix(date->day));
        } else if (day) {
            // A plain monthly rule borrows the day from the anchor: one on 15 March gives "Every
            // month on the 15th".
            sentence += QStringLiteral(" on the ") + withSuffix(day->day());
        }
        break;
    case Unit::year:
        if (day)
            sentence += QStringLiteral(" on ") + dayAndMonth(*day);
        break;
    }
    return sentence;
}

QString QHTaskRepeat::chipPhrase(const std::optional<QDateTime> &, bool hasDue, const QHCalendar &calendar) const
{
    // The anchor passed in is left unused, so a plain weekly rule reads "every week" without a
    // weekday, while days set by the rule itself are still named.
    QString phrase = summary(std::nullopt, calendar);
    if (!phrase.isEmpty())
        phrase[0] = phrase[0].toLower();
    return hasDue ? QStringLiteral("due ") + phrase : phrase;
}

QList<QHTaskRepeat::Choice> QHTaskRepeat::choices(const QDateTime &anchor, const QHCalendar &calendar)
{
    const QDate day = calendar.day(anchor);
    const int weekday = day.dayOfWeek();
    const int date = day.day();
    // Serves both as the ordinal of the rule and, less one, as the index of its title, so from the
    // 29th on the choice reads "Last" and holds 5. A day of at most 31 keeps it within the five
    // titles.
    const int ordinal = ordinalOfDay(date);
    const QString dayName = weekdayTitle(weekday);
    // The monthly choice stays anchored up to the 28th, a day that every month has. From the 29th
    // it carries its date, because an anchored rule that steps through a short month would stay on
    // the shorter day afterwards.
    return {
        { QStringLiteral("No Repeat"), std::nullopt },
        { QStringLiteral("Every Day"), QHTaskRepeat(1, Unit::day) },
        { QStringLiteral("Every Weekday"), QHTaskRepeat(1, Unit::week, Weekdays { workWeek() }) },
        { QStringLiteral("Every Week on ") + dayName, QHTaskRepeat(1, Unit::week) },
        { QStringLiteral("Every Month on the ") + withSuffix(date),
            date < 29 ? QHTaskRepeat(1, Unit::month) : QHTaskRepeat(1, Unit::month, Date { date }) },
        { QStringLiteral("Every Month on the ") + Custom::ordinalTitles()[ordinal - 1] + u' ' + dayName,
            QHTaskRepeat(1, Unit::month, Ordinal { ordinal, weekday }) },
        { QStringLiteral("Every Year on ") + dayAndMonth(day), QHTaskRepeat(1, Unit::year) },
    };
}

QHTaskRepeat QHTaskRepeat::normalised(const QDateTime &anchor, const QHCalendar &calendar) const
{
    const QDate anchorDay = calendar.day(anchor);
    bool restatesAnchor = false;
    // For an anchor on the 15th, a Date of 15 becomes anchored and is written "monthly" instead of
    // "15th". Dates from 29 keep their own day so that short months do not shift them for good,
    // and 0 equals no day of the month. An Ordinal is left alone, since the third Monday is not
    // the same date each month.
    if (const auto *date = std::get_if<Date>(&day))
        restatesAnchor = unit == Unit::month && date->day <= 28 && date->day == anchorDay.day();
    else if (const auto *weekdays = std::get_if<Weekdays>(&day))
        restatesAnchor = unit == Unit::week && weekdays->days == std::set<int> { anchorDay.dayOfWeek() };
    // For weekly rules this holds only when the anchor's weekday is the sole one in the set;
    // Monday and Friday stay listed for a Monday anchor.
    if (restatesAnchor)
        return QHTaskRepeat(interval, unit, Anchored {}, countsFromDone);
    if (isPlainInterval())
        return *this;
    // The rule keeps a day of its own here, and isValid refuses such a rule when it counts from
    // done, so the flag is dropped.
    return QHTaskRepeat(interval, unit, day, false);
}

// ---- The custom editor's model ----

std::optional<QHTaskRepeat::Custom::MonthDay> QHTaskRepeat::Custom::monthDayFromRaw(int raw)
{
    // The number is compared with both values before the cast, so any other number gives none
    // instead of a MonthDay outside the enum.
    if (raw == int(MonthDay::date) || raw == int(MonthDay::weekday))
        return MonthDay(raw);
    return std::nullopt;
}

const QStringList &QHTaskRepeat::Custom::unitTitles()
{
    static const QStringList titles { QStringLiteral("day"), QStringLiteral("week"), QStringLiteral("month"),
        QStringLiteral("year") };
    return titles;
}

const QStringList &QHTaskRepeat::Custom::unitPluralTitles()
{
    static const QStringList titles { QStringLiteral("days"), QStringLiteral("weeks"), QStringLiteral("months"),
        QStringLiteral("years") };
    return titles;
}

const QStringList &QHTaskRepeat::Custom::dayLetters()
{
    // "T" and "S" each occur twice, so only the position, Monday first, tells the days apart.
    static const QStringList letters { QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("W"),
        QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("S"), QStringLiteral("S") };
    return letters;
}

const QStringList &QHTaskRepeat::Custom::ordinalTitles()
{
    // The index is the ordinal less one, with "Last" at index 4 for ordinal 5; choices relies on
    // this order.
    static const QStringList titles { QStringLiteral("1st"), QStringLiteral("2nd"), QStringLiteral("3rd"),
        QStringLiteral("4th"), QStringLiteral("Last") };
    return titles;
}

const QList<QHTaskRepeat::Custom::DateChoice> &QHTaskRepeat::Custom::dateChoices()
{
    static const QList<DateChoice> choices = [] {
        QList<DateChoice> made;
        for (int day = 1; day <= 31; ++day)
            made.append({ withSuffix(day), day });
        // The last day comes at the end of the list but has the value 0, so a position cannot be
        // turned into a value by adding one.
        made.append({ QStringLiteral("Last Day"), 0 });
        return made;
    }();
    return choices;
}

QHTaskRepeat::Custom::Custom(const std::optional<QHTaskRepeat> &rule, const QDateTime &anchor, const QHCalendar &calendar)
    : anchor(calendar.startOfDay(anchor))
{
    // The defaults of the anchor's day are set first and the rule then overwrites only what it
    // names. A weekly rule on an anchor of Wednesday the 15th thus still offers day 15 and the
    // third Wednesday when the unit is switched to months.
    const QDate day = calendar.day(anchor);
    weekdays = { day.dayOfWeek() };
    date = day.day();
    ordinal = ordinalOfDay(date);
    ordinalWeekday = day.dayOfWeek();
    if (!rule)
        return;
    interval = rule->interval;
    unit = rule->unit;
    countsFromDone = rule->countsFromDone;
    if (const auto *days = std::get_if<Weekdays>(&rule->day)) {
        weekdays = days->days;
    } else if (const auto *onDate = std::get_if<Date>(&rule->day)) {
        date = onDate->day;
    } else if (const auto *onOrdinal = std::get_if<Ordinal>(&rule->day)) {
        // Only an ordinal rule switches the monthly part to weekdays; the others keep the default,
        // a date.
        monthDay = MonthDay::weekday;
        ordinal = onOrdinal->ordinal;
        ordinalWeekday = onOrdinal->weekday;
    }
}

QHTaskRepeat QHTaskRepeat::Custom::rule(const QHCalendar &calendar) const
{
    Day day = Anchored {};
    // With no weekday chosen the day stays anchored, so the rule repeats on the anchor's weekday
    // instead of holding an empty set, which isValid refuses.
    if (unit == Unit::week && !weekdays.empty())
        day = Weekdays { weekdays };
    else if (unit == Unit::month && monthDay == MonthDay::weekday)
        day = Ordinal { std::clamp(ordinal, 1, 5), ordinalWeekday };
    else if (unit == Unit::month)
        day = Date { std::clamp(date, 0, 31) };
    // The rule is normalised before counting from done is decided, because that may make it plain.
    // With a Monday anchor, Monday alone, an interval of 2 and the flag set, the day becomes
    // anchored, the flag is kept and the rule is written "2weeks-after". With Monday and Friday
    // the flag is dropped.
    QHTaskRepeat made = QHTaskRepeat(std::clamp(interval, 1, 999), unit, day).normalised(anchor, calendar);
    made.countsFromDone = countsFromDone && made.isPlainInterval();
    return made;
}

bool QHTaskRepeat::Custom::offersCountFromDone(const QHCalendar &calendar) const
{
    Custom plain = *this;
    // Cleared on a copy, so the answer rests on the unit and day chosen and the model itself stays
    // as it is.
    plain.countsFromDone = false;
    return plain.rule(calendar).isPlainInterval();
}

QString QHTaskRepeat::Custom::summary(const QHCalendar &calendar) const
{
    // The anchor goes along so that a rule normalised to a plain interval still names its day.
    return rule(calendar).summary(anchor, calendar);
}

QString QHTaskRepeat::Custom::nextCaption(
    const std::optional<QDateTime> &planned, const std::optional<QDateTime> &due, const QHCalendar &calendar) const
{
    const QHTaskRepeat made = rule(calendar);
    const QDateTime from = calendar.startOfDay(planned.value_or(anchor));
    // The same day serves as the planned day and as the day of closing. With a due day the count
    // starts there and the planned day keeps its distance: planned on the 3rd and due on the 5th,
    // a plain weekly rule gives the 10th, due on the 12th.
    const NextDates next = made.nextDates(from, due, from, calendar);
    QString caption = QStringLiteral("Next: ") + formatted(next.planned, calendar);
    if (next.due)
        caption += QStringLiteral(", due ") + formatted(*next.due, calendar);
    // The dates of such a rule depend on when the task is closed, so the caption names the day it
    // assumed.
    if (made.countsFromDone)
        caption += QStringLiteral(", if done ") + formatted(from, calendar);
    return caption;
}

QString QHTaskRepeat::Custom::yearDayCaption(const QHCalendar &calendar) const
{
    return QStringLiteral("on ") + dayAndMonth(calendar.day(anchor));
}
