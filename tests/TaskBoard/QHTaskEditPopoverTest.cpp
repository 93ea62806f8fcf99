// The task editor popover on a real, indexed note, offscreen: each change's line in the file, the
// scheduled day following a due day moved before it, a repeat that first needs a scheduled day, a
// refused scheduled day reported on the window, the words on one line, the project title, and
// the comments loaded with their nesting and written when the popover closes.

#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/TaskBoard/TaskCard.h"
#include "Quillhive/TaskBoard/QHCalendarTaskEditViewController.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "tests/TaskViews/QHIndexedNote.h"
#include "tests/support/QHTestDates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Opens the task editor on a card made from an indexed note, works its controls and compares the
// note's file with the expected lines. Changes reach the file through pending writes, so a wanted
// line is polled for with lineBecomes, while settle lets the writes run out before a check that
// nothing changed or that the editor has caught up. Refusals arrive through the report hook of the
// shared document services and are collected with their window. Each test opens the editor first
// and uses the returned reference until the next open replaces the popover.
class TaskEditPopover : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default locale is process-wide and the tests compare day names in English, such as
        // "Thursday" and "Thu 20". TearDown sets the C locale again.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        // The hook lives in a shared object and captures this fixture, so TearDown has to clear
        // it. A report without a message is stored as an empty string and still makes the list
        // non-empty.
        QHDocumentServices::shared().showReport = [this](const QHNoteWriteReport &report, QWidget *window) {
            reports.append(report.message().value_or(QString()));
            reportWindows.append(window);
        };
        owner.resize(700, 500);
        owner.show();
    }
    void TearDown() override
    {
        // The popover goes first, while the hook is still set, so a report made on closing is
        // received by a live fixture.
        popover.reset();
        QHDocumentServices::shared().showReport = {};
        QLocale::setDefault(QLocale::c());
    }

    // The editor of the task in a popover on the owner window, its comments loaded.
    QHCalendarTaskEditViewController &open(const QString &words) { return open(TaskCard::fromItem(note.item(words))); }
    // The new popover replaces the one held before, which is destroyed; an editor reference from
    // an earlier call must not be used after this.
    QHCalendarTaskEditViewController &open(const TaskCard &card)
    {
        popover = std::make_unique<QHPopover>(&owner);
        editor = new QHCalendarTaskEditViewController(card);
        // Set before the popover is shown; the refusal test compares the window it is given with
        // this one.
        editor->reportWindow = &owner;
        editor->hostPopover = popover.get();
        popover->setContentWidget(editor);
        popover->showRelativeTo(QRect(10, 10, 100, 20), &owner, Qt::BottomEdge);
        // The committed comments have no value until the comments are loaded, and a test that
        // typed earlier could have its text overwritten. A task without comments gets a value too,
        // so the wait also ends for it.
        QHEventWait::until([&] { return editor->lastCommittedComments().has_value(); }, 5000);
        return *editor;
    }
    // Waits until the note's line for the task reads as given.
    bool lineBecomes(const QString &line)
    {
        // The line breaks on both sides make this a whole-line match: "- [ ] Call Ann" is not
        // found in "- [ ] Call Ann due:2025-03-12". That is how a removed priority or date is
        // noticed.
        return QHEventWait::until([&] { return note.file().contains(u'\n' + line + u'\n'); }, 5000);
    }
    void settle()
    {
        // Once no change is pending, a further 50 ms leaves time for the editor to take up the
        // result.
        QHEventWait::until([] { return !QHPendingNoteChanges::isBusy(); }, 5000);
        QHEventWait::wait(50);
    }
    static void choose(QComboBox *popup, int index)
    {
        // Setting the index from code does not emit activated, which Qt keeps for a choice by the
        // user, so the signal is emitted by hand.
        popup->setCurrentIndex(index);
        emit popup->activated(index);
    }

    // Declared before the note, so the time zone is in force when the note's dates are read and is
    // restored only after the note is gone.
    QHScopedTimeZone zone { "Europe/Berlin" };
    QHIndexedNote note { QStringLiteral("Plans"),
        QStringLiteral("# Plans\n"
                       "- [ ] Call Ann due:2025-03-12 scheduled:2025-03-10\n"
                       "\t> ask about May\n"
                       "\t\t> and June\n"
                       "- [ ] Water plants due:2025-03-20\n"
                       "- [ ] Buy milk\n") };
    // Declared before the popover, whose parent it is, so it is destroyed after it.
    QWidget owner;
    std::unique_ptr<QHPopover> popover;
    QHCalendarTaskEditViewController *editor = nullptr;
    QStringList reports;
    QList<QWidget *> reportWindows;
};

} // namespace

TEST_F(TaskEditPopover, EachChangeIsWrittenToItsLineAtOnce)
{
    QHCalendarTaskEditViewController &e = open(QStringLiteral("Call Ann"));
    EXPECT_EQ(e.statusPopup->currentText(), QStringLiteral("Not Started"));
    EXPECT_TRUE(e.dueCheckbox->isChecked());
    // The due day, 12 March, is the latest day that can be chosen as scheduled.
    EXPECT_EQ(e.scheduledPicker->maximumDate(), QDate(2025, 3, 12));

    choose(e.priorityPopup, 3);
    ASSERT_TRUE(lineBecomes(QStringLiteral("- [ ] Call Ann due:2025-03-12 scheduled:2025-03-10 priority:high")))
        << note.file().toStdString();
    choose(e.priorityPopup, 0);
    ASSERT_TRUE(lineBecomes(QStringLiteral("- [ ] Call Ann due:2025-03-12 scheduled:2025-03-10")))
        << note.file().toStdString();
    // There is no wait between the two choices, so the second is made while the first may still be
    // pending; the file has to end with the second, "[/]".
    choose(e.statusPopup, 0);
    choose(e.statusPopup, 1);
    ASSERT_TRUE(lineBecomes(QStringLiteral("- [/] Call Ann due:2025-03-12 scheduled:2025-03-10")))
        << note.file().toStdString();

    // A due day before the scheduled day brings the scheduled day back to it.
    e.duePicker->setDate(QDate(2025, 3, 8));
    ASSERT_TRUE(lineBecomes(QStringLiteral("- [/] Call Ann due:2025-03-08 scheduled:2025-03-08")))
        << note.file().toStdString();
    settle();
    // The card holds a point in time, the start of the day in the current calendar, whereas the
    // picker holds a plain date.
    EXPECT_EQ(e.card().dateScheduled, QHCalendar::current().startOfDay(QDate(2025, 3, 8)));
    EXPECT_EQ(e.scheduledPicker->date(), QDate(2025, 3, 8));

    // Off, the due picker writes nothing and no longer limits the scheduled day.
    e.dueCheckbox->click();
    ASSERT_TRUE(lineBecomes(QStringLiteral("- [/] Call Ann scheduled:2025-03-08"))) << note.file().toStdString();
    EXPECT_FALSE(e.duePicker->isEnabled());
    EXPECT_EQ(e.scheduledPicker->maximumDate(), QDateEdit().maximumDate());
    // A disabled picker can still be changed from code, so the editor must ignore the new date
    // itself.
    e.duePicker->setDate(QDate(2025, 4, 1));
    // The expected line is already in the file, so polling would succeed at once and prove
    // nothing; the check has to come after pending writes are done.
    settle();
    EXPECT_TRUE(note.file().contains(QStringLiteral("\n- [/] Call Ann scheduled:2025-03-08\n")));

    // The words go on one line; words of spaces alone are not written.
    e.textField->setPlainText(QStringLiteral("Call Ann\nback scheduled:2025-03-08"));
    // Called directly, because replacing the text from code does not end the edit.
    e.wordsEditingFinished();
    ASSERT_TRUE(lineBecomes(QStringLiteral("- [/] Call Ann back scheduled:2025-03-08"))) << note.file().toStdString();
    e.textField->setPlainText(QStringLiteral("   "));
    e.wordsEditingFinished();
    settle();
    EXPECT_TRUE(note.file().contains(QStringLiteral("\n- [/] Call Ann back scheduled:2025-03-08\n")));
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

TEST_F(TaskEditPopover, ARepeatOnATaskWithoutAScheduledDayWritesTheDayFirst)
{
    QHCalendarTaskEditViewController &e = open(QStringLiteral("Water plants"));
    EXPECT_FALSE(e.scheduledCheckbox->isChecked());
    EXPECT_TRUE(e.repeatLabel->isHidden());
    QMenu *menu = e.repeatMenu();
    // 2025-03-20 was a Thursday: the anchor is the due day.
    QAction *weekly = nullptr;
    // The entry is found by its text, which names the weekday of the anchor; the pointer stays
    // null if no such entry exists.
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("Every Week on Thursday"))
            weekly = action;
    }
    ASSERT_TRUE(weekly);
    // A repeat needs a scheduled day and the task has none, so the due day is written as scheduled
    // together with "repeat:weekly".
    weekly->trigger();
    ASSERT_TRUE(lineBecomes(QStringLiteral("- [ ] Water plants due:2025-03-20 scheduled:2025-03-20 repeat:weekly")))
        << note.file().toStdString();
    settle();
    EXPECT_TRUE(e.scheduledCheckbox->isChecked());
    EXPECT_EQ(e.repeatRule(), QHTaskRepeat(1, QHTaskRepeat::Unit::week));
    EXPECT_EQ(e.repeatLabel->text(), QStringLiteral("Due every week on Thursday"));
    EXPECT_EQ(e.textField->toPlainText(), QStringLiteral("Water plants due:2025-03-20 scheduled:2025-03-20 repeat:weekly"));

    // The same rule again writes nothing; no scheduled day ends the repeat.
    e.applyRepeat(QHTaskRepeat(1, QHTaskRepeat::Unit::week));
    // Unchecking removes both "scheduled:" and "repeat:" from the line, since the rule can't stand
    // without its day.
    e.scheduledCheckbox->click();
    ASSERT_TRUE(lineBecomes(QStringLiteral("- [ ] Water plants due:2025-03-20"))) << note.file().toStdString();
    settle();
    EXPECT_EQ(e.repeatRule(), std::nullopt);
    EXPECT_TRUE(e.repeatLabel->isHidden());
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

TEST_F(TaskEditPopover, AScheduledDayAfterTheDueDayInTheFileIsRefusedOnTheWindow)
{
    // The card was made before the due day came to the file.
    TaskCard card = TaskCard::fromItem(note.item(QStringLiteral("Water plants")));
    // Without a due day on the card, the editor has no reason to limit the picker, so the conflict
    // comes to light only against the file.
    card.dateDue.reset();
    QHCalendarTaskEditViewController &e = open(card);
    // The day is picked while the box is still off; the click below is what sends it. 25 March is
    // after the due day in the file, 20 March, so the write is refused.
    e.scheduledPicker->setDate(QDate(2025, 3, 25));
    e.scheduledCheckbox->click();
    ASSERT_TRUE(QHEventWait::until([&] { return !reports.isEmpty(); }, 5000));
    EXPECT_TRUE(reports.first().contains(QStringLiteral("Due Thu 20. Move the due date first.")))
        << reports.first().toStdString();
    EXPECT_EQ(reportWindows.first(), &owner);
    // The popover is closed by the refusal, which leaves the message on the owner window.
    EXPECT_FALSE(popover->isVisible());
    EXPECT_TRUE(note.file().contains(QStringLiteral("\n- [ ] Water plants due:2025-03-20\n")));
}

TEST_F(TaskEditPopover, OutOfRangeStatusesAndAnInheritedProjectShowWhatTheyCan)
{
    struct Case {
        qint64 status;
        const char *shown;
    };
    // Status 5 is shown as "Cancelled", -1 falls back to "Not Started" and 2 is an ordinary
    // "Done". The first case is also the one with an inherited project.
    for (const Case c : { Case { 5, "Cancelled" }, Case { -1, "Not Started" }, Case { 2, "Done" } }) {
        // Only the card in memory is altered; the line in the file stays an open task throughout.
        TaskCard card = TaskCard::fromItem(note.item(QStringLiteral("Buy milk")));
        card.statusRaw = c.status;
        card.project = QStringLiteral("home");
        card.projectIsInherited = c.status == 5;
        QHCalendarTaskEditViewController &e = open(card);
        EXPECT_EQ(e.statusPopup->currentText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(e.projectButton->text(),
            card.projectIsInherited ? QStringLiteral("home \u2014 from note tag") : QStringLiteral("home"));
        if (card.projectIsInherited) {
            // An inherited project comes from the note and not from the task's line, so choosing
            // no project leaves "home" on the card.
            e.projectPickerDidChoose(QHProjectPickerChoice::noProject());
            EXPECT_EQ(e.card().project, QStringLiteral("home"));
        }
    }
    // Merely showing an odd status or project must not write it back, so the file is checked once
    // nothing is pending.
    settle();
    EXPECT_TRUE(note.file().contains(QStringLiteral("\n- [ ] Buy milk\n")));
}

TEST_F(TaskEditPopover, CommentsKeepTheirNestingAndAreWrittenWhenThePopoverCloses)
{
    // Kept whole, so that any write at all shows up in the comparisons below.
    const QString before = note.file();
    // A task without comments opens an empty editor that can be written.
    QHCalendarTaskEditViewController &none = open(QStringLiteral("Buy milk"));
    EXPECT_TRUE(none.commentsTextView->toPlainText().isEmpty());
    EXPECT_FALSE(none.commentsTextView->isReadOnly());
    QHCalendarTaskEditViewController &first = open(QStringLiteral("Call Ann"));
    EXPECT_FALSE(first.commentsTextView->isReadOnly());
    // Each line's leading tabs are its nesting.
    EXPECT_EQ(first.commentsTextView->toPlainText(), QStringLiteral("\task about May\n\t\tand June"));
    popover->close();
    settle();
    EXPECT_EQ(note.file(), before) << "closing without a change writes nothing";

    // Tab nests the caret's line wherever the caret stands in it, undone in one step.
    QTextCursor caret = first.commentsTextView->textCursor();
    // The caret is put in the middle of the line, before "June", yet the new tab has to appear at
    // the line's start: two tabs become three.
    caret.setPosition(int(first.commentsTextView->toPlainText().indexOf(u"June")));
    first.commentsTextView->setTextCursor(caret);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    // Sent straight to the text view, so the key arrives at once and does not depend on the focus.
    QCoreApplication::sendEvent(first.commentsTextView, &tab);
    EXPECT_EQ(first.commentsTextView->toPlainText(), QStringLiteral("\task about May\n\t\t\tand June"));
    first.commentsTextView->undo();
    EXPECT_EQ(first.commentsTextView->toPlainText(), QStringLiteral("\task about May\n\t\tand June"));
    popover->close();
    settle();
    EXPECT_EQ(note.file(), before) << "a nesting undone writes nothing";

    QHCalendarTaskEditViewController &second = open(QStringLiteral("Call Ann"));
    // Three comments, followed by an empty line, a line of spaces and a final line break.
    second.commentsTextView->setPlainText(QStringLiteral("\task about May\n\t\tand June\n\t\t\tand July\n\n  \n"));
    second.doneClicked();
    // Read right after Done: the committed list is set at once, while the file follows later.
    EXPECT_EQ(second.lastCommittedComments(),
        (QStringList { QStringLiteral("\task about May"), QStringLiteral("\t\tand June"), QStringLiteral("\t\t\tand July") }))
        << "the empty lines at the end are dropped";
    // The "- [ ] Water" at the end of the expected text proves that no empty comment was written
    // after "and July".
    ASSERT_TRUE(QHEventWait::until(
        [&] { return note.file().contains(QStringLiteral("\t> ask about May\n\t\t> and June\n\t\t\t> and July\n- [ ] Water")); },
        5000))
        << note.file().toStdString();

    // Deleting every comment writes none.
    QHCalendarTaskEditViewController &third = open(QStringLiteral("Call Ann"));
    // The closing below commits the emptied editor; the task's line must then be followed directly
    // by the next task.
    third.commentsTextView->clear();
    popover->close();
    ASSERT_TRUE(QHEventWait::until(
        [&] { return note.file().contains(QStringLiteral("scheduled:2025-03-10\n- [ ] Water")); }, 5000))
        << note.file().toStdString();
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}
