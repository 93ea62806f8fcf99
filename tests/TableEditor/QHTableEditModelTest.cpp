// The table sheet's working copy: cleaning of typed text, the structural edits and their undo
// steps, row and column reorders, fill, paste into a column, Done's tidying and attachment links.

#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/TableEditor/QHTableEditModel.h"
#include "tests/TableEditor/QHTableFixtures.h"

#include <gtest/gtest.h>

namespace {

using Alignment = QHTableData::Column::Alignment;

QHTableData table(const QStringList &names, const QList<QStringList> &rows)
{
    return qhTestTable(names, rows);
}

// Pairs a model with the undo manager it registers its steps with, so that a test can edit through
// `model` and check the result through `table()`, `names()` and `undo`.
struct Model {
    explicit Model(const QHTableData &data)
        : model(data, &undo)
    {
        // The tests make several edits without returning to an event loop and expect to find their
        // steps one by one, so steps must not be grouped by event.
        undo.setGroupsByEvent(false);
    }
    const QHTableData &table() const { return model.table(); }
    QStringList names() const
    {
        QStringList result;
        for (const auto &column : model.table().columns)
            result.append(column.name);
        return result;
    }
    // Declared before `model`, which holds its address: members are built in this order and
    // destroyed in reverse, so the manager outlives the model.
    QHUndoManager undo;
    QHTableEditModel model;
};

} // namespace

TEST(QHTableEditModel, TypedTextLosesLineBreaksAndBarsOnly)
{
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("a|b"), QStringLiteral("a b") },
        { QStringLiteral("one\r\ntwo\nthree\rfour"), QStringLiteral("one two three four") },
        { QStringLiteral("  kept  "), QStringLiteral("  kept  ") },
        { QStringLiteral("a\\|b"), QStringLiteral("a\\ b") },
    };
    for (const auto &[typed, stored] : cases) {
        // A fresh model for each case, so the undo name checked below can only come from this
        // edit.
        Model m(table({ QStringLiteral("A") }, { { QStringLiteral("x") } }));
        EXPECT_TRUE(m.model.setData(m.model.index(0, 0), typed));
        EXPECT_EQ(m.table().rows.at(0).at(0), stored) << typed.toStdString();
        EXPECT_EQ(m.undo.undoActionName(), QStringLiteral("Edit Cell"));
    }
    // The unchanged text registers nothing.
    Model m(table({ QStringLiteral("A") }, { { QStringLiteral("x") } }));
    EXPECT_FALSE(m.model.setData(m.model.index(0, 0), QStringLiteral("x")));
    EXPECT_FALSE(m.undo.canUndo());
}

TEST(QHTableEditModel, AnAttachmentLinkTargetSurvivesBarsParenthesesAndSpaces)
{
    // The characters that would end a table cell or a link target are percent-encoded: the bar as
    // %7C, the space as %20 and the parentheses as %28 and %29.
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("photo.png"), QStringLiteral("![](photo.png)") },
        { QStringLiteral("a|b.png"), QStringLiteral("![](a%7Cb.png)") },
        { QStringLiteral("scan (1).png"), QStringLiteral("![](scan%20%281%29.png)") },
    };
    for (const auto &[name, link] : cases)
        EXPECT_EQ(QHTableEditModel::attachmentLink(name), link) << name.toStdString();

    Model m(table({ QStringLiteral("A"), QStringLiteral("B") }, { { QStringLiteral("text"), QString() } }));
    ASSERT_TRUE(m.model.insertAttachment(0, 0, QStringLiteral("a|b.png")));
    ASSERT_TRUE(m.model.insertAttachment(0, 1, QStringLiteral("c.png")));
    // A cell that already has text gets a space and then the link; the empty cell gets the link
    // alone.
    EXPECT_EQ(m.table().rows.at(0), (QStringList { QStringLiteral("text ![](a%7Cb.png)"), QStringLiteral("![](c.png)") }));
    EXPECT_EQ(m.undo.undoActionName(), QStringLiteral("Insert Image"));
    // The written row still has two cells.
    EXPECT_EQ(QHTableData::splitCells(m.table().toMarkdown().split(u'\n').at(2)).size(), 2);
}

TEST(QHTableEditModel, ExpandingToACellBeyondTheEdgeAddsNumberedColumnsAndRowsInOneStep)
{
    Model m(table({ QStringLiteral("A"), QStringLiteral("B") }, { { QStringLiteral("1"), QStringLiteral("2") },
                                                                     { QStringLiteral("3"), QStringLiteral("4") } }));
    // Indices count from zero, so (1, 1) is the last cell of this two by two table. Nothing has to
    // grow: the call returns false and leaves no undo step.
    EXPECT_FALSE(m.model.expandTo(1, 1));
    EXPECT_FALSE(m.undo.canUndo());
    // Row 3 and column 4 need four rows and five columns, so two rows and three columns are added.
    // The new names count from one: index 2 becomes "Column 3".
    ASSERT_TRUE(m.model.expandTo(3, 4));
    EXPECT_EQ(m.names(), (QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Column 3"),
                             QStringLiteral("Column 4"), QStringLiteral("Column 5") }));
    ASSERT_EQ(m.table().rows.size(), 4);
    for (const QStringList &row : m.table().rows)
        EXPECT_EQ(row.size(), 5);
    EXPECT_EQ(m.table().rows.at(3), QStringList(5, QString()));
    EXPECT_EQ(m.undo.undoActionName(), QStringLiteral("Expand Table"));
    // One undo must take back the rows and the columns together; the stack is empty afterwards.
    m.undo.undo();
    EXPECT_EQ(m.table().rows.size(), 2);
    EXPECT_EQ(m.names().size(), 2);
    EXPECT_FALSE(m.undo.canUndo());
}

TEST(QHTableEditModel, RowAndColumnEditsKeepTheirLimitsAndNames)
{
    Model m(table({ QStringLiteral("Only") }, { { QStringLiteral("x") } }));
    // The only column can't be deleted, while the only row can: a table may have no rows but keeps
    // at least one column.
    EXPECT_FALSE(m.model.deleteColumn(0));
    EXPECT_TRUE(m.model.deleteRow(0));
    EXPECT_TRUE(m.table().rows.isEmpty());
    // An index past the end is brought back to the end, so 5 in a table without rows gives row 0,
    // with one blank cell for the one column.
    m.model.insertRow(5);
    EXPECT_EQ(m.table().rows, (QList<QStringList> { { QString() } }));
    // Here too 99 means the end. The existing row has to get a cell for the new column, or its
    // width would no longer match the columns.
    m.model.insertColumn(99);
    EXPECT_EQ(m.names(), (QStringList { QStringLiteral("Only"), QStringLiteral("New") }));
    EXPECT_EQ(m.table().rows.at(0).size(), 2);
    EXPECT_EQ(m.undo.undoActionName(), QStringLiteral("Add Column"));

    EXPECT_TRUE(m.model.setAlignment(1, Alignment::center));
    // Drops the step of the first alignment change, so that the check below speaks only of the
    // repeated one, which changes nothing.
    m.undo.removeAllActions();
    EXPECT_FALSE(m.model.setAlignment(1, Alignment::center));
    EXPECT_FALSE(m.undo.canUndo());
}

TEST(QHTableEditModel, UndoAndRedoKeepTheActionName)
{
    Model m(table({ QStringLiteral("A") }, { { QStringLiteral("text") } }));
    EXPECT_TRUE(m.model.clearCell(0, 0, QStringLiteral("Clear Cell")));
    // The cell is already blank, so this call returns false and registers nothing. If it did
    // register a step, the single undo below would not bring "text" back.
    EXPECT_FALSE(m.model.clearCell(0, 0, QStringLiteral("Clear Cell")));
    m.undo.undo();
    EXPECT_EQ(m.table().rows.at(0).at(0), QStringLiteral("text"));
    // The name has to move to the redo side with the step and come back with it after redo.
    EXPECT_EQ(m.undo.redoActionName(), QStringLiteral("Clear Cell"));
    m.undo.redo();
    EXPECT_EQ(m.table().rows.at(0).at(0), QString());
    EXPECT_EQ(m.undo.undoActionName(), QStringLiteral("Clear Cell"));
}

TEST(QHTableEditModel, ARowDroppedAboveARowLandsBeforeIt)
{
    // `drop` names a boundary counted before the move: 0 is above the first row and 3 is below the
    // last of three. With source 0 and drop 2, "a" lands above "c", which gives "bac".
    struct Case {
        int source;
        int drop;
        // Acceptance is not the same as change: dropping row 1 on its own upper or lower boundary
        // (1 or 2) returns true but leaves the order as it was.
        bool accepted;
        QString order;
    };
    // The two refused cases lie just outside the ranges: source 3 is past the last row, and drop 4
    // is past the end boundary 3.
    const Case cases[] = {
        { 0, 2, true, QStringLiteral("bac") },
        { 2, 0, true, QStringLiteral("cab") },
        { 1, 1, true, QStringLiteral("abc") },
        { 1, 2, true, QStringLiteral("abc") },
        { 0, 3, true, QStringLiteral("bca") },
        { 3, 0, false, QStringLiteral("abc") },
        { 0, 4, false, QStringLiteral("abc") },
    };
    for (const Case &c : cases) {
        Model m(table({ QStringLiteral("A") }, { { QStringLiteral("a") }, { QStringLiteral("b") }, { QStringLiteral("c") } }));
        EXPECT_EQ(m.model.moveRow(c.source, c.drop), c.accepted);
        QString order;
        for (const QStringList &row : m.table().rows)
            order += row.at(0);
        EXPECT_EQ(order, c.order) << c.source << " above " << c.drop;
        // A step is expected only if the order changed, so accepted drops that move nothing must
        // leave the undo stack empty.
        EXPECT_EQ(m.undo.canUndo(), c.order != QLatin1String("abc"));
    }
}

TEST(QHTableEditModel, ReorderedColumnsCarryTheirCellsAndUndo)
{
    Model m(table({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") },
        { { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }, { QStringLiteral("1") } }));
    // The list has to name all the columns; this one leaves out column 1 and is refused.
    EXPECT_FALSE(m.model.reorderColumns({ 2, 0 }));
    // Entry i is the old index of the column that goes to position i, so { 2, 0, 1 } turns A, B, C
    // into C, A, B.
    ASSERT_TRUE(m.model.reorderColumns({ 2, 0, 1 }));
    EXPECT_EQ(m.names(), (QStringList { QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B") }));
    EXPECT_EQ(m.table().rows.at(0), (QStringList { QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b") }));
    // This row was given with one cell for three columns. Its missing cells count as blank, so "1"
    // follows column A to the middle and the row ends up with three cells.
    EXPECT_EQ(m.table().rows.at(1), (QStringList { QString(), QStringLiteral("1"), QString() }));
    m.undo.undo();
    EXPECT_EQ(m.names(), (QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }));
    m.undo.redo();
    EXPECT_EQ(m.names().first(), QStringLiteral("C"));
    EXPECT_EQ(m.undo.undoActionName(), QStringLiteral("Reorder Columns"));
}

TEST(QHTableEditModel, FillCopiesFromTheFirstRowOrColumnOfTheRange)
{
    // An empty `rows` marks a range with nothing to copy from: the call must return false and
    // register no step.
    struct Case {
        bool down;
        // Both ends are included. A range of several rows copies its first row down, and a range
        // of one row copies the row above it: rows 3..3 take their text from row 2. Fill right
        // does the same with columns, so column 2 alone copies column 1. Row 0 or column 0 alone
        // has no source. A start of -1 is the header, which is not a source: -1..3 works like
        // 0..3.
        int r0, r1, c0, c1;
        QStringList rows; // each row's cells joined
    };
    // Rows 0..4 of cells "r<row>c<column>", columns 0..2.
    const Case cases[] = {
        { true, 2, 4, 1, 2, { "r0c0r0c1r0c2", "r1c0r1c1r1c2", "r2c0r2c1r2c2", "r3c0r2c1r2c2", "r4c0r2c1r2c2" } },
        { true, 3, 3, 1, 2, { "r0c0r0c1r0c2", "r1c0r1c1r1c2", "r2c0r2c1r2c2", "r3c0r2c1r2c2", "r4c0r4c1r4c2" } },
        { true, 0, 0, 0, 2, {} },
        { true, -1, 3, 0, 0, { "r0c0r0c1r0c2", "r0c0r1c1r1c2", "r0c0r2c1r2c2", "r0c0r3c1r3c2", "r4c0r4c1r4c2" } },
        { true, -1, 0, 0, 0, {} },
        { false, 0, 0, 0, 2, { "r0c0r0c0r0c0", "r1c0r1c1r1c2", "r2c0r2c1r2c2", "r3c0r3c1r3c2", "r4c0r4c1r4c2" } },
        { false, 1, 1, 2, 2, { "r0c0r0c1r0c2", "r1c0r1c1r1c1", "r2c0r2c1r2c2", "r3c0r3c1r3c2", "r4c0r4c1r4c2" } },
        { false, 1, 1, 0, 0, {} },
    };
    for (const Case &c : cases) {
        QList<QStringList> rows;
        for (int r = 0; r < 5; ++r)
            rows.append({ QStringLiteral("r%1c0").arg(r), QStringLiteral("r%1c1").arg(r), QStringLiteral("r%1c2").arg(r) });
        Model m(table({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }, rows));
        const bool changed = c.down ? m.model.fillDown(c.r0, c.r1, c.c0, c.c1) : m.model.fillRight(c.r0, c.r1, c.c0, c.c1);
        EXPECT_EQ(changed, !c.rows.isEmpty());
        EXPECT_EQ(m.undo.canUndo(), !c.rows.isEmpty());
        if (c.rows.isEmpty())
            continue;
        QStringList joined;
        for (const QStringList &row : m.table().rows)
            joined.append(row.join(QString()));
        EXPECT_EQ(joined, c.rows) << (c.down ? "down " : "right ") << c.r0 << ".." << c.r1 << " x " << c.c0 << ".." << c.c1;
        EXPECT_EQ(m.undo.undoActionName(), c.down ? QStringLiteral("Fill Down") : QStringLiteral("Fill Right"));
    }
}

TEST(QHTableEditModel, PasteIntoAColumnFillsItDownAndAddsRows)
{
    // The text splits at "\r\n", "\r" and "\n", and the break at its end adds no row, which makes
    // three lines. They fill column 1 from row 0, replacing "old". A tab stays inside its cell and
    // the bar becomes a space.
    Model m(table({ QStringLiteral("A"), QStringLiteral("B") }, { { QStringLiteral("keep"), QStringLiteral("old") } }));
    m.model.pasteIntoColumn(1, QStringLiteral("one\r\ntwo|x\tt\rthree\n"));
    EXPECT_EQ(m.table().rows,
        (QList<QStringList> { { QStringLiteral("keep"), QStringLiteral("one") }, { QString(), QStringLiteral("two x\tt") },
            { QString(), QStringLiteral("three") } }));
    EXPECT_EQ(m.undo.undoActionName(), QStringLiteral("Paste into Column"));
}

TEST(QHTableEditModel, DoneDropsBlankRowsAndTrailingPlaceholderColumns)
{
    struct Case {
        QStringList names;
        QList<QStringList> rows;
        QStringList keptNames;
        int keptRows;
    };
    // A trailing column goes only if it has a placeholder name and nothing but blank cells, where
    // " \t" counts as blank: "Column 2" goes, but an empty "Notes" stays. The first column stays
    // even if both conditions hold, so the result still has a column.
    const Case cases[] = {
        { { "Name", "Column 2" }, { { "Ann", "" }, { "Bob", " \t" } }, { "Name" }, 2 },
        { { "Name", "Notes" }, { { "Ann", "" } }, { "Name", "Notes" }, 1 },
        { { "Column 1" }, { { "" }, { "" } }, { "Column 1" }, 0 },
        { { "Column 1", "Column 2", "Column 3" }, { { "", "", "" } }, { "Column 1" }, 0 },
        { { "A", "New", "Column 3" }, { { "x", "y", "" }, { "", "", "" }, { "z", "", "" } }, { "A", "New" }, 2 },
    };
    for (const Case &c : cases) {
        const QHTableData done = QHTableEditModel::tidied(table(c.names, c.rows));
        QStringList names;
        for (const auto &column : done.columns)
            names.append(column.name);
        EXPECT_EQ(names, c.keptNames) << c.names.join(u',').toStdString();
        EXPECT_EQ(done.rows.size(), c.keptRows);
        // Rows have to lose the cells of dropped columns too, or their width would differ from the
        // column count.
        for (const QStringList &row : done.rows)
            EXPECT_EQ(row.size(), names.size());
    }
    // A blank row in the middle goes; the rows around it keep their order.
    const QHTableData done = QHTableEditModel::tidied(
        table({ QStringLiteral("A") }, { { QStringLiteral("1") }, { QString() }, { QStringLiteral("2") } }));
    EXPECT_EQ(done.rows, (QList<QStringList> { { QStringLiteral("1") }, { QStringLiteral("2") } }));
}

TEST(QHTableEditModel, DeletingSelectedRowsNamesTheirCount)
{
    Model m(table({ QStringLiteral("A") }, { { QStringLiteral("a") }, { QStringLiteral("b") }, { QStringLiteral("c") } }));
    // The indices refer to the table before the call, in no special order: 2 and 0 remove "c" and
    // "a". Index 9 matches no row and is passed over.
    EXPECT_TRUE(m.model.deleteRows({ 2, 0, 9 }));
    EXPECT_EQ(m.table().rows, (QList<QStringList> { { QStringLiteral("b") } }));
    EXPECT_EQ(m.undo.undoActionName(), QStringLiteral("Delete Rows"));
    EXPECT_TRUE(m.model.deleteRows({ 0 }));
    // The action name is singular when one row was deleted.
    EXPECT_EQ(m.undo.undoActionName(), QStringLiteral("Delete Row"));
    EXPECT_FALSE(m.model.deleteRows({}));
}
