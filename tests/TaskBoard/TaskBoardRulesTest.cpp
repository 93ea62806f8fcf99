// The board's rules as plain values: which cards the filters keep, the columns of each grouping
// and sort, the summary line, and a task line that changed elsewhere patched into the board.

#include "QHCore/Properties/QHProjectTerms.h"
#include "Quillhive/TaskBoard/TaskBoardColumns.h"
#include "Quillhive/TaskBoard/TaskBoardFilters.h"
#include "Quillhive/TaskBoard/TaskBoardLiveChange.h"
#include "Quillhive/TaskBoard/TaskBoardSummary.h"
#include "tests/support/QHTestDates.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Days and hours in these tests are read in this zone, so the expected columns do not depend on
// the zone of the machine that runs them.
const QHCalendar berlin(QTimeZone("Europe/Berlin"));

// Takes a day of March 2025 and a Berlin wall-clock time, noon if none is given. The result of
// moment() is dereferenced without a check, so the day must exist in March and the time must exist
// on that day.
QDateTime at(int day, int hour = 12, int minute = 0)
{
    return *berlin.moment(QDate(2025, 3, day), QTime(hour, minute));
}

// Saturday 15 March 2025, 10:00 in Berlin.
const QDateTime now = at(15, 10);

// Pads n with zeros to twelve decimal digits and uses them as the last group of the id, so idOf(9)
// ends in 000000000009. Decimal digits are valid hex digits, so the text parses as a UUID, and
// idsOf() can read the number back.
QUuid idOf(int n)
{
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// A card with a default for every field, so a test row names only what matters to it. Designated
// initialisers must follow the declaration order, so moving a field here can stop rows from
// compiling.
struct Card {
    int id = 0;
    QString text = QStringLiteral("task");
    qint64 status = 0;
    qint64 priority = 0;
    std::optional<QDateTime> due = {};
    std::optional<QDateTime> scheduled = {};
    std::optional<QString> project = {};
    QStringList contexts = {};
    QString note = QStringLiteral("Note");
    // Sets the note's id apart from its title: a row that changes only the title still belongs to
    // note 1001, and noteNumber 2 gives note 1002.
    int noteNumber = 1;
    std::optional<QString> detail = {};

    // The implicit conversion lets Card rows stand directly in a QList<TaskCard>. Adding 1000
    // keeps the note ids clear of the small task ids, and the paragraph index repeats the id,
    // which the fault text in the live change test relies on.
    operator TaskCard() const
    {
        TaskCard card;
        card.taskID = idOf(id);
        card.noteID = idOf(1000 + noteNumber);
        card.noteTitle = note;
        card.text = text;
        card.statusRaw = status;
        card.priority = priority;
        card.dateDue = due;
        card.dateScheduled = scheduled;
        card.project = project;
        card.contexts = contexts;
        card.detail = detail;
        card.paragraphIndex = id;
        return card;
    }
};

// Turns cards back into the small numbers given to idOf(), in the order of the list, so a
// comparison checks the order as well as the content.
QList<int> idsOf(const QList<TaskCard> &cards)
{
    QList<int> ids;
    // The last twelve characters are read in base ten and the leading zeros fall away:
    // 000000000007 gives 7.
    for (const TaskCard &card : cards)
        ids.append(int(card.taskID.toString(QUuid::WithoutBraces).right(12).toInt()));
    return ids;
}

// Gives the same singular and plural on every load, so the expected texts can spell the words out.
class FixedTerms : public QHProjectTermsSource {
public:
    std::optional<QHProjectTermsSnapshot> load() override
    {
        return QHProjectTermsSnapshot(QStringLiteral("area"), QStringLiteral("areas"));
    }
};

// Sets the default locale and the shared project terms for as long as the object lives. Both
// belong to the whole process, so the destructor has to undo them even when a test leaves early.
struct EnglishAreas {
    EnglishAreas()
    {
        // The American form puts a comma before the last "and", which the row with three statuses
        // expects.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QHProjectTerms::shared().setSource(std::make_shared<FixedTerms>());
    }
    ~EnglishAreas()
    {
        // Resets to no source and the C locale, not to whatever was set before the constructor
        // ran.
        QHProjectTerms::shared().setSource(nullptr);
        QLocale::setDefault(QLocale::c());
    }
};

} // namespace

TEST(TaskBoardRules, FiltersKeepTheCardsTheyName)
{
    // Card 1 has a project, 2 a project below it, 3 a project that merely starts with the same
    // letters, 4 no project and 5 an empty one. Cards 1 to 4 share note 1001; card 5 is on note
    // 1002.
    const QList<TaskCard> cards { Card {
                                      .id = 1, .text = QStringLiteral("buy milk"), .project = QStringLiteral("Work") },
        Card { .id = 2, .project = QStringLiteral("Work/Home"), .contexts = { QStringLiteral("office") } },
        Card { .id = 3, .project = QStringLiteral("Workshop"), .contexts = { QStringLiteral("home") } },
        Card { .id = 4, .status = 2, .note = QStringLiteral("Alpha plans") },
        Card { .id = 5, .status = 1, .project = QString(), .noteNumber = 2 } };
    struct Case {
        const char *name;
        TaskBoardFilters filters;
        // The ids of the notes that carry the chosen tag, handed over beside the filters. In the
        // tag row this is note 1002, so card 5 alone is kept.
        QSet<QUuid> tagNotes;
        QList<int> kept;
    };
    // Starts from default filters and lets the row's lambda change them, so whatever the lambda
    // does not touch stays off.
    const auto with = [](auto set) {
        TaskBoardFilters filters;
        set(filters);
        return filters;
    };
    const QList<Case> cases {
        { "no filter keeps all", {}, {}, { 1, 2, 3, 4, 5 } },
        { "a status", with([](TaskBoardFilters &f) {
             // Cards 1 to 3 have the default status 0 and drop out.
             f.statuses = { 1, 2 };
         }),
            {}, { 4, 5 } },
        { "a project takes its case and the projects under it, not a longer name",
            with([](TaskBoardFilters &f) { f.projects = { QStringLiteral("work") }; }), {}, { 1, 2 } },
        { "no project takes the missing and the empty one",
            with([](TaskBoardFilters &f) { f.projects = { QString() }; }), {}, { 4, 5 } },
        { "no context with a context", with([](TaskBoardFilters &f) {
             // The empty string stands for "no context", and the entries are alternatives: 1, 4
             // and 5 have no context, 3 has home, and 2 has just office and drops out.
             f.contexts = { QString(), QStringLiteral("home") };
         }),
            {}, { 1, 3, 4, 5 } },
        { "the note title is searched, in any case",
            with([](TaskBoardFilters &f) { f.text = QStringLiteral("ALPHA"); }), {}, { 4 } },
        { "the text is trimmed of spaces and tabs",
            with([](TaskBoardFilters &f) { f.text = QStringLiteral(" \tmilk "); }), {}, { 1 } },
        { "the project is searched", with([](TaskBoardFilters &f) { f.text = QStringLiteral("shop"); }), {}, { 3 } },
        { "a tag keeps the cards of its notes", with([](TaskBoardFilters &f) { f.tagPath = QStringLiteral("a"); }),
            { idOf(1002) }, { 5 } },
        { "filters combine", with([](TaskBoardFilters &f) {
             // Different filters must all hold: the project alone would keep 1 and 2, and the
             // context then leaves 2.
             f.projects = { QStringLiteral("Work") };
             f.contexts = { QStringLiteral("office") };
         }),
            {}, { 2 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(idsOf(TaskBoardFiltering::filtered(cards, c.filters, c.tagNotes)), c.kept) << c.name;

    // An empty set and a missing one mean opposite things: an empty scope keeps nothing, while
    // std::nullopt sets no limit and keeps all five cards.
    EXPECT_EQ(idsOf(TaskBoardFiltering::scoped(cards, QSet<QUuid> {})), QList<int> {}) << "an empty scope shows none";
    // The scope holds task ids, not note ids: card 3 shares its note with others that are not
    // kept.
    EXPECT_EQ(idsOf(TaskBoardFiltering::scoped(cards, QSet<QUuid> { idOf(3) })), QList<int> { 3 });
    EXPECT_EQ(idsOf(TaskBoardFiltering::scoped(cards, std::nullopt)).size(), 5);
}

TEST(TaskBoardRules, TagPathsAndTheTagBox)
{
    // Parent paths are added even if no tag names them: "work" comes from "work/projects" and
    // "work/b", appears once, and the empty tag adds nothing. The result is sorted.
    const QStringList paths = TaskBoardFiltering::tagPaths({ { QStringLiteral("work/projects"), {}, {} },
        { QStringLiteral("home"), {}, {} }, { QStringLiteral("work/b"), {}, {} }, { QString(), {}, {} } });
    EXPECT_EQ(paths,
        (QStringList { QStringLiteral("home"), QStringLiteral("work"), QStringLiteral("work/b"),
            QStringLiteral("work/projects") }));
    EXPECT_TRUE(TaskBoardFiltering::tagIsUnder(QStringLiteral("a/b"), QStringLiteral("a")));
    // The match needs a slash after the parent; a shared beginning is not enough.
    EXPECT_FALSE(TaskBoardFiltering::tagIsUnder(QStringLiteral("ab"), QStringLiteral("a")));
    const QStringList known { QStringLiteral("home"), QStringLiteral("work/projects") };
    // Part of a known path is enough to find it.
    EXPECT_EQ(TaskBoardFiltering::tagFilter(QStringLiteral("proj"), known), QStringLiteral("work/projects"));
    // A match in another case returns the known spelling, not the typed one.
    EXPECT_EQ(TaskBoardFiltering::tagFilter(QStringLiteral("Home"), known), QStringLiteral("home"));
    EXPECT_EQ(TaskBoardFiltering::tagFilter(QStringLiteral("\thome "), known), QStringLiteral("home"));
    // Text that matches no known path is kept as typed, while blank text means no tag filter at
    // all.
    EXPECT_EQ(TaskBoardFiltering::tagFilter(QStringLiteral("zzz"), known), QStringLiteral("zzz"));
    EXPECT_EQ(TaskBoardFiltering::tagFilter(QStringLiteral("  "), known), std::nullopt);
}

TEST(TaskBoardRules, ColumnsOfEachGrouping)
{
    // Chosen around now, Saturday 15 March at 10:00: card 2 is overdue, card 5 is due six days
    // ahead and card 6 seven. Card 4 has a status and a priority that no column stands for, and
    // card 8 is scheduled but has no due date.
    const QList<TaskCard> cards {
        Card { .id = 1, .priority = 1, .due = at(15, 16, 59) },
        Card { .id = 2, .priority = 3, .due = at(14) },
        Card { .id = 3, .status = 2, .priority = 2, .due = at(16) },
        Card { .id = 4, .status = 7, .priority = 9 },
        Card { .id = 5, .status = 1, .due = at(21) },
        Card { .id = 6, .due = at(22) },
        Card { .id = 7, .priority = 3, .due = at(16), .scheduled = at(17) },
        Card { .id = 8, .scheduled = at(1) },
    };
    // Reduces the columns to titles and card numbers, so one comparison covers the column order,
    // the cards in each column and their order.
    const auto layout = [](const QList<BoardColumn> &columns) {
        QList<std::pair<QString, QList<int>>> made;
        for (const BoardColumn &column : columns)
            made.append({ column.title, idsOf(column.tasks) });
        return made;
    };
    using Layout = QList<std::pair<QString, QList<int>>>;
    // In Not Started, 2 and 7 share priority 3 and the earlier due date goes first; 1 follows with
    // priority 1, then the dated 6 before the undated 8. Card 4, with status 7, lands in no
    // column.
    EXPECT_EQ(layout(TaskBoardColumns::statusColumns(cards, TaskBoardSort::byPriority)),
        (Layout {
            { "Not Started", { 2, 7, 1, 6, 8 } }, { "In Progress", { 5 } }, { "Done", { 3 } }, { "Cancelled", {} } }));
    // The finished card 3 still has its place here, under Medium, whereas the due date columns
    // below leave it out.
    EXPECT_EQ(layout(TaskBoardColumns::priorityColumns(cards, TaskBoardSort::byDueDate)),
        (Layout { { "High", { 2, 7 } }, { "Medium", { 3 } }, { "Low", { 1 } }, { "None", { 5, 6, 8 } } }));
    // The due day decides, not the scheduled one: card 7 is scheduled for the 17th but stands
    // under Tomorrow for its due day, the 16th. Card 8 has no due date and is missing.
    EXPECT_EQ(layout(TaskBoardColumns::dueDateColumns(cards, TaskBoardSort::byDueDate, now, berlin)),
        (Layout { { "Overdue", { 2 } }, { "Today", { 1 } }, { "Tomorrow", { 7 } }, { "This Week", { 5 } },
            { "Later", { 6 } } }));
    // The same cards seven hours later: card 1, due at 16:59, has moved out of Today and follows
    // card 2, which was due the day before.
    EXPECT_EQ(layout(TaskBoardColumns::dueDateColumns(cards, TaskBoardSort::byDueDate, at(15, 17), berlin)).first(),
        (std::pair<QString, QList<int>> { "Overdue", { 2, 1 } }))
        << "due today turns overdue at 17:00";
    // Seven day columns starting today, then Later and No date, which makes nine.
    const QList<BoardColumn> week = TaskBoardColumns::weekColumns(cards, TaskBoardSort::byDueDate, now, berlin);
    ASSERT_EQ(week.size(), 9);
    EXPECT_EQ(week[0].title, QStringLiteral("Today"));
    // Compared as a set, because this check is about which cards are there and not their order.
    // Card 5 is due on the 21st but is in progress, and card 8 was scheduled for the 1st.
    const QList<int> today = idsOf(week[0].tasks);
    EXPECT_EQ(QSet<int>(today.begin(), today.end()), (QSet<int> { 1, 2, 5, 8 }))
        << "what the task lists' Today tab shows: overdue, due today, in progress, scheduled before";
    // Card 7 is due that day but goes by its scheduled day, and card 3, also due then, is done.
    EXPECT_EQ(idsOf(week[1].tasks), QList<int> {}) << "due tomorrow but scheduled later";
    EXPECT_EQ(idsOf(week[2].tasks), QList<int> { 7 }) << "by the scheduled day, two days ahead";
    EXPECT_EQ(idsOf(week[7].tasks), QList<int> { 6 }) << "seven days ahead is later";
    EXPECT_EQ(week[7].title, QStringLiteral("Later"));
    EXPECT_EQ(week[8].title, QStringLiteral("No date"));
    // The target tells which day a column stands for: the second column is the day after now, and
    // the last one has no day.
    EXPECT_EQ(week[1].weekTarget, QHWeekTarget::day(QDate(2025, 3, 16)));
    EXPECT_EQ(week[8].weekTarget, QHWeekTarget::noDate());

    // The enum value is the index into the expected sizes, so the groupings must keep the order
    // Status, Priority, Due Date, Week.
    for (const TaskBoardGrouping grouping : allTaskBoardGroupings)
        EXPECT_EQ(TaskBoardColumns::columns(grouping, {}, TaskBoardSort::byDueDate, now, berlin).size(),
            (QList<qsizetype> { 4, 4, 5, 9 })[int(grouping)])
            << "empty columns are never left out";
    // The key joins the title and the raw status. A priority column has no status, so its second
    // part is -1.
    EXPECT_EQ(TaskBoardColumns::key(TaskBoardColumns::statusColumns({}, TaskBoardSort::byDueDate)[2]),
        QStringLiteral("Done|2"));
    EXPECT_EQ(TaskBoardColumns::key(TaskBoardColumns::priorityColumns({}, TaskBoardSort::byDueDate)[0]),
        QStringLiteral("High|-1"));
    const QList<BoardColumn> byDue = TaskBoardColumns::dueDateColumns(cards, TaskBoardSort::byDueDate, now, berlin);
    // Eight cards less the five shown leave three: 8 is undated, 3 is done, and 4 has an unknown
    // status. Card 4 has no due date either, but it is counted once, as done.
    EXPECT_EQ(TaskBoardColumns::hidden(cards, byDue), (TaskBoardColumns::Hidden { 1, 2 }))
        << "the undated card is undated; the done one and the unknown status count as done";
}

TEST(TaskBoardRules, TheSummarySaysWhatIsShownAndLeftOut)
{
    // Must be a named object: a temporary would restore the locale and the terms at the end of
    // this statement, before the lines are made.
    const EnglishAreas english;
    // Builds one column in which the first withProject cards have a project: columnOf(12, 5) gives
    // five with one and seven without.
    const auto columnOf = [](qsizetype cards, qsizetype withProject) {
        BoardColumn column;
        column.title = QStringLiteral("Done");
        for (qsizetype i = 0; i < cards; ++i) {
            Card card { .id = int(i) };
            if (i < withProject)
                card.project = QStringLiteral("Work");
            column.tasks.append(card);
        }
        return QList<BoardColumn> { column };
    };
    const auto with = [](auto set) {
        TaskBoardFilters filters;
        set(filters);
        return filters;
    };
    struct Case {
        const char *name;
        QList<BoardColumn> columns;
        TaskBoardFilters filters;
        TaskBoardSort sort;
        // The undated count comes first, then the done one: { 3, 4 } reads "3 undated" and "4
        // done".
        TaskBoardColumns::Hidden hidden;
        QString line;
    };
    // Taken from the class, so the rows check the wording and order of the parts and not which
    // separator is used.
    const QString sep = TaskBoardSummary::separator;
    const QList<Case> cases {
        { "one task, in a project", columnOf(1, 1), {}, TaskBoardSort::byDueDate, {},
            "1 task, all in areas" + sep + "grouped by Status" },
        { "none shown", columnOf(0, 0), {}, TaskBoardSort::byDueDate, {},
            "0 tasks, all in areas" + sep + "grouped by Status" },
        { "none in a project", columnOf(3, 0), {}, TaskBoardSort::byDueDate, {},
            "3 tasks, none in areas" + sep + "grouped by Status" },
        { "some in projects, sorted, statuses", columnOf(12, 5), with([](TaskBoardFilters &f) {
             // Names follow the status order, not the order given here, and 9 has no name and is
             // left out. The sort is added to the line too; sorting by due date is not mentioned.
             f.statuses = { 2, 0, 9 };
         }),
            TaskBoardSort::byPriority, {},
            "12 tasks — 5 in areas, 7 in none" + sep + "grouped by Status" + sep + "Not Started and Done only" + sep
                + "sorted by Priority" },
        { "three statuses in the American way", columnOf(1, 1), with([](TaskBoardFilters &f) {
             // Three names are joined as a list in the set locale. The sort in this row is by
             // project, and its title uses the user's word, "Area".
             f.statuses = { 3, 1, 0 };
         }),
            TaskBoardSort::byProject, {},
            "1 task, all in areas" + sep + "grouped by Status" + sep + "Not Started, In Progress, and Cancelled only"
                + sep + "sorted by Area" },
        { "statuses out of range add nothing", columnOf(1, 1), with([](TaskBoardFilters &f) { f.statuses = { 7 }; }),
            TaskBoardSort::byDueDate, {}, "1 task, all in areas" + sep + "grouped by Status" },
        { "projects, tag, contexts, text", columnOf(2, 2), with([](TaskBoardFilters &f) {
             // With a project filter the line names the projects in place of the count of cards in
             // and outside them. The empty entry becomes "no area" and comes first, and the others
             // are sorted.
             f.projects = { QStringLiteral("b/x"), QString(), QStringLiteral("a") };
             f.tagPath = QStringLiteral("work/x");
             f.contexts = { QStringLiteral("office"), QString() };
             // Quoted as typed, leading space included, although the filter itself trims the text.
             f.text = QStringLiteral(" milk");
         }),
            TaskBoardSort::byNote, {},
            "2 tasks in no area, a, b/x" + sep + "grouped by Status" + sep + "tag #work/x" + sep
                + "context (no context) @office" + sep + "matching \u201C milk\u201D" + sep + "sorted by Note" },
        { "hidden counts in order", columnOf(1, 1), {}, TaskBoardSort::byDueDate, { 3, 4 },
            "1 task, all in areas" + sep + "grouped by Status" + sep + "3 undated not shown" + sep
                + "4 done not shown" },
        { "exactly the cap", columnOf(200, 200), {}, TaskBoardSort::byDueDate, {},
            "200 tasks, all in areas" + sep + "grouped by Status" },
        { "over the cap", columnOf(201, 201), {}, TaskBoardSort::byDueDate, {},
            "201 tasks, all in areas" + sep + "grouped by Status" + sep + "first 200 of each column shown" },
    };
    // The last two rows sit on either side of the cap: 200 cards add no remark, while 201 add one
    // and the total still says 201.
    for (const Case &c : cases)
        EXPECT_EQ(TaskBoardSummary::line(c.columns, c.hidden, c.filters, TaskBoardGrouping::byStatus, c.sort), c.line)
            << c.name;
}

TEST(TaskBoardRules, ALiveChangePatchesTheCardOnTheBoard)
{
    // Card 1 has a detail that is present but empty and card 2 has none, which the first two rows
    // tell apart. Cards 1 and 2 are on note 1001, card 3 on note 1002.
    const QList<TaskCard> board { Card { .id = 1, .detail = QString() }, Card { .id = 2, .priority = 1 },
        Card { .id = 3, .status = 1, .noteNumber = 2 } };
    // Builds a change that agrees with the board's card in priority and status, so a row differs
    // only in what its lambda sets.
    const auto change = [](int id, auto set) {
        QHTaskLiveChange made;
        made.taskID = idOf(id);
        // Also used for card 3, which is on another note; its row still takes the card off, so the
        // task id is what finds it.
        made.noteID = idOf(1001);
        // Without the matching priority and status, the change for card 2 would count as a real
        // one and the "unchanged" row would fail.
        made.state.priority = id == 2 ? 1 : 0;
        made.state.statusRaw = id == 3 ? 1 : 0;
        set(made);
        return made;
    };
    using Outcome = TaskBoardLiveChange::Outcome;
    struct Case {
        const char *name;
        QHTaskLiveChange change;
        // An empty set means no status filter, unlike an empty scope, which lets nothing through.
        QSet<qint64> statuses;
        std::optional<QSet<QUuid>> scope;
        Outcome outcome;
        QList<int> after;
    };
    // For a task that is not on the board the outcome depends on the change: typing, or a task
    // outside the scope, is ignored, and anything else is reported as missing.
    const QList<Case> cases {
        { "no comments on a card without detail is no change", change(2, [](auto &c) { c.comments = QStringList {}; }),
            {}, {}, Outcome::unchanged, { 1, 2, 3 } },
        { "an empty detail is not the same as none", change(1, [](auto &c) { c.comments = QStringList {}; }), {}, {},
            Outcome::applied, { 1, 2, 3 } },
        { "a status outside the filter takes the card off", change(3, [](auto &c) { c.state.statusRaw = 2; }), { 0, 1 },
            {}, Outcome::applied, { 1, 2 } },
        { "a typing change for a card not on the board",
            change(9, [](auto &c) { c.origin = QHTaskLiveChange::Origin::typing; }), {}, {}, Outcome::ignored,
            { 1, 2, 3 } },
        { "outside the scope", change(9, [](auto &) {}), {}, QSet<QUuid> { idOf(1) }, Outcome::ignored, { 1, 2, 3 } },
        { "a semantic change for a card not on the board", change(9, [](auto &) {}), {}, {}, Outcome::missing,
            { 1, 2, 3 } },
    };
    for (const Case &c : cases) {
        // A fresh copy for each row, because apply() changes the list in place and the status row
        // removes card 3.
        QList<TaskCard> cards = board;
        EXPECT_EQ(TaskBoardLiveChange::apply(cards, c.change, c.statuses, c.scope).outcome, c.outcome) << c.name;
        EXPECT_EQ(idsOf(cards), c.after) << c.name;
    }

    QList<TaskCard> cards = board;
    // Set beforehand, so that finding it false afterwards shows that the patch cleared it.
    cards[1].calendarPlanned = true;
    const QHTaskLiveChange patched = change(2, [](auto &c) {
        c.text = QStringLiteral("new words");
        // Joined by a line break these make 251 characters; the cut to 200 leaves 150, the break
        // and 49 of the second comment.
        c.comments = QStringList { QString(150, u'a'), QString(100, u'b') };
        c.state.dueDate = at(20);
    });
    TaskBoardLiveChange::apply(cards, patched, {}, {});
    EXPECT_EQ(cards[1].text, QStringLiteral("new words"));
    EXPECT_EQ(cards[1].dateDue, at(20));
    EXPECT_EQ(cards[1].detail, QString(150, u'a') + u'\n' + QString(49, u'b')) << "cut to 200 characters";
    EXPECT_FALSE(cards[1].calendarPlanned);

    // The fault text lists the board's cards of the change's note, 1 and 2, by the first eight
    // digits of the id and the paragraph index. The total of 3 also counts card 3, from the other
    // note.
    const TaskBoardLiveChange::Result missing = TaskBoardLiveChange::apply(cards, change(9, [](auto &) {}), {}, {});
    EXPECT_EQ(missing.fault,
        QStringLiteral("TASK-BUS consume: 00000000-0000-0000-0000-000000000009 NOT on board — same-note cards: "
                       "[00000000@1, 00000000@2] (3 total on board)"));
}
