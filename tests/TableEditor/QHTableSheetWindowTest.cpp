// In the real main window: Format ▸ Insert Table through the command router opens the
// "Create Table" sheet; its headers renamed, its cells typed and Done reach the note's file
// through its autosave. A sheet still open when the window shows another note is written into
// the note it was opened on.

#include "tests/MainWindow/QHMainWindowFixture.h"

#include "Quillhive/TableEditor/QHEditableTableHeaderView.h"
#include "Quillhive/TableEditor/QHTableEditModel.h"
#include "Quillhive/TableEditor/QHTableEditorSheet.h"
#include "Quillhive/TableEditor/QHTableOverlayController.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the table sheet inside the main window fixture: a command opens it, the tests act on its
// header, cells and find bar, and the result is read from the note's file on disk. The sheet is
// found by scanning the application's top-level widgets, so a null result means that no sheet is
// visible. Opening, closing and saving are polled with a time limit because they may finish after
// the call that starts them. The overlay controller is installed before the fixture is built in
// each test.
QHTableEditorSheet *shownSheet()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // The list holds hidden windows too, so the type alone is not enough: a sheet that was
        // closed but not yet deleted must not count as shown.
        if (auto *sheet = qobject_cast<QHTableEditorSheet *>(widget); sheet && sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

// The alerts shown while it lives, answered with their first button.
struct QHRecordedAlerts {
    // The presenter keeps a pointer to this object, so the object must stay where it is until the
    // destructor clears the presenter. The tests declare it before the fixture, which makes it
    // outlive the window: an alert raised while the window is torn down is still answered here.
    QHRecordedAlerts()
    {
        QHAlert::setPresenter([this](const QHAlert &alert) {
            messages.append(alert.messageText);
            return 0;
        });
    }
    ~QHRecordedAlerts() { QHAlert::setPresenter({}); }
    QStringList messages;
};

// The Points column is six characters wide, so a value is padded to six: "3" takes five spaces of
// padding and "12" takes four.
const QString scoresNote = QStringLiteral("Scores\n\n| Name | Points |\n| ---- | ------ |\n| Ann  | 3      |\n");

// Table ▸ Edit Table… with the caret on the text: the sheet once it is shown with a cell selected.
QHTableEditorSheet *editTableAt(QHMainWindowFixture &fixture, const QString &text)
{
    // A selection of length 0 is a caret. The text must occur in the note, since indexOf gives -1
    // otherwise, and its first occurrence is the one used.
    fixture.textView().setSelectedRange({ fixture.textView().string().indexOf(text), 0 });
    if (!fixture.send(QStringLiteral("editTable:")))
        return nullptr;
    QHTableEditorSheet *sheet = nullptr;
    // Each poll looks the sheet up again and stores it. The result of the wait is dropped, so
    // after a timeout the returned pointer is whatever the last poll found, possibly null; callers
    // assert on it.
    QHEventWait::until([&] { return (sheet = shownSheet()) && sheet->tableView()->selectedCellRange().has_value(); },
        5000);
    return sheet;
}

} // namespace

TEST(QHTableSheetWindow, InsertTableOpensCreateTableAndDoneSavesTheTypedTable)
{
    QHTableOverlayController::install();
    QHMainWindowFixture fixture;
    const QUuid id = fixture.writeNote(QStringLiteral("Plans.md"), QStringLiteral("Plans\n"));
    ASSERT_TRUE(fixture.open(id, true));
    // Puts the caret after the last character, so the table is inserted below the existing text.
    fixture.textView().setSelectedRange({ fixture.textView().string().size(), 0 });
    ASSERT_TRUE(fixture.enabled(QStringLiteral("insertGFMTable:")));
    ASSERT_TRUE(fixture.send(QStringLiteral("insertGFMTable:")));
    QHTableEditorSheet *sheet = nullptr;
    ASSERT_TRUE(QHEventWait::until([&] { return (sheet = shownSheet()) && sheet->tableView()->selectedCellRange().has_value(); }, 5000));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Create Table"));

    // The placeholder headers are renamed from the header, then the first row is typed.
    auto renameHeader = [&](int column, const QString &name) {
        QHEditableTableHeaderView *header = sheet->headerView();
        // The middle of the section in viewport coordinates: a section that starts at 100 and is
        // 80 wide is clicked at x = 140.
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            header->height() / 2);
        // The event goes to the viewport, because a header view receives its mouse events there
        // and the point is given in its coordinates.
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        // A failed assertion leaves only this lambda; the test itself goes on with the next step.
        ASSERT_TRUE(header->editField());
        // With everything selected, the typed name replaces the placeholder instead of being added
        // to it.
        header->editField()->selectAll();
        QTest::keyClicks(header->editField(), name);
        QTest::keyClick(header->editField(), Qt::Key_Return);
        QHEventWait::wait(10);
        EXPECT_FALSE(header->editField());
    };
    // Asked again for each key, because the first character typed on the table may open a cell
    // editor that has to receive the rest. The cast gives both branches a common pointer type.
    auto target = [&]() -> QWidget * {
        return sheet->cellEditor() ? static_cast<QWidget *>(sheet->cellEditor()) : sheet->tableView();
    };
    renameHeader(0, QStringLiteral("Name"));
    renameHeader(1, QStringLiteral("Age"));
    sheet->selectCell(0, 0);
    // Works for Latin-1 text only; toLatin1 turns any other character into 0.
    auto typeInto = [&](const QString &text) {
        for (QChar c : text)
            QTest::keyClick(target(), c.toLatin1());
    };
    typeInto(QStringLiteral("Ann"));
    // Tab ends the edit of "Ann" and moves on to the Age column, where the next keys are expected
    // to land.
    QTest::keyClick(target(), Qt::Key_Tab);
    typeInto(QStringLiteral("31"));
    // No Return or Tab follows "31", so Done has to take over the cell that is still being edited.
    QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("doneButton")), Qt::LeftButton);
    ASSERT_TRUE(QHEventWait::until([&] { return !shownSheet(); }, 5000));

    const QString path = fixture.collection.path(QStringLiteral("Plans.md"));
    QString saved;
    ASSERT_TRUE(QHEventWait::until(
        [&] {
            // The file is opened afresh on each poll. The note had no "|" before, so the first one
            // seen shows that the table was saved; a file that can't be opened reads as empty and
            // the wait goes on.
            QFile file(path);
            saved = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            return saved.contains(u'|');
        },
        15000))
        << saved.toStdString();
    // The empty placeholder column is dropped on Done.
    EXPECT_TRUE(saved.contains(QStringLiteral("| Name | Age |\n| ---- | --- |\n| Ann  | 31  |\n")))
        << saved.toStdString();
    // The text that stood before the table must survive the insertion.
    EXPECT_TRUE(saved.contains(QStringLiteral("Plans\n")));
}

TEST(QHTableSheetWindow, EditTableOpensTheTableAtTheCaretAndAThemeChangeRecoloursTheSheet)
{
    QHTableOverlayController::install();
    QHRecordedAlerts alerts;
    QHMainWindowFixture fixture;
    const QUuid first = fixture.writeNote(QStringLiteral("Scores.md"), scoresNote);
    ASSERT_TRUE(fixture.open(first, true));
    QHTableEditorSheet *sheet = editTableAt(fixture, QStringLiteral("Ann"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Edit Table"));

    // A theme change reaches the open sheet through the editor.
    const QColor before = QHTheme::shared().tableEditorBackground();
    // The theme is shared by the whole process, so the old colour is put back below. The check in
    // between is an EXPECT, which lets the restoring line run even when the colour is wrong.
    QHTheme::shared().setColor(QHColorRole::tableEditorBackground, QColor(10, 200, 30));
    QHNotificationCenter::defaultCenter().post(qhThemeChanged);
    QHEventWait::wait(20);
    EXPECT_EQ(sheet->palette().color(QPalette::Window), QColor(10, 200, 30));
    QHTheme::shared().setColor(QHColorRole::tableEditorBackground, before);

    // Table ▸ Edit Table… on the same table, after Cancel, opens it again.
    sheet->cancelClicked();
    ASSERT_TRUE(QHEventWait::until([&] { return !shownSheet(); }, 5000));
    EXPECT_TRUE(fixture.enabled(QStringLiteral("editTable:")));
    EXPECT_TRUE(alerts.messages.isEmpty()) << alerts.messages.join(u',').toStdString();
}

TEST(QHTableSheetWindow, ShowingAnotherNoteWritesTheOpenEditIntoTheNoteTheSheetWasOpenedOn)
{
    QHTableOverlayController::install();
    QHRecordedAlerts alerts;
    QHMainWindowFixture fixture;
    const QUuid scores = fixture.writeNote(QStringLiteral("Scores.md"), scoresNote);
    const QUuid other = fixture.writeNote(QStringLiteral("Other.md"), QStringLiteral("Other\n\nJust text.\n"));
    ASSERT_TRUE(fixture.open(scores, true));
    QHTableEditorSheet *sheet = editTableAt(fixture, QStringLiteral("Ann"));
    ASSERT_TRUE(sheet);
    // Row 0 is the first row under the headers and column 1 is Points, so this is Ann's "3".
    sheet->beginEditingCell(0, 1, true);
    ASSERT_TRUE(sheet->cellEditor());
    // The new value stays in the open editor, uncommitted, so showing the other note has to commit
    // it first.
    sheet->cellEditor()->setText(QStringLiteral("12"));

    ASSERT_TRUE(fixture.open(other, true));
    EXPECT_FALSE(shownSheet());
    EXPECT_TRUE(fixture.textView().string().contains(QStringLiteral("Just text.")));
    const QString path = fixture.collection.path(QStringLiteral("Scores.md"));
    QString saved;
    // An EXPECT, so that the other note is still checked if this wait runs out.
    EXPECT_TRUE(QHEventWait::until(
        [&] {
            QFile file(path);
            saved = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            return saved.contains(QStringLiteral("| Ann  | 12     |"));
        },
        15000))
        << saved.toStdString();
    QFile otherFile(fixture.collection.path(QStringLiteral("Other.md")));
    ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
    // Other.md began without a "|", so one found here would mean the table went into the wrong
    // note.
    EXPECT_FALSE(otherFile.readAll().contains('|'));
    EXPECT_TRUE(alerts.messages.isEmpty()) << alerts.messages.join(u',').toStdString();
}

TEST(QHTableSheetWindow, CtrlFInTheSheetOfANotesTableFindsTheTypedText)
{
    QHTableOverlayController::install();
    QHMainWindowFixture fixture;
    const QUuid id = fixture.writeNote(QStringLiteral("People.md"),
        QStringLiteral("People\n\n| Name | Age |\n| ---- | --- |\n| Ann  | 31  |\n| Bob  | 40  |\n"));
    ASSERT_TRUE(fixture.open(id, true));
    QHTableEditorSheet *sheet = editTableAt(fixture, QStringLiteral("Bob"));
    ASSERT_TRUE(sheet);
    // The shortcut is sent to the table view, which is where the focus would be while cells are
    // selected.
    QTest::keyClick(sheet->tableView(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(sheet->findBarVisible());
    ASSERT_TRUE(sheet->findField()->hasFocus());
    QTest::keyClicks(sheet->findField(), QStringLiteral("Ann"));
    EXPECT_EQ(sheet->findMatchLabel()->text(), QStringLiteral("1 of 1"));
    // The sheet was opened from Bob, in row 1, so the search has to select Ann's cell in row 0.
    EXPECT_EQ(sheet->tableView()->selectedCellRange(), QHSpreadsheetTableView::CellRange::single(0, 0));
    QHEventWait::wait(20);
    // Saving an image does not create missing folders. The macro must be a string literal, as it
    // is joined with the file name at compile time.
    QDir().mkpath(QStringLiteral(QH_TABLE_EDITOR_GRABS));
    EXPECT_TRUE(sheet->grab().save(QStringLiteral(QH_TABLE_EDITOR_GRABS "/TableEditor-find.png")));
    sheet->cancelClicked();
    ASSERT_TRUE(QHEventWait::until([&] { return !shownSheet(); }, 5000));
}
