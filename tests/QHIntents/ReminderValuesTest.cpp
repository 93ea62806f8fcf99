// The values of tasks seen as reminders: due dates as they are asked for, the line a new title
// makes of a task, and the sentence an update answers.

#include "QHIntents/QHReminderIntents.h"

#include "QHCore/TaskLists/QHTaskListItem.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Sets the text and parses nothing: due date, priority, project and contexts keep their defaults
// until a test fills them in.
QHTaskListItem item(const QString &text)
{
    QHTaskListItem task;
    task.text = text;
    return task;
}

} // namespace

TEST(ReminderValues, DueDatesAreDaysAtNoonAndATimeAloneNamesNone)
{
    // A fixed zone, so that the days and noons below don't depend on the machine's own.
    const QHCalendar berlin(QTimeZone("Europe/Berlin"));
    struct Case {
        QString text;
        bool parses;
        // Empty while parses is true means the text was understood but names no day, as with
        // "T23:30".
        std::optional<QDate> day;
        QString logged;
    };
    // A day that doesn't exist is refused, not rolled over: "2026-02-30" must not become 2 March.
    // An hour of 25 fails the same way, and so do words and empty text.
    const QList<Case> cases = {
        { QStringLiteral("2026-03-07"), true, QDate(2026, 3, 7), QStringLiteral("2026-3-7") },
        // Late in the day is still that day, whatever the zone.
        { QStringLiteral("2026-03-07T23:30"), true, QDate(2026, 3, 7), QStringLiteral("2026-3-7") },
        { QStringLiteral("T23:30"), true, std::nullopt, QStringLiteral("0-0-0") },
        { QStringLiteral("2026-02-30"), false, std::nullopt, {} },
        { QStringLiteral("T25:00"), false, std::nullopt, {} },
        { QStringLiteral("tomorrow"), false, std::nullopt, {} },
        { QString(), false, std::nullopt, {} },
    };
    for (const Case &c : cases) {
        const std::optional<QHDueComponents> components = QHDueComponents::parse(c.text);
        // Asserted, since the rest of the loop relies on the parsed value being there whenever the
        // case expects one.
        ASSERT_EQ(components.has_value(), c.parses) << c.text.toStdString();
        if (!components)
            continue;
        // Written without leading zeros, and with a zero for each part not given: a time alone
        // logs as "0-0-0".
        EXPECT_EQ(QHSiriReminderFields::logDay(*components), c.logged);
        const std::optional<QDateTime> due = QHSiriReminderFields::dueDate(*components, berlin);
        // Must hold before the day is read below, since c.day may be dereferenced only when it has
        // a value.
        ASSERT_EQ(due.has_value(), c.day.has_value()) << c.text.toStdString();
        if (due) {
            EXPECT_EQ(berlin.day(*due), *c.day);
            // The time that was asked for is dropped: 23:30 on 7 March comes back as 12:00 on 7
            // March in Berlin.
            EXPECT_EQ(berlin.wallClock(*due).time(), QTime(12, 0));
        }
    }
}

TEST(ReminderValues, ANewTitleKeepsTheTokensOfTheTaskButNotAnInheritedProject)
{
    QHTaskListItem task = item(QStringLiteral("Call Ann due:2026-03-10 priority:medium project:Home #calls repeat:weekly "
                                              "scheduled:2026-03-09 context:phone context:errands"));
    // The fields are filled by hand to match the tokens in the text, because item() leaves them
    // unset.
    task.due = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
    task.priority = 2;
    task.project = QStringLiteral("Home");
    task.contexts = QStringList { QStringLiteral("phone"), QStringLiteral("errands") };
    // Due date, priority, project and contexts are written from the fields, right after the new
    // title. The two context tokens become one, "context:phone,errands", and priority 2 is written
    // as "medium". Repeat and scheduled have no field set here, so they can come only from the old
    // text.
    const QString line = QHSiriReminderText::taskLine(QStringLiteral("Call Bob"), task);
    EXPECT_TRUE(line.startsWith(QStringLiteral("Call Bob due:2026-03-10 priority:medium project:Home context:phone,errands ")))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" repeat:weekly"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" scheduled:2026-03-09"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("Call Ann")));

    // The text still says "project:Home" and "priority:medium". Neither may return from there: the
    // fields decide, an inherited project is not written into the line, and priority 0 means none.
    task.projectIsInherited = true;
    task.priority = 0;
    task.due.reset();
    task.contexts.clear();
    EXPECT_FALSE(QHSiriReminderText::taskLine(QStringLiteral("Call Bob"), task).contains(QStringLiteral("project:")));
    EXPECT_FALSE(QHSiriReminderText::taskLine(QStringLiteral("Call Bob"), task).contains(QStringLiteral("priority:")));
}

TEST(ReminderValues, AnUpdateAnswersCompletionFirstThenTheDueDateThenTheFlag)
{
    QHTaskListItem dated = item(QStringLiteral("Buy milk due:2026-03-11"));
    // The sentence is relative to this moment: 9:00 on 10 March makes a due date on 11 March
    // "tomorrow".
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 0));
    dated.due = QDateTime(QDate(2026, 3, 11), QTime(12, 0));
    const QHTaskListItem undated = item(QStringLiteral("Buy milk"));
    struct Case {
        const QHTaskListItem *task;
        // Empty means the update didn't touch completion. False is an answer of its own,
        // "Reopened".
        std::optional<bool> completed;
        std::optional<bool> flagged;
        bool dueChanged;
        QString answer;
    };
    // The first case changes all three, and completion wins. In the third and fourth the due date
    // wins over the flag, whichever way the flag went. With nothing changed, the answer is the
    // plain "Updated". The title is shown without its due token.
    const QList<Case> cases = {
        { &dated, true, true, true, QStringLiteral("Marked Buy milk done.") },
        { &dated, false, std::nullopt, true, QStringLiteral("Reopened Buy milk.") },
        { &undated, std::nullopt, true, true, QStringLiteral("Buy milk has no due date now.") },
        { &dated, std::nullopt, false, true, QStringLiteral("Buy milk is now due tomorrow.") },
        { &dated, std::nullopt, std::nullopt, false, QStringLiteral("Updated Buy milk.") },
        { &dated, std::nullopt, true, false, QStringLiteral("Flagged Buy milk.") },
        { &dated, std::nullopt, false, false, QStringLiteral("Unflagged Buy milk.") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHSiriReminderText::updateAnswer(*c.task, c.completed, c.flagged, c.dueChanged, now), c.answer);
}
