// Task checkboxes and status in the open note: the cycle of each document kind, the done stamp,
// the reports to the application, one undo step, and the next occurrence of a repeating task.

#include "QHDocumentModelTestSupport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

// Half an hour before midnight UTC: already the next day far east, still this day far west.
const QDateTime lateEvening = QDateTime(QDate(2025, 1, 2), QTime(23, 30), Qt::UTC);

// A time zone paired with the local day that the fixed clock shows there.
struct Zone {
    const char *name;
    const char *today;
};
// The instant falls on 2 January in UTC, so a stamp taken from the UTC day would pass in the west
// and fail in the east.
const Zone zones[] = { { qhFarEastZone, "2025-01-03" }, { qhFarWestZone, "2025-01-02" } };

// What the application hears from the core.
struct Reports {
    // One entry per report. An empty day means that the done day was removed, which is different
    // from no entry.
    QList<std::pair<QUuid, std::optional<QString>>> doneDates;
    // Ids in the order the changes were made.
    QList<QUuid> changes;
};

// Fixes the clock and connects both callbacks, so it has to run before the change under test. The
// callbacks keep a reference to the reports, which must stay alive as long as the core may call
// them.
void listen(Editor &editor, Reports &reports)
{
    editor.core().setClock([] { return lateEvening; });
    editor.core().setOnDoneDateChanged([&reports](const QUuid &id, const std::optional<QString> &day) {
        reports.doneDates.append({ id, day });
    });
    editor.core().setOnTaskDiscreteChange([&reports](const QUuid &id) { reports.changes.append(id); });
}

// Lets one table row serve both zones: the expected day is filled in when the case runs.
QString withToday(const char *text, const char *today)
{
    return QString::fromUtf8(text).replace(QStringLiteral("TODAY"), QString::fromLatin1(today));
}

// Collection notes and Bike documents go from open to started, done, cancelled and back to open;
// external Markdown switches between open and done, and reopens from the other two marks. The
// kinds also differ in the done day: written into the line, reported to the application, or left
// alone.
TEST(TaskCheckbox, CycleTablePerDocumentKind)
{
    struct Case {
        QHDocumentKind kind;
        const char *before;
        const char *after; // TODAY stands for the local day of the clock
        // The day reported through onDoneDateChanged: none when nothing is reported, "-" for no day.
        const char *reported;
    };
    // In a collection note, "- [/] a" becomes done and gets the local day before its line break,
    // be that a line feed or a carriage return with line feed. A stamp already there keeps its
    // day, and moving on to cancelled removes it with its leading space. The Markdown row with a
    // stamp keeps it even when the task reopens.
    const Case cases[] = {
        { QHDocumentKind::collectionNote, "- [ ] a\n", "- [/] a\n", nullptr },
        { QHDocumentKind::collectionNote, "- [/] a\nb\n", "- [x] a done:TODAY\nb\n", nullptr },
        // The last line without a line feed: the stamp goes at the very end.
        { QHDocumentKind::collectionNote, "x\n- [/] a", "x\n- [x] a done:TODAY", nullptr },
        { QHDocumentKind::collectionNote, "- [/] a\r\nb", "- [x] a done:TODAY\r\nb", nullptr },
        { QHDocumentKind::collectionNote, "- [/] a done:2024-12-01\n", "- [x] a done:2024-12-01\n", nullptr },
        { QHDocumentKind::collectionNote, "- [x] a done:2024-12-01 b\n", "- [-] a b\n", nullptr },
        { QHDocumentKind::collectionNote, "\t- [-] a\n", "\t- [ ] a\n", nullptr },
        { QHDocumentKind::externalMarkdown, "- [ ] a\n", "- [x] a\n", nullptr },
        { QHDocumentKind::externalMarkdown, "- [/] a\n", "- [ ] a\n", nullptr },
        { QHDocumentKind::externalMarkdown, "- [x] a done:2024-12-01\n", "- [ ] a done:2024-12-01\n", nullptr },
        { QHDocumentKind::externalMarkdown, "- [-] a\n", "- [ ] a\n", nullptr },
        { QHDocumentKind::externalBike, "- [ ] a\n", "- [/] a\n", nullptr },
        { QHDocumentKind::externalBike, "- [/] a\n", "- [x] a\n", "TODAY" },
        { QHDocumentKind::externalBike, "- [x] a\n", "- [-] a\n", "-" },
        { QHDocumentKind::externalBike, "- [-] a\n", "- [ ] a\n", nullptr },
    };
    for (const Zone &zone : zones) {
        // Set before the editor makes the change, since the local day is worked out from the clock
        // during the cycle.
        const QHScopedTimeZone scoped(zone.name);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(zone.name) + ": " + c.before);
            const QString before = QString::fromUtf8(c.before);
            Editor editor(before, QHEditorCapabilities::forKind(c.kind));
            Reports reports;
            listen(editor, reports);
            qsizetype taskRow = 0;
            // Finds the first task row, as one case starts with a plain line. A case without a
            // task would run past the last row.
            while (!editor.rows().at(taskRow).type.isTaskState())
                ++taskRow;
            // Read before the cycle, so the checks below also show that the row is reported under
            // the id it had.
            const QUuid id = editor.rows().at(taskRow).id;

            const std::optional<QUuid> cycled
                = editor.core().cycleTaskCheckbox(editor.rows().at(taskRow).range.location);
            ASSERT_EQ(cycled, id);
            EXPECT_EQ(editor.text(), withToday(c.after, zone.today));
            // A single report, even when the status mark and the stamp both change.
            EXPECT_EQ(reports.changes, QList<QUuid> { id });
            // No expected value means that the callback must stay silent. This holds for
            // collection notes too, where the day is in the text.
            if (!c.reported) {
                EXPECT_TRUE(reports.doneDates.isEmpty());
            } else {
                ASSERT_EQ(reports.doneDates.size(), 1);
                EXPECT_EQ(reports.doneDates.first().first, id);
                // The dash stands for a report whose day is empty, as when a Bike task goes from
                // done to cancelled.
                const std::optional<QString> day = QString::fromLatin1(c.reported) == u'-'
                    ? std::nullopt
                    : std::optional<QString>(withToday(c.reported, zone.today));
                EXPECT_EQ(reports.doneDates.first().second, day);
            }
            EXPECT_EQ(editor.difference(), QString());
            EXPECT_EQ(editor.mutator.undoManager().undoActionName(), QStringLiteral("Cycle Task"));
            editor.undo();
            EXPECT_EQ(editor.text(), before);
            // One undo has taken back mark and stamp together, and nothing may be left on the
            // stack, so both were one step.
            EXPECT_FALSE(editor.mutator.undoManager().canUndo());
        }
    }
}

TEST(TaskCheckbox, RefusalsChangeNothing)
{
    Editor editor(QStringLiteral("# Heading\nplain\n- [ ] a\n"));
    Reports reports;
    listen(editor, reports);
    const QUuid task = editor.idOf(QStringLiteral("- [ ] a"));
    EXPECT_EQ(editor.core().cycleTaskCheckbox(0), std::nullopt);
    // The heading with its line feed takes offsets 0 to 9, so 12 lies inside "plain".
    EXPECT_EQ(editor.core().cycleTaskCheckbox(12), std::nullopt);
    EXPECT_FALSE(editor.core().setTaskStatus(task, 0)); // the same status
    // Valid statuses run from 0 to 3: open, started, done, cancelled. The values 4 and -1 lie just
    // outside.
    EXPECT_FALSE(editor.core().setTaskStatus(task, 4));
    EXPECT_FALSE(editor.core().setTaskStatus(task, -1));
    EXPECT_FALSE(editor.core().setTaskStatus(editor.idOf(QStringLiteral("plain")), 2));
    // An id that belongs to no row is refused like a row that is not a task.
    EXPECT_FALSE(editor.core().setTaskStatus(QUuid::createUuid(), 2));
    EXPECT_EQ(editor.text(), QStringLiteral("# Heading\nplain\n- [ ] a\n"));
    // A refusal must not leave an empty undo step behind, nor a report to the application.
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());
    EXPECT_TRUE(reports.changes.isEmpty());
}

// A task indented with spaces: its checkbox is found from the line's own indentation, so the
// bracket in front of it is never overwritten.
TEST(TaskCheckbox, SpaceIndentedTaskChangesItsCheckbox)
{
    Editor editor(QStringLiteral("- [ ] parent\n  - [ ] child\n"));
    Reports reports;
    listen(editor, reports);
    const qsizetype child = editor.indexOf(QStringLiteral("  - [ ] child"));
    ASSERT_GE(child, 0);
    // Two spaces, the dash and a space come first, so offset 4 in the row is the opening bracket
    // and the mark to be changed is at 5.
    ASSERT_TRUE(editor.core().cycleTaskCheckbox(editor.rows().at(child).range.location + 4).has_value());
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] parent\n  - [/] child\n"));
}

// Setting a status directly follows the same stamp rules as cycling, but may jump: the first task
// goes from open straight to done.
TEST(TaskCheckbox, SetTaskStatusStampsUnstampsAndReports)
{
    const QHScopedTimeZone scoped(qhFarWestZone);
    Editor editor(QStringLiteral("- [ ] a\n- [x] b done:2024-12-01\n"));
    Reports reports;
    listen(editor, reports);
    const QUuid a = editor.idOf(QStringLiteral("- [ ] a"));
    const QUuid b = editor.idOf(QStringLiteral("- [x] b done:2024-12-01"));
    ASSERT_TRUE(editor.core().setTaskStatus(a, 2));
    EXPECT_EQ(editor.mutator.undoManager().undoActionName(), QStringLiteral("Set Task Status"));
    // Going from done to started drops the old stamp together with the space before it.
    ASSERT_TRUE(editor.core().setTaskStatus(b, 1));
    EXPECT_EQ(editor.text(), QStringLiteral("- [x] a done:2025-01-02\n- [/] b\n"));
    EXPECT_EQ(reports.changes, (QList<QUuid> { a, b }));
    // The days went into the text, so there is nothing to report separately.
    EXPECT_TRUE(reports.doneDates.isEmpty());
    // Two status changes are two undo steps, so it takes two calls to get back to the start.
    editor.undo();
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("- [ ] a\n- [x] b done:2024-12-01\n"));

    // Where done days are only reported, a stamp written earlier still goes when the task reopens.
    Editor bike(
        QStringLiteral("- [x] b done:2024-12-01\n"), QHEditorCapabilities::forKind(QHDocumentKind::externalBike));
    Reports bikeReports;
    listen(bike, bikeReports);
    ASSERT_TRUE(bike.core().setTaskStatus(bike.rows().at(0).id, 0));
    EXPECT_EQ(bike.text(), QStringLiteral("- [ ] b\n"));
    ASSERT_EQ(bikeReports.doneDates.size(), 1);
    // The report is made with an empty day, which tells the application to forget the done day.
    EXPECT_EQ(bikeReports.doneDates.first().second, std::nullopt);
}

TEST(TaskCheckbox, ReopenedTaskLosesItsStrikethrough)
{
    Editor editor(QStringLiteral("- [x] a\nb\n"));
    // The range covers the whole first row: seven characters and the line feed.
    editor.mutator.addAttributes({ { QStringLiteral("NSStrikethrough"), 1 },
                                     { QStringLiteral("NSStrikethroughColor"), QStringLiteral("gray") } },
        { 0, 8 });
    ASSERT_TRUE(editor.core().setTaskStatus(editor.rows().at(0).id, 0));
    // Offset 6 is the letter after the checkbox, so the text itself is checked and not just the
    // replaced mark.
    EXPECT_FALSE(editor.mutator.attributes(6).contains(QStringLiteral("NSStrikethrough")));
    EXPECT_FALSE(editor.mutator.attributes(6).contains(QStringLiteral("NSStrikethroughColor")));
}

// Finishing a repeating task does several things in one undo step: it sets the mark, adds the
// stamp, takes the rule off the finished line and inserts an open copy that carries the rule on.
// The copy goes below the child and the quote, which belong to the task.
TEST(TaskCheckbox, RepeatingTaskGetsItsNextOccurrenceBelowItsBlock)
{
    const QHScopedTimeZone scoped(qhFarWestZone);
    const QString before = QStringLiteral("- [/] Water scheduled:2025-01-01 repeat:weekly\n"
                                          "\t- child\n"
                                          "> quote\n"
                                          "Next line\n");
    Editor editor(before);
    Reports reports;
    listen(editor, reports);
    // The caret at the start of the line below the block stays in front of the same text.
    const qsizetype next = before.indexOf(QStringLiteral("Next"));
    editor.mutator.setSelectedRange({ next, 0 });
    ASSERT_TRUE(editor.core().cycleTaskCheckbox(3).has_value());
    // Weekly from 1 January gives 8 January, counted from the scheduled day and not from the day
    // of completion.
    const QString after = QStringLiteral("- [x] Water scheduled:2025-01-01 done:2025-01-02\n"
                                         "\t- child\n"
                                         "> quote\n"
                                         "- [ ] Water scheduled:2025-01-08 repeat:weekly\n"
                                         "Next line\n");
    EXPECT_EQ(editor.text(), after);
    // The caret sits exactly where the new row is inserted and has to move behind it; otherwise
    // typing would go into the new task.
    EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { after.indexOf(QStringLiteral("Next")), 0 }));
    EXPECT_EQ(editor.difference(), QString());
    editor.undo();
    EXPECT_EQ(editor.text(), before);
}

// The copy goes right after the task's block and keeps the task's indentation. Deeper lines belong
// to the block; a sibling or an empty line ends it.
TEST(TaskCheckbox, WhereTheNextOccurrenceGoes)
{
    const QHScopedTimeZone scoped(qhFarWestZone);
    struct Case {
        const char *before;
        const char *after;
    };
    // In the first case the tab is carried over to the copy, and the rule word keeps its capitals
    // although it was matched without regard to case.
    const Case cases[] = {
        // A sibling ends the block; the rule's word is found in any case.
        { "\t- [/] A scheduled:2025-01-01 REPEAT:weekly\n\t- [ ] sibling\n",
            "\t- [x] A scheduled:2025-01-01 done:2025-01-02\n\t- [ ] A scheduled:2025-01-08 REPEAT:weekly\n"
            "\t- [ ] sibling\n" },
        // An empty line ends it, deeper lines before it belong to the task.
        { "- [/] A scheduled:2025-01-01 repeat:weekly\n\t- c\n\nafter\n",
            "- [x] A scheduled:2025-01-01 done:2025-01-02\n\t- c\n- [ ] A scheduled:2025-01-08 repeat:weekly\n\n"
            "after\n" },
        // A quote line less deep than the task is not the task's.
        { "\t- [/] A scheduled:2025-01-01 repeat:weekly\n> quote\n",
            "\t- [x] A scheduled:2025-01-01 done:2025-01-02\n\t- [ ] A scheduled:2025-01-08 repeat:weekly\n"
            "> quote\n" },
        // Without a scheduled day there is nothing to repeat from: the rule stays.
        { "- [/] A repeat:weekly\n", "- [x] A repeat:weekly done:2025-01-02\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        const QString before = QString::fromUtf8(c.before);
        Editor editor(before);
        Reports reports;
        listen(editor, reports);
        // The task is the first row in all these cases, so its start is enough to address it.
        ASSERT_TRUE(editor.core().cycleTaskCheckbox(editor.rows().at(0).range.location).has_value());
        EXPECT_EQ(editor.text(), QString::fromUtf8(c.after));
        EXPECT_EQ(editor.difference(), QString());
        // A single undo must remove the inserted row as well as the changes in the task's own
        // line.
        editor.undo();
        EXPECT_EQ(editor.text(), before);
    }
}

TEST(TaskCheckbox, NextOccurrenceAtTheEndOfATextWithoutFinalLineBreak)
{
    const QHScopedTimeZone scoped(qhFarWestZone);
    Editor editor(QStringLiteral("- [ ] Pay scheduled:2025-01-01 repeat:daily\n\t- [ ] step"));
    Reports reports;
    listen(editor, reports);
    // Cancelling an open repeating task brings its next occurrence too.
    ASSERT_TRUE(editor.core().setTaskStatus(editor.rows().at(0).id, 3));
    // Today is 2 January in this zone. Daily from 1 January would give that same day, and the copy
    // gets the next one, the 3rd. A cancelled task has no done stamp. The line break missing after
    // "step" is added there and left off the copy, so the text still ends without one.
    EXPECT_EQ(editor.text(),
        QStringLiteral("- [-] Pay scheduled:2025-01-01\n\t- [ ] step\n"
                       "- [ ] Pay scheduled:2025-01-03 repeat:daily"));
    EXPECT_EQ(editor.difference(), QString());
}

// The stamp is inserted exactly at the caret. Here the caret must stay where it is, unlike at the
// start of the line below a repeating task, where it moves along with the text behind it.
TEST(TaskCheckbox, CaretAtTheEndOfTheLineStaysBeforeTheStamp)
{
    const QHScopedTimeZone scoped(qhFarEastZone);
    Editor editor(QStringLiteral("- [/] a\nb\n"));
    Reports reports;
    listen(editor, reports);
    editor.mutator.setSelectedRange({ 7, 0 });
    // Offset 7 is the line feed of "- [/] a" and still counts as part of that row; the next row
    // starts at 8.
    ASSERT_TRUE(editor.core().cycleTaskCheckbox(7).has_value());
    EXPECT_EQ(editor.text(), QStringLiteral("- [x] a done:2025-01-03\nb\n"));
    EXPECT_EQ(editor.mutator.selectedRange(), (QHRange { 7, 0 }));
}

} // namespace
