// The board's values: a task card and its list row, the drag payload, the groupings and sorts,
// the card order of each sort and the week grouping's days.

#include "QHCore/Properties/QHProjectTerms.h"
#include "Quillhive/TaskBoard/QHWeekTarget.h"
#include "Quillhive/TaskBoard/TaskBoardOrder.h"
#include "Quillhive/TaskBoard/TaskCard.h"
#include "tests/support/QHTestDates.h"

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

// Lets GoogleTest print a target in words when a check fails. It is found through the argument's
// own namespace, so it stands outside the anonymous namespace below.
inline void PrintTo(const QHWeekTarget &target, std::ostream *out)
{
    // Indexed by the kind's value, so the order must match the enum: day, later, no date. The
    // space after "day" parts it from the date that follows.
    const char *names[] { "day ", "later", "no date" };
    *out << names[int(target.kind())];
    // The other two kinds have no day to print.
    if (target.kind() == QHWeekTarget::Kind::day)
        PrintTo(target.date(), out);
}

// Prints ids as plain text without braces; like the printer above, it has to stay outside the
// anonymous namespace to be found.
inline void PrintTo(const QUuid &id, std::ostream *out)
{
    *out << id.toString(QUuid::WithoutBraces).toStdString();
}

namespace {

const QTimeZone berlin("Europe/Berlin");

// Takes the full date, unlike a helper bound to one month, because the cases below cross the end
// of the year and both clock changes.
QDateTime at(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin);
}

// Returns the given word and, as its plural, the same word with an s. The title test below reads
// just the singular.
class FixedTerms : public QHProjectTermsSource {
public:
    explicit FixedTerms(QString singular)
        : m_singular(std::move(singular))
    {
    }
    std::optional<QHProjectTermsSnapshot> load() override
    {
        return QHProjectTermsSnapshot(m_singular, m_singular + u's');
    }

private:
    QString m_singular;
};

// The optional arguments are positional, so a row that sets the note title has to fill the places
// before it, with {} for no date and no project. Every call makes a new random id, so two cards
// with the same arguments are still different tasks.
TaskCard card(const QString &text, qint64 priority = 0, const std::optional<QDateTime> &due = {},
    const std::optional<QString> &project = {}, qint64 status = 0, const QString &noteTitle = {}, qint64 paragraph = 0)
{
    TaskCard card;
    card.taskID = QUuid::createUuid();
    card.text = text;
    card.priority = priority;
    card.dateDue = due;
    card.project = project;
    card.statusRaw = status;
    card.noteTitle = noteTitle;
    card.paragraphIndex = paragraph;
    return card;
}

} // namespace

TEST(TaskBoardValues, ACardIsMadeFromAListItemAndGivesBackWhatTheEditorsUse)
{
    // The fields get different values where they could be mixed up: due on the 4th, scheduled on
    // the 2nd and done on the 3rd, so a swapped date would show.
    QHTaskListItem item;
    item.id = QUuid::createUuid();
    item.noteID = QUuid::createUuid();
    item.noteTitle = QStringLiteral("Errands");
    item.dailyDay = at(2025, 3, 1, 0);
    item.noteTags = QStringList { QStringLiteral("home") };
    // The text names the project Home while the project field says Home/Kitchen: the card must
    // take the field and leave the words of the text as they are.
    item.text = QStringLiteral("buy milk @shop project:Home");
    item.statusRaw = 1;
    item.priority = 3;
    item.due = at(2025, 3, 4);
    item.scheduled = at(2025, 3, 2);
    item.done = at(2025, 3, 3);
    item.project = QStringLiteral("Home/Kitchen");
    item.projectIsInherited = true;
    item.contexts = QStringList { QStringLiteral("shop") };
    // Comes back under another name: the card keeps it as its detail.
    item.comment = QStringLiteral("> oat milk");
    item.headingPath = QStringList { QStringLiteral("Saturday"), QStringLiteral("Shops") };
    item.paragraphIndex = 7;
    item.noteIsFavourite = true;
    item.noteModified = at(2025, 3, 1);

    const TaskCard card = TaskCard::fromItem(item);
    EXPECT_EQ(card.taskID, item.id);
    EXPECT_EQ(card.noteID, item.noteID);
    EXPECT_EQ(card.noteTitle, item.noteTitle);
    EXPECT_EQ(card.text, item.text);
    EXPECT_EQ(card.statusRaw, 1);
    EXPECT_EQ(card.priority, 3);
    EXPECT_EQ(card.dateDue, item.due);
    EXPECT_EQ(card.dateScheduled, item.scheduled);
    EXPECT_EQ(card.detail, item.comment);
    EXPECT_EQ(card.project, item.project);
    EXPECT_TRUE(card.projectIsInherited);
    EXPECT_EQ(card.contexts, item.contexts);
    EXPECT_EQ(card.paragraphIndex, 7);
    EXPECT_EQ(card.headingPath, item.headingPath);
    EXPECT_EQ(card.dailyDay, item.dailyDay);
    // The list item has no such value in this test, so a card made from one starts with it off.
    EXPECT_FALSE(card.calendarPlanned);

    // Back as a row: what the card holds, and nothing of the note it does not keep.
    QHTaskListItem expected = item;
    // The copy of the item keeps its other values, which are therefore expected back unchanged.
    // The tags, the done date, the favourite mark and the modified date were set above, so the
    // comparison shows that the card does not carry them.
    expected.noteTags = {};
    expected.done = std::nullopt;
    expected.noteIsFavourite = false;
    expected.noteModified = std::nullopt;
    EXPECT_EQ(card.listItem(), expected);
}

TEST(TaskBoardValues, TwoSnapshotsOfOneTaskAreOneCard)
{
    TaskCard first = card(QStringLiteral("call Ann"));
    // The copy keeps the task id; changing the text and the priority makes it a later state of the
    // same task.
    TaskCard second = first;
    second.text = QStringLiteral("call Ann back");
    second.priority = 3;
    // The same text under a new id, so equal words alone must not make two cards equal.
    const TaskCard other = card(QStringLiteral("call Ann"));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    // The set also needs a hash that agrees with the equality: were the text part of it, first and
    // second could both be kept and the size would be 3.
    EXPECT_EQ((QSet<TaskCard> { first, second, other }).size(), 2);
}

TEST(TaskBoardValues, TheDragPayloadKeepsOnlyTheTaskIDs)
{
    const QUuid a = QUuid::fromString(QStringLiteral("6f1c2a9e-0b7d-4e4a-9a61-3f2b8c1d0e55"));
    const QUuid b = QUuid::fromString(QStringLiteral("0a9b8c7d-6e5f-4a3b-8c2d-1e0f9a8b7c6d"));
    // Written in upper case without braces, parted by commas and in the order given.
    EXPECT_EQ(TaskCardDrag::encode({ a, b }),
        QByteArray("6F1C2A9E-0B7D-4E4A-9A61-3F2B8C1D0E55,0A9B8C7D-6E5F-4A3B-8C2D-1E0F9A8B7C6D"));
    EXPECT_EQ(TaskCardDrag::decode(TaskCardDrag::encode({ a, b })), (QList<QUuid> { a, b }));
    // Lower case is read as well. The word, the empty part and the number are skipped one by one,
    // so a bad part does not cost the good id beside it.
    EXPECT_EQ(TaskCardDrag::decode("not-a-uuid,6f1c2a9e-0b7d-4e4a-9a61-3f2b8c1d0e55,,42"), (QList<QUuid> { a }));
    EXPECT_TRUE(TaskCardDrag::decode("").isEmpty());
}

TEST(TaskBoardValues, GroupingsAndSortsAreMadeFromTheirRawValues)
{
    // Titles in the order of the raw values: the position in the list is the value passed to
    // taskBoardGrouping().
    const QStringList groupings { QStringLiteral("Status"), QStringLiteral("Priority"), QStringLiteral("Due Date"),
        QStringLiteral("Week") };
    for (int raw = 0; raw < int(groupings.size()); ++raw) {
        // An assertion that ends the test, because the next line dereferences the same optional.
        ASSERT_EQ(taskBoardGrouping(raw), allTaskBoardGroupings[raw]);
        EXPECT_EQ(title(*taskBoardGrouping(raw)), groupings[raw]);
    }
    // "Project" is the word used while no terms source is set, so this list has to be checked
    // before the fixed source goes in below.
    const QStringList sorts { QStringLiteral("Due Date"), QStringLiteral("Priority"), QStringLiteral("Note"),
        QStringLiteral("Status"), QStringLiteral("Project") };
    for (int raw = 0; raw < int(sorts.size()); ++raw) {
        ASSERT_EQ(taskBoardSort(raw), allTaskBoardSorts[raw]);
        EXPECT_EQ(title(*taskBoardSort(raw)), sorts[raw]);
    }
    // Four groupings use 0 to 3 and five sorts 0 to 4; the first value past the end and -1 give
    // nothing instead of a default.
    EXPECT_EQ(taskBoardGrouping(4), std::nullopt);
    EXPECT_EQ(taskBoardGrouping(-1), std::nullopt);
    EXPECT_EQ(taskBoardSort(5), std::nullopt);
    EXPECT_EQ(taskBoardSort(-1), std::nullopt);

    // The project sort speaks the user's word for a project, every word capitalised.
    QHProjectTerms::shared().setSource(std::make_shared<FixedTerms>(QStringLiteral("area of focus")));
    // The title is read while the fixed source is in place, and the source is removed before the
    // check, since the terms are shared with the other tests.
    const QString areaTitle = title(TaskBoardSort::byProject);
    QHProjectTerms::shared().setSource(nullptr);
    EXPECT_EQ(areaTitle, QStringLiteral("Area Of Focus"));
}

TEST(TaskBoardValues, CardOrderOfEachSort)
{
    // "neither" means that the sort sees the two cards as equal and puts neither first.
    enum class First { a, b, neither };
    // Each row pits the rule it names against a value that would decide the other way, such as a
    // high priority on the card that must lose. By priority, the texts count only when both cards
    // are undated: equal dates already end the comparison. By project, a card without one goes
    // last, even with a due date and the highest priority.
    const struct {
        const char *why;
        TaskBoardSort sort;
        TaskCard a;
        TaskCard b;
        First first;
    } cases[] {
        { "due: a dated card before an undated one of higher priority", TaskBoardSort::byDueDate,
            card(QStringLiteral("a"), 0, at(2025, 5, 9)), card(QStringLiteral("b"), 3), First::a },
        { "due: the earlier date", TaskBoardSort::byDueDate, card(QStringLiteral("a"), 3, at(2025, 5, 9)),
            card(QStringLiteral("b"), 0, at(2025, 5, 8)), First::b },
        { "due: equal dates, the higher priority", TaskBoardSort::byDueDate,
            card(QStringLiteral("a"), 1, at(2025, 5, 9)), card(QStringLiteral("b"), 2, at(2025, 5, 9)), First::b },
        { "due: both undated, High first", TaskBoardSort::byDueDate, card(QStringLiteral("a"), 3),
            card(QStringLiteral("b"), 1), First::a },
        { "due: undated and of one priority stay unordered", TaskBoardSort::byDueDate, card(QStringLiteral("a"), 2),
            card(QStringLiteral("b"), 2), First::neither },
        { "priority: the higher whatever the dates", TaskBoardSort::byPriority,
            card(QStringLiteral("a"), 1, at(2025, 5, 1)), card(QStringLiteral("b"), 2), First::b },
        { "priority: one priority, the earlier date", TaskBoardSort::byPriority,
            card(QStringLiteral("a"), 2, at(2025, 5, 9)), card(QStringLiteral("b"), 2, at(2025, 5, 1)), First::b },
        { "priority: equal dates end it, whatever the texts", TaskBoardSort::byPriority,
            card(QStringLiteral("apple"), 2, at(2025, 5, 9)), card(QStringLiteral("Banana"), 2, at(2025, 5, 9)),
            First::neither },
        { "priority: a dated card before an undated one", TaskBoardSort::byPriority, card(QStringLiteral("a"), 2),
            card(QStringLiteral("b"), 2, at(2025, 5, 9)), First::b },
        { "priority: undated, the texts without regard to case", TaskBoardSort::byPriority,
            card(QStringLiteral("Banana"), 2), card(QStringLiteral("apple"), 2), First::b },
        { "note: titles without regard to case", TaskBoardSort::byNote,
            card(QStringLiteral("a"), 0, {}, {}, 0, QStringLiteral("beta"), 1),
            card(QStringLiteral("b"), 0, {}, {}, 0, QStringLiteral("Alpha"), 9), First::b },
        { "note: one note, the earlier line", TaskBoardSort::byNote,
            card(QStringLiteral("a"), 0, {}, {}, 0, QStringLiteral("Inbox"), 4),
            card(QStringLiteral("b"), 0, {}, {}, 0, QStringLiteral("inbox"), 2), First::b },
        { "status: the lower status", TaskBoardSort::byStatus, card(QStringLiteral("a"), 3, {}, {}, 2),
            card(QStringLiteral("b"), 0, {}, {}, 1), First::b },
        { "status: one status, the higher priority", TaskBoardSort::byStatus, card(QStringLiteral("a"), 3, {}, {}, 1),
            card(QStringLiteral("b"), 0, {}, {}, 1), First::a },
        { "project: keys lower-cased", TaskBoardSort::byProject, card(QStringLiteral("a"), 0, {}, QStringLiteral("B")),
            card(QStringLiteral("b"), 0, {}, QStringLiteral("a")), First::b },
        { "project: one key in two cases, by due date", TaskBoardSort::byProject,
            card(QStringLiteral("a"), 3, at(2025, 5, 10), QStringLiteral("Work")),
            card(QStringLiteral("b"), 0, at(2025, 5, 9), QStringLiteral("work")), First::b },
        { "project: one key, undated, the higher priority", TaskBoardSort::byProject,
            card(QStringLiteral("a"), 1, {}, QStringLiteral("Work")),
            card(QStringLiteral("b"), 2, {}, QStringLiteral("WORK")), First::b },
        { "project: none after a letter", TaskBoardSort::byProject, card(QStringLiteral("a"), 3, at(2025, 5, 1)),
            card(QStringLiteral("b"), 0, {}, QStringLiteral("zeta")), First::b },
        { "project: none after a digit", TaskBoardSort::byProject, card(QStringLiteral("a")),
            card(QStringLiteral("b"), 0, {}, QStringLiteral("9 lives")), First::b },
    };
    for (const auto &c : cases) {
        // A comparison object made for one sort, called as "does the first card come before the
        // second".
        const TaskCardOrder before(c.sort);
        // Both directions are checked. With First::a the calls must give true and false, with
        // First::neither false twice; an order that said true both ways could not be used for
        // sorting.
        EXPECT_EQ(before(c.a, c.b), c.first == First::a) << c.why;
        EXPECT_EQ(before(c.b, c.a), c.first == First::b) << c.why;
    }
}

TEST(TaskBoardValues, WeekTargetsAreCalendarDays)
{
    // Chosen so that the seven days cross into the next year: four days on is 1 January and six
    // days on is 3 January.
    const QDate yearEnd(2025, 12, 28);
    const QList<QHWeekTarget> columns = QHWeekTarget::columns(yearEnd);
    ASSERT_EQ(columns.size(), 9);
    EXPECT_EQ(columns[0], QHWeekTarget::day(yearEnd));
    EXPECT_EQ(columns[4], QHWeekTarget::day(QDate(2026, 1, 1)));
    EXPECT_EQ(columns[6], QHWeekTarget::day(QDate(2026, 1, 3)));
    // The two columns after the days are the same whatever day the week starts on.
    EXPECT_EQ(columns[7], QHWeekTarget::later());
    EXPECT_EQ(columns[8], QHWeekTarget::noDate());
    // Day targets differ by their date, and the two targets without a date differ by their kind.
    EXPECT_NE(QHWeekTarget::day(yearEnd), QHWeekTarget::day(yearEnd.addDays(1)));
    EXPECT_NE(QHWeekTarget::later(), QHWeekTarget::noDate());
}

TEST(TaskBoardValues, APlanFallsOnTheCalendarDayItNames)
{
    // The calendar's zone decides on which day a moment falls, so it is passed along with the
    // plan.
    const QHCalendar calendar(berlin);
    // Whole calendar days are counted, not hours. From 28 December, 3 January at 23:59 is six days
    // ahead and still a day of the week shown, while 4 January at 00:00 is seven ahead and falls
    // under later.
    const struct {
        const char *why;
        // A plain date without an hour, so the result does not change in the course of the day.
        QDate today;
        // Nothing here means no plan, which gives the target without a date and not today.
        std::optional<QDateTime> planned;
        QHWeekTarget target;
    } cases[] {
        { "no plan", QDate(2025, 12, 28), std::nullopt, QHWeekTarget::noDate() },
        { "a past day counts as today", QDate(2025, 12, 28), at(2025, 12, 1), QHWeekTarget::day(QDate(2025, 12, 28)) },
        { "later today", QDate(2025, 12, 28), at(2025, 12, 28, 23, 59), QHWeekTarget::day(QDate(2025, 12, 28)) },
        { "across the year end", QDate(2025, 12, 28), at(2026, 1, 2), QHWeekTarget::day(QDate(2026, 1, 2)) },
        { "six days ahead, late", QDate(2025, 12, 28), at(2026, 1, 3, 23, 59), QHWeekTarget::day(QDate(2026, 1, 3)) },
        { "seven days ahead", QDate(2025, 12, 28), at(2026, 1, 4, 0), QHWeekTarget::later() },
        // Read in the calendar's zone: 23:30 in UTC is already the next day in Berlin.
        { "the calendar's day, not UTC's", QDate(2025, 12, 28), QDateTime(QDate(2025, 12, 31), QTime(23, 30), Qt::UTC),
            QHWeekTarget::day(QDate(2026, 1, 1)) },
        // A week with a 23-hour day: six days ahead are only 143 hours away.
        { "clocks forward, first hour", QDate(2025, 3, 29), at(2025, 4, 4, 0, 0),
            QHWeekTarget::day(QDate(2025, 4, 4)) },
        { "clocks forward, the short day", QDate(2025, 3, 29), at(2025, 3, 30, 3, 30),
            QHWeekTarget::day(QDate(2025, 3, 30)) },
        // A week with a 25-hour day: the last minutes of the sixth day are more than seven days away.
        { "clocks back, last minutes", QDate(2025, 10, 25), at(2025, 10, 31, 23, 30),
            QHWeekTarget::day(QDate(2025, 10, 31)) },
        { "clocks back, seventh day", QDate(2025, 10, 25), at(2025, 11, 1, 0, 0), QHWeekTarget::later() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHWeekTarget::of(c.planned, c.today, calendar), c.target) << c.why;

    // A card's plan is its scheduled day, else its due day.
    TaskCard planned = card(QStringLiteral("a"), 0, at(2025, 12, 29));
    // With no scheduled day set yet, the due day, the 29th, is used.
    EXPECT_EQ(QHWeekTarget::of(planned, QDate(2025, 12, 28), calendar), QHWeekTarget::day(QDate(2025, 12, 29)));
    // The due day stays on the card, so the move to the 31st shows that the scheduled day goes
    // first even when it is the later of the two.
    planned.dateScheduled = at(2025, 12, 31);
    EXPECT_EQ(QHWeekTarget::of(planned, QDate(2025, 12, 28), calendar), QHWeekTarget::day(QDate(2025, 12, 31)));
}
