// The table sheet's tools offscreen: sorting by a column, the find and replace bar, the row
// numbers, rows pasted from a spreadsheet and note links in cells.

#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/TableEditor/QHEditableTableHeaderView.h"
#include "Quillhive/TableEditor/QHRowNumberGutter.h"
#include "Quillhive/TableEditor/QHTableEditModel.h"
#include "Quillhive/TableEditor/QHTableEditorSheet.h"
#include "Quillhive/TableEditor/QHTableSheetTools.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/TableEditor/QHTableFixtures.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Alignment = QHTableData::Column::Alignment;
using Sort = QHTableHeaderCell::SortDirection;

QHTableData table(const QStringList &names, const QList<QStringList> &rows)
{
    return qhTestTable(names, rows);
}

void drain()
{
    qhTestDrain();
}

// Reads one column from the rows alone, without looking at the column names. A row too short to
// have the cell gives an empty string, so uneven rows can be compared too.
QStringList column(const QHTableData &data, int c)
{
    QStringList cells;
    for (const QStringList &row : data.rows)
        cells.append(c < row.size() ? row.at(c) : QString());
    return cells;
}

// The sheet is shown and its deferred work run before a test touches it, because focus, key events
// and the geometry of rows and columns depend on a visible, laid out widget.
struct Sheet {
    explicit Sheet(const QHTableData &data)
        : sheet(data, nullptr)
    {
        sheet.show();
        drain();
    }
    QString cell(int row, int c) { return sheet.model()->cell(row, c); }
    QHTableEditorSheet sheet;
};

// Wraps each cell in a row whose second cell is "x". The row is then not blank whatever its first
// cell holds, and sorting won't drop it.
QList<QStringList> rowsOf(const QStringList &cells)
{
    QList<QStringList> rows;
    for (const QString &cell : cells)
        rows.append({ cell, QStringLiteral("x") });
    return rows;
}

} // namespace

TEST(QHTableSheetSort, NaturalOrderDatesAndStability)
{
    using QHTableSheetTools::sortedRows;
    const auto firsts = [](const QList<QStringList> &rows) { return column(table({}, rows), 0); };
    // Letter case ignored, digit runs by value.
    EXPECT_EQ(firsts(sortedRows(rowsOf({ "item10", "item9", "Item1" }), 0, true)),
        (QStringList { "Item1", "item9", "item10" }));
    // Two dates of three make a date column: the other cell after the dates, mirrored descending.
    const QList<QStringList> dated = rowsOf({ "2024-03-01", "soon", "2023-01-05" });
    EXPECT_EQ(firsts(sortedRows(dated, 0, true)), (QStringList { "2023-01-05", "2024-03-01", "soon" }));
    EXPECT_EQ(firsts(sortedRows(dated, 0, false)), (QStringList { "soon", "2024-03-01", "2023-01-05" }));
    // A single date is no date column: "2024-03-01" sorts as text, before the letters.
    EXPECT_EQ(firsts(sortedRows(rowsOf({ "b", "2024-03-01", "a" }), 0, true)), (QStringList { "2024-03-01", "a", "b" }));
    // Equal cells keep their order both ways; blank rows are dropped.
    const QList<QStringList> ties = { { "same", "1" }, { " ", "" }, { "same", "2" }, { "a", "3" } };
    // The second column tells the equal rows apart. Ascending gives "a" and then the two "same"
    // rows as 1, 2. Descending gives 1, 2, 3, not the 2, 1, 3 that reversing the ascending list
    // would give.
    EXPECT_EQ(column(table({}, sortedRows(ties, 0, true)), 1), (QStringList { "3", "1", "2" }));
    EXPECT_EQ(column(table({}, sortedRows(ties, 0, false)), 1), (QStringList { "1", "2", "3" }));
}

TEST(QHTableSheetSort, TheColumnMenuSortsStoresTheOpenEditAndUndoClearsTheTriangle)
{
    Sheet s(table({ "Name", "Age" }, { { "Bob", "40" }, { "", " " }, { "Cy", "2" }, { "Ann", "31" } }));
    s.sheet.beginEditingCell(2, 1, true);
    ASSERT_TRUE(s.sheet.cellEditor());
    s.sheet.cellEditor()->setText(QStringLiteral("9"));
    // The sort commands take no column and work on the one set here, so this call has to come
    // first.
    s.sheet.setHeaderMenuColumn(1);
    s.sheet.sortColumnDescending();
    // The cells are compared by value: as text, descending order would put "9" before "40" and
    // "31". The blank second row is gone, and the 9 left in the open editor has replaced Cy's 2.
    EXPECT_EQ(column(s.sheet.tableData(), 0), (QStringList { "Bob", "Ann", "Cy" }));
    EXPECT_EQ(column(s.sheet.tableData(), 1), (QStringList { "40", "31", "9" }));
    EXPECT_EQ(s.sheet.headerView()->sortDirection(1), Sort::descending);
    EXPECT_FALSE(s.sheet.sortAscending());
    // One step, whose snapshot already holds the stored edit and the blank row.
    EXPECT_EQ(s.sheet.tableUndoManager()->undoActionName(), QStringLiteral("Sort Column"));
    // One undo brings back the old order and the blank row but keeps the 9. With nothing left to
    // undo, the stored cell edit is shown to have no step of its own.
    s.sheet.undo();
    EXPECT_EQ(column(s.sheet.tableData(), 1), (QStringList { "40", " ", "9", "31" }));
    EXPECT_EQ(s.sheet.headerView()->sortDirection(1), Sort::none);
    EXPECT_FALSE(s.sheet.tableUndoManager()->canUndo());
}

TEST(QHTableSheetFind, MatchesStepWrapAndReplaceInOneStepEach)
{
    Sheet s(table({ "A", "B" }, { { "Cat and cat", "concat" }, { "dog", "x" } }));
    QTest::keyClick(s.sheet.tableView(), Qt::Key_F, Qt::ControlModifier);
    drain();
    ASSERT_TRUE(s.sheet.findBarVisible());
    EXPECT_EQ(s.sheet.findBar()->height(), 34);
    QTest::keyClicks(s.sheet.findField(), QStringLiteral("cat"));
    // Matches are counted by cell, not by occurrence: "Cat and cat" holds the word twice and
    // "concat" once, which makes two. The search ignores case and finds text inside words.
    EXPECT_EQ(s.sheet.findMatches().size(), 2);
    EXPECT_EQ(s.sheet.findMatchLabel()->text(), QStringLiteral("1 of 2"));
    EXPECT_EQ(s.sheet.tableView()->selectedCellRange(), QHSpreadsheetTableView::CellRange::single(0, 0));
    // From here the index goes 0, 1, 0, 1, 0: Return and Ctrl+G step forward, the same keys with
    // Shift step back, and both directions wrap. The label counts from one, findMatchIndex() from
    // zero.
    QTest::keyClick(s.sheet.findField(), Qt::Key_Return);
    EXPECT_EQ(s.sheet.findMatchLabel()->text(), QStringLiteral("2 of 2"));
    QTest::keyClick(s.sheet.findField(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(s.sheet.findMatchIndex(), 0);
    QTest::keyClick(s.sheet.findField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(s.sheet.findMatchIndex(), 1);
    QTest::keyClick(s.sheet.findField(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s.sheet.findMatchIndex(), 0);

    // Every occurrence in the current cell, the typed "|" stored as a space.
    s.sheet.replaceField()->setText(QStringLiteral("d|g"));
    QTest::keyClick(s.sheet.replaceField(), Qt::Key_Return);
    EXPECT_EQ(s.cell(0, 0), QStringLiteral("d g and d g"));
    EXPECT_EQ(s.sheet.tableUndoManager()->undoActionName(), QStringLiteral("Replace"));
    EXPECT_EQ(s.sheet.findMatchLabel()->text(), QStringLiteral("1 of 1"));
    // An empty replacement deletes the match, so "concat" becomes "con". No cell holds "cat" after
    // that, and the label changes to "Not found".
    s.sheet.replaceField()->clear();
    s.sheet.replaceAllMatches();
    EXPECT_EQ(s.cell(0, 1), QStringLiteral("con"));
    EXPECT_EQ(s.sheet.tableUndoManager()->undoActionName(), QStringLiteral("Replace All"));
    EXPECT_EQ(s.sheet.findMatchLabel()->text(), QStringLiteral("Not found"));

    // A match whose row went away is not replaced.
    s.sheet.findField()->setText(QStringLiteral("dog"));
    s.sheet.showFindBar();
    ASSERT_EQ(s.sheet.findMatches().size(), 1);
    // The row is deleted behind the find bar's back, after its match was recorded. The copy to
    // compare with is taken after the deletion, so a difference could come from the replacement
    // alone.
    s.sheet.model()->deleteRow(1);
    const QHTableData before = s.sheet.tableData();
    s.sheet.replaceCurrentMatch();
    EXPECT_TRUE(s.sheet.tableData() == before);

    // Escape in the replace field hides the bar and gives the table the focus; the sheet stays.
    s.sheet.replaceField()->setFocus();
    QTest::keyClick(s.sheet.replaceField(), Qt::Key_Escape);
    drain();
    EXPECT_FALSE(s.sheet.findBarVisible());
    EXPECT_TRUE(s.sheet.isVisible());
    EXPECT_TRUE(s.sheet.tableView()->hasFocus());
}

TEST(QHTableSheetGutter, NumbersFollowTheRowsAsTheGridScrolls)
{
    // Sixty rows are meant to overflow the grid, since the test depends on it being able to
    // scroll.
    QList<QStringList> rows;
    for (int i = 1; i <= 60; ++i)
        rows.append({ QString::number(i), QString() });
    Sheet s(table({ "N", "M" }, rows));
    QHRowNumberGutter *gutter = s.sheet.rowNumberGutter();
    EXPECT_EQ(gutter->width(), 36);
    EXPECT_EQ(gutter->tableView(), s.sheet.tableView());
    // The find button sits beside the column headers.
    EXPECT_EQ(s.sheet.findToggleButton()->height(), s.sheet.headerView()->height());
    // The count is read after the sheet has been shown and drained, so that the paints of opening
    // it are not taken for the one caused by scrolling.
    const int before = gutter->repaintRequests();
    s.sheet.tableView()->scrollTo(s.sheet.model()->index(39, 0), QAbstractItemView::PositionAtTop);
    drain();
    EXPECT_GT(gutter->repaintRequests(), before);
    // Row 39 was asked for at the top, but the scroll range can end before that when many rows fit
    // in the grid. The test therefore asks just for a row past 20 and uses whichever row is really
    // there.
    const int first = s.sheet.tableView()->rowAt(0);
    EXPECT_GT(first, 20);
    const QImage grab = s.sheet.grab().toImage();
    ASSERT_FALSE(grab.isNull());
    // The picture is saved for people to look at and is not compared with anything. The path is
    // built by joining string literals, so the macro must expand to one.
    QDir().mkpath(QStringLiteral(QH_TABLE_EDITOR_GRABS));
    grab.save(QStringLiteral(QH_TABLE_EDITOR_GRABS "/TableEditor-gutter.png"));
    // The gutter paints its numbers in the row bands: the band of the top row holds ink.
    const QImage strip = gutter->grab().toImage();
    // The background colour is taken near the lower left corner, left of the columns searched for
    // ink. Widget coordinates serve as image pixels here, which holds at a device pixel ratio of
    // 1.
    const QColor background = strip.pixelColor(2, strip.height() - 2);
    // The gutter and the grid's viewport need not start at the same height, so the top of the
    // first row is carried over through global coordinates.
    const int top = gutter->mapFromGlobal(s.sheet.tableView()->viewport()->mapToGlobal(QPoint(0, 0))).y();
    bool ink = false;
    for (int y = top; y < top + s.sheet.tableView()->rowHeight(first) && !ink; ++y) {
        for (int x = 4; x < 32 && !ink; ++x)
            ink = strip.pixelColor(x, y) != background;
    }
    EXPECT_TRUE(ink);
}

TEST(QHTableSheetPaste, TabularTextIsReadAsRows)
{
    using QHTableSheetTools::parseTabularText;
    // In order: commas with CRLF line ends; tabs, with empty lines dropped and no extra row for
    // the final newline; a tab winning over a comma, with cells trimmed; quoted cells, where a
    // comma is text and a doubled quote stands for one; and an unclosed quote, kept as an ordinary
    // character while the comma still splits.
    const struct {
        const char *text;
        QList<QStringList> rows;
    } cases[] = {
        { "Name,Age\r\nAnn,31", { { "Name", "Age" }, { "Ann", "31" } } },
        { "a\tb\n\n\nc\td\n", { { "a", "b" }, { "c", "d" } } },
        { "x, y\t z", { { "x, y", "z" } } },
        { "\"Smith, John\",42\n\"say \"\"hi\"\"\",1", { { "Smith, John", "42" }, { "say \"hi\"", "1" } } },
        { "\"open,1", { { "\"open", "1" } } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseTabularText(QString::fromUtf8(c.text)), c.rows) << c.text;
    // A lone line with a comma may be plain prose and is not taken for a table, while a single tab
    // is enough.
    EXPECT_FALSE(QHTableSheetTools::isTabular(QStringLiteral("a,b")));
    EXPECT_TRUE(QHTableSheetTools::isTabular(QStringLiteral("a\tb")));
}

TEST(QHTableSheetPaste, APasteAsksForHeadersOnlyInTheFirstCellOfABlankTable)
{
    // The presenter below holds references to these two locals, so it must be removed before the
    // test returns. An answer of 0 takes the first row as headers and 2 cancels.
    QStringList asked;
    int answer = 0;
    QHAlert::setPresenter([&](const QHAlert &alert) {
        asked.append(alert.messageText);
        return answer;
    });
    // Numbered column names over a single empty row make the blank table for which the question is
    // asked.
    const QHTableData placeholders
        = table({ "Column 1", "Column 2", "Column 3" }, { { QString(), QString(), QString() } });
    {
        Sheet s(placeholders);
        QGuiApplication::clipboard()->setText(QStringLiteral("Name,Age\nAnn,31"));
        EXPECT_TRUE(s.sheet.pasteTabularText(0, 0));
        EXPECT_EQ(asked, QStringList { QHTableEditorSheet::headerQuestion });
        // The pasted table replaces the placeholders completely: three columns become two, and
        // "Name,Age" becomes the header, not a row. The undo below has to bring back the names and
        // the third column in one step.
        ASSERT_EQ(s.sheet.tableData().columns.size(), 2);
        EXPECT_EQ(s.sheet.tableData().columns.at(1).name, QStringLiteral("Age"));
        EXPECT_EQ(s.sheet.tableData().rows, (QList<QStringList> { { "Ann", "31" } }));
        EXPECT_EQ(s.sheet.tableUndoManager()->undoActionName(), QStringLiteral("Paste with Headers"));
        s.sheet.undo();
        EXPECT_TRUE(s.sheet.tableData() == placeholders);
    }
    asked.clear();
    {
        // From the second row: no question, columns named "New" added as needed.
        Sheet s(table({ "A" }, { { "1" }, { "2" } }));
        QGuiApplication::clipboard()->setText(QStringLiteral("Name,Age\nAnn|x,31"));
        EXPECT_TRUE(s.sheet.pasteTabularText(1, 0));
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(s.sheet.tableData().columns.at(1).name, QStringLiteral("New"));
        // The paste starts at the second row, so it overwrites "2" and adds a third row. The first
        // row gets an empty cell for the new column, and the "|" in "Ann|x" is stored as a space.
        EXPECT_EQ(s.sheet.tableData().rows,
            (QList<QStringList> { { "1", "" }, { "Name", "Age" }, { "Ann x", "31" } }));
        EXPECT_EQ(s.sheet.tableUndoManager()->undoActionName(), QStringLiteral("Paste"));
        // Not tabular: the ordinary paste follows.
        QGuiApplication::clipboard()->setText(QStringLiteral("one,two"));
        EXPECT_FALSE(s.sheet.pasteTabularText(0, 0));
    }
    {
        // Cancel consumes the paste and changes nothing.
        answer = 2;
        Sheet s(placeholders);
        QGuiApplication::clipboard()->setText(QStringLiteral("Name\tAge\nAnn\t31"));
        EXPECT_TRUE(s.sheet.pasteTabularText(0, 0));
        EXPECT_TRUE(s.sheet.tableData() == placeholders);
    }
    {
        // Ctrl+V in a cell spreads one tab line across the row.
        Sheet s(table({ "A", "B" }, { { "", "" } }));
        s.sheet.beginEditingCell(0, 0, true);
        QGuiApplication::clipboard()->setText(QStringLiteral("p\tq"));
        // The answer is still 2, so a question about headers would have cancelled this paste. The
        // filled row shows that none was asked.
        QTest::keyClick(s.sheet.cellEditor(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(s.sheet.tableData().rows, (QList<QStringList> { { "p", "q" } }));
    }
    QHAlert::setPresenter({});
}

namespace {

// A link panel without a window that records what the sheet asks of it. The sheet makes it through
// the installed maker, so the test reaches it by the static pointer, which owns nothing.
struct RecordingLinkPanel : QHBacklinkHelperPanel {
    static inline RecordingLinkPanel *last = nullptr;
    RecordingLinkPanel() { last = this; }
    ~RecordingLinkPanel() override
    {
        // A newer panel may already have taken the pointer when an older one is destroyed, so it
        // is cleared just when it still points here.
        if (last == this)
            last = nullptr;
    }
    bool isVisible() const override { return shown; }
    void detach() override { }
    void orderOut() override { shown = false; }
    // False leaves the key unhandled by the panel, so typing goes on in the cell editor.
    bool handleKeyDown(QKeyEvent *) override { return false; }
    void show(const std::optional<QUuid> &excluding, const std::optional<ExternalContext> &, const QRect &,
        QWidget *) override
    {
        shown = true;
        excludedNote = excluding;
    }
    void setSearchText(const QString &text) override { query = text; }
    void updateResults(const QString &) override { }
    void dismiss() override { shown = false; }
    bool shown = false;
    QString query;
    std::optional<QUuid> excludedNote;
};

} // namespace

TEST(QHTableSheetLinks, TypedBracketsOfferNotesAndAChosenNoteBecomesALink)
{
    // The makers are shared by the whole process, so the old one is kept and put back at the end.
    // The inner block destroys the sheet before that happens.
    QHEditorPanelMakers &makers = QHEditorPanelMakers::installed();
    const auto kept = makers.backlinkHelper;
    makers.backlinkHelper = [] { return std::make_unique<RecordingLinkPanel>(); };
    {
        Sheet s(table({ "A" }, { { "" } }));
        s.sheet.currentNoteID = QUuid::createUuid();
        s.sheet.beginEditingCell(0, 0, true);
        // The two brackets open the panel and what follows them becomes the query, without the
        // brackets. The note being edited is passed along as the one to exclude.
        QTest::keyClicks(s.sheet.cellEditor(), QStringLiteral("[[Pro"));
        ASSERT_TRUE(RecordingLinkPanel::last);
        EXPECT_TRUE(RecordingLinkPanel::last->shown);
        EXPECT_EQ(RecordingLinkPanel::last->query, QStringLiteral("Pro"));
        EXPECT_EQ(RecordingLinkPanel::last->excludedNote, s.sheet.currentNoteID);
        // A closing bracket ends the offer: the panel is hidden and the anchor dropped. The panel
        // object itself stays alive, since it is still read here.
        QTest::keyClick(s.sheet.cellEditor(), ']');
        EXPECT_FALSE(RecordingLinkPanel::last->shown);
        EXPECT_FALSE(s.sheet.backlinkAnchor());

        // Text before the brackets puts the anchor away from the start of the cell, so the choice
        // has to replace "[[Pro" and leave "see " alone. The finished link is followed by a space,
        // with the caret after it.
        s.sheet.cellEditor()->setText(QStringLiteral("see "));
        QTest::keyClicks(s.sheet.cellEditor(), QStringLiteral("[[Pro"));
        ASSERT_TRUE(s.sheet.backlinkAnchor());
        s.sheet.backlinkHelperDidChooseNote(QStringLiteral("Project Plan"), QUuid::createUuid());
        EXPECT_EQ(s.sheet.cellEditor()->text(), QStringLiteral("see [[Project Plan]] "));
        EXPECT_EQ(s.sheet.cellEditor()->cursorPosition(), s.sheet.cellEditor()->text().size());
        // The caret moved before the brackets closes the panel.
        QTest::keyClicks(s.sheet.cellEditor(), QStringLiteral("[["));
        ASSERT_TRUE(s.sheet.backlinkAnchor());
        // The caret stands after "[[". The first step goes between the brackets, the second in
        // front of them and the third past the space before.
        QTest::keyClick(s.sheet.cellEditor(), Qt::Key_Left);
        QTest::keyClick(s.sheet.cellEditor(), Qt::Key_Left);
        QTest::keyClick(s.sheet.cellEditor(), Qt::Key_Left);
        EXPECT_FALSE(s.sheet.backlinkAnchor());
    }
    makers.backlinkHelper = kept;
}

TEST(QHTableSheetLinks, APointerRestingOnALinkPreviewsItAfterHalfASecond)
{
    Sheet s(table({ "Links", "Pictures" }, { { "[[Plan|the plan]]", "![a]() and ![b](#300)" } }));
    QHSpreadsheetTableView *grid = s.sheet.tableView();
    // The point is worked out from the grid's own geometry: 12 pixels in from the column's left
    // edge, to fall on the text, and halfway down the row.
    const QPoint onLink(grid->columnViewportPosition(0) + 12, grid->rowViewportPosition(0) + grid->rowHeight(0) / 2);
    const std::optional<QHTableEditorSheet::LinkUnderPoint> link = s.sheet.linkUnderPoint(onLink);
    ASSERT_TRUE(link);
    // The link is named by its target before the "|", not by the "the plan" that it displays.
    EXPECT_EQ(link->text, QStringLiteral("Plan"));
    EXPECT_FALSE(link->isImage);
    // Pictures without a path name nothing.
    const QPoint onPictures(grid->columnViewportPosition(1) + 12, onLink.y());
    EXPECT_FALSE(s.sheet.linkUnderPoint(onPictures));
    // Beside the link's text, in the same cell.
    const QPoint beside(grid->columnViewportPosition(0) + grid->columnWidth(0) - 3, onLink.y());
    EXPECT_FALSE(s.sheet.linkUnderPoint(beside));

    s.sheet.hoverPoint(onLink);
    // At 400 ms the half second is not over: the link's title is already set, but there is no
    // popover yet.
    QTest::qWait(400);
    EXPECT_FALSE(s.sheet.linkPreviewPopover());
    EXPECT_EQ(s.sheet.previewedLinkTitle(), QStringLiteral("Plan"));
    // Moving within the link keeps the pending preview.
    s.sheet.hoverPoint(onLink + QPoint(2, 0));
    // This makes 600 ms since the first hover but 200 since the move. Had the move restarted the
    // wait, there would be no popover now.
    QTest::qWait(200);
    ASSERT_TRUE(s.sheet.linkPreviewPopover());
    // No point means that the pointer has left. The popover and its title go at once, without a
    // turn of the event loop.
    s.sheet.hoverPoint(std::nullopt);
    EXPECT_FALSE(s.sheet.linkPreviewPopover());
    EXPECT_FALSE(s.sheet.previewedLinkTitle());
}
