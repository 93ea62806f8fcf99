#pragma once
// What the editor's replay hooks are told when an undo or redo replays a row move or a fold: the
// editor wraps the work the core hands it (it must run it exactly once before returning).

#include <QList>
#include <QUuid>

#include <optional>

struct QHRowMoveReplay {
    QList<QUuid> rowIDs;
    // The row the moved rows are placed before; none at the end.
    std::optional<QUuid> beforeID;
    bool changesLevel = false;
};

struct QHFoldReplay {
    int parentIndex = 0;
    bool isFolding = false;
};
