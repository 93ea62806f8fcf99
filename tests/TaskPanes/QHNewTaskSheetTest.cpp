// The New Task sheet offscreen in a window of its own, typed into, adding into today's daily note
// of a real active collection: Return adds and closes, Ctrl+Return keeps the days and project for
// the next task, blank words add nothing, a stop sentence stays in the sheet, and a chosen day is
// stamped into the comments where the caret stood.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHCore/TaskEdits/QHTaskQuickAdd.h"
#include "QHCore/Tasks/QHTaskCommentStamp.h"
#include "QHPlatform/QHDateTemplate.h"
#include "Quillhive/TaskPanes/QHNewTaskViewController.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "tests/TaskEdits/QHTaskEditsTestSupport.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Each test calls open once, drives the sheet's own fields and slots, and then reads the daily
// note file to see what was written. The collection is declared before the dialog, so the dialog
// and the sheet it owns are destroyed first, while the folder they write into still exists.
class NewTaskSheetTest : public ::testing::Test {
protected:
    // Anything the sheet should find at its start, such as a read-only collection, has to be set
    // before this call. The wait for exposure matters because the tests check visibility and
    // keyboard focus. A failed assertion here leaves only this helper, not the test that called
    // it.
    void open(bool plannedToday = false)
    {
        sheet = new QHNewTaskViewController(plannedToday, &host);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sheet);
        host.resize(440, 300);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // The path is worked out from the current time on each call and says nothing about whether the
    // file exists, so tests can also use it to show that no note was made.
    QString daily() const
    {
        return QHDailyNoteService::dailyNoteURL(QDateTime::currentDateTimeUtc(), notes.collection.folder.path());
    }
    QString dailyText() const { return QString::fromUtf8(QHTest::readFile(daily())); }
    // The task line the sheet's fields give, with these words and comment.
    QString line(const QString &words, const std::optional<QString> &comment = {}) const
    {
        QHTaskQuickAdd::Fields fields = sheet->fields;
        fields.words = words;
        fields.comment = comment;
        return QHTaskQuickAdd::text(fields, QStringLiteral("project")).value_or(QString());
    }

    QHTaskEditsTest::Notes notes;
    QDialog host;
    QHNewTaskViewController *sheet = nullptr;
};

} // namespace

TEST_F(NewTaskSheetTest, ReturnAddsTheTaskAtTheEndOfTodaysDailyNoteAndCloses)
{
    open();
    EXPECT_EQ(sheet->intoButton->accessibleName(), QStringLiteral("Into: Inbox, at the end of today's daily note"));
    QTest::keyClicks(sheet->wordsField, QStringLiteral("Buy stamps"));
    QTest::keyClicks(sheet->commentsField, QStringLiteral("at the post office"));
    // Return means two things in this sheet: in the comments it breaks the line, in the words it
    // adds the task. Both are pressed here, and the dialog must survive the first.
    QTest::keyClick(sheet->commentsField, Qt::Key_Return);
    QTest::keyClicks(sheet->commentsField, QStringLiteral("before noon"));
    EXPECT_TRUE(host.isVisible()) << "Return in the comments added the task";
    const QString comment = QStringLiteral("at the post office\nbefore noon");
    EXPECT_EQ(sheet->commentsField->toPlainText(), comment);
    const QString expected = line(QStringLiteral("Buy stamps"), comment);
    // Without this check an empty expected line would leave only a newline to compare, and the
    // check on the note's ending could pass for nothing.
    ASSERT_TRUE(expected.startsWith(QStringLiteral("- [ ] Buy stamps\n"))) << expected.toStdString();
    QTest::keyClick(sheet->wordsField, Qt::Key_Return);
    // The add finishes later, through the event loop, so the file is read only once the dialog has
    // closed.
    ASSERT_TRUE(QHEventWait::until([&] { return !host.isVisible(); }, 20000)) << "the sheet stayed open";
    // Only the end is compared, so whatever the daily note starts with does not matter.
    EXPECT_TRUE(dailyText().endsWith(expected + u'\n')) << dailyText().toStdString();
}

TEST_F(NewTaskSheetTest, CtrlReturnAddsAndKeepsTheScheduledDayAndProjectForTheNextTask)
{
    open(true);
    EXPECT_TRUE(sheet->todayButton->isChecked());
    // Calls the picker's answer directly, without opening the picker.
    sheet->projectPickerDidChoose(QHProjectPickerChoice::project(QStringLiteral("Home")));
    EXPECT_EQ(sheet->projectButton->text(), QStringLiteral("Home"));
    EXPECT_EQ(sheet->intoButton->accessibleName(), QStringLiteral("Into: the end of today's daily note"));
    // Both lines are made before anything is added, from the same fields. The second therefore
    // holds the day and project that must outlast the first add.
    const QString first = line(QStringLiteral("Buy stamps"));
    const QString second = line(QStringLiteral("Post the letter"));
    ASSERT_TRUE(first.contains(QStringLiteral("Home")));

    for (const QString &words : { QStringLiteral("Buy stamps"), QStringLiteral("Post the letter") }) {
        QTest::keyClicks(sheet->wordsField, words);
        QTest::keyClick(sheet->wordsField, Qt::Key_Return, Qt::ControlModifier);
        // The dialog stays open after Ctrl+Return, so its closing cannot mark the end of the add.
        // The adding flag does, and the next words are typed only once it has dropped.
        ASSERT_TRUE(QHEventWait::until([&] { return !sheet->adding; }, 20000)) << words.toStdString();
        EXPECT_TRUE(host.isVisible()) << words.toStdString();
        EXPECT_EQ(sheet->wordsField->toPlainText(), QString()) << words.toStdString();
        EXPECT_TRUE(sheet->todayButton->isChecked()) << words.toStdString();
        EXPECT_EQ(sheet->fields.project, QStringLiteral("Home")) << words.toStdString();
    }
    EXPECT_TRUE(dailyText().endsWith(first + u'\n' + second + u'\n')) << dailyText().toStdString();
}

TEST_F(NewTaskSheetTest, BlankWordsAddNothing)
{
    open();
    for (const QString &words : { QString(), QStringLiteral("   "), QStringLiteral(" \n\t ") }) {
        // The text is set whole, not typed, because the last case holds a line break and Return in
        // this field asks to add.
        sheet->wordsField->setPlainText(words);
        EXPECT_FALSE(sheet->addButton->isEnabled()) << words.toStdString();
        sheet->wordsField->moveCursor(QTextCursor::End);
        QTest::keyClick(sheet->wordsField, Qt::Key_Return);
        // Calling the slot goes past the disabled button, so the slot itself has to refuse blank
        // words.
        sheet->addClicked();
        EXPECT_FALSE(sheet->adding) << words.toStdString();
    }
    // No event marks an add that never happens, so a fixed pause gives a late write time to show
    // before the file is looked for.
    QHEventWait::wait(300);
    EXPECT_TRUE(host.isVisible());
    EXPECT_FALSE(QFileInfo::exists(daily()));
}

TEST_F(NewTaskSheetTest, AStopSentenceStaysInTheSheetWithWhatWasTyped)
{
    // The mode changes before the sheet is opened, and the add is then refused with the read-only
    // sentence.
    notes.collection.setMode(QHCollectionMode::readOnly);
    open();
    QTest::keyClicks(sheet->wordsField, QStringLiteral("Buy stamps"));
    QTest::keyClick(sheet->wordsField, Qt::Key_Return);
    ASSERT_TRUE(QHEventWait::until([&] { return sheet->problemLabel->isVisible(); }, 20000));
    EXPECT_EQ(sheet->problemLabel->text(), QHTaskQuickAdd::readOnlySentence);
    EXPECT_TRUE(host.isVisible());
    EXPECT_EQ(sheet->wordsField->toPlainText(), QStringLiteral("Buy stamps"));
    // The button stays enabled because the words are still there, so the same task can be tried
    // again.
    EXPECT_TRUE(sheet->addButton->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(daily()));
    QTest::keyClicks(sheet->wordsField, QStringLiteral("!"));
    EXPECT_FALSE(sheet->problemLabel->isVisible()) << "typing left the problem shown";
}

TEST_F(NewTaskSheetTest, TheIntoButtonNamesWhereTheTaskGoes)
{
    open();
    using Choice = QHTaskMovePanel::Choice;
    const QHTaskMovePanel::Note trip { QUuid::createUuid(), QStringLiteral("Trip"), QStringLiteral("/n/Trip.md") };
    // A priority alone leaves the task in the Inbox, while the due date set next takes the word
    // Inbox out of the caption.
    sheet->priorityChosen(2);
    EXPECT_EQ(sheet->intoCaption(), QStringLiteral("Into: Inbox, at the end of today's daily note"));
    sheet->setDue(QDateTime::currentDateTimeUtc());
    EXPECT_EQ(sheet->intoCaption(), QStringLiteral("Into: the end of today's daily note"));
    const std::pair<Choice, QString> cases[] = {
        { Choice::inNote(trip, QHTaskMovePlace::section(2, QStringLiteral("Packing"), 0)),
            QStringLiteral("Into: Trip \u203A Packing") },
        { Choice::inNote(trip, QHTaskMovePlace::end()), QStringLiteral("Into: the end of Trip") },
        { Choice::newNote(QStringLiteral("Errands")), QStringLiteral("Into: a new note, Errands") },
    };
    for (const auto &[choice, caption] : cases) {
        // The destination is assigned straight to the field, so the button has to be refreshed by
        // hand.
        sheet->destination = choice;
        sheet->updateIntoButton();
        EXPECT_EQ(sheet->intoButton->accessibleName(), caption);
        EXPECT_TRUE(sheet->intoClearButton->isVisibleTo(sheet)) << caption.toStdString();
    }
    // A caption longer than the room left to it is cut at its tail, and whole again when there is room.
    sheet->destination = Choice::newNote(QStringLiteral("A note whose name is far too long for the bottom row"));
    sheet->updateIntoButton();
    // Only the visible text is shortened to fit the width. The accessible name keeps the full
    // caption, which is what the text is compared with once the button is wide again.
    sheet->intoButton->resize(160, sheet->intoButton->height());
    EXPECT_TRUE(sheet->intoButton->text().endsWith(u'\u2026')) << sheet->intoButton->text().toStdString();
    EXPECT_LE(sheet->intoButton->fontMetrics().horizontalAdvance(sheet->intoButton->text()), 160);
    sheet->intoButton->resize(2000, sheet->intoButton->height());
    EXPECT_EQ(sheet->intoButton->text(), sheet->intoButton->accessibleName());
    sheet->intoClearClicked();
    // Clearing goes back to the daily note but not to the Inbox wording, because the due date set
    // earlier is still there.
    EXPECT_EQ(sheet->intoButton->accessibleName(), QStringLiteral("Into: the end of today's daily note"));
    EXPECT_FALSE(sheet->intoClearButton->isVisibleTo(sheet));
}

TEST_F(NewTaskSheetTest, AChosenDayIsStampedWhereTheCaretStoodWhenItWasAskedFor)
{
    open();
    const QDate day(2025, 3, 4);
    const QString stamp = QHTaskCommentStamp::text(
        QHCalendar::current().startOfDay(day), false, QHDateTemplate::currentLocaleName(), QTimeZone::systemTimeZone());
    struct Case {
        bool editing;
        QString expected;
    };
    // With the caret after "then ", position 17, the stamp goes to the start of that line's text,
    // behind its tab, and a space follows it. Without focus in the comments it goes on a new last
    // line, with a space after it ready for typing.
    const Case cases[] = {
        { true, QStringLiteral("Call first\n\t") + stamp + QStringLiteral(" then the bank") },
        { false, QStringLiteral("Call first\n\tthen the bank\n") + stamp + u' ' },
    };
    for (const Case &c : cases) {
        sheet->commentsField->setPlainText(QStringLiteral("Call first\n\tthen the bank"));
        if (c.editing) {
            sheet->commentsField->setFocus();
            QTextCursor caret = sheet->commentsField->textCursor();
            caret.setPosition(int(QStringLiteral("Call first\n\tthen ").size()));
            sheet->commentsField->setTextCursor(caret);
        } else {
            sheet->wordsField->setFocus();
        }
        // Focus decides which case applies, so it must have settled before the stamp is asked for.
        ASSERT_TRUE(QHEventWait::until([&] { return sheet->commentsField->hasFocus() == c.editing; }, 2000));
        sheet->stampChooseDayClicked();
        ASSERT_TRUE(sheet->datePopover);
        // The popover's calendar took the keyboard meanwhile.
        sheet->wordsField->setFocus();
        // Focus is in the words field for both cases by now, so the different results can only
        // come from what was noted when the day was asked for.
        sheet->stampDayPicked(day);
        EXPECT_EQ(sheet->commentsField->toPlainText(), c.expected) << c.editing;
        // The stamp is inserted by code, not typed, and must still reach the field that the task
        // line is made from.
        EXPECT_EQ(sheet->fields.comment, c.expected) << c.editing;
    }
}
