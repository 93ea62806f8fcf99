/*
 * Converts between the text form of a repeat rule and a QHTaskRepeat. Reading lower-cases and
 * trims the text, takes off an "-after" ending, tries the fixed words and then the numbered
 * patterns, and builds a rule from the parts found, which must still pass isValid. Writing works
 * from the fields alone and picks one spelling where reading accepts several: "1week" and "weekly"
 * both come out as "weekly". Both directions share the weekday table and the numbering in which
 * ordinal 5 means "last" and date 0 means the last day.
 */
#include "QHTaskRepeat.h"

#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

namespace {

// The position plus one is the ISO weekday number, so the order matters. The patterns in
// parseNumbered spell out the same names and have to change together with this table.
constexpr std::array<const char16_t *, 7> weekdayNames { u"mon", u"tue", u"wed", u"thu", u"fri", u"sat", u"sun" };

// Gives 0 for an unknown name. The comparison is case-sensitive, which works because fromWritten
// lower-cases the text first.
int weekdayNumber(QStringView name)
{
    for (int i = 0; i < int(weekdayNames.size()); ++i) {
        if (name == QStringView(weekdayNames[i]))
            return i + 1;
    }
    return 0;
}

QString weekdayName(int weekday)
{
    // written does not check validity, so a number outside 1 to 7 can arrive here; it is written
    // as digits instead of indexing past the table.
    if (weekday < 1 || weekday > 7)
        return QString::number(weekday);
    return QString::fromUtf16(weekdayNames[weekday - 1]);
}

// The interval of a matched prefix: 1 when the prefix is absent, none when the number is no
// decimal number or is 0.
std::optional<int> matchedInterval(const QHRegex::Match &match, const QString &text, int group)
{
    // A negative location marks a group that took no part in the match, as the interval in "mon"
    // compared with "2weeks-mon".
    if (match.group(group).location < 0)
        return 1;
    bool ok = false;
    const int value = match.captured(text, group).toInt(&ok);
    // Zero has to be refused here: the constructor raises it to 1, so "0days" would otherwise be
    // read as "daily".
    if (!ok || value == 0)
        return std::nullopt;
    return value;
}

// The parts of a rule as read from the text. Counting from done is not among them, because
// fromWritten takes that ending off before parsing.
struct Parsed {
    int interval;
    QHTaskRepeat::Unit unit;
    QHTaskRepeat::Day day;
};

std::optional<Parsed> parseWords(const QString &text)
{
    using Unit = QHTaskRepeat::Unit;
    if (text == u"daily")
        return Parsed { 1, Unit::day, QHTaskRepeat::Anchored {} };
    if (text == u"weekly")
        return Parsed { 1, Unit::week, QHTaskRepeat::Anchored {} };
    if (text == u"monthly")
        return Parsed { 1, Unit::month, QHTaskRepeat::Anchored {} };
    if (text == u"yearly" || text == u"annually")
        return Parsed { 1, Unit::year, QHTaskRepeat::Anchored {} };
    // The only word that brings days of its own, so "weekdays-after" is refused later while
    // "weekly-after" is accepted.
    if (text == u"weekdays")
        return Parsed { 1, Unit::week, QHTaskRepeat::Weekdays { QHTaskRepeat::workWeek() } };
    return std::nullopt;
}

// The forms after the plain words, tried in order; the first that matches decides, even when
// its numbers then refuse the text.
std::optional<std::optional<Parsed>> parseNumbered(const QString &text)
{
    using Unit = QHTaskRepeat::Unit;
    // Each pattern is anchored at both ends, so it has to cover the whole text. The plural "s" is
    // optional whatever the number: "1days" and "3day" are both read.
    static const QHRegex plain(QStringLiteral("^(\\d{1,3})(day|week|month|year)s?$"));
    // Group 1 is the interval and group 2 the whole list of names: "2weeks-mon+fri" gives "2" and
    // "mon+fri".
    static const QHRegex weekdays(
        QStringLiteral("^(?:(\\d{1,3})weeks?-)?"
                       "((?:mon|tue|wed|thu|fri|sat|sun)(?:\\+(?:mon|tue|wed|thu|fri|sat|sun))*)$"));
    // Either group 2 (a number) or group 3 ("last") takes part. The suffix is not compared with
    // the number, so "2th" is read as day 2 and written back as "2nd".
    static const QHRegex monthDate(QStringLiteral("^(?:(\\d{1,3})months?-)?(?:(\\d{1,2})(?:st|nd|rd|th)|(last)-day)$"));
    static const QHRegex monthOrdinal(
        QStringLiteral("^(?:(\\d{1,3})months?-)?(1st|2nd|3rd|4th|last)-((?:mon|tue|wed|thu|fri|sat|sun))$"));

    if (const auto m = plain.firstMatch(text)) {
        const auto interval = matchedInterval(*m, text, 1);
        // The empty inner optional says that the form matched but its number is refused; the
        // nullopt at the end of the function says that no form matched.
        if (!interval)
            return std::optional<Parsed>();
        // The index is cast to Unit, so the list must keep the order of the enum. The pattern lets
        // through only these four names, so indexOf finds one.
        static const QStringList units { QStringLiteral("day"), QStringLiteral("week"), QStringLiteral("month"),
            QStringLiteral("year") };
        const auto unit = static_cast<Unit>(units.indexOf(m->captured(text, 2)));
        return std::optional<Parsed>(Parsed { *interval, unit, QHTaskRepeat::Anchored {} });
    }
    if (const auto m = weekdays.firstMatch(text)) {
        const auto interval = matchedInterval(*m, text, 1);
        if (!interval)
            return std::optional<Parsed>();
        QHTaskRepeat::Weekdays days;
        // The set drops repeats and sorts: "fri+mon+fri" becomes {1, 5} and is written back as
        // "mon+fri".
        for (const QString &name : m->captured(text, 2).split(u'+'))
            days.days.insert(weekdayNumber(name));
        return std::optional<Parsed>(Parsed { *interval, Unit::week, days });
    }
    if (const auto m = monthDate.firstMatch(text)) {
        const auto interval = matchedInterval(*m, text, 1);
        if (!interval)
            return std::optional<Parsed>();
        // Stays 0, the value for the last day, when "last-day" matched and group 2 took no part.
        int day = 0;
        if (m->group(2).location >= 0) {
            bool ok = false;
            day = m->captured(text, 2).toInt(&ok);
            // "0th" must be refused here, since a Date of 0 means the last day and would pass
            // isValid.
            if (!ok || day < 1 || day > 31)
                return std::optional<Parsed>();
        }
        return std::optional<Parsed>(Parsed { *interval, Unit::month, QHTaskRepeat::Date { day } });
    }
    if (const auto m = monthOrdinal.firstMatch(text)) {
        const auto interval = matchedInterval(*m, text, 1);
        if (!interval)
            return std::optional<Parsed>();
        static const QStringList ordinals { QStringLiteral("1st"), QStringLiteral("2nd"), QStringLiteral("3rd"),
            QStringLiteral("4th"), QStringLiteral("last") };
        // Positions 0 to 4 become ordinals 1 to 5, so "last" at position 4 gives 5.
        const int ordinal = int(ordinals.indexOf(m->captured(text, 2))) + 1;
        return std::optional<Parsed>(
            Parsed { *interval, Unit::month, QHTaskRepeat::Ordinal { ordinal, weekdayNumber(m->captured(text, 3)) } });
    }
    return std::nullopt;
}

QString joinedWeekdays(const std::set<int> &days)
{
    QStringList names;
    for (int day : days)
        names.append(weekdayName(day));
    return names.join(u'+');
}

} // namespace

QHTaskRepeat::QHTaskRepeat(int interval, Unit unit, Day day, bool countsFromDone)
    : interval(interval < 2 ? 1 : interval)
    , unit(unit)
    , day(std::move(day))
    , countsFromDone(countsFromDone)
{
}

const std::set<int> &QHTaskRepeat::workWeek()
{
    static const std::set<int> days { 1, 2, 3, 4, 5 };
    return days;
}

QString QHTaskRepeat::ordinalSuffix(int number)
{
    // The last two digits are looked at first because 11, 12 and 13 take "th" in spite of their
    // last digit: 21 gives "st", but 11 and 111 give "th".
    const int lastTwo = std::abs(number % 100);
    if (lastTwo >= 11 && lastTwo <= 13)
        return QStringLiteral("th");
    switch (std::abs(number % 10)) {
    case 1:
        return QStringLiteral("st");
    case 2:
        return QStringLiteral("nd");
    case 3:
        return QStringLiteral("rd");
    default:
        return QStringLiteral("th");
    }
}

bool QHTaskRepeat::isValid() const
{
    // The fields are public and can change after the constructor raised the interval, so the lower
    // bound is checked too. 999 is the largest number the three digits of the grammar can hold.
    if (interval < 1 || interval > 999)
        return false;
    if (countsFromDone && !isPlainInterval())
        return false;
    if (const auto *weekdays = std::get_if<Weekdays>(&day)) {
        // The set is sorted, so its first and last elements bound all the others. The test for an
        // empty set has to come before they are read.
        return unit == Unit::week && !weekdays->days.empty() && *weekdays->days.begin() >= 1
            && *weekdays->days.rbegin() <= 7;
    }
    if (const auto *date = std::get_if<Date>(&day))
        return unit == Unit::month && date->day >= 0 && date->day <= 31;
    if (const auto *ordinal = std::get_if<Ordinal>(&day)) {
        return unit == Unit::month && ordinal->ordinal >= 1 && ordinal->ordinal <= 5 && ordinal->weekday >= 1
            && ordinal->weekday <= 7;
    }
    // An anchored rule fits each of the units, so only the checks at the top apply to it.
    return true;
}

std::optional<QHTaskRepeat> QHTaskRepeat::fromWritten(const QString &written)
{
    QString text = QHUnicode::trimmedWhitespace(written.toLower());
    if (text.isEmpty())
        return std::nullopt;
    const std::u32string scalars = QHUnicode::toScalars(text);
    // White space inside the text refuses it, so "2 weeks" is no rule though "2weeks" is.
    if (std::any_of(scalars.begin(), scalars.end(), QHUnicode::isWhitespaceOrNewline))
        return std::nullopt;

    static const QString afterSuffix = QStringLiteral("-after");
    const bool fromDone = text.endsWith(afterSuffix);
    // The ending has to go before parsing, as the anchored patterns do not know it: "2weeks-after"
    // is parsed as "2weeks".
    if (fromDone)
        text.chop(afterSuffix.size());

    std::optional<Parsed> parsed = parseWords(text);
    if (!parsed) {
        const auto numbered = parseNumbered(text);
        if (!numbered || !*numbered)
            return std::nullopt;
        parsed = **numbered;
    }
    if (fromDone && !std::holds_alternative<Anchored>(parsed->day))
        return std::nullopt;

    QHTaskRepeat rule(parsed->interval, parsed->unit, parsed->day, fromDone);
    if (!rule.isValid())
        return std::nullopt;
    return rule;
}

QString QHTaskRepeat::written() const
{
    const QString n = QString::number(interval);
    const bool single = interval == 1;
    QString out;
    switch (unit) {
    case Unit::day:
        out = single ? QStringLiteral("daily") : n + QStringLiteral("days");
        break;
    case Unit::week:
        if (const auto *weekdays = std::get_if<Weekdays>(&day)) {
            // Only an interval of 1 gets the short word; Monday to Friday of every second week is
            // written "2weeks-mon+tue+wed+thu+fri".
            if (single && weekdays->days == workWeek())
                out = QStringLiteral("weekdays");
            else
                out = (single ? QString() : n + QStringLiteral("weeks-")) + joinedWeekdays(weekdays->days);
        } else {
            out = single ? QStringLiteral("weekly") : n + QStringLiteral("weeks");
        }
        break;
    case Unit::month: {
        const QString prefix = single ? QString() : n + QStringLiteral("months-");
        if (const auto *date = std::get_if<Date>(&day)) {
            out = prefix
                + (date->day == 0 ? QStringLiteral("last-day") : QString::number(date->day) + ordinalSuffix(date->day));
        } else if (const auto *ordinal = std::get_if<Ordinal>(&day)) {
            const QString which = ordinal->ordinal == 5
                ? QStringLiteral("last")
                : QString::number(ordinal->ordinal) + ordinalSuffix(ordinal->ordinal);
            out = prefix + which + u'-' + weekdayName(ordinal->weekday);
        } else {
            out = single ? QStringLiteral("monthly") : n + QStringLiteral("months");
        }
        break;
    }
    case Unit::year:
        out = single ? QStringLiteral("yearly") : n + QStringLiteral("years");
        break;
    }
    // The ending is written only for a plain interval, since fromWritten refuses it after a form
    // with a day of its own.
    if (countsFromDone && isPlainInterval())
        out += QStringLiteral("-after");
    return out;
}

size_t qHash(const QHTaskRepeat &rule, size_t seed) noexcept
{
    // The index of the variant keeps kinds of day apart that hold equal numbers. Every field that
    // equality compares goes into the hash, here or in the branches below.
    seed = qHashMulti(seed, rule.interval, int(rule.unit), rule.day.index(), rule.countsFromDone);
    // The range hash depends on order; equal sets iterate in the same ascending order, so equal
    // rules get equal hashes.
    if (const auto *weekdays = std::get_if<QHTaskRepeat::Weekdays>(&rule.day))
        return qHashRange(weekdays->days.begin(), weekdays->days.end(), seed);
    if (const auto *date = std::get_if<QHTaskRepeat::Date>(&rule.day))
        return qHashMulti(seed, date->day);
    if (const auto *ordinal = std::get_if<QHTaskRepeat::Ordinal>(&rule.day))
        return qHashMulti(seed, ordinal->ordinal, ordinal->weekday);
    return seed;
}
