#pragma once
// A task line that changed elsewhere (in an open note's editor, by a task file edit) patched into
// the board's filtered cards without reading the index again. Only the status filter is checked
// again; the other filters wait for the next refresh. Plain values, any thread.

#include "QHCore/Tasks/QHTaskLiveEvent.h"
#include "Quillhive/TaskBoard/TaskCard.h"

#include <QList>
#include <QSet>

#include <optional>

namespace TaskBoardLiveChange {

// A card's comment is its comment lines joined, cut to this many characters.
inline constexpr int detailLength = 200;

enum class Outcome {
    // Not on the board, and nothing says it should be (another scope, or typing).
    ignored,
    // Not on the board although it should have reached it: worth a fault line.
    missing,
    // On the board with nothing the board compares changed.
    unchanged,
    // Patched in place, or taken off the board by the status filter.
    applied,
};

struct Result {
    Outcome outcome = Outcome::ignored;
    // The fault line when the task is missing.
    QString fault;
};

Result apply(QList<TaskCard> &cards, const QHTaskLiveChange &change, const QSet<qint64> &statuses,
    const std::optional<QSet<QUuid>> &scope);

} // namespace TaskBoardLiveChange
