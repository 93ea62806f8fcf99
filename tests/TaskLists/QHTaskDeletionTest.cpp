// The deletion warning: what goes with a task (comments, lines and tasks under it) and the texts
// of the alert for plain and repeating tasks, with long titles cut in characters, not code units.

#include "QHCore/TaskLists/QHTaskDeletion.h"

#include "tests/TaskLists/QHTaskListsTestItems.h"
#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

namespace {

using QHTaskDeletion::Extras;
using QHTaskListsTest::task;

} // namespace

// Both functions are run on the same lines, so the counts and the range that would go with the
// task can be checked against each other.
TEST(TaskDeletion, ExtrasCountTheCommentsThenTheLinesAndTasksOfTheBlock)
{
    // The task field is the index of the task's line. Extras holds comments, lines and tasks in
    // that order, and the block is a pair of first index and the index just past the last.
    struct Case {
        const char *what;
        QStringList lines;
        qsizetype task;
        Extras extras;
        std::pair<qsizetype, qsizetype> block;
    };
    // In the second row, the quoted line is the 1 comment, the two indented lines are the 2 lines,
    // and both are tasks as well, so tasks are counted within lines. The blank line at index 4
    // ends the block, giving 0 to 4. A bare ">" still counts as a comment, and an index past the
    // end gives an empty block, 3 to 3, with nothing counted.
    const Case cases[] = {
        { "alone", { "- [ ] Call Ann", "", "Text" }, 0, { 0, 0, 0 }, { 0, 1 } },
        { "a comment and two sub-tasks",
            { "- [ ] Call Ann", "  > ask about May", "\t- [ ] find the number", "\t- [ ] book a room", "",
                "Other" },
            0, { 1, 2, 2 }, { 0, 4 } },
        { "comments only, one of them bare",
            { "Intro", "- [ ] Call Ann", "  > first", "  >", "Next paragraph" }, 1, { 2, 0, 0 }, { 1, 4 } },
        { "a comment after a line is a line",
            { "- [ ] Call Ann", "\tnotes", "\t> later", "\t- [x] done" }, 0, { 0, 3, 1 }, { 0, 4 } },
        { "outside the lines", { "- [ ] Call Ann" }, 3, { 0, 0, 0 }, { 3, 3 } },
        // Lines split at line feeds keep their carriage returns.
        { "Windows line ends", { "- [ ] Call Ann\r", "\t> ask\r", "\t- [ ] sub\r", "\r" }, 0, { 1, 1, 1 }, { 0, 3 } },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QHTaskDeletion::extras(c.task, c.lines), c.extras) << c.what;
        EXPECT_EQ(QHTaskDeletion::block(c.task, c.lines), c.block) << c.what;
    }

    QHTaskListItem item = task(QStringLiteral("Call Ann"));
    // Index 1 is the line after the heading in both texts below.
    item.paragraphIndex = 1;
    EXPECT_EQ(QHTaskDeletion::extras(item, QStringLiteral("# Work\n- [ ] Call Ann\n  > ask\n")), (Extras { 1, 0, 0 }));
    // The line at that index holds another task's words, so there is no answer at all. Zeros would
    // claim that nothing goes with the task.
    EXPECT_EQ(QHTaskDeletion::extras(item, QStringLiteral("# Work\n- [ ] Someone else\n")), std::nullopt);
}

TEST(TaskDeletion, TheWarningNamesTheNoteWhatGoesWithTheTaskAndTheRepeat)
{
    // Has to come before the calendar is made and before days are built from it, so that they
    // agree on the zone.
    const QHScopedTimeZone zone("Europe/Berlin");
    const QHCalendar calendar = QHCalendar::current();
    // The ending shared by the messages that don't speak of a repeat.
    const QString plainEnd = QStringLiteral(". This can\u2019t be undone.");
    // Without extras the message says nothing of what goes along with the task. The repeating flag
    // picks the expected button titles further down.
    struct Case {
        const char *text;
        qint64 status;
        const char *note;
        std::optional<Extras> extras;
        QString message;
        bool repeating;
    };
    // A repeat is warned of only when the task is open, status 0 or 1, and its rule reads: status
    // 2 and "fortnightly" both fall back to the plain text. When lines and tasks are equal in
    // number, as in 1, 2, 2, the text says "the 2 tasks"; when they differ, as in 3, 4, 1, it says
    // "the 4 lines under it, 1 of them a task". In the last row 0 lines silence the 4 tasks, since
    // tasks are a part of the lines.
    const Case cases[] = {
        { "Water plants scheduled:2024-05-06 repeat:weekly", 0, "Home", std::nullopt,
            QStringLiteral("It repeats every week on Monday. Deleting it removes it from its note, \u201CHome\u201D, and "
                           "stops the repeat; the times already done stay in their notes. To miss just this one, skip "
                           "it: it\u2019s cancelled and the next one is made."),
            true },
        { "Water plants scheduled:2024-05-06 repeat:weekly", 2, "Home", std::nullopt,
            QStringLiteral("It will be removed from its note, \u201CHome\u201D") + plainEnd, false },
        { "Water plants scheduled:2024-05-06 repeat:fortnightly", 0, "Home", std::nullopt,
            QStringLiteral("It will be removed from its note, \u201CHome\u201D") + plainEnd, false },
        { "Weekdays REPEAT:weekdays", 1, "Work", Extras { 1, 0, 0 },
            QStringLiteral("It repeats every weekday. Deleting it removes it from its note, \u201CWork\u201D, with its "
                           "comment, and stops the repeat; the times already done stay in their notes. To miss just "
                           "this one, skip it: it\u2019s cancelled and the next one is made."),
            true },
        { "Call Ann priority:high", 0, "Work", Extras { 1, 2, 2 },
            QStringLiteral("It will be removed from its note, \u201CWork\u201D, with its comment and the 2 tasks under it")
                + plainEnd,
            false },
        { "Call Ann", 0, "Work", Extras { 3, 4, 1 },
            QStringLiteral("It will be removed from its note, \u201CWork\u201D, with its 3 comments and the 4 lines under "
                           "it, 1 of them a task")
                + plainEnd,
            false },
        { "Call Ann", 0, "Work", Extras { 0, 1, 0 },
            QStringLiteral("It will be removed from its note, \u201CWork\u201D, with the line under it") + plainEnd, false },
        { "Call Ann", 0, "Work", Extras { 0, 1, 1 },
            QStringLiteral("It will be removed from its note, \u201CWork\u201D, with the task under it") + plainEnd, false },
        { "Call Ann", 0, "Work", Extras { 2, 5, 3 },
            QStringLiteral("It will be removed from its note, \u201CWork\u201D, with its 2 comments and the 5 lines under "
                           "it, 3 of them tasks")
                + plainEnd,
            false },
        { "Call Ann", 0, "Work", Extras { 0, 0, 4 },
            QStringLiteral("It will be removed from its note, \u201CWork\u201D") + plainEnd, false },
    };
    for (const Case &c : cases) {
        QHTaskListItem item = task(QString::fromUtf8(c.text));
        item.statusRaw = c.status;
        item.noteTitle = QString::fromUtf8(c.note);
        // The scheduled day is set as a field for the rows whose text has none, too. 6 May 2024 is
        // a Monday, which is where "every week on Monday" comes from.
        item.scheduled = calendar.startOfDay(QDate(2024, 5, 6));
        const QHTaskDeletion::Warning warning = QHTaskDeletion::warning(item, c.extras, calendar);
        EXPECT_EQ(warning.message, c.message) << c.text;
        EXPECT_EQ(warning.keepTitle, QStringLiteral("Keep Task"));
        // The delete button has to say that the repeat stops, as that reaches further than the one
        // line being removed.
        EXPECT_EQ(warning.deleteTitle,
            c.repeating ? QStringLiteral("Delete and Stop Repeating") : QStringLiteral("Delete Task"));
        // Skipping makes sense only when a next one can follow, so a plain task gets no title for
        // it.
        EXPECT_EQ(warning.skipTitle, c.repeating ? std::optional(QStringLiteral("Skip This One")) : std::nullopt);
    }

    // A daily note is named by its day; the due date anchors the repeat before the scheduled one.
    QHTaskListItem daily = task(QStringLiteral("Stretch repeat:weekly"));
    daily.dailyDay = calendar.startOfDay(QDate(2024, 5, 6));
    daily.scheduled = calendar.startOfDay(QDate(2024, 5, 6));
    // 8 May is a Wednesday and the scheduled 6 May a Monday, so the weekday in the message tells
    // which of the two dates was used.
    daily.due = calendar.startOfDay(QDate(2024, 5, 8));
    const QString message = QHTaskDeletion::warning(daily, std::nullopt, calendar).message;
    EXPECT_TRUE(message.startsWith(QStringLiteral("It repeats every week on Wednesday."))) << message.toStdString();
    // Only the start of the name is checked, because no locale is pinned here and the writing of
    // the day depends on it.
    EXPECT_TRUE(message.contains(QStringLiteral("its note, \u201CDaily Note, "))) << message.toStdString();
}

TEST(TaskDeletion, TheTitleIsTheTasksWordsCutToSixtyCharactersAtASpace)
{
    const QString words80 = QStringLiteral("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima "
                                           "mike no");
    // The case below relies on this length. If the words are edited, the test stops here and not
    // at a puzzling title.
    ASSERT_EQ(words80.size(), 80);
    struct Case {
        QString text;
        QString title;
    };
    // Text made only of tokens is kept, as the title would otherwise be empty. Outer blanks go and
    // the two spaces before "Ann" become one, while the tab stays. In the long text "india" ends
    // at character 55 and "juliet" would run to 62, so the cut falls after "india". Eighty letters
    // without a space are cut at exactly 60, and a text of exactly 60 gets no ellipsis.
    const Case cases[] = {
        { QStringLiteral("Call Ann priority:high due:2024-05-01"), QStringLiteral("Call Ann") },
        { QStringLiteral("due:2024-05-01"), QStringLiteral("due:2024-05-01") },
        { QStringLiteral("  Call \t  Ann  "), QStringLiteral("Call \t Ann") },
        // The first 60 characters end inside "juliet"; the last space among them is before it.
        { words80, QStringLiteral("alpha bravo charlie delta echo foxtrot golf hotel india\u2026") },
        { QString(80, u'x'), QString(60, u'x') + u'\u2026' },
        // Sixty characters of which each is two code units (a letter and its accent) stay whole.
        { QString(80, u'e').replace(u'e', QStringLiteral("e\u0301")),
            QString(60, u'e').replace(u'e', QStringLiteral("e\u0301")) + u'\u2026' },
        { QString(60, u'y'), QString(60, u'y') },
    };
    for (const Case &c : cases) {
        const QString expected = QStringLiteral("Delete \u201C") + c.title + QStringLiteral("\u201D?");
        // Only the title is looked at, so the extras are left out and the calendar is left to its
        // default.
        EXPECT_EQ(QHTaskDeletion::warning(task(c.text), std::nullopt).title, expected) << c.text.toStdString();
    }
}
