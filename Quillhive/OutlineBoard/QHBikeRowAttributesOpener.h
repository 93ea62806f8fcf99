#pragma once
// Opens the row attributes popover for a row of the outline an editor shows, over that editor:
// what it reads is the row's attributes in the outline's record, each change is the editor's
// undoable "Row Attribute" step. One such popover is open at a time.

#include <QRect>
#include <QUuid>

class QHBikeRowAttributesPopover;
class QHEditorTextView;

namespace QHBikeRowAttributesOpener {

// Beside anchor (viewport coordinates); none when the view shows no outline or has no such row.
QHBikeRowAttributesPopover *show(QHEditorTextView &view, const QUuid &row, const QRect &anchor);
// For the row at a character index, beside it.
QHBikeRowAttributesPopover *showAt(QHEditorTextView &view, qsizetype at);

} // namespace QHBikeRowAttributesOpener
