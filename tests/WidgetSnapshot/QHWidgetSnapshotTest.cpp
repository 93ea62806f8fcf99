/*
 * Checks how the index is turned into the widget's snapshot. Most tests fill a SnapshotStore with
 * notes and tasks, choose the moment, and compare the QHWidgetData that widgetSnapshot() returns:
 * grouping by due date, limits, order and counts. widgetSubtitle() is tested by itself on short
 * texts. The last test goes the whole way through the shared index, writeWidgetSnapshot(), the
 * file, and the widget program that prints it.
 */
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "Quillhive/WidgetSnapshot/QHWidgetSnapshot.h"
#include "tests/Index/QHIndexTestStore.h"
#include "tests/support/QHTestDates.h"
#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Used both for the process's time zone and by berlin(). The two must agree, since the start of a
// day and 17:00 are taken in local time.
const char *const kZone = "Europe/Berlin";

// Rows written into a real index store, as the index builder leaves them.
class SnapshotStore {
public:
    // Without a valid date the row keeps the one it was created with. The row is returned after it
    // is inserted, so a test can still change it, for example put it in the trash; the change
    // counts as long as it comes before snapshotAt(), which saves.
    std::shared_ptr<QHNote> note(const QString &title, const QString &text = {}, const QDateTime &modified = {})
    {
        auto row = QHNote::create(title, text);
        if (modified.isValid())
            row->setModifiedDate(modified);
        m_context->insert(row);
        return row;
    }

    // Inserts a task that belongs to the note. The number given to create() rises over the whole
    // store and does not start again for each note.
    std::shared_ptr<QHTask> task(const std::shared_ptr<QHNote> &note, const QString &text,
        const std::optional<QDateTime> &due, bool complete = false)
    {
        auto row = QHTask::create(QUuid::createUuid(), text, m_tasks++);
        row->setDateDue(due);
        row->setIsComplete(complete);
        row->setNote(note);
        m_context->insert(row);
        return row;
    }

    // Saves first and then reads through a second context, so the snapshot is built from what
    // reached the store and not from objects still pending in the context that wrote them.
    QHWidgetData snapshotAt(const QDateTime &now)
    {
        m_context->save();
        const std::unique_ptr<QHModelContext> fresh = m_store.context();
        return widgetSnapshot(*fresh, now);
    }

private:
    // Must stay above the context: the context is made from the store, and members are destroyed
    // in reverse order, so it is also gone before the store is.
    QHIndexTestStore m_store;
    std::unique_ptr<QHModelContext> m_context = m_store.context();
    qint64 m_tasks = 0;
};

// A wall-clock moment in Berlin, relative to 2026-03-10.
QDateTime berlin(int dayOffset, int hour, int minute = 0, int second = 0)
{
    // Returned in UTC. Berlin is one hour ahead on the days used here, before summer time begins,
    // so berlin(0, 17) is 16:00 UTC on 10 March.
    return QDateTime(QDate(2026, 3, 10).addDays(dayOffset), QTime(hour, minute, second), QTimeZone(kZone)).toUTC();
}

// Marks an overdue task with "!", so one comparison of lists checks the order, the choice of tasks
// and the flag together.
QStringList texts(const QList<WidgetTask> &tasks)
{
    QStringList result;
    for (const WidgetTask &task : tasks)
        result.append(task.text + (task.isOverdue ? QStringLiteral("!") : QString()));
    return result;
}

} // namespace

TEST(WidgetSnapshot, TasksFallIntoOverdueTodayAndUpcomingAtSeventeenHundred)
{
    const QHScopedTimeZone zone(kZone);
    SnapshotStore store;
    const auto plans = store.note(QStringLiteral("Plans"));
    store.task(plans, QStringLiteral("morning"), berlin(0, 9));
    store.task(plans, QStringLiteral("evening"), berlin(0, 20));
    store.task(plans, QStringLiteral("yesterday"), berlin(-1, 12));
    store.task(plans, QStringLiteral("tomorrow late"), berlin(1, 23));
    // The window ends at midnight as 18 March begins, and that moment is outside it. One
    // millisecond earlier is still inside, so the seven days after today, 11 to 17 March, are
    // covered whole.
    store.task(plans, QStringLiteral("window end"), berlin(8, 0));
    store.task(plans, QStringLiteral("just inside"), berlin(8, 0).addMSecs(-1));
    // From here on the tasks must be left out: done, without a date, in a trashed note, in an
    // archived note. Except for the undated one they are due yesterday, so any that slipped
    // through would show up as overdue.
    store.task(plans, QStringLiteral("done"), berlin(-1, 12), true);
    store.task(plans, QStringLiteral("undated"), std::nullopt);
    auto binned = store.note(QStringLiteral("Binned"));
    binned->setIsTrashed(true);
    store.task(binned, QStringLiteral("in the trash"), berlin(-1, 12));
    auto archived = store.note(QStringLiteral("Old"));
    archived->setStatus(QStringLiteral("archived"));
    store.task(archived, QStringLiteral("in the archive"), berlin(-1, 12));

    // The last second before the turn. "morning" was due at 09:00 and still belongs to today,
    // because the limit is 17:00 and not the task's own time.
    const QHWidgetData before = store.snapshotAt(berlin(0, 16, 59, 59));
    EXPECT_EQ(texts(before.dueSoonTasks),
        (QStringList { "yesterday!", "morning", "evening", "tomorrow late", "just inside" }));
    EXPECT_EQ(before.overdueCount, 1);
    EXPECT_EQ(before.todayCount, 2);
    EXPECT_EQ(before.upcomingCount, 2);

    // From 17:00 every task of the day is overdue, whatever its own time.
    const QHWidgetData after = store.snapshotAt(berlin(0, 17));
    EXPECT_EQ(texts(after.dueSoonTasks),
        (QStringList { "yesterday!", "morning!", "evening!", "tomorrow late", "just inside" }));
    // The two tasks of today join the one of yesterday, 1 + 2 = 3. The upcoming ones do not move.
    EXPECT_EQ(after.overdueCount, 3);
    EXPECT_EQ(after.todayCount, 0);
    EXPECT_EQ(after.upcomingCount, 2);

    // The list begins with the earliest due task, yesterday's. Its date must come back as the same
    // moment, and the snapshot carries the time it was asked for, not the time of the run.
    const WidgetTask &first = after.dueSoonTasks.first();
    EXPECT_EQ(first.noteID, plans->id());
    EXPECT_EQ(first.noteTitle, QStringLiteral("Plans"));
    EXPECT_EQ(first.dateDue, berlin(-1, 12));
    EXPECT_EQ(after.lastUpdated, berlin(0, 17));
}

TEST(WidgetSnapshot, EveryGroupIsCountedWholeAndListsItsFirstTwelve)
{
    const QHScopedTimeZone zone(kZone);
    SnapshotStore store;
    const auto busy = store.note(QStringLiteral("Busy"));
    // More overdue tasks than one bounded fetch of the earliest due dates would ever reach.
    for (int i = 0; i < 300; ++i)
        store.task(busy, QStringLiteral("late %1").arg(i, 3, 10, QLatin1Char('0')), berlin(-2, 0).addSecs(60 * i));
    // One more than the list holds, so the limit is tested at its edge. They are due from 08:00 to
    // 08:12 and the snapshot is taken at 12:00, which is before 17:00, so they still count as
    // today's.
    for (int i = 0; i < 13; ++i)
        store.task(busy, QStringLiteral("today %1").arg(i, 2, 10, QLatin1Char('0')), berlin(0, 8).addSecs(60 * i));
    for (int i = 0; i < 14; ++i)
        store.task(busy, QStringLiteral("soon %1").arg(i, 2, 10, QLatin1Char('0')), berlin(3, 8).addSecs(60 * i));

    const QHWidgetData data = store.snapshotAt(berlin(0, 12));
    EXPECT_EQ(data.overdueCount, 300);
    EXPECT_EQ(data.todayCount, 13);
    EXPECT_EQ(data.upcomingCount, 14);
    // Twelve of each group in the order overdue, today, upcoming, 36 in all, while the counts
    // above stay 300, 13 and 14. The limit is for each group: a limit on the whole list would let
    // the 300 late tasks push the others out. The padded numbers follow the due times, "late 000"
    // being the earliest.
    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected.append(QStringLiteral("late %1!").arg(i, 3, 10, QLatin1Char('0')));
    for (int i = 0; i < 12; ++i)
        expected.append(QStringLiteral("today %1").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 0; i < 12; ++i)
        expected.append(QStringLiteral("soon %1").arg(i, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(texts(data.dueSoonTasks), expected);
}

TEST(WidgetSnapshot, RecentNotesAreTheFourteenNewestOutsideTheTrash)
{
    SnapshotStore store;
    const QDateTime base(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    // Fifteen notes one minute apart, of which "Note 14" is the newest.
    for (int i = 0; i < 15; ++i)
        store.note(QStringLiteral("Note %1").arg(i), QStringLiteral("# Note %1\nbody").arg(i), base.addSecs(60 * i));
    auto binned = store.note(QStringLiteral("Binned"), {}, base.addDays(1));
    // Dated a day after the numbered notes, so it would be near the top if the trash were not left
    // out.
    binned->setIsTrashed(true);
    // An archived note stays in this list, although the tasks of archived notes are left out of
    // the task groups.
    auto archived = store.note(QStringLiteral("Archived"), QStringLiteral("---\n> - kept words"), base.addDays(2));
    archived->setStatus(QStringLiteral("archived"));
    // The modification date is written as it is, not as the whole second the list sorts by.
    const QDateTime precise = base.addDays(3).addMSecs(250);
    auto counted = store.note(QStringLiteral("Counted"), {}, precise);
    // These two numbers are taken from the row as they stand; no done task exists to count up to
    // 5. The overdue number has no setter here and comes from the tasks: the one due in 2001
    // counts, the one due in 2999 does not, which gives 1.
    counted->setActiveTaskCount(2);
    counted->setDoneTaskCount(5);
    store.task(counted, QStringLiteral("long overdue"), QDateTime(QDate(2001, 1, 1), QTime(9, 0), Qt::UTC));
    store.task(counted, QStringLiteral("far ahead"), QDateTime(QDate(2999, 1, 1), QTime(9, 0), Qt::UTC));

    const QHWidgetData data = store.snapshotAt(QDateTime::currentDateTimeUtc());
    QStringList titles;
    for (const WidgetNote &note : data.recentNotes)
        titles.append(note.title);
    // Counted and Archived take two of the fourteen places, which leaves twelve for the numbered
    // notes, 14 down to 3. Notes 2, 1 and 0 fall off the end.
    QStringList expected { "Counted", "Archived" };
    for (int i = 14; i >= 3; --i)
        expected.append(QStringLiteral("Note %1").arg(i));
    EXPECT_EQ(titles, expected);

    const WidgetNote &first = data.recentNotes.at(0);
    EXPECT_EQ(first.id, counted->id());
    EXPECT_EQ(first.modifiedDate, precise);
    EXPECT_EQ(first.activeTaskCount, 2);
    EXPECT_EQ(first.doneTaskCount, 5);
    EXPECT_EQ(first.overdueTaskCount, 1);
    // The line "---" has no words and is passed over; the next one loses its "> - ".
    EXPECT_EQ(data.recentNotes.at(1).subtitle, QStringLiteral("kept words"));
    EXPECT_EQ(data.recentNotes.at(2).subtitle, QStringLiteral("Note 14"));
}

TEST(WidgetSnapshot, SubtitleIsTheFirstLineWithWords)
{
    // More than the 80 characters a subtitle may have.
    const QString longLine(200, QLatin1Char('x'));
    // Leading #, >, -, * and blanks are taken off a line, and a line with nothing left gives way
    // to the next; "---\n\n* * *\nFirst words" therefore ends at its fourth line. A sign with a
    // combining accent is a character of its own and stays. The limit of 80 counts characters as
    // they are seen: 79 letters and an e with its accent make 80, although the string has 81 code
    // units, so the accent is not cut from its letter.
    const struct {
        QString text;
        QString subtitle;
    } cases[] = {
        { QStringLiteral("## Heading"), QStringLiteral("Heading") },
        { QStringLiteral("> - quoted item"), QStringLiteral("quoted item") },
        { QStringLiteral("---\n\n* * *\nFirst words"), QStringLiteral("First words") },
        { QStringLiteral("- [ ] a task"), QStringLiteral("[ ] a task") },
        { QStringLiteral("\t  #\t>  text  \t"), QStringLiteral("text") },
        { QStringLiteral("#tag at the start"), QStringLiteral("tag at the start") },
        { QStringLiteral("Windows line\r\nnext"), QStringLiteral("Windows line") },
        { QStringLiteral("#\u0301 accented sign"), QStringLiteral("#\u0301 accented sign") },
        { longLine, longLine.left(80) },
        { QString(79, QLatin1Char('a')) + QStringLiteral("e\u0301 and more"),
            QString(79, QLatin1Char('a')) + QStringLiteral("e\u0301") },
        { QStringLiteral("# \n> \n-"), QString() },
        { QString(), QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(widgetSubtitle(c.text), c.subtitle) << c.text.toStdString();
}

TEST(WidgetSnapshot, WritesTheActiveIndexForTheWidgetToRead)
{
    const QString file = QHTest::homeDir() + QStringLiteral("/.local/share/Quillhive/group/widget-data.json");
    {
        // The block ends this context before the snapshot is written, so writeWidgetSnapshot() has
        // to find the rows in the shared index where save() put them.
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        auto note = QHNote::create(QStringLiteral("Widget & friends"), QStringLiteral("# Shown\nin the widget"));
        context->insert(note);
        auto task = QHTask::create(QUuid::createUuid(), QStringLiteral("Water the plants"), 0);
        // Three days back is overdue at any hour of the run; a task due today would depend on
        // whether it is past 17:00.
        task->setDateDue(QDateTime::currentDateTimeUtc().addDays(-3));
        task->setNote(note);
        context->insert(task);
        context->save();
    }
    writeWidgetSnapshot();
    const std::optional<QHWidgetData> written = QHWidgetData::decode(QHTest::readFile(file));
    ASSERT_TRUE(written);
    // Exactly one note, so the shared index must hold no others when this test starts.
    ASSERT_EQ(written->recentNotes.size(), 1);
    EXPECT_EQ(written->recentNotes.first().subtitle, QStringLiteral("Shown"));
    EXPECT_EQ(written->overdueCount, 1);

    // The widget, a program of its own, reads what was written.
    QProcess widget;
    // The child inherits the environment and so looks for the file in the same place. That the two
    // programs agree on the path and the format is what this part checks.
    widget.start(QHTest::widgetExe(), { QStringLiteral("--print") });
    ASSERT_TRUE(widget.waitForFinished(30000));
    const QString shown = QString::fromUtf8(widget.readAllStandardOutput());
    EXPECT_TRUE(shown.contains(QStringLiteral("Widget & friends — Shown"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Water the plants — Widget & friends"))) << shown.toStdString();

    // Without a group folder nothing is written, and the last snapshot stays.
    const QByteArray before = QHTest::readFile(file);
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // A plain file stands where a folder would be needed, so "blocked/share" cannot be created,
    // whatever rights the test runs with.
    const QString blocker = QHTest::homeDir() + QStringLiteral("/blocked");
    QHTest::writeFile(blocker, "file");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/share")));
    writeWidgetSnapshot();
    // Put back before the checks, so that a failing one cannot leave the changed folder to the
    // tests that follow in this process.
    qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(QHTest::readFile(file), before);
    EXPECT_FALSE(QFileInfo::exists(blocker + QStringLiteral("/share")));
}
