// The task actions of quillhive-intents over a collection of tasks at known moments: Get Tasks and
// its filters, the due windows, Overdue and Today's Tasks with their sentences, the task query and
// the ready-made phrases.

#include "tests/support/QHIntentsFixture.h"

#include "QHIntents/QHGetTasksIntent.h"
#include "QHIntents/QHIntentQueries.h"
#include "QHIntents/QHShortcutsProvider.h"
#include "QHIntents/QHTaskValues.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/TaskLists/QHTaskListItem.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The task collection registered as this process's default, before anything reads the registry.
class TaskCollection : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The expected sentences and dates below are written in US English, so the default locale
        // is fixed here instead of being taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_dir = std::make_unique<QTemporaryDir>();
        const QString folder = m_dir->filePath(QStringLiteral("Tasks"));
        // The tests read a copy inside the temporary folder, and the registry record below points
        // at that copy, not at the fixture folder.
        QHIntentsFixture::copyFolder(QHTest::fixturePath(QStringLiteral("Intents/tasks")), folder);
        const QJsonObject registry { { QStringLiteral("activeCollectionID"), QHIntentsFixture::kFirstID },
            { QStringLiteral("collections"),
                QJsonArray { QHIntentsFixture::record(QHIntentsFixture::kFirstID, QStringLiteral("Tasks"), folder, true) } } };
        // The local QFile closes when SetUp returns, which flushes the JSON to disk before the
        // first test can cause the registry to be read.
        QFile file(QHCollectionStore::registryFilePath());
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(registry).toJson());
    }

private:
    // Held by the environment because QTemporaryDir deletes its folder when destroyed: as a local
    // of SetUp it would take the collection away before any test ran.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Registered during static initialization, so that SetUp runs before every test in the program.
// Google Test takes ownership of the object, hence the plain new with no delete.
[[maybe_unused]] ::testing::Environment *const g_tasks = ::testing::AddGlobalTestEnvironment(new TaskCollection);

// Wednesday 12 March 2025 at the hour, in the user's zone.
QDateTime at(int hour, int day = 12)
{
    // All moments fall in March 2025. The 12th is a Wednesday, which the expected "due Monday" and
    // "due yesterday" depend on.
    return QDateTime(QDate(2025, 3, day), QTime(hour, 0));
}

QStringList titles(const QList<QHTaskEntity> &entities)
{
    // Keeps the order of the entities, so comparing the list checks the sorting as well as the
    // selection.
    QStringList list;
    for (const QHTaskEntity &entity : entities)
        list.append(entity.displayRepresentation().title);
    return list;
}

QStringList titles(const QHIntentResult &result)
{
    // Reads the listed lines and not the spoken dialog, which the tests compare separately.
    QStringList list;
    for (const QHIntentEntityLine &line : result.lines)
        list.append(line.title);
    return list;
}

using Filter = QHTaskFilter::Case;

// Unless a test says otherwise, no project or context is asked for, and the time is noon on the
// 12th, before the 17:00 moment at which today's tasks become overdue.
QStringList fetched(Filter filter, int limit = 100, const std::optional<QString> &project = {},
    const std::optional<QString> &context = {}, const QDateTime &now = at(12))
{
    return titles(QHGetTasksIntent::fetchTaskEntities(filter, limit, std::nullopt, project, context, now));
}

} // namespace

TEST(TaskIntents, GetTasksFiltersByStatusDueProjectAndContext)
{
    // Tasks without a due date first, then the earliest, the higher priority first among equals;
    // nothing of the archived or trashed note.
    EXPECT_EQ(fetched(Filter::open),
        QStringList({ "Someday task", "Fix the tap", "Pay rent", "Buy milk", "Weed beds", "Call the bank", "Plan holiday",
            "Renew passport" }));
    EXPECT_EQ(fetched(Filter::done), QStringList({ "Old done task", "Post the letter" }));
    // Eight open and two done tasks make ten; the eleventh is "Cancelled errand", which is neither
    // open nor done and so appears in neither list above.
    EXPECT_EQ(fetched(Filter::all).size(), 11);
    // The due filters do not look at the status alone: the done "Post the letter" is listed with
    // the open tasks of the day.
    EXPECT_EQ(fetched(Filter::dueToday), QStringList({ "Buy milk", "Weed beds", "Post the letter" }));
    // "Fix the tap" was due on Monday the 10th of this same week and is still left out, so the
    // filter does not reach back to days already past.
    EXPECT_EQ(fetched(Filter::dueThisWeek),
        QStringList({ "Buy milk", "Weed beds", "Post the letter", "Call the bank", "Plan holiday" }));
    EXPECT_EQ(fetched(Filter::overdue), QStringList({ "Fix the tap", "Pay rent" }));
    // From 17:00 today's open tasks are overdue too.
    EXPECT_EQ(fetched(Filter::overdue, 100, {}, {}, at(17)), QStringList({ "Fix the tap", "Pay rent", "Buy milk", "Weed beds" }));
    // Whole project names, any case: not Home/Garden. A context among several.
    EXPECT_EQ(fetched(Filter::all, 100, QStringLiteral("HOME")), QStringList({ "Fix the tap", "Pay rent" }));
    // A null QString is still a present optional, unlike the {} used elsewhere. It must filter
    // nothing, just like passing no project.
    EXPECT_EQ(fetched(Filter::all, 100, QString()), fetched(Filter::all));
    EXPECT_EQ(fetched(Filter::all, 100, {}, QStringLiteral("errands")), QStringList({ "Fix the tap" }));
    // The limit is applied after sorting: these are the first two titles of the full open list.
    EXPECT_EQ(fetched(Filter::open, 2), QStringList({ "Someday task", "Fix the tap" }));
    // A limit of 0 gives one task, neither an empty list nor the whole one.
    EXPECT_EQ(fetched(Filter::open, 0), QStringList({ "Someday task" }));

    const QList<QHTaskEntity> tap = QHGetTasksIntent::fetchTaskEntities(Filter::overdue, 1, std::nullopt, {}, {}, at(12));
    // Stops the test here if the list is empty, since first() below needs an element.
    ASSERT_EQ(tap.size(), 1);
    EXPECT_TRUE(tap.first().isOverdue);
    EXPECT_EQ(tap.first().status, QHIntents::QHTaskStatus::inProgress);
    EXPECT_EQ(tap.first().priority, QHIntents::QHTaskPriority::medium);
    // The index keeps contexts lower-cased.
    EXPECT_EQ(tap.first().contexts, QStringList({ "errands", "phone" }));
    EXPECT_EQ(tap.first().noteUUID(), QUuid::fromString(QStringLiteral("7A5C0000-0000-4000-8000-000000000001")));
    // The subtitle joins the status box, the priority and the due date with middle dots; parts
    // that a task lacks are left out, as the last check on the odd item shows.
    EXPECT_EQ(tap.first().displayRepresentation().subtitle, QStringLiteral("[/] \u00B7 [medium] \u00B7 due Mar 10, 2025"));
    const QJsonObject json = tap.first().toJson();
    EXPECT_EQ(json.value("status").toString(), QStringLiteral("inProgress"));
    EXPECT_EQ(json.value("priority").toString(), QStringLiteral("medium"));
    EXPECT_EQ(json.value("project").toString(), QStringLiteral("home"));
    // The comparison is case-sensitive, so the id must be written in upper case and without
    // braces.
    EXPECT_EQ(json.value("noteID").toString(), QStringLiteral("7A5C0000-0000-4000-8000-000000000001"));
    // Only the year and month are compared: the 10th stays in March whichever zone the text is
    // written in.
    EXPECT_TRUE(json.value("dueDate").toString().startsWith(QStringLiteral("2025-03-")));
    // The key has to be present with a null value. For a missing key QJsonObject gives an
    // undefined value, whose isNull() is false.
    EXPECT_TRUE(json.value("doneDate").isNull());
}

TEST(TaskIntents, DueWindowsAndTheirSentences)
{
    using Window = QHDueWindowOption::Case;
    // The moment is passed to perform, so the same collection can be looked at before and after
    // 17:00 without touching the system clock.
    const auto due = [](Window window, const QDateTime &now, int days = 3) { return QHGetTasksDueIntent({ window, days }).perform(now); };
    const QHIntentResult today = due(Window::today, at(12));
    // Unlike the dueToday filter of Get Tasks, the window leaves out the done "Post the letter".
    EXPECT_EQ(titles(today), QStringList({ "Buy milk", "Weed beds" }));
    // The full sentence names the tasks, while the supporting one gives only the count.
    EXPECT_EQ(today.dialog->full, QStringLiteral("2 tasks due today: Buy milk. Weed beds."));
    EXPECT_EQ(today.dialog->supporting, QStringLiteral("2 tasks due today."));
    // At 17:00 they move from today to overdue.
    EXPECT_EQ(due(Window::today, at(17)).dialog->full, QStringLiteral("Nothing due today."));
    EXPECT_EQ(titles(due(Window::overdue, at(17))), QStringList({ "Fix the tap", "Pay rent", "Buy milk", "Weed beds" }));
    // Overdue tasks carry their day relative to the given moment: seen from Wednesday the 12th,
    // the 11th is "yesterday" and the 10th is "Monday".
    EXPECT_EQ(due(Window::overdue, at(12)).dialog->full,
        QStringLiteral("2 tasks overdue: Fix the tap, due Monday. Pay rent, due yesterday."));
    // A single task is spelled out as "One task" instead of "1 tasks".
    EXPECT_EQ(due(Window::tomorrow, at(12)).dialog->full, QStringLiteral("One task due tomorrow: Call the bank."));
    EXPECT_EQ(titles(due(Window::thisWeek, at(12))), QStringList({ "Buy milk", "Weed beds", "Call the bank", "Plan holiday" }));
    // Two days reach tomorrow's "Call the bank" but not "Plan holiday", which the thisWeek window
    // above does include.
    EXPECT_EQ(titles(due(Window::nextDays, at(12), 2)), QStringList({ "Buy milk", "Weed beds", "Call the bank" }));
    // With 0 days the window still covers today, and the sentence repeats the number as it was
    // given.
    const QHIntentResult one = due(Window::nextDays, at(12), 0);
    EXPECT_EQ(titles(one), QStringList({ "Buy milk", "Weed beds" }));
    EXPECT_TRUE(one.dialog->supporting.endsWith(QStringLiteral("due in the next 0 days.")));
}

TEST(TaskIntents, OverdueAndTodaysTasksSpeakTheirLists)
{
    // On 1 March nothing is late yet, as the earliest overdue task was due on the 10th.
    const QHIntentResult none = QHGetOverdueTasksIntent({ 100, std::nullopt }).perform(at(12, 1));
    EXPECT_TRUE(none.lines.isEmpty());
    EXPECT_EQ(none.dialog->full, QStringLiteral("You have no overdue tasks. Nice work."));
    // With nothing to list, the short and the full sentence are the same.
    EXPECT_EQ(none.dialog->supporting, none.dialog->full);
    EXPECT_EQ(titles(QHGetOverdueTasksIntent({ 1, std::nullopt }).perform(at(12))), QStringList({ "Fix the tap" }));

    // Done tasks due today count; the answer never says their day.
    const QHIntentResult today = QHGetTodaysTasksIntent({ 100, std::nullopt }).perform(at(18));
    EXPECT_EQ(titles(today), QStringList({ "Buy milk", "Weed beds", "Post the letter" }));
    EXPECT_EQ(today.dialog->full, QStringLiteral("3 tasks due today: Buy milk. Weed beds. Post the letter."));
    const QHIntentResult two = QHGetTodaysTasksIntent({ 2, std::nullopt }).perform(at(18));
    // The count is taken after the limit: three tasks are due, two are returned, and the sentence
    // says 2.
    EXPECT_EQ(two.dialog->supporting, QStringLiteral("2 tasks due today."));
    EXPECT_EQ(QHGetTodaysTasksIntent({ 100, std::nullopt }).perform(at(12, 20)).dialog->full, QStringLiteral("Nothing due today."));
}

TEST(TaskIntents, TheTaskQueryOffersOpenTasksFirst)
{
    // Positions 0 to 7 are open tasks and 8 to 10 are done or cancelled ones. The id lookups at
    // the end of this test pick from both groups by position, so a changed fixture can shift them.
    const QList<QHTaskEntity> suggested = QHTaskQuery::suggestedEntities(at(12));
    EXPECT_EQ(titles(suggested),
        QStringList({ "Someday task", "Fix the tap", "Pay rent", "Buy milk", "Weed beds", "Call the bank", "Plan holiday",
            "Renew passport", "Old done task", "Cancelled errand", "Post the letter" }));
    // Trimmed of spaces and tabs only; open first, undated last in each group.
    EXPECT_EQ(titles(QHTaskQuery::entities(QStringLiteral(" \tBANK\t "), at(12))), QStringList({ "Call the bank" }));
    EXPECT_EQ(titles(QHTaskQuery::entities(QStringLiteral("task"), at(12))), QStringList({ "Someday task", "Old done task" }));
    // The line break survives the trimming and becomes part of the search text, so no title
    // matches.
    EXPECT_TRUE(QHTaskQuery::entities(QStringLiteral("bank\n"), at(12)).isEmpty());
    // Text that trims to nothing finds nothing; it does not fall back to the suggestions.
    EXPECT_TRUE(QHTaskQuery::entities(QStringLiteral("   "), at(12)).isEmpty());
    // By id: done tasks too, each once, unknown ids dropped.
    const QUuid done = suggested.at(8).id;
    const QUuid open = suggested.at(0).id;
    EXPECT_EQ(titles(QHTaskQuery::entities(QList<QUuid> { done, done, QUuid::createUuid(), open }, at(12))).size(), 2);
    // The spelled-out list type selects the overload that takes ids, not the one that takes search
    // text.
    EXPECT_TRUE(QHTaskQuery::entities(QList<QUuid> {}, at(12)).isEmpty());
}

TEST(TaskIntents, StatusPriorityAndWindowsByTheirValues)
{
    using namespace QHIntents;
    // The qint64 casts choose the overloads for stored numbers. Those always give a value: 7 and
    // -1 fall back to notStarted, and priority 4, one past high, falls back to none.
    EXPECT_EQ(taskStatus(qint64(2)), QHTaskStatus::done);
    EXPECT_EQ(taskStatus(qint64(7)), QHTaskStatus::notStarted);
    EXPECT_EQ(taskStatus(qint64(-1)), QHTaskStatus::notStarted);
    EXPECT_EQ(taskPriority(qint64(3)), QHTaskPriority::high);
    EXPECT_EQ(taskPriority(qint64(4)), QHTaskPriority::none);
    // The overloads for text have no such fallback: names must match in exact case, and anything
    // else gives no value.
    EXPECT_FALSE(taskStatus(QStringLiteral("Done")));
    EXPECT_FALSE(taskPriority(QStringLiteral("HIGH")));
    EXPECT_EQ(taskPriority(QStringLiteral("high")), QHTaskPriority::high);
    EXPECT_EQ(title(QHTaskStatus::inProgress), QStringLiteral("In progress"));
    EXPECT_EQ(QHTaskFilter::title(QHTaskFilter::Case::dueThisWeek), QStringLiteral("Due this week"));
    EXPECT_EQ(QHDueWindowOption::label(QHDueWindowOption::Case::nextDays, 1), QStringLiteral("due in the next 1 days"));

    // Both numbers are out of range, so the entity counts as not started and without priority.
    // Having no due date either, its subtitle is the bare "[ ]", and text of spaces alone gives an
    // empty title.
    QHTaskListItem item;
    item.statusRaw = 9;
    item.priority = -1;
    item.text = QStringLiteral("   ");
    const QHTaskEntity odd = QHTaskEntity::fromItem(item, false);
    EXPECT_EQ(odd.displayRepresentation().title, QString());
    EXPECT_EQ(odd.displayRepresentation().subtitle, QStringLiteral("[ ]"));
    QHTaskEntity notANote = odd;
    // A note id that is not a UUID gives no value, so callers have to check before using it.
    notANote.noteID = QStringLiteral("not an id");
    EXPECT_FALSE(notANote.noteUUID());
}

TEST(TaskIntents, ShortcutsAndTheirPhrases)
{
    const QList<QHAppShortcut> shortcuts = QHShortcutsProvider::appShortcuts();
    // The later checks depend on the number and order of the shortcuts: adding a phrase or moving
    // a shortcut means changing the counts below.
    ASSERT_EQ(shortcuts.size(), 7);
    QList<int> counts;
    for (const QHAppShortcut &shortcut : shortcuts) {
        counts.append(int(shortcut.phrases.size()));
        for (const QString &phrase : shortcut.phrases) {
            EXPECT_EQ(phrase.count(QStringLiteral("${applicationName}")), 1) << phrase.toStdString();
            // Only the phrases of get-tasks-due have a slot for the window, and each of them has
            // exactly one.
            const qsizetype windows = shortcut.command == QLatin1String("get-tasks-due") ? 1 : 0;
            EXPECT_EQ(phrase.count(QStringLiteral("${window}")), windows);
        }
    }
    EXPECT_EQ(counts, QList<int>({ 5, 5, 4, 4, 4, 5, 5 }));
    using QHShortcutsProvider::commandFor;
    // Case, outer spaces and runs of spaces do not matter when a sentence is matched.
    EXPECT_EQ(commandFor(QStringLiteral("  quillhive   WHAT'S overdue ")), QStringList({ "overdue-tasks" }));
    // The words in the window's slot may be a synonym: "the next week" stands for thisWeek.
    EXPECT_EQ(commandFor(QStringLiteral("What's due the next week in Quillhive")),
        QStringList({ "get-tasks-due", "--window", "thisWeek" }));
    // "soon" gives the nextDays window without naming a number of days.
    EXPECT_EQ(commandFor(QStringLiteral("Quillhive tasks due soon")), QStringList({ "get-tasks-due", "--window", "nextDays" }));
    // The phrase has a "due" of its own, so the slot must take the whole of "past due".
    EXPECT_EQ(commandFor(QStringLiteral("Quillhive what's due past due")), QStringList({ "get-tasks-due", "--window", "overdue" }));
    EXPECT_EQ(commandFor(QStringLiteral("Show Quillhive tasks due Tomorrow")), QStringList({ "get-tasks-due", "--window", "tomorrow" }));
    // An unknown window gives no command at all, not a default window.
    EXPECT_FALSE(commandFor(QStringLiteral("Quillhive tasks due whenever")));
    // The whole sentence has to match a phrase, so one extra word at the end is enough to refuse
    // it.
    EXPECT_FALSE(commandFor(QStringLiteral("Quillhive overdue please")));
}
