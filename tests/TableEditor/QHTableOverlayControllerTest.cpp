// The table sheet opened on a real note's tables (tests/fixtures/TableEditor/tables.md) in the
// editor text view, and its write-back: in place and in one undoable edit when the table
// changed, nothing when it did not or the sheet was cancelled, the offered new table after Done,
// an open cell edit kept when the editor ends the sheet, and a table changed under the sheet
// left alone with the edited table on the clipboard.

#include "tests/EditorTextView/QHEditorTextViewTestSupport.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "Quillhive/TableEditor/QHTableEditModel.h"
#include "Quillhive/TableEditor/QHTableEditorSheet.h"
#include "Quillhive/TableEditor/QHTableOverlayController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/support/QHTestSupport.h"

#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

using namespace QHEditorTextViewTest;

namespace {

// Gives back the whole fixture as text. A file that won't open is recorded with EXPECT, since
// ASSERT can't be used in a function that returns a value; the note is then empty and the table
// lookups report their own failures.
QString fixture()
{
    QFile file(QHTest::fixturePath(QStringLiteral("TableEditor/tables.md")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// An open editor that also collects the alerts shown while it lives. The presenter is static and
// captures this, so the destructor has to clear it, and two of these must not overlap: the second
// would take over the first one's alerts.
struct TableNote : OpenEditor {
    explicit TableNote(const QString &text = fixture())
        : OpenEditor(text)
    {
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert.messageText + u'\n' + alert.informativeText);
            return 0;
        });
    }
    ~TableNote() { QHAlert::setPresenter({}); }

    // The tableID of the table whose header line begins with header.
    QUuid tableID(const QString &header)
    {
        // A missing header gives -1, which lies before every paragraph, so the loop finds nothing
        // and the failure is added. The range test is one wider than half-open: a paragraph at 10
        // of length 5 accepts offsets 10 to 15.
        const qsizetype at = text().indexOf(header);
        for (const Paragraph &paragraph : view.core()->paragraphs()) {
            if (paragraph.inTable && paragraph.range.location <= at && at < paragraph.range.location + paragraph.range.length + 1)
                return paragraph.tableID;
        }
        ADD_FAILURE() << "no table at " << header.toStdString();
        return {};
    }
    QHTableEditorSheet *open(const QString &header)
    {
        // The table is looked up afresh in the current text at each call. The sheet is read only
        // after the events are drained and may be null, which is why callers assert it before use.
        controller().beginEditing(tableID(header), &view, view.core());
        drainEvents();
        return controller().sheet();
    }
    QHTableOverlayController &controller() { return *QHTableOverlayController::forTextView(&view); }
    // Keys go where the sheet takes them: its cell editor while a cell is edited, else its grid.
    static void type(QHTableEditorSheet *sheet, const QString &text)
    {
        // The target is chosen again for each character because a key can open the cell editor: in
        // "Cy" the C goes to the grid and the y must reach the editor it opened.
        for (QChar c : text) {
            QWidget *target = sheet->cellEditor() ? static_cast<QWidget *>(sheet->cellEditor()) : sheet->tableView();
            QTest::keyClick(target, c.toLatin1());
        }
    }
    QStringList alerts;
};

} // namespace

TEST(QHTableOverlayController, AnUnchangedTableIsNotWrittenAndCancelKeepsTheText)
{
    TableNote note;
    const QString before = note.text();
    QHTableEditorSheet *sheet = note.open(QStringLiteral("| Title"));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(note.controller().isActive());
    EXPECT_EQ(sheet->tableData().rows.size(), 2);
    // The expected text runs from the header up to and including the newline of the last row. The
    // + 1 takes the first of the two newlines before "Notes" and leaves the blank line out.
    EXPECT_EQ(*note.controller().originalMarkdown(),
        before.mid(before.indexOf(QStringLiteral("| Title")),
            before.indexOf(QStringLiteral("\n\nNotes")) + 1 - before.indexOf(QStringLiteral("| Title"))));
    // The first cell is selected, not edited.
    EXPECT_EQ(sheet->tableView()->selectedCellRange(), QHSpreadsheetTableView::CellRange::single(0, 0));
    EXPECT_FALSE(sheet->cellEditor());
    sheet->doneClicked();
    drainEvents();
    EXPECT_FALSE(note.controller().isActive());
    EXPECT_EQ(note.text(), before);
    // Equal text alone would not rule out an edit that rewrote the same table, so the undo stack
    // must be empty as well.
    EXPECT_FALSE(note.undo().canUndo());

    sheet = note.open(QStringLiteral("| Name"));
    sheet->model()->setData(sheet->model()->index(0, 0), QStringLiteral("Robert"));
    sheet->cancelClicked();
    drainEvents();
    EXPECT_EQ(note.text(), before);
}

TEST(QHTableOverlayController, DoneWritesTheEditedTableInPlaceAsOneUndoableEdit)
{
    TableNote note;
    const QString before = note.text();
    QHTableEditorSheet *sheet = note.open(QStringLiteral("| Name"));
    ASSERT_TRUE(sheet);
    // The cell opens with its text kept and the caret at its end, so typing "by" after "Bob" makes
    // "Bobby".
    sheet->beginEditingCell(0, 0, true);
    TableNote::type(sheet, QStringLiteral("by"));
    QTest::keyClick(sheet->cellEditor(), Qt::Key_Return);
    // Return has left the table's single row, so these keys land in the first cell of a second
    // row. That cell is not committed here: Done has to store it before writing.
    TableNote::type(sheet, QStringLiteral("Cy"));
    sheet->doneClicked();
    drainEvents();
    // Nothing is appended after the table because it ends the note. The columns are padded again
    // to their widest cell, five characters for "Bobby" and three for "Age", and the unfilled cell
    // of the new row is written as blanks.
    const QString expected = before.left(before.indexOf(QStringLiteral("| Name")))
        + QStringLiteral("| Name  | Age |\n| ----- | --- |\n| Bobby | 40  |\n| Cy    |     |\n");
    EXPECT_EQ(note.text(), expected);
    note.undo().undo();
    EXPECT_EQ(note.text(), before);
}

TEST(QHTableOverlayController, ANewTableIsInsertedOnDoneOnly)
{
    TableNote note(QStringLiteral("Intro\n"));
    QHTableData offered;
    for (int column = 1; column <= 3; ++column)
        offered.columns.append({ QStringLiteral("Column %1").arg(column), QHTableData::Column::Alignment::none });
    offered.rows.append(QStringList(3, QString()));

    // "Intro\n" is six characters long, so { 6, 0 } is an empty range at the end of the note and
    // the insertion replaces nothing.
    note.controller().beginInsertingTable(offered, { 6, 0 }, &note.view, note.view.core());
    drainEvents();
    ASSERT_TRUE(note.controller().sheet());
    EXPECT_EQ(note.controller().sheet()->windowTitle(), QStringLiteral("Create Table"));
    note.controller().sheet()->cancelClicked();
    drainEvents();
    EXPECT_EQ(note.text(), QStringLiteral("Intro\n"));

    note.controller().beginInsertingTable(offered, { 6, 0 }, &note.view, note.view.core());
    drainEvents();
    note.controller().sheet()->doneClicked();
    drainEvents();
    // The offered table had three columns and one blank row. Left untouched, it is written with
    // its first column alone, and the eight dashes match the width of "Column 1".
    EXPECT_TRUE(note.text().contains(QStringLiteral("| Column 1 |\n| -------- |")));
    EXPECT_FALSE(note.text().contains(QStringLiteral("Column 2")));
    EXPECT_TRUE(note.text().startsWith(QStringLiteral("Intro\n")));
}

TEST(QHTableOverlayController, ACellStillBeingEditedIsWrittenWhenTheEditorEndsTheSheet)
{
    TableNote note;
    QHTableEditorSheet *sheet = note.open(QStringLiteral("| Title"));
    ASSERT_TRUE(sheet);
    sheet->beginEditingCell(1, 0, true);
    ASSERT_TRUE(sheet->cellEditor());
    // The text is set but not committed, so it exists nowhere but in the cell editor when the next
    // call ends this sheet. It replaces "Emma", whose absence is checked below.
    sheet->cellEditor()->setText(QStringLiteral("Persuasion"));
    // Opening another table ends this one with commit first.
    note.open(QStringLiteral("| Name"));
    EXPECT_TRUE(note.text().contains(QStringLiteral("| Persuasion |")));
    EXPECT_FALSE(note.text().contains(QStringLiteral("Emma")));
    EXPECT_TRUE(note.controller().isActive());
    note.controller().endEditing(true);
    drainEvents();
    EXPECT_FALSE(note.controller().isActive());
}

TEST(QHTableOverlayController, ATableChangedUnderTheSheetIsLeftAloneAndTheEditGoesToTheClipboard)
{
    TableNote note;
    QHTableEditorSheet *sheet = note.open(QStringLiteral("| Name"));
    ASSERT_TRUE(sheet);
    sheet->model()->setData(sheet->model()->index(0, 1), QStringLiteral("41"));
    // The note is reloaded with the table changed meanwhile.
    const qsizetype cell = note.text().indexOf(QStringLiteral("Bob "));
    // "Bea" is as long as "Bob", so the table keeps its place and length in the note. Just its
    // content tells that it changed.
    note.view.replaceCharactersDirectly({ cell, 3 }, QStringLiteral("Bea"));
    drainEvents();
    const QString reloaded = note.text();
    sheet->doneClicked();
    drainEvents();
    EXPECT_EQ(note.text(), reloaded);
    ASSERT_EQ(note.alerts.size(), 1);
    EXPECT_EQ(note.alerts.first(),
        QStringLiteral("Couldn't update the table\nThe note changed while the table was being edited. The edited "
                       "table was copied to the clipboard."));
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    // The copy comes from the sheet's own data: it holds the edited 41 and still says "Bob", not
    // the "Bea" that the note has by now.
    EXPECT_EQ(clip->text(), QStringLiteral("| Name | Age |\n| ---- | --- |\n| Bob  | 41  |\n"));
    EXPECT_EQ(QString::fromUtf8(clip->data(QStringLiteral("application/x-com.quillhive.markdown"))), clip->text());
}
