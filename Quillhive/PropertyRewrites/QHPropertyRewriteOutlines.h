#pragma once
// The outlines' side of a property change: a merge of two properties whose row attributes differ
// moves the attribute in every outline of the registered outside folders, each file journaled in
// the run before it is replaced (so Cancel and recovery put it back with the notes), with the
// renames still waiting for an outline made first. Outlines not downloaded get the rename queued;
// applyPending() makes the queued renames once they have arrived. Main thread.

#include "QHCore/NoteFiles/QHBikeAttributeRename.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteRun.h"

namespace QHPropertyRewriteOutlines {

// The run's outline step for the change, made once the schema holds it; none when the change
// moves no row attribute or no outside folder is registered.
QHPropertyRewriteRun::OutsideStep step(const QHPropertyRewriter::Change &change);
// The same over given folders, the waiting renames given (those no longer usable left out).
QHPropertyRewriteRun::OutsideStep step(const QHBikeAttributeRename::Rename &rename, const QStringList &folders,
    const QHash<QString, QList<QHBikeAttributeRename::Rename>> &waiting, const QHBikeAttributeRename::Hooks &hooks = {});

// Makes on the write queue the renames still waiting for outlines that are now downloaded; drops
// those no longer usable and those of outlines gone from their place. Outlines open in an editor
// keep theirs waiting. Does nothing while an earlier call's work is queued.
void applyPending(const QHBikeAttributeRename::Hooks &hooks = {});

// Logs the outlines not changed and says so, naming up to six; `keeping` says which name their
// rows keep ("the old name" or "the new name").
void reportFailures(const QList<QHBikeAttributeRename::Failure> &failures, const QString &keeping);

} // namespace QHPropertyRewriteOutlines
