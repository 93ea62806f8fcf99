// The table sheet offscreen with real key presses and clicks: its sizes, the keys that move
// between cells and grow the table, typing over a selected cell, the menus' validation and
// copies, inline markers, click geometry of the grid, the header's affordance, rename and
// Shift-drag, and the row affordances of the overlay.

#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/TableEditor/QHEditableTableHeaderView.h"
#include "Quillhive/TableEditor/QHSpreadsheetTableView.h"
#include "Quillhive/TableEditor/QHTableEditModel.h"
#include "Quillhive/TableEditor/QHTableEditorSheet.h"
#include "Quillhive/TableEditor/QHTableHoverOverlay.h"
#include "tests/TableEditor/QHTableFixtures.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Alignment = QHTableData::Column::Alignment;
using CellRange = QHSpreadsheetTableView::CellRange;

QHTableData table(const QStringList &names, const QList<QStringList> &rows)
{
    return qhTestTable(names, rows);
}

// Two columns and two rows, so (1, 1) is the last cell. Many tests below rely on this size and on
// "Ann" and "Bob" being in rows 0 and 1.
QHTableData people()
{
    return table({ QStringLiteral("Name"), QStringLiteral("Age") },
        { { QStringLiteral("Ann"), QStringLiteral("31") }, { QStringLiteral("Bob"), QStringLiteral("40") } });
}

void drain()
{
    qhTestDrain();
}

// Shows a sheet and sends input to the widget that would receive it. The accessors ask the sheet
// anew on each call, because the cell editor comes and goes as cells are entered and left.
struct Sheet {
    explicit Sheet(const QHTableData &data)
        : sheet(data, nullptr)
    {
        // The tests read positions and sizes from the grid and click at them, so the sheet is
        // shown before a test starts.
        sheet.show();
        drain();
    }
    QHSpreadsheetTableView *grid() { return sheet.tableView(); }
    QWidget *viewport() { return sheet.tableView()->viewport(); }
    QString cell(int row, int column) { return sheet.model()->cell(row, column); }
    QLineEdit *editor() { return sheet.cellEditor(); }
    // The widget that takes keys now: the cell editor while a cell is edited, else the grid.
    QWidget *focus() { return editor() ? static_cast<QWidget *>(editor()) : grid(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focus(), key, modifiers);
        drain();
    }
    void type(const QString &text)
    {
        // The target is looked up for each character: the first one typed over a selected cell
        // goes to the grid and opens the editor, which has to take the rest. toLatin1() gives 0
        // for characters outside Latin-1, so other text must be set on the editor directly.
        for (QChar c : text)
            QTest::keyClick(focus(), c.toLatin1());
        drain();
    }
    std::optional<CellRange> range() { return grid()->selectedCellRange(); }
    // In viewport coordinates, taken from the current layout: ask again after a row height or
    // column width has changed.
    QPoint centreOf(int row, int column)
    {
        return QPoint(grid()->columnViewportPosition(column) + grid()->columnWidth(column) / 2,
            grid()->rowViewportPosition(row) + grid()->rowHeight(row) / 2);
    }
    QHTableEditorSheet sheet;
};

// Looks only at the menu's own actions, not into submenus, and returns null if no action has that
// name.
QAction *action(QMenu *menu, const QString &name)
{
    for (QAction *item : menu->actions()) {
        if (item->objectName() == name)
            return item;
    }
    return nullptr;
}

} // namespace

TEST(QHTableEditorSheet, OpensAtASizeFollowingItsParentWindow)
{
    QWidget wide;
    wide.resize(1000, 400);
    QWidget small;
    small.resize(600, 300);
    // The wide parent gives a width between the limits, 850 for its 1000. The small one falls to
    // the lower limit of 640 by 360, which is larger than the parent itself.
    EXPECT_EQ(QHTableEditorSheet::initialSize(&wide), QSize(850, 360));
    EXPECT_EQ(QHTableEditorSheet::initialSize(&small), QSize(640, 360));
    EXPECT_EQ(QHTableEditorSheet::initialSize(nullptr), QSize(900, 650));
    Sheet s(people());
    // The minimum is lower than the smallest opening size, so the sheet can be made smaller by
    // hand than it ever opens.
    EXPECT_EQ(s.sheet.minimumSize(), QSize(500, 280));
    EXPECT_EQ(s.sheet.windowTitle(), QStringLiteral("Edit Table"));
}

TEST(QHTableEditorSheet, TabReturnAndArrowsMoveBetweenCellsAndGrowTheTable)
{
    Sheet s(people());
    s.sheet.beginEditingCell(1, 1, true);
    ASSERT_TRUE(s.editor());
    // Tab in the last cell appends a row and selects its first cell.
    s.key(Qt::Key_Tab);
    EXPECT_EQ(s.sheet.model()->rowCount(), 3);
    EXPECT_EQ(s.range(), CellRange::single(2, 0));
    EXPECT_FALSE(s.editor());
    // The row that Tab appends is no undo step, and leaving the cell with its text unchanged adds
    // none either.
    EXPECT_FALSE(s.sheet.tableUndoManager()->canUndo());

    // Shift+Tab in the first cell keeps the editor open and moves nothing.
    s.sheet.beginEditingCell(0, 0, true);
    // Qt reports Shift+Tab as Key_Backtab, so that is the key to send.
    s.key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(s.editor());
    EXPECT_EQ(s.range(), CellRange::single(0, 0));
    // Up in row 0 is used up: the caret stays where it was.
    s.editor()->setCursorPosition(1);
    s.key(Qt::Key_Up);
    ASSERT_TRUE(s.editor());
    EXPECT_EQ(s.editor()->cursorPosition(), 1);
    // Left only moves the caret inside the text, and leaves the cell from its start.
    s.sheet.beginEditingCell(1, 1, true);
    s.editor()->setCursorPosition(1);
    s.key(Qt::Key_Left);
    ASSERT_TRUE(s.editor());
    EXPECT_EQ(s.editor()->cursorPosition(), 0);
    s.key(Qt::Key_Left);
    EXPECT_EQ(s.range(), CellRange::single(1, 0));
    EXPECT_FALSE(s.editor());
    // Right at the end of a text ending outside the basic plane selects the next cell.
    s.sheet.beginEditingCell(0, 0, true);
    // Set on the editor directly because `type` can't send a character outside Latin-1.
    s.editor()->setText(QStringLiteral("A😀"));
    // size() counts UTF-16 units: "A" takes one and the emoji two, so the end is at 3. A check
    // that counted characters would look for it at 2 and miss it.
    s.editor()->setCursorPosition(int(s.editor()->text().size()));
    s.key(Qt::Key_Right);
    EXPECT_EQ(s.range(), CellRange::single(0, 1));
    // Leaving the cell by an arrow key also stores the edited text.
    EXPECT_EQ(s.cell(0, 0), QStringLiteral("A😀"));
    // Return in the last row appends a row and selects the cell below.
    s.sheet.beginEditingCell(2, 1, true);
    // Row 2 is the one that Tab appended above and is now the last. Return keeps the column, so
    // (3, 1) is selected, whereas Tab went on to column 0.
    s.key(Qt::Key_Return);
    EXPECT_EQ(s.sheet.model()->rowCount(), 4);
    EXPECT_EQ(s.range(), CellRange::single(3, 1));
}

TEST(QHTableEditorSheet, TypingOverASelectedCellReplacesItAndABarBecomesASpace)
{
    {
        Sheet s(people());
        s.sheet.selectCell(0, 0);
        // No editor is open yet, so the key goes to the grid. It drops "Ann", opens the editor
        // with "Z" and must leave the caret behind it; with "Z" selected, the next key would
        // replace it.
        s.type(QStringLiteral("Z"));
        ASSERT_TRUE(s.editor());
        EXPECT_EQ(s.editor()->text(), QStringLiteral("Z"));
        EXPECT_EQ(s.editor()->cursorPosition(), 1);
        s.type(QStringLiteral("a|b"));
        // The bar is already a space while the cell is being edited, not only once the text is
        // stored.
        EXPECT_EQ(s.editor()->text(), QStringLiteral("Za b"));
        // Left by a click on another cell: "Edit Cell" on top of "Replace Cell".
        QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.centreOf(1, 1));
        drain();
        EXPECT_EQ(s.cell(0, 0), QStringLiteral("Za b"));
        QHUndoManager *undo = s.sheet.tableUndoManager();
        EXPECT_EQ(undo->undoActionName(), QStringLiteral("Edit Cell"));
        // Typing over a cell registers two steps here: "Replace Cell" took "Ann" away, then "Edit
        // Cell" stored "Za b". The first undo therefore shows a blank cell and the second one
        // brings "Ann" back.
        undo->undo();
        EXPECT_EQ(s.cell(0, 0), QString());
        EXPECT_EQ(undo->undoActionName(), QStringLiteral("Replace Cell"));
        undo->undo();
        EXPECT_EQ(s.cell(0, 0), QStringLiteral("Ann"));
    }
    {
        // Left with Tab, only "Replace Cell" is left to undo.
        Sheet s(people());
        s.sheet.selectCell(0, 0);
        s.type(QStringLiteral("Zed"));
        s.key(Qt::Key_Tab);
        EXPECT_EQ(s.cell(0, 0), QStringLiteral("Zed"));
        EXPECT_EQ(s.sheet.tableUndoManager()->undoActionName(), QStringLiteral("Replace Cell"));
        // With the single step, one undo goes from "Zed" straight to "Ann", without a blank cell
        // in between.
        s.sheet.undo();
        EXPECT_EQ(s.cell(0, 0), QStringLiteral("Ann"));
        EXPECT_FALSE(s.sheet.tableUndoManager()->canUndo());
    }
}

TEST(QHTableEditorSheet, DeleteClearsACellOnceAndShiftClicksOpenNoEditor)
{
    Sheet s(people());
    s.sheet.selectCell(0, 1);
    s.key(Qt::Key_Backspace);
    EXPECT_EQ(s.cell(0, 1), QString());
    EXPECT_EQ(s.sheet.tableUndoManager()->undoActionName(), QStringLiteral("Clear Cell"));
    // Empties the stack, so that the check after the second Backspace shows that clearing a blank
    // cell registers nothing.
    s.sheet.tableUndoManager()->removeAllActions();
    s.key(Qt::Key_Backspace);
    EXPECT_FALSE(s.sheet.tableUndoManager()->canUndo());

    QTest::mouseClick(s.viewport(), Qt::LeftButton, Qt::ShiftModifier, s.centreOf(1, 0));
    drain();
    EXPECT_FALSE(s.editor());
    // The fields are anchor row, anchor column, focus row and focus column. The anchor stays at
    // the cell selected before, (0, 1), and the focus goes to the clicked one. The corners are not
    // sorted, so the focus column may be the smaller one.
    EXPECT_EQ(s.range(), (CellRange { 0, 1, 1, 0 }));
    // The same cell clicked without Shift opens the editor, so it was the modifier that kept it
    // closed above.
    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.centreOf(1, 0));
    drain();
    EXPECT_TRUE(s.editor());
}

TEST(QHTableEditorSheet, ClicksBelowTheLastRowNameRowsByTheRowPitch)
{
    Sheet s(table({ QStringLiteral("A"), QStringLiteral("B") }, { { "1", "2" }, { "3", "4" }, { "5", "6" } }));
    // A pitch of 20 and rows of the same height make the expected row numbers below easy to work
    // out.
    s.grid()->verticalHeader()->setDefaultSectionSize(20);
    s.sheet.refreshRowHeights();
    for (int r = 0; r < 3; ++r)
        s.grid()->setRowHeight(r, 20);
    const int bottom = s.grid()->rowViewportPosition(2) + 20;
    // Rows go on below the table at the pitch: 10 points under the last row is in the first step,
    // row 3, and 25 points is in the second, 3 + 25 / 20 = 4 in whole numbers.
    EXPECT_EQ(s.grid()->rowForEmptyClick(bottom + 10), 3);
    EXPECT_EQ(s.grid()->rowForEmptyClick(bottom + 25), 4);

    std::optional<std::pair<int, int>> empty;
    // Takes over the grid's callback to record the cell that is reported for a click outside the
    // table.
    s.grid()->onClickEmptyCell = [&](int row, int column) { empty = { row, column }; };
    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, QPoint(s.centreOf(0, 0).x(), bottom + 25));
    EXPECT_EQ(empty, (std::pair { 4, 0 }));
    const int right = s.grid()->columnViewportPosition(1) + s.grid()->columnWidth(1);
    // The click to the right needs free space inside the viewport, so this part runs only if the
    // columns leave some. The column reported there is the last one, 1, not a new column 2.
    if (right + 10 < s.viewport()->width()) {
        QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, QPoint(right + 10, s.centreOf(1, 0).y()));
        EXPECT_EQ(empty, (std::pair { 1, 1 }));
    }
}

TEST(QHTableEditorSheet, AClickBelowTheTableGrowsItAndEditsTheCell)
{
    Sheet s(table({ QStringLiteral("A"), QStringLiteral("B") }, { { "1", "2" }, { "3", "4" } }));
    const int bottom = s.grid()->rowViewportPosition(1) + s.grid()->rowHeight(1);
    const int pitch = s.grid()->verticalHeader()->defaultSectionSize();
    // One and a half pitches below the table is the middle of the second row that doesn't exist
    // yet, row 3. The table has to grow from two rows to four to reach it.
    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, QPoint(s.centreOf(0, 1).x(), bottom + pitch + pitch / 2));
    drain();
    EXPECT_EQ(s.sheet.model()->rowCount(), 4);
    EXPECT_EQ(s.sheet.tableUndoManager()->undoActionName(), QStringLiteral("Expand Table"));
    EXPECT_TRUE(s.editor());
    EXPECT_EQ(s.range(), CellRange::single(3, 1));
}

TEST(QHTableEditorSheet, APressBecomesARangeDragAtFourPoints)
{
    // The two distances lie on either side of the limit: 3.9 is still a click, while 4.0 already
    // counts as a drag and must not report one.
    for (const qreal distance : { 3.9, 4.0 }) {
        Sheet s(people());
        int clicks = 0;
        s.grid()->onCellClicked = [&](int, int, int) { ++clicks; };
        const QPointF start = s.centreOf(0, 0);
        // The events are built by hand because the QTest mouse functions take whole-number points
        // and could not express 3.9.
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, s.viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(s.viewport(), &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(QEvent::MouseMove, start + QPointF(distance, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + QPointF(distance, 0), Qt::NoButton);
        EXPECT_EQ(clicks, distance < 4 ? 1 : 0) << distance;
    }
    // A drag past the table's edges clamps the focus into the table.
    Sheet s(people());
    QTest::mousePress(s.viewport(), Qt::LeftButton, {}, s.centreOf(0, 0));
    // Ten points are past the drag limit, so the range drag has begun before the pointer goes to
    // the corner.
    QTest::mouseMove(s.viewport(), s.centreOf(0, 0) + QPoint(10, 0));
    QTest::mouseMove(s.viewport(), QPoint(s.viewport()->width() - 2, s.viewport()->height() - 2));
    QTest::mouseRelease(s.viewport(), Qt::LeftButton, {}, QPoint(s.viewport()->width() - 2, s.viewport()->height() - 2));
    EXPECT_EQ(s.range(), (CellRange { 0, 0, 1, 1 }));
}

TEST(QHTableEditorSheet, MenusEnableWhatTheClickedCellAllowsAndTickTheAlignment)
{
    QHTableData data = people();
    data.columns[1].alignment = Alignment::right;
    Sheet s(data);
    QMenu *rows = s.sheet.tableMenu();
    QMenu *columns = s.sheet.columnMenu();
    // Nothing has been clicked or selected yet, so the commands that need a target row are off.
    EXPECT_FALSE(s.sheet.validate(action(rows, QStringLiteral("deleteRow"))));
    EXPECT_FALSE(s.sheet.validate(action(rows, QStringLiteral("fillDown"))));
    s.sheet.setClickedCell(1, 1);
    s.grid()->setSelectedCellRange(CellRange::single(1, 1));
    EXPECT_TRUE(s.sheet.validate(action(rows, QStringLiteral("deleteRow"))));
    EXPECT_TRUE(s.sheet.validate(action(rows, QStringLiteral("deleteColumn"))));
    // A single cell is enough for a fill down as long as there is a row above it; here row 1 would
    // copy from row 0.
    EXPECT_TRUE(s.sheet.validate(action(rows, QStringLiteral("fillDown"))));
    EXPECT_TRUE(s.sheet.validate(action(columns, QStringLiteral("sortColumnAscending"))));

    for (int column : { 0, 1 }) {
        // The column menu works on the column set here, not on the clicked cell, which is still in
        // column 1 during both rounds.
        s.sheet.setHeaderMenuColumn(column);
        for (const QString &word : { QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right") }) {
            QAction *item = action(columns, QStringLiteral("alignColumn") + word);
            // validate() also sets the tick of an alignment item, so it has to run before
            // isChecked() is read.
            EXPECT_TRUE(s.sheet.validate(item));
            // Only "Right" for column 1 may be ticked. Column 0 has no alignment of its own, and
            // then not even "Left" gets a tick.
            EXPECT_EQ(item->isChecked(), column == 1 && word == QLatin1String("Right")) << column << word.toStdString();
        }
    }
    // A one-column table keeps its column.
    Sheet one(table({ QStringLiteral("A") }, { { "x" } }));
    // The model refuses to delete the only column, so the menu must not offer it.
    one.sheet.setClickedCell(0, 0);
    EXPECT_FALSE(one.sheet.validate(action(one.sheet.tableMenu(), QStringLiteral("deleteColumn"))));
}

TEST(QHTableEditorSheet, RowAndColumnCommandsActOnTheirTargets)
{
    Sheet s(people());
    // Nothing selected, edited or clicked: below and above the last row.
    s.sheet.addRowBelow();
    EXPECT_EQ(s.sheet.model()->rowCount(), 3);
    EXPECT_EQ(s.cell(2, 0), QString());
    // The rows are now Ann, Bob and a blank one. Inserting above the last moves that blank row to
    // 3 and leaves Bob at 1; an insert further up would have moved Bob.
    s.sheet.addRowAbove();
    EXPECT_EQ(s.cell(3, 0), QString());
    EXPECT_EQ(s.cell(1, 0), QStringLiteral("Bob"));
    // The column menu of the last column appends a column named New.
    s.sheet.setHeaderMenuColumn(1);
    s.sheet.addColumnRight();
    EXPECT_EQ(s.sheet.tableData().columns.last().name, QStringLiteral("New"));
    EXPECT_EQ(s.sheet.tableData().columns.size(), 3);
    // The count is read through the grid's model as well, to see that the view got the new column
    // and not only the data.
    EXPECT_EQ(s.grid()->model()->columnCount(), 3);
}

TEST(QHTableEditorSheet, CopiesReadBackAsTheTablesTheyCameFrom)
{
    // The copies put two forms on the clipboard: plain text, and Markdown under the application's
    // own type, which is read here.
    auto markdown = [] {
        return QString::fromUtf8(
            QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("application/x-com.quillhive.markdown")));
    };
    // Splits Markdown into the cells of its lines: index 0 is the header, 1 the alignment row, and
    // the body starts at 2.
    auto cellsOf = [](const QString &markdown) {
        QList<QStringList> lines;
        for (const QString &line : markdown.split(u'\n', Qt::SkipEmptyParts))
            lines.append(QHTableData::splitCells(line));
        return lines;
    };
    QHTableData data = table({ QStringLiteral("Name"), QStringLiteral("Age") },
        { { "a", "1" }, { "", "2" }, { "c", "3" }, { "d", "4" } });
    data.columns[0].alignment = Alignment::center;
    Sheet s(data);

    s.sheet.setHeaderMenuColumn(0);
    s.sheet.copyClickedColumn();
    // The plain text has the body cells without the column name, and the blank cell keeps its
    // line.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\n\nc\nd"));
    const QList<QStringList> column = cellsOf(markdown());
    // The name, the alignment row and three lines for four cells: unlike the plain text, the
    // Markdown has no line for the blank cell.
    ASSERT_EQ(column.size(), 5);
    EXPECT_EQ(column.at(0), QStringList { QStringLiteral("Name") });
    // Centred columns are written with a colon at both ends of the alignment row.
    EXPECT_TRUE(column.at(1).at(0).startsWith(u':') && column.at(1).at(0).endsWith(u':'));
    EXPECT_EQ(column.at(2), QStringList { QStringLiteral("a") });
    // Takes the menu column back with -1, so that no column is named while the copies below go by
    // the selected range.
    s.sheet.setHeaderMenuColumn(-1);

    // A range from the header row names the columns first; without it the Markdown still has them.
    s.grid()->setSelectedCellRange(CellRange { -1, 0, 1, 1 });
    s.sheet.copySelectedRows();
    // Row -1 is the header. Tabs separate the cells, and the last line begins with one because the
    // first cell of row 1 is blank.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Name\tAge\na\t1\n\t2"));
    // The focus is to the left of the anchor here, but the cells must still be copied in table
    // order.
    s.grid()->setSelectedCellRange(CellRange { 2, 1, 3, 0 });
    s.sheet.copySelectedRows();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("c\t3\nd\t4"));
    EXPECT_EQ(cellsOf(markdown()).at(0), (QStringList { QStringLiteral("Name"), QStringLiteral("Age") }));
    // The header, the alignment row and the two rows of the range.
    EXPECT_EQ(cellsOf(markdown()).size(), 4);

    // Rows 1 and 3 selected: two lines, and Markdown with the header and those rows.
    s.grid()->setSelectedCellRange(std::nullopt);
    // Given as 3, 1 but copied from top to bottom, row 1 first.
    s.sheet.setSelectedRows({ 3, 1 });
    s.sheet.copySelectedRows();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\t2\nd\t4"));
    EXPECT_EQ(cellsOf(markdown()).last(), (QStringList { QStringLiteral("d"), QStringLiteral("4") }));

    // Cut from the menu on an unselected row takes that row only.
    s.sheet.setSelectedRows({ 0 });
    // The clicked row 2 is outside the selection { 0 }. The menu command then works on the clicked
    // row, and the selected row 0 must survive.
    s.sheet.setClickedCell(2, 0);
    s.sheet.cutSelectedRowsFromMenu();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("c\t3"));
    EXPECT_EQ(s.sheet.model()->rowCount(), 3);
    EXPECT_EQ(s.cell(0, 0), QStringLiteral("a"));
    EXPECT_EQ(s.cell(2, 0), QStringLiteral("d"));
    // The selection does not stay on row 0: it is now row 1, directly above the place where the
    // cut row was.
    EXPECT_EQ(s.sheet.selectedRows(), QList<int> { 1 });
}

TEST(QHTableEditorSheet, KeyEquivalentsWrapAndUnwrapMarkersInTheEditedCell)
{
    struct Case {
        QString text;
        int start;
        int length;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString result;
        QString selected;
    };
    const Case cases[] = {
        { "a bold b", 2, 4, Qt::Key_B, Qt::ControlModifier, "a **bold** b", "bold" },
        { "a **bold** b", 2, 8, Qt::Key_B, Qt::ControlModifier, "a bold b", "bold" },
        { "a **bold** b", 4, 4, Qt::Key_B, Qt::ControlModifier, "a bold b", "bold" },
        { "", 0, 0, Qt::Key_I, Qt::ControlModifier, "**", "" },
        { "gone", 0, 4, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier, "~~gone~~", "gone" },
        { "mark", 0, 4, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier, "==mark==", "mark" },
        { "code", 0, 4, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier, "`code`", "code" },
    };
    for (const Case &c : cases) {
        Sheet s(table({ QStringLiteral("A") }, { { c.text } }));
        s.sheet.beginEditingCell(0, 0, true);
        ASSERT_TRUE(s.editor());
        s.editor()->setSelection(c.start, c.length);
        // A length of zero selects nothing, so the caret is placed on its own.
        if (c.length == 0)
            s.editor()->setCursorPosition(c.start);
        s.key(c.key, c.modifiers);
        EXPECT_EQ(s.editor()->text(), c.result) << c.text.toStdString();
        // The selection afterwards covers the inner text without its markers, so pressing the key
        // again finds them around it and takes them away.
        EXPECT_EQ(s.editor()->selectedText(), c.selected) << c.text.toStdString();
        // The caret has to be between the two asterisks, so that the next typed text is enclosed
        // by them.
        if (c.text.isEmpty()) {
            EXPECT_EQ(s.editor()->cursorPosition(), 1);
        }
    }
    // Not editing: Ctrl+B leaves the table alone.
    Sheet s(people());
    s.sheet.selectCell(0, 0);
    s.key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(s.cell(0, 0), QStringLiteral("Ann"));
    EXPECT_FALSE(s.editor());
}

TEST(QHTableEditorSheet, KeyEquivalentsEditRowsColumnsAndUndoInTheSheet)
{
    Sheet s(people());
    s.sheet.beginEditingCell(0, 0, true);
    s.editor()->setText(QStringLiteral("Anne"));
    // The editor still holds "Anne" unsaved when the row is added. The text has to reach the model
    // as well, and "Add Row" has to be the newest step, so that the undo below takes back the row.
    s.key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(s.sheet.model()->rowCount(), 3);
    EXPECT_EQ(s.cell(0, 0), QStringLiteral("Anne"));
    EXPECT_EQ(s.sheet.tableUndoManager()->undoActionName(), QStringLiteral("Add Row"));
    s.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.sheet.model()->rowCount(), 2);
    s.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s.sheet.model()->rowCount(), 3);

    s.sheet.selectCell(0, 1);
    // Deletes the column of the selected cell, column 1, and leaves "Name" as the only one.
    s.key(Qt::Key_Backspace, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(s.sheet.tableData().columns.size(), 1);
    // The last column stays, and the key is not used.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Backspace, Qt::ControlModifier | Qt::AltModifier);
    // Called directly because its return value tells whether the key was used, which a simulated
    // key press would not show.
    EXPECT_FALSE(s.sheet.performKeyEquivalent(&again));

    // Delete with a range of several cells clears them under "Clear Cells".
    Sheet r(people());
    r.sheet.selectCell(0, 0);
    r.grid()->setSelectedCellRange(CellRange { 0, 0, 1, 1 });
    r.key(Qt::Key_Backspace);
    // Only the texts go; the rows, columns and column names stay, even though the range covers the
    // whole table.
    EXPECT_EQ(r.sheet.tableData().rows, (QList<QStringList> { { "", "" }, { "", "" } }));
    EXPECT_EQ(r.sheet.tableUndoManager()->undoActionName(), QStringLiteral("Clear Cells"));
    EXPECT_EQ(r.sheet.tableData().columns.first().name, QStringLiteral("Name"));
}

TEST(QHTableEditorSheet, TheHeaderShowsItsAffordanceRenamesInPlaceAndReportsShiftDrags)
{
    Sheet s(table({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") },
        { { "1", "2", "3" }, { "4", "5", "6" }, { "7", "8", "9" }, { "a", "b", "c" } }));
    QHEditableTableHeaderView *header = s.sheet.headerView();
    const int mid = header->height() / 2;
    // Ten points inside the left edge of a section, away from the affordance at its right end and
    // from the edges, where a double click opens no rename. Positions are read on each call.
    auto sectionX = [&](int column) { return header->sectionViewportPosition(column) + 10; };
    QTest::mouseMove(header->viewport(), QPoint(sectionX(1), mid));
    EXPECT_EQ(header->hoveredColumn(), 1);

    // A click in the affordance box prepares the menu for that column.
    const QRect box = header->affordanceBox(2);
    EXPECT_EQ(box.width(), 16);
    // The box starts 22 points before the section's right edge and is 16 wide, which leaves 6 free
    // behind it. QRect::right() is left + width - 1, hence the + 1.
    EXPECT_EQ(box.right() + 1, header->sectionViewportPosition(2) + header->sectionSize(2) - 22 + 16);
    int prepared = -1;
    // Without a menu the click has nothing to open, and only the report of its column is left to
    // check.
    header->setColumnMenu(nullptr);
    header->onPrepareHeaderMenu = [&](int column) { prepared = column; };
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(prepared, 2);
    prepared = -1;
    // The same section, but outside the box: this click must not prepare a menu.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(sectionX(2), mid));
    EXPECT_EQ(prepared, -1);

    // A double click renames, inset 2 and 1 points, the caret after the last character.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(sectionX(0), mid));
    drain();
    QLineEdit *field = header->editField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->geometry(), QRect(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height())
                                     .adjusted(2, 1, -2, -1));
    EXPECT_EQ(field->cursorPosition(), 1);
    // Spaces and tabs around a new name are stripped, so the column is called "Alpha".
    field->setText(QStringLiteral("  Alpha \t"));
    // Emitting the signal ends the rename without a key press or a change of focus.
    emit field->editingFinished();
    drain();
    EXPECT_EQ(s.sheet.tableData().columns.first().name, QStringLiteral("Alpha"));
    EXPECT_FALSE(header->editField());
    header->beginRenamingColumn(1);
    // A name of nothing but spaces is not taken, and the column keeps its old one.
    header->editField()->setText(QStringLiteral("   "));
    emit header->editField()->editingFinished();
    EXPECT_EQ(s.sheet.tableData().columns.at(1).name, QStringLiteral("B"));
    // Near a column edge a double click opens no rename.
    const int edge = header->sectionViewportPosition(1) + header->sectionSize(1) - 2;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(edge, mid));
    EXPECT_FALSE(header->editField());

    // A Shift-drag from column 1 into row 3 selects from the header row down.
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(sectionX(1), mid));
    // The header receives the drag even when the pointer is over the grid, so the cell's point is
    // taken through global coordinates into the header's own. It lies below the header there.
    const QPoint inBody = header->viewport()->mapFromGlobal(s.viewport()->mapToGlobal(s.centreOf(3, 2)));
    // Built by hand, since QTest::mouseMove can't pass the held button and the Shift key.
    QMouseEvent move(QEvent::MouseMove, QPointF(inBody), header->viewport()->mapToGlobal(QPointF(inBody)),
        Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::ShiftModifier, inBody);
    // The anchor is row -1, the header, in column 1 and the focus is the cell under the pointer,
    // (3, 2). Columns 1 and 2 are therefore selected and column 0 is not.
    EXPECT_EQ(s.range(), (CellRange { -1, 1, 3, 2 }));
    EXPECT_TRUE(header->isColumnInSelection(1));
    EXPECT_FALSE(header->isColumnInSelection(0));
}

TEST(QHTableEditorSheet, HeaderTitlesFollowTheirColumnsAlignment)
{
    using QHTableHeaderCell::SortDirection;
    // The frame runs from 100 to 180 across and is 24 high; the numbers below follow from that.
    const QRectF frame(100, 0, 80, 24);
    // Centred and too wide: half the overflow left of the cell, no wider than the cell less 8.
    const QRectF wide = QHTableHeaderCell::titleRect(frame, 120, 16, Alignment::center, SortDirection::none);
    // The title is 120 wide in a cell of 80, so it starts at 100 + (80 - 120) / 2 = 80.
    EXPECT_DOUBLE_EQ(wide.left(), 100 - 20);
    EXPECT_DOUBLE_EQ(wide.width(), 72);
    // Centred in height: (24 - 16) / 2 = 4.
    EXPECT_DOUBLE_EQ(wide.top(), 4);
    const QRectF right = QHTableHeaderCell::titleRect(frame, 30, 16, Alignment::right, SortDirection::ascending);
    // With a sort direction the right-aligned title ends 38 points before the right edge, at 142,
    // so that 30 points of text start at 112.
    EXPECT_DOUBLE_EQ(right.left() + 30, 180 - 38);
    // With no alignment the title starts 4 points inside the left edge.
    EXPECT_DOUBLE_EQ(QHTableHeaderCell::titleRect(frame, 30, 16, Alignment::none, SortDirection::none).left(), 104);
}

TEST(QHTableEditorSheet, TheOverlayOffersMarkersAndGripsAndLetsOtherClicksThrough)
{
    Sheet s(table({ QStringLiteral("A") }, { { "1" }, { "2" }, { "3" }, { "4" } }));
    // Fixed heights of 20 make the zones of the boundaries and grips below predictable.
    for (int r = 0; r < 4; ++r)
        s.grid()->setRowHeight(r, 20);
    QHTableHoverOverlay *overlay = s.sheet.hoverOverlay();
    // The top of row 3, which is also the bottom of row 2.
    const int boundary3 = s.grid()->rowViewportPosition(3);
    // Three points below the boundary between rows 2 and 3: the marker of boundary 3.
    QHTableHoverOverlay::Hover hover = overlay->hoverAt(QPoint(10, boundary3 + 3));
    EXPECT_EQ(hover.kind, QHTableHoverOverlay::Hover::Kind::rowBoundary);
    EXPECT_EQ(hover.index, 3);
    // The marker is 18 by 18, 2 points from the left and centred on the boundary, not on the
    // pointer.
    EXPECT_EQ(hover.rect, QRect(2, boundary3 - 9, 18, 18));
    // Outside the zone nothing shows, but the pointer is still reported.
    std::optional<QPoint> reported;
    overlay->onHoverPoint = [&](std::optional<QPoint> point) { reported = point; };
    QTest::mouseMove(s.viewport(), QPoint(23, boundary3 + 10));
    EXPECT_EQ(overlay->hover().kind, QHTableHoverOverlay::Hover::Kind::none);
    EXPECT_EQ(reported, QPoint(23, boundary3 + 10));
    // Halfway down a row: its grip, at most 18 high and the row's height less 2.
    hover = overlay->hoverAt(QPoint(10, s.grid()->rowViewportPosition(1) + 10));
    EXPECT_EQ(hover.kind, QHTableHoverOverlay::Hover::Kind::rowGrip);
    EXPECT_EQ(hover.index, 1);
    // The row is 20 high, so the limit of 18 and the height less 2 agree here. The row of 12 below
    // gets 12 - 2 = 10.
    EXPECT_EQ(hover.rect.height(), 18);
    s.grid()->setRowHeight(1, 12);
    EXPECT_EQ(overlay->hoverAt(QPoint(10, s.grid()->rowViewportPosition(1) + 6)).rect.height(), 10);
    // Row 1 lies above boundary 3, so its height has to be put back, or `boundary3` would no
    // longer match the layout.
    s.grid()->setRowHeight(1, 20);

    // Moving along one boundary redraws once; a click on the marker inserts a row there.
    const int redraws = overlay->redrawCount();
    // This move takes the hover from none to boundary 3 and redraws. The next one finds the same
    // boundary and must not redraw again.
    QTest::mouseMove(s.viewport(), QPoint(8, boundary3 + 3));
    QTest::mouseMove(s.viewport(), QPoint(9, boundary3 + 3));
    EXPECT_EQ(overlay->redrawCount(), redraws + 1);
    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, QPoint(9, boundary3 + 3));
    drain();
    // The marker of boundary 3 inserts at index 3, between "3" and "4", so "4" moves on to row 4.
    EXPECT_EQ(s.sheet.model()->rowCount(), 5);
    EXPECT_EQ(s.cell(3, 0), QString());
    EXPECT_EQ(s.cell(4, 0), QStringLiteral("4"));
    // The insertion moved the rows under the pointer, so the old hover has to be gone.
    EXPECT_EQ(overlay->hover().kind, QHTableHoverOverlay::Hover::Kind::none);
    EXPECT_EQ(s.sheet.tableUndoManager()->undoActionName(), QStringLiteral("Add Row"));
    // A click away from the affordance reaches the grid.
    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.centreOf(0, 0));
    drain();
    EXPECT_TRUE(s.editor());

    Sheet empty(table({ QStringLiteral("A") }, {}));
    // A table without rows still offers boundary 0. The pointer is near the top while the marker
    // sits at half the overlay's height, so the two need not be close to each other.
    hover = empty.sheet.hoverOverlay()->hoverAt(QPoint(5, 3));
    EXPECT_EQ(hover.kind, QHTableHoverOverlay::Hover::Kind::rowBoundary);
    EXPECT_EQ(hover.index, 0);
    EXPECT_EQ(hover.rect, QRect(2, empty.sheet.hoverOverlay()->height() / 2 - 9, 18, 18));
}

TEST(QHTableEditorSheet, RowsGrowForWrappedTextAndShrinkWhenTheColumnWidens)
{
    const QString longText = QStringLiteral("a long cell text that has to wrap over several lines in a narrow column");
    Sheet s(table({ QStringLiteral("A"), QStringLiteral("B") }, { { "short", "x" }, { longText, "y" } }));
    // Changing the width must adjust the row heights by itself; the test reads them without asking
    // for a refresh.
    s.grid()->setColumnWidth(0, 80);
    const int oneLine = s.grid()->rowHeight(0);
    EXPECT_GE(oneLine, s.grid()->verticalHeader()->defaultSectionSize());
    // More than twice the one-line height shows that the text wrapped over several lines.
    EXPECT_GT(s.grid()->rowHeight(1), 2 * oneLine);
    s.grid()->setColumnWidth(0, 2000);
    EXPECT_EQ(s.grid()->rowHeight(1), oneLine);
    // An empty row keeps the base height.
    s.sheet.model()->appendRowQuietly();
    // After the quiet append the heights are refreshed explicitly before the new row is measured.
    s.sheet.refreshRowHeights();
    EXPECT_EQ(s.grid()->rowHeight(2), s.grid()->verticalHeader()->defaultSectionSize());
    // A fitted column is at least 60 wide; a new one from the rebuild at least 80.
    EXPECT_EQ(s.sheet.fittedWidthOfColumn(1), 60);
    s.sheet.rebuildColumns();
    EXPECT_EQ(s.grid()->columnWidth(1) >= 80, true);
}

TEST(QHTableEditorSheet, DoneTidiesAndHandsTheTableOverAndCancelDropsIt)
{
    Sheet s(table({ QStringLiteral("Name"), QStringLiteral("Column 2") }, { { "Ann", "" }, { "", "" } }));
    std::optional<QHTableData> committed;
    int cancels = 0;
    s.sheet.onCommit = [&](const QHTableData &data) { committed = data; };
    s.sheet.onCancel = [&] { ++cancels; };
    // Row 1 is blank in the model and "Bob" exists only in the open editor. Done has to store that
    // text before it tidies, or the row would be dropped as blank.
    s.sheet.beginEditingCell(1, 0, true);
    s.editor()->setText(QStringLiteral("Bob"));
    s.sheet.doneClicked();
    ASSERT_TRUE(committed);
    // "Column 2" has a placeholder name and no text, so tidying removed it.
    EXPECT_EQ(committed->columns.size(), 1);
    EXPECT_EQ(committed->rows, (QList<QStringList> { { "Ann" }, { "Bob" } }));
    QTest::keyClick(s.grid(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);

    // The folder has to exist first, since saving a picture does not create it.
    QDir().mkpath(QStringLiteral(QH_TABLE_EDITOR_GRABS));
    Sheet shown(people());
    shown.sheet.resize(640, 360);
    shown.grid()->setSelectedCellRange(CellRange { 0, 0, 1, 1 });
    drain();
    // Checks only that the picture could be written, not what it shows.
    EXPECT_TRUE(shown.sheet.grab().save(QDir(QStringLiteral(QH_TABLE_EDITOR_GRABS)).filePath("TableEditor-sheet.png")));
}

TEST(QHTableEditorSheet, DraggedRowsAndColumnsReorderTheTableWithUndo)
{
    Sheet s(table({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") },
        { { "a0", "b0", "c0" }, { "a1", "b1", "c1" }, { "a2", "b2", "c2" } }));
    // A row from the grip dropped in the upper half of row 2 lands above it.
    QMimeData mime;
    mime.setData(QString::fromLatin1(QHSpreadsheetTableView::rowMimeType), QByteArrayLiteral("x"));
    // The dragged data holds the source row as decimal text. "x" is no number, so the drop is
    // refused and the table stays as it is.
    EXPECT_FALSE(s.grid()->dropRow(&mime, s.grid()->rowViewportPosition(2) + 2));
    mime.setData(QString::fromLatin1(QHSpreadsheetTableView::rowMimeType), QByteArrayLiteral("0"));
    // Two points below the top of row 2 is its upper half, which means boundary 2. Row 0 goes
    // there, and the order becomes a1, a0, a2.
    EXPECT_TRUE(s.grid()->dropRow(&mime, s.grid()->rowViewportPosition(2) + 2));
    EXPECT_EQ(s.cell(0, 0), QStringLiteral("a1"));
    EXPECT_EQ(s.cell(1, 0), QStringLiteral("a0"));
    EXPECT_EQ(s.sheet.tableUndoManager()->undoActionName(), QStringLiteral("Reorder Rows"));

    // A header section moved to the end moves its column's data; the sections are in data order again.
    s.sheet.headerView()->moveSection(0, 2);
    drain();
    EXPECT_EQ(s.sheet.tableData().columns.last().name, QStringLiteral("A"));
    // The first row is a1 since the drop above, and its cell has moved to the last place along
    // with column A.
    EXPECT_EQ(s.cell(0, 2), QStringLiteral("a1"));
    // Moving a section changes only the header's visual order. Once the data has been reordered,
    // the sections must be back in data order, or the move would show twice.
    for (int visual = 0; visual < 3; ++visual)
        EXPECT_EQ(s.sheet.headerView()->logicalIndex(visual), visual);
    EXPECT_EQ(s.sheet.tableUndoManager()->undoActionName(), QStringLiteral("Reorder Columns"));
    // Undo takes back the column move alone; the row order from the earlier drop stays, so row 0
    // is still a1.
    s.sheet.undo();
    EXPECT_EQ(s.sheet.tableData().columns.first().name, QStringLiteral("A"));
    EXPECT_EQ(s.cell(0, 0), QStringLiteral("a1"));
}
