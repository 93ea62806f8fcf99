#pragma once
// The pure functions of the task lists: the words and metadata tokens of a task text and a task's
// place in its note, the six tabs with their sections, the marks of a task against today, the
// Today count, the order of task rows, the rows of a tab with its folds, and the records that join
// a finished repeating task to its next instance. None of them reads the clock: each takes the
// present moment and a calendar, and all may run on any thread.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/TaskLists/QHTaskListItem.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <variant>

class QHUserDefaults;

namespace QHTaskLists {

// ---- Words, metadata tokens and context ----

// Every metadata keyword ("due", "done", "priority", "scheduled", "started", "repeat", "context",
// "id", then the current project words) escaped and joined with "|", made afresh on each call so
// that a changed project word counts at once.
QString metadataKeywordAlternation();
// The text with every metadata token and the white space before it removed, trimmed of spaces
// and tabs; may be empty.
QString wordsOnly(const QString &text);
// wordsOnly, or the whole text when that is empty.
QString words(const QString &text);
// The metadata tokens in order of appearance.
QStringList metadataTokens(const QString &text);
// The new words (on one line) followed by the old text's tokens whose keywords the new words do
// not name.
QString text(const QString &oldText, const QString &newWords);
// The line of the task among the note's lines: its own line while that still holds the task,
// else the first line with the same text, else the first with the same words.
std::optional<qsizetype> lineIndex(const QHTaskListItem &item, const QStringList &lines);

// A task shown within a few lines of its note.
struct Context {
    // The nearest heading above the task when it lies above the shown lines.
    std::optional<QString> heading;
    QStringList lines;
    qsizetype taskLine = 0;
    QStringList comments;
    friend bool operator==(const Context &, const Context &) = default;
};
std::optional<Context> context(const QHTaskListItem &item, const QString &body, int before, int after);

// ---- Tabs, sections and marks ----

enum class Tab { inbox, today, upcoming, projects, all, done };
inline constexpr std::array<Tab, 6> allTabs { Tab::inbox, Tab::today, Tab::upcoming, Tab::projects, Tab::all,
    Tab::done };
QString rawValue(Tab tab);
// Exactly the six raw values, case and all.
std::optional<Tab> tabFromRawValue(const QString &rawValue);
QString title(Tab tab);
// What a tab with no sections says.
QString emptyText(Tab tab);

struct Section {
    QString id;
    QString title;
    // The sections after one with a greater depth, up to the next of equal or smaller depth, are
    // its sub-sections.
    int depth = 0;
    // Shown dimmed and left out of the tab's count.
    bool isDimmed = false;
    QList<QHTaskListItem> items;
    bool isNote = false;
    bool isFavourite = false;
    int overdueCount = 0;
    int dueTodayCount = 0;
    bool startsFolded = false;
    // Shows its first tasks and a "more" row until the user expands it.
    bool limitsTasks = false;
    friend bool operator==(const Section &, const Section &) = default;
};

// How a task stands against today.
struct Marks {
    int rawValue = 0;

    static constexpr int overdue = 1;
    static constexpr int dueToday = 2;
    static constexpr int lateToStart = 4;
    static constexpr int startsToday = 8;
    static constexpr int inProgress = 16;
    static constexpr int plannedAfterDue = 32;

    bool contains(int mark) const { return (rawValue & mark) == mark; }
    bool isEmpty() const { return rawValue == 0; }
    friend bool operator==(const Marks &, const Marks &) = default;
};

inline constexpr int firstTasksShown = 10;
inline const QString dailyNotesGroupTitle = QStringLiteral("Daily Notes");

Marks marks(const QHTaskListItem &item, const QDateTime &now, const QHCalendar &calendar);
// Open, and overdue, due today, scheduled today or before, or in progress without a scheduled day.
bool isOnToday(const QHTaskListItem &item, const QDateTime &now, const QHCalendar &calendar);
struct TodayCount {
    int count = 0;
    int overdue = 0;
    friend bool operator==(const TodayCount &, const TodayCount &) = default;
};
TodayCount todayCount(const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar);
// The start of the scheduled day, else of the due day.
std::optional<QDateTime> upcomingDay(const QHTaskListItem &item, const QHCalendar &calendar);
// The day as the user's locale writes "EEE d MMM", after "Today · ", "Tomorrow · " or
// "Yesterday · " when relative and it is one of those.
QString dayTitle(const QDateTime &day, const QHCalendar &calendar, bool relative, const QDateTime &now);

// The order of task rows: higher priority, then dated before undated and the earlier due date,
// then note title (case-insensitive, in the user's language, numbers by value), then line.
bool taskOrder(const QHTaskListItem &lhs, const QHTaskListItem &rhs);

// The note titles of a list of items ranked once, so that sorting many rows compares numbers.
class TitleOrder {
public:
    explicit TitleOrder(const QList<QHTaskListItem> &items);
    // Equal ranks for titles that compare the same; titles of other items rank after all others.
    int rank(const QString &title) const { return m_ranks.value(title, m_ranks.size()); }

private:
    QHash<QString, int> m_ranks;
};
// The items stably sorted by taskOrder.
QList<QHTaskListItem> sortedInTaskOrder(QList<QHTaskListItem> items, const TitleOrder &order);

// ---- The six tabs ----

// Open, in a daily note, with no project and no dates.
bool isInInbox(const QHTaskListItem &item);
QList<Section> inboxSections(const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar);
QList<Section> todaySections(const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar,
    const TitleOrder *order = nullptr);
QList<Section> upcomingSections(const QList<QHTaskListItem> &items, const QDateTime &now,
    const QHCalendar &calendar, const TitleOrder *order = nullptr);
QList<Section> projectSections(const QList<QHTaskListItem> &items, const TitleOrder *order = nullptr);
QList<Section> allSections(const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar);
QList<Section> doneSections(const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar,
    const TitleOrder *order = nullptr);
QList<Section> sections(Tab tab, const QList<QHTaskListItem> &items, const QDateTime &now,
    const QHCalendar &calendar, const TitleOrder *order = nullptr);
// The tasks of the tab's sections that are not dimmed.
int count(Tab tab, const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar);
int count(const QList<Section> &sections);
// Project path keys ordered component by component, a parent right before its sub-paths.
bool projectPathPrecedes(const QString &lhs, const QString &rhs);

// ---- Rows and folds ----

struct HeaderRow {
    Section section;
    bool folded = false;
    // Tasks of the section and its sub-sections after the find's filter.
    int shown = 0;
    friend bool operator==(const HeaderRow &, const HeaderRow &) = default;
};
struct TaskRow {
    QHTaskListItem task;
    bool dimmed = false;
    friend bool operator==(const TaskRow &, const TaskRow &) = default;
};
// Closes a section cut short: how many of its tasks are not shown.
struct MoreRow {
    QString sectionID;
    int hidden = 0;
    friend bool operator==(const MoreRow &, const MoreRow &) = default;
};
using Row = std::variant<HeaderRow, TaskRow, MoreRow>;

struct Rows {
    QList<Row> rows;
    // Tasks of all sections after the find's filter, hidden by folds and cuts or not.
    int taskCount = 0;
};
// matches is given only while the user finds; expanded holds the ids of sections shown whole.
Rows rows(const QList<Section> &sections, const std::function<bool(const Section &)> &isFolded,
    const std::function<bool(const QHTaskListItem &)> &matches, const QSet<QString> &expanded);

// Which section headers are folded, per tab (by its raw value): those the user folded, those
// that start folded and the user opened, and those folded during the find, which is never kept.
struct Folds {
    using Map = QHash<QString, QSet<QString>>;
    Map folded;
    Map opened;
    Map whileFinding;

    static inline const QString foldedKey = QStringLiteral("QHTasksViewFolded");
    static inline const QString openedKey = QStringLiteral("QHTasksViewOpened");

    Folds() = default;
    Folds(Map folded, Map opened);
    static Folds load(const QHUserDefaults &defaults);
    void save(QHUserDefaults &defaults) const;

    bool isFolded(const Section &section, Tab tab, bool finding) const;
    void toggle(const Section &section, Tab tab, bool finding, const QList<Section> &sections);
    void setAll(bool fold, Tab tab, bool finding, const QList<Section> &sections);
    bool allFolded(const QList<Section> &sections, Tab tab, bool finding) const;
    void endFind() { whileFinding.clear(); }

    // A tab without an entry reads as one with an empty set.
    bool operator==(const Folds &other) const;
};

// ---- Moved-on records ----

// A finished repeating task joined to its next instance.
struct MovedOn {
    QUuid finishedID;
    QUuid nextID;
    // 2 done or 3 cancelled.
    int status = 2;
    // The next instance's scheduled date.
    std::optional<QDateTime> next;
    friend bool operator==(const MovedOn &, const MovedOn &) = default;
};
inline constexpr double movedOnSeconds = 4;
inline constexpr double movedOnWaitSeconds = 10;

// The text holds a "repeat:" token whose rule parses.
bool hasRepeatRule(const QString &text);
struct MovedOnResult {
    QList<MovedOn> moves;
    // Finished repeating tasks whose next instance has not been seen yet.
    QList<QHTaskListItem> waiting;
};
MovedOnResult movedOn(
    const QList<QHTaskListItem> &before, const QList<QHTaskListItem> &after, const QList<QHTaskListItem> &waiting);

} // namespace QHTaskLists
