#pragma once
// The editor's key bindings: which command (named by its selector, "deleteBackward:") a key press
// sends to the text view. Ctrl stands for both Command and Option; Command-Backspace is
// Ctrl+Shift+Backspace; the Control-Command row moves are Alt+Shift+arrows. Keys bound to no
// command answer nothing (they may still type text).

#include <QKeyCombination>
#include <QString>

#include <optional>

namespace QHEditorKeyBindings {

std::optional<QString> selector(QKeyCombination key);
// The row-move keys (Alt+Shift+arrows), which the menu bar normally takes first.
bool isRowMoveKey(QKeyCombination key);

} // namespace QHEditorKeyBindings
