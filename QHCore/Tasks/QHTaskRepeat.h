#pragma once
// The repeat rule of a task line ("weekly", "3days", "mon+wed+fri", "last-fri", "2weeks-after"):
// its grammar, its one canonical written form, the dates of its next occurrences, and the English
// sentences, ready rules and custom-editor model the interface shows for it.

#include "QHCore/Days/QHCalendar.h"

#include <QDate>
#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <variant>

class QHTaskRepeat {
public:
    enum class Unit { day, week, month, year };
    static constexpr std::array<Unit, 4> allUnits { Unit::day, Unit::week, Unit::month, Unit::year };

    // The listed ISO weekdays (1 = Monday … 7 = Sunday) of each active week.
    struct Weekdays {
        std::set<int> days;
        friend bool operator==(const Weekdays &, const Weekdays &) = default;
    };
    // Day D of the month, 1 to 31; 0 is the last day.
    struct Date {
        int day = 0;
        friend bool operator==(const Date &, const Date &) = default;
    };
    // The k-th ISO weekday of the month, k from 1 to 4; 5 is the last one.
    struct Ordinal {
        int ordinal = 1;
        int weekday = 1;
        friend bool operator==(const Ordinal &, const Ordinal &) = default;
    };
    // No day of its own: the task's date gives it.
    struct Anchored {
        friend bool operator==(const Anchored &, const Anchored &) = default;
    };
    using Day = std::variant<Weekdays, Date, Ordinal, Anchored>;

    // What closing a repeating task line leaves behind: the closed line and the next one.
    struct Next {
        QString closedLine;
        QString nextLine;
        QDateTime planned;
        std::optional<QDateTime> due;
        friend bool operator==(const Next &, const Next &) = default;
    };

    struct NextDates;
    struct Choice;
    struct Custom;

    // An interval below 2 is stored as 1; nothing clamps it from above.
    QHTaskRepeat(int interval, Unit unit, Day day = Anchored {}, bool countsFromDone = false);

    // The rule a written form names; none outside the grammar or for a rule that is not valid.
    static std::optional<QHTaskRepeat> fromWritten(const QString &written);
    // The canonical written form; it does not check validity.
    QString written() const;
    bool isValid() const;
    bool isPlainInterval() const { return std::holds_alternative<Anchored>(day); }

    // Monday to Friday.
    static const std::set<int> &workWeek();
    // "st", "nd", "rd" or "th" for a number.
    static QString ordinalSuffix(int number);

    // The first occurrence strictly after the date's day, as the start of that day.
    QDateTime next(const QDateTime &after, const QHCalendar &calendar) const;
    // The first occurrence after the closing day, counted from the anchor (or from the closing
    // day for a rule that counts from done).
    QDateTime nextAnchor(const QDateTime &anchor, const QDateTime &closedOn, const QHCalendar &calendar) const;
    // The next planned and due days of a task closed on a day, and the rule to write with them.
    NextDates nextDates(const QDateTime &planned, const std::optional<QDateTime> &due, const QDateTime &closedOn,
        const QHCalendar &calendar) const;
    // The start of the due day, else of the planned day, else of today.
    static QDateTime anchor(const std::optional<QDateTime> &planned, const std::optional<QDateTime> &due,
        const QDateTime &today, const QHCalendar &calendar);

    // The closed line and the next line of a repeating task line closed on a day; none for a
    // line that is no task line, has no readable rule or no scheduled day.
    static std::optional<Next> nextClosing(const QString &line, const QDateTime &closedOn, const QHCalendar &calendar);
    // The depth of a line in a note's outline: its leading tabs plus its leading spaces divided
    // by four.
    static int depth(const QString &line);
    // The index of the first line after the block of the task on line afterTaskAt.
    static qsizetype insertionIndex(qsizetype afterTaskAt, const QStringList &lines);
    // The same over count rows, row(i) giving the trimmed text and the depth of row i: the block
    // is the deeper rows and the quote lines at the task's depth or deeper, up to a blank row.
    static qsizetype insertionIndex(
        qsizetype afterTaskAt, qsizetype count, const std::function<std::pair<QString, int>(qsizetype)> &row);

    // ---- Texts and ready rules ----
    // The rule in an English sentence ("Every week on Monday", "3 days after the day it’s done").
    // The anchor (the task's day) names the day of a rule that has none of its own; without one
    // such a rule says only its interval.
    QString summary(const std::optional<QDateTime> &anchor, const QHCalendar &calendar) const;
    // The sentence without an anchor, lower-cased at its start, after "due " for a due date.
    QString chipPhrase(const std::optional<QDateTime> &anchor, bool hasDue, const QHCalendar &calendar) const;
    // "No Repeat" and the six common rules for a task on the anchor's day.
    static QList<Choice> choices(const QDateTime &anchor, const QHCalendar &calendar);
    // The rule with a day that only restates the anchor's made anchored; counting from done is kept
    // only on an anchored result.
    QHTaskRepeat normalised(const QDateTime &anchor, const QHCalendar &calendar) const;
    // "Monday" … "Sunday" for ISO weekdays 1 to 7; "January" … "December".
    static const QStringList &dayNames();
    static const QStringList &monthNames();

    int interval = 1;
    Unit unit = Unit::day;
    Day day = Anchored {};
    bool countsFromDone = false;

    friend bool operator==(const QHTaskRepeat &, const QHTaskRepeat &) = default;

private:
    QDate nextDay(QDate start) const;
    QDate advancedDay(QDate anchor, QDate closed) const;
    QDate advancedPastClosing(QDate anchor, QDate closed) const;
    QHTaskRepeat forMonthEnds(QDate base) const;
};

struct QHTaskRepeat::NextDates {
    QDateTime planned;
    std::optional<QDateTime> due;
    QHTaskRepeat rule;
};

// A ready rule of the repeat menu; no rule for "No Repeat".
struct QHTaskRepeat::Choice {
    QString title;
    std::optional<QHTaskRepeat> rule;
    friend bool operator==(const Choice &, const Choice &) = default;
};

// What the custom repeat editor edits: every part of a rule for a task on the anchor's day, with
// the defaults of that day for the parts the rule leaves open.
struct QHTaskRepeat::Custom {
    enum class MonthDay { date = 0, weekday = 1 };
    static std::optional<MonthDay> monthDayFromRaw(int raw);

    struct DateChoice {
        QString title;
        // 1 to 31; 0 for the last day.
        int value = 0;
        friend bool operator==(const DateChoice &, const DateChoice &) = default;
    };

    // The model of a rule, or of a new weekly rule on the anchor's weekday.
    Custom(const std::optional<QHTaskRepeat> &rule, const QDateTime &anchor, const QHCalendar &calendar);

    // The rule, clamped and in its plain form for the anchor.
    QHTaskRepeat rule(const QHCalendar &calendar) const;
    // Whether the rule without counting from done is a plain interval, the only kind that may count
    // from done.
    bool offersCountFromDone(const QHCalendar &calendar) const;
    QString summary(const QHCalendar &calendar) const;
    // "Next: " and the next planned day, ", due " and the next due day, ", if done " and the day
    // counted from, as the user's locale writes "EEE d MMM".
    QString nextCaption(
        const std::optional<QDateTime> &planned, const std::optional<QDateTime> &due, const QHCalendar &calendar) const;
    // "on 15 March" for the anchor's day.
    QString yearDayCaption(const QHCalendar &calendar) const;

    // "day" … "year"; "days" … "years"; "M", "T", … "S"; "Monday" … "Sunday"; "1st" … "4th", "Last".
    static const QStringList &unitTitles();
    static const QStringList &unitPluralTitles();
    static const QStringList &dayLetters();
    static const QStringList &dayNames() { return QHTaskRepeat::dayNames(); }
    static const QStringList &ordinalTitles();
    // "1st" 1 … "31st" 31, then "Last Day" 0.
    static const QList<DateChoice> &dateChoices();

    // The start of the anchor's day.
    QDateTime anchor;
    int interval = 1;
    Unit unit = Unit::week;
    // ISO weekdays of a weekly rule.
    std::set<int> weekdays;
    MonthDay monthDay = MonthDay::date;
    // The day of the month for MonthDay::date, 0 for the last.
    int date = 1;
    // 1 to 4, 5 for the last, with its ISO weekday, for MonthDay::weekday.
    int ordinal = 1;
    int ordinalWeekday = 1;
    bool countsFromDone = false;

    friend bool operator==(const Custom &, const Custom &) = default;
};

size_t qHash(const QHTaskRepeat &rule, size_t seed = 0) noexcept;
