#pragma once
// One row move as its undo and redo replay it: the rows by id, where they were and where they go,
// and the nesting changes both ways. Running a step applies the move and registers its undo inside
// the caller's undo group.

#include "QHCore/DocumentModel/QHDocumentCore.h"

struct QHRowMoveStep {
    QList<QUuid> rowIDs;
    // The row that followed the rows before the move; none when they were last.
    std::optional<QUuid> afterID;
    QHRowShifts inverseShifts;
    bool shiftsBlankLines = false;
    QHRowMoveSelection selection;
    // The row they go in front of; none for the end of the note.
    std::optional<QUuid> beforeID;
    QHRowShifts shifts;
    // The note had no final line break before the move (a folded row left last gives it one).
    bool noteEndedOpen = false;
    // Set by the move for its undo: the rows that moved as they show afterwards (a folded row
    // that opened for a shift and cannot fold again shows its rows, which go back too), and the
    // rows it opened that did not fold again, which fold again once back, hiding no more than
    // they hid.
    QList<QUuid> movedRowIDs;
    QList<QUuid> reopenedIDs;
    // And the rows it opened that folded again hiding other rows than before (an indented fence
    // hides fewer): once back they fold again as they were.
    QList<QUuid> refoldedIDs;
    QHash<QUuid, qsizetype> reopenedCounts;

    static QHRowShifts negated(const QHRowShifts &shifts);
    // In an undo group of its own named actionName.
    void run(QHDocumentCore &core, const QString &actionName) const;
    void runInOpenGroup(QHDocumentCore &core) const;
};

// The unit whose paragraphs hold the paragraph index; none for a paragraph in no unit.
std::optional<qsizetype> qhUnitHolding(const QList<QHRowUnit> &units, qsizetype index);

// A "Move To" entry's title: the row's text without its heading, task, bullet or number marker.
QString qhMoveTargetTitle(const QString &text);

// A caret at the end of a text that ends with a line break stands on the empty last line, which is
// no row and moves nothing.
bool qhCaretOnEmptyLastLine(const QHTextMutator *mutator, QHRange selection);

// A note without a final line break cannot end on a blank row: moving rows first...last in front
// of row before (the row count for the end) would leave one last, and the line break the note
// must not end with would take the blank row with it.
bool qhMoveEndsOnBlankRow(const QHDocumentCore &core, qsizetype first, qsizetype last, qsizetype before);

// Folds the rows again, each hiding exactly the rows counts says (by the fold rules without a
// count); the selection stays on its row.
void qhRefoldKeepingSelection(QHDocumentCore &core, const QList<QUuid> &ids, const QHash<QUuid, qsizetype> &counts);
