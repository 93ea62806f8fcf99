#pragma once
// The outlines' side of a property change: a merge of two properties whose row attributes differ
// moves the attribute in every outline of the registered outside folders, each file journaled in
// the run before it is replaced (so Cancel and recovery put it back with the notes), with the
// renames still waiting for an outline made first. Outlines not downloaded get the rename queued;
// applyPending() makes the queued renames once they have arrived. Main thread.

#include "QHCore/NoteFiles/QHBikeAttributeRename.h"
#include "QHCore/Outlines/QHBikeDocument.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteRun.h"

class QHDocument;

namespace QHPropertyRewriteOutlines {

// One open outline renamed in memory by a run: its standardised path, the rows changed (by
// paragraph, to put back in memory) and the same rows by outline row id (to put back its file
// when its editor closed meanwhile).
struct OutlineChange {
    QString url;
    QList<QHBikeDocument::BikeRoundTrip::AttributeRename> rows;
    QList<QHBikeAttributeRename::Row> fileRows;
};
// The outline documents open in editors, in the document list's order.
QList<QHDocument *> openOutlines();
// Renames the attribute in every open outline with its rows (the document marked edited, so it
// saves them, and its text views redrawn); the file rewrite leaves those files alone.
QList<OutlineChange> renameOpenOutlinesInMemory(const QHBikeAttributeRename::Rename &rename);
// After a cancelled run: in memory for outlines still open, in their files on the write queue
// for those closed since.
void putBackOpenOutlines(const QList<OutlineChange> &changes, const QHBikeAttributeRename::Rename &rename,
    const QHBikeAttributeRename::Hooks &hooks = {});

// The run's outline step for the change, made once the schema holds it: the open outlines are
// renamed in memory at once, the files on the queue; none when the change moves no row attribute.
QHPropertyRewriteRun::OutsideStep step(const QHPropertyRewriter::Change &change);
// The same over given folders, the waiting renames given (those no longer usable left out).
QHPropertyRewriteRun::OutsideStep step(const QHBikeAttributeRename::Rename &rename, const QStringList &folders,
    const QHash<QString, QList<QHBikeAttributeRename::Rename>> &waiting, const QHBikeAttributeRename::Hooks &hooks = {});

// Makes the renames still waiting for outlines: in memory for an outline open in an editor, on
// the write queue for those now downloaded; drops those no longer usable and those of outlines
// gone from their place. Does nothing while an earlier call's work is queued.
void applyPending(const QHBikeAttributeRename::Hooks &hooks = {});

// Logs the outlines not changed and says so, naming up to six; `keeping` says which name their
// rows keep ("the old name" or "the new name").
void reportFailures(const QList<QHBikeAttributeRename::Failure> &failures, const QString &keeping);

} // namespace QHPropertyRewriteOutlines
