// The list model: unchanged rows leave the view alone, changed records update only their rows.

#include "Quillhive/DocList/QHDocListModel.h"


#include <gtest/gtest.h>

namespace {

// Builds rows from an id list, which gives the order, and a map that holds one cell per id, all
// with the same title. The test applies such rows to one model step by step and counts its reset
// and dataChanged signals. The counters are not cleared between steps, so each expected number
// includes the signals of the earlier ones.
QHDocListRows rowsOf(const QList<QUuid> &ids, const QString &title = QStringLiteral("Note"))
{
    QHDocListRows rows;
    rows.ids = ids;
    for (const QUuid &id : ids)
    {
        QHNoteCellData cell;
        cell.id = id;
        cell.displayTitle = title;
        rows.cells.insert(id, cell);
    }
    return rows;
}

TEST(DocListModel, AppliesRowsWithoutNeedlessResets)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    QHDocListModel model;
    int resets = 0;
    QList<int> changedRows;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex &from, const QModelIndex &) { changedRows.append(from.row()); });
    model.apply(rowsOf({ a, b }));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(resets, 1);

    model.apply(rowsOf({ a, b }));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(changedRows.size(), 0);

    QHDocListRows renamed = rowsOf({ a, b });
    // b is the second id, so the change must be reported for row 1 while the reset count stays at
    // 1.
    renamed.cells[b].displayTitle = QStringLiteral("Renamed");
    model.apply(renamed);
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(changedRows.size(), 1);
    EXPECT_EQ(changedRows.first(), 1);
    EXPECT_EQ(model.data(model.index(1)).toString(), "Renamed");

    // Details for a note no longer listed are ignored.
    model.updateCells({ { QUuid::createUuid(), QHNoteCellData {} } });
    EXPECT_EQ(changedRows.size(), 1);

    // Leaving out a changes the id list itself, which takes a second reset; b moves from row 1 to
    // row 0.
    model.apply(rowsOf({ b }));
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(model.row(a), -1);
    EXPECT_EQ(model.data(model.index(0), QHDocListModel::idRole).toUuid(), b);
}

} // namespace
