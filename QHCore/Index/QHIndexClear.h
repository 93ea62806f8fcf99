#pragma once
// Empties an index of its note, task, tag and link rows before a rebuild, and drops a rebuild's
// own copies of notes that another writer saved while the rebuild ran.

#include <QList>
#include <QString>

#include <memory>

class QHModelContext;
class QHNote;

// Posted with the note's UUID under "noteID" when the note's link rows changed.
inline const QString qhLinkRowsChanged = QStringLiteral("com.quillhive.linkRowsChanged");
// Posted when the index was rebuilt or rows left it wholesale: views listing notes fetch again.
inline const QString qhCacheRebuilt = QStringLiteral("com.quillhive.cacheRebuilt");

namespace QHIndexClear {

// True when the whole-entity deletions succeeded; false when the rows were deleted one by one
// (after rolling the context back). Version rows are left alone.
bool clearAll(QHModelContext &context);
// Deletes (unsaved) every note row inserted in the context whose id already has a saved row, and
// returns them in insertion order. Throws QHModelError when the saved notes cannot be read.
QList<std::shared_ptr<QHNote>> dropCopiesOfNotesCachedMeanwhile(QHModelContext &context);

} // namespace QHIndexClear
