#pragma once
// The keys an owner forwards to a floating list panel that never takes the focus: Return (or
// Enter) chooses, Escape closes, Down and Up move the selection one row, held at the list's ends
// and scrolled into view; every other key is left to the owner.

#include <functional>

class QKeyEvent;
class QListWidget;

namespace QHPanelListKeys {

// The list's selected row; -1 when none is.
int selectedRow(const QListWidget &list);
// Whether the key was used: Return runs commit, Escape dismiss; Down and Up move the selection
// (an empty list keeps none).
bool handle(const QKeyEvent &event, QListWidget &list, const std::function<void()> &commit,
    const std::function<void()> &dismiss);

} // namespace QHPanelListKeys
