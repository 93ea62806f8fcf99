#pragma once
// The keys an owner forwards to a floating list panel that never takes the focus: Return (or
// Enter) chooses, Escape closes, Down and Up move the selection one row, held at the list's ends
// and scrolled into view; every other key is left to the owner.

class QKeyEvent;
class QListWidget;

namespace QHPanelListKeys {

enum class Action { notUsed, commit, dismiss, moved };

// The list's selected row; -1 when none is.
int selectedRow(const QListWidget &list);
// Moves the selection for Down and Up itself; an empty list keeps none.
Action handle(const QKeyEvent &event, QListWidget &list);

} // namespace QHPanelListKeys
