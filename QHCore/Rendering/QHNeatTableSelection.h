#pragma once
// How a Markdown table drawn as a grid (a neat table) behaves as one object in the editor: a caret
// that enters it selects the whole table, a selection reaching into it grows to cover it or stops
// before it, deleting it removes its lines cleanly, and a table that starts or ends the note gets
// an empty line beside it on demand, so the caret always has a place outside the table.
//
// Ranges are UTF-16 ranges over the note's text. A table range runs from the start of its first
// row to the end of its last row, its line break included where there is one. Callers supply the
// table lookup: for a character index, the range of the neat table containing it, or none.

#include "QHPlatform/QHRange.h"

#include <QString>

#include <functional>
#include <optional>

namespace QHNeatTableSelection {

// Where an empty line is needed.
enum class Room { above, below };

using TableLookup = std::function<std::optional<QHRange>(qsizetype characterIndex)>;

// The insertion that makes room: insert text at location, then put the caret at caret.
struct Edit {
    qsizetype location = 0;
    QString text;
    qsizetype caret = 0;
    friend bool operator==(const Edit &, const Edit &) = default;
};

// The table's visible range: clipped to the text's end, trailing line breaks left out.
QHRange whole(QHRange table, const QString &text);
// The selection is the table: its visible range or the table range itself.
bool isWhole(QHRange selection, QHRange table, const QString &text);
// What to delete when the table is deleted, so no empty line stays behind.
QHRange deletion(QHRange table, const QString &text);
// The selection to apply in place of the proposed one.
QHRange adjust(QHRange from, QHRange to, const QString &text, const TableLookup &table);
// Whether an empty line must be added before the proposed caret is accepted.
std::optional<Room> roomNeeded(QHRange from, QHRange to, const QString &text, const TableLookup &table);
bool startsNote(QHRange range);
bool endsNote(QHRange table, const QString &text);
// Moving up (back) or down from the line of a folded table.
std::optional<Room> roomNeededFromFoldedTableLine(QHRange line, bool back, const QString &text);
Edit edit(Room room, const QString &text);

} // namespace QHNeatTableSelection
