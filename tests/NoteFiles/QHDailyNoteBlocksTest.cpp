/*
 * Checks the generated Markdown of a daily note: the starting body of each seed, the task
 * sections, the activity list, and the ranges by which such blocks are found and removed again.
 * The fixture fixes the time zone, the locale and the service's clock, then puts note and task
 * rows into an index in a temporary folder. The service takes those rows as plain lists and
 * returns text, so results depend on the rows, the given day and the clock. The range tests work
 * on strings alone and need no index.
 */
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTask.h"

#include "tests/support/QHTestDates.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Seed = QHDailyNoteService::DailySeed;

// Reads the date and time in the zone in force at the call, so it gives Berlin moments while the
// fixture's zone object lives.
QDateTime at(int month, int day, int hour, int minute = 0)
{
    return QHCalendar::current().moment(QDate(2025, month, day), QTime(hour, minute)).value();
}

// Sunday 5 January 2025 in Berlin, in English, with the clock where each test puts it.
class DailyBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts hold English day names and times such as 4:05 PM. The default locale
        // belongs to the whole process, hence the reset in TearDown.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        setNow(at(1, 5, 16));
    }
    void TearDown() override
    {
        // The clock is shared by the whole process too; an empty function drops the fixed time
        // before the next test.
        QHDailyNoteService::setClock({});
        QLocale::setDefault(QLocale::system());
    }
    static void setNow(const QDateTime &now)
    {
        // Captured by copy, because the clock is asked long after this argument is gone.
        QHDailyNoteService::setClock([now] { return now; });
    }

    // The row is inserted but not saved; a test that reads through another context has to save
    // first.
    std::shared_ptr<QHNote> note(const QString &title, const QDateTime &created, const QDateTime &modified)
    {
        auto row = QHNote::create(title);
        row->setCreationDate(created);
        row->setModifiedDate(modified);
        context->insert(row);
        return row;
    }
    std::shared_ptr<QHTask> task(
        const QString &text, const std::shared_ptr<QHNote> &owner, const std::optional<QDateTime> &due)
    {
        auto row = QHTask::create(QUuid::createUuid(), text, 0);
        row->setDateDue(due);
        row->setNote(owner);
        context->insert(row);
        return row;
    }

    // The order of these members matters. The zone comes first and goes last, and the folder
    // outlives the store opened inside it, since members are destroyed in reverse.
    QHScopedTimeZone zone { "Europe/Berlin" };
    QTemporaryDir folder;
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;
    std::unique_ptr<QHModelContext> context = std::make_unique<QHModelContext>(store);
};

} // namespace

// The bodies a new note starts with, from rows read back out of an index file.
TEST_F(DailyBlocks, StartingBodiesOfEachSeedOverAFixtureIndex)
{
    // 1 January 2024, so a note with this creation date can belong to the day's activity only
    // through its modification date.
    const QDateTime longAgo = at(1, 1, 9).addYears(-1);
    const auto budget = note("Budget", longAgo, at(1, 5, 10));
    const auto untitled = note("", longAgo, longAgo);
    const auto trashed = note("Trash", longAgo, at(1, 5, 11));
    // Trash and Shelf were modified on the day and own a task due the day before. Being trashed or
    // archived is what sets them apart from Budget.
    trashed->setIsTrashed(true);
    const auto shelf = note("Shelf", longAgo, at(1, 5, 12));
    shelf->setStatus(QStringLiteral("archived"));
    note("Plan", at(1, 5, 9), at(1, 5, 15));
    note("Zeta", longAgo, at(1, 5, 11));
    note("alpha", longAgo, at(1, 5, 12));
    // The day's own note. Its daily date is midnight UTC of the calendar day, not midnight in
    // Berlin.
    note("20250105", at(1, 5, 7), at(1, 5, 8))
        ->setDailyDate(QDateTime(QDate(2025, 1, 5), QTime(0, 0), QTimeZone::utc()));
    note("Yesterday", at(1, 4, 9), at(1, 4, 23, 59));
    task("Pay rent", budget, at(1, 3, 0));
    task("Call Ann", untitled, at(1, 5, 9));
    task("Later", budget, at(1, 6, 0));
    task("Undated", budget, std::nullopt);
    task("Hidden", trashed, at(1, 4, 0));
    task("Shelved", shelf, at(1, 4, 0));
    // The reader below is a second context on the same store, so the rows have to be saved before
    // it fetches them.
    context->save();

    QHModelContext reader(store);
    QHFetchDescriptor<QHTask> byText;
    // Sorted, so that the tasks reach the service in a known order. All six come back; choosing
    // among them is left to startingBody.
    byText.sortBy = { QHSortDescriptor { QStringLiteral("text"), true } };
    const auto tasks = reader.fetch<QHTask>(byText);
    const auto notes = reader.fetch<QHNote>();
    ASSERT_EQ(tasks.size(), 6);

    const struct {
        Seed seed;
        QString fixture;
    } cases[] = {
        { Seed::blank, "seed-blank.md" },
        { Seed::overdueTasks, "seed-overdueTasks.md" },
        { Seed::overdueTasksAndActivity, "seed-overdueTasksAndActivity.md" },
    };
    for (const auto &c : cases) {
        const QString body = QHDailyNoteService::startingBody(at(1, 5, 8), c.seed, tasks, notes, QStringLiteral("\n"));
        EXPECT_EQ(body, QHTest::readFixture("Collections/DailyNotes/" + c.fixture)) << c.fixture.toStdString();
    }
    // Without a choice of seed the body is the one of overdueTasks.
    EXPECT_EQ(QHDailyNoteService::defaultInitialBody(at(1, 5, 8), tasks),
        QHTest::readFixture("Collections/DailyNotes/seed-overdueTasks.md"));
}

TEST_F(DailyBlocks, NoTasksGiveNoSections)
{
    // No tasks means an empty string, without markers or headings.
    EXPECT_EQ(QHDailyNoteService::taskSections(at(1, 5, 8), {}), QString());
    EXPECT_EQ(QHDailyNoteService::startingBody(at(1, 5, 8), Seed::overdueTasks, {}, {}, QString()),
        QStringLiteral("# Sunday 5 January 2025\n\n"));
}

// Days decide, not hours, with one exception: from 17:00 on, tasks due on the current day count as
// overdue. A task due at 00:00 is still listed for today at 16:59, and one due at 20:00 is overdue
// at 17:30. A task due after the asked day is not listed.
TEST_F(DailyBlocks, WhereATaskIsListed)
{
    enum Place { overdue, today, nowhere };
    const struct {
        const char *name;
        QDateTime due;
        QDateTime now;
        QDateTime date;
        Place place;
    } cases[] = {
        { "due yesterday", at(1, 4, 8), at(1, 5, 9), at(1, 5, 8), overdue },
        { "due at midnight, before five", at(1, 5, 0), at(1, 5, 16, 59), at(1, 5, 8), today },
        { "due at nine, from five", at(1, 5, 9), at(1, 5, 17), at(1, 5, 8), overdue },
        { "due at eight in the evening, before five", at(1, 5, 20), at(1, 5, 16), at(1, 5, 8), today },
        { "due at eight in the evening, after five", at(1, 5, 20), at(1, 5, 17, 30), at(1, 5, 8), overdue },
        { "due tomorrow", at(1, 6, 0), at(1, 5, 12), at(1, 5, 8), nowhere },
        { "due tomorrow, asked for tomorrow", at(1, 6, 0), at(1, 5, 12), at(1, 6, 8), today },
        { "overdue by now, asked for tomorrow", at(1, 4, 0), at(1, 5, 12), at(1, 6, 8), overdue },
    };
    const auto owner = note("Home", at(1, 1, 9), at(1, 1, 9));
    for (const auto &c : cases) {
        setNow(c.now);
        const QString line = QStringLiteral("- Task — [[Home]]\n");
        const QString heading = c.place == overdue ? QStringLiteral("## Overdue") : QStringLiteral("## Due Today");
        const QString expected = c.place == nowhere
            ? QString()
            : QStringLiteral("<!--qh:noindex-->\n") + heading + "\n\n" + line + "\n<!--/qh:noindex-->\n\n";
        // The task is passed alone, so rows left by earlier cases cannot show up.
        EXPECT_EQ(QHDailyNoteService::taskSections(c.date, { task("Task", owner, c.due) }), expected) << c.name;
    }
}

TEST_F(DailyBlocks, ActivityLists)
{
    const QDateTime day = at(1, 5, 0);
    const QDateTime old = at(1, 1, 9);
    // Created and modified on the day, yet missing from the expected list, because its id is
    // passed as the note to leave out.
    const auto self = note("Today", at(1, 5, 7), at(1, 5, 8));
    // Both was created and modified on the day and is listed once, under Created. Before ends an
    // hour short of the day and After falls on the next midnight, which no longer belongs to it.
    const QList<std::shared_ptr<QHNote>> notes { self, note("apple", old, at(1, 5, 10)),
        note("Zebra", old, at(1, 5, 11)), note("Both", at(1, 5, 9), at(1, 5, 12)), note("Before", old, at(1, 4, 23)),
        note("After", old, at(1, 6, 0)) };
    setNow(at(1, 5, 16, 5));
    EXPECT_EQ(QHDailyNoteService::activityBlock(day, notes, self->id(), at(1, 5, 16, 5)),
        QStringLiteral("<!--qh:noindex-->\n## Activity\n\n### Created\n- [[Both]]\n\n### Modified\n- [[Zebra]]\n"
                       "- [[apple]]\n\n*Activity summary — updated 4:05 PM*\n<!--/qh:noindex-->"));
    // Nothing was created or modified on 3 January. The block then keeps its heading, drops both
    // lists and says so in a sentence.
    EXPECT_EQ(QHDailyNoteService::activityBlock(at(1, 3, 0), notes, std::nullopt, at(1, 3, 9)),
        QStringLiteral("<!--qh:noindex-->\n## Activity\n\n*No note activity on this day.*\n\n"
                       "*Activity summary — updated 9:00 AM*\n<!--/qh:noindex-->"));
}

TEST(DailyBlockRanges, FindingBlocks)
{
    const QString open = QHDailyNoteService::noIndexOpen;
    const QString close = QHDailyNoteService::noIndexClose;
    const QString dueToday = open + "\n## Due Today\n\n- x — [[A]]\n\n" + close;
    const QString activity = open + "\n## Activity\n\n*No note activity on this day.*\n";
    const QString text = "# Day\n\n" + dueToday + "\n\n" + activity;

    const auto tasks = QHDailyNoteService::generatedBlockRange(text, QHDailyNoteService::taskBlockHeadings);
    ASSERT_TRUE(tasks.has_value());
    // The range includes both markers but not the blank line that follows.
    EXPECT_EQ(text.mid(tasks->location, tasks->length), dueToday);
    // Without its closing marker the block runs to the end.
    const auto summary = QHDailyNoteService::noIndexBlockRange(text, QHDailyNoteService::activityBlockHeading);
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(text.mid(summary->location), activity);
    // The marker alone is not enough; the heading after it must match.
    EXPECT_FALSE(QHDailyNoteService::noIndexBlockRange(open + "\n## Notes\n" + close, "## Activity").has_value());
}

TEST(DailyBlockRanges, RemovalRanges)
{
    const QString block = QStringLiteral("<!--qh:noindex-->\n## Overdue\n<!--/qh:noindex-->");
    // Where the block begins a line or the text, the line feeds after it go as well. In the middle
    // of a line one of them stays, so that First and Second do not run together. After a carriage
    // return pair one stays too.
    const struct {
        const char *name;
        QString before;
        QString after;
        QString remaining;
    } cases[] = {
        { "between paragraphs", "First\n", "\n\nSecond", "First\nSecond" },
        { "in the middle of a line", "First ", "\n\nSecond", "First \nSecond" },
        { "at the very end", "First\n", "\n\n\n", "First\n" },
        { "at the start", "", "\n\nSecond", "Second" },
        { "after a carriage return pair", "First\r\n", "\n\nSecond", "First\r\n\nSecond" },
    };
    for (const auto &c : cases) {
        const QString text = c.before + block + c.after;
        const QHRange range = QHDailyNoteService::removalRange({ c.before.size(), block.size() }, text);
        EXPECT_EQ(QString(text).remove(range.location, range.length), c.remaining) << c.name;
    }
}
