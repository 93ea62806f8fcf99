#pragma once
// What the table sheet's tools compute over a table, apart from any widget: the order of rows
// sorted by one column (natural text order, or dates when most cells are dates), the cells a
// find matches and a replace rewrites, and text copied from a spreadsheet read as rows of cells.

#include "QHCore/Lexer/QHTableData.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace QHTableSheetTools {

struct CellPosition {
    int row = 0;
    int column = 0;
    friend bool operator==(const CellPosition &, const CellPosition &) = default;
};

// The rows without the blank ones, ordered by column (stable, each cell read once): a column in
// which most cells read as dates compares as dates, cells that are no dates after them; any
// other column in the locale's natural order, letter case ignored and digit runs by value.
// Descending is the full mirror of ascending.
QList<QStringList> sortedRows(const QList<QStringList> &rows, int column, bool ascending);

// The data cells (below the number of columns) containing the text, case-insensitively, in row
// and then column order; none for an empty text.
QList<CellPosition> findMatches(const QHTableData &table, const QString &text);
// The cell with every case-insensitive occurrence of find replaced by replacement as typed.
QString replacedInCell(const QString &cell, const QString &find, const QString &replacement);

// Whether the clipboard text is read as rows: it holds a line break or a tab.
bool isTabular(const QString &text);
// Lines to rows: blank lines skipped, a line with a tab split at tabs, any other at commas,
// where a field in double quotes keeps its commas and a doubled quote in it reads as one.
// Every cell trimmed of blanks and tabs.
QList<QStringList> parseTabularText(const QString &text);
// No cell has text, or every column still has a name the sheet gives new columns.
bool hasPlaceholderHeaders(const QHTableData &table);

} // namespace QHTableSheetTools
