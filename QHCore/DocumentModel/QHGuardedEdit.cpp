#include "QHCore/DocumentModel/QHGuardedEdit.h"

namespace QHGuardedEdit {

QHRange prepareReplacement(QHDocumentCore &core, QHRange range, const QString &text)
{
    if (range.length > 0)
        core.unfoldRowJoined(range, text);
    core.unfoldRowSplit(range, text);
    return core.unfoldFoldsForReplacement(range, text);
}

QHRange prepareDeletion(QHDocumentCore &core, QHRange range)
{
    core.unfoldRowJoined(range, QString());
    return core.unfoldFoldsForDeletion(range);
}

QHRange apply(QHHeadlessTextMutator &editor, QHRange range, const QString &text, const QString &actionName,
    const std::function<void(QHRange)> &between)
{
    QHDocumentCore &core = editor.core();
    QHUndoManager &undo = editor.undoManager();
    range = qhRangeWithin(range, editor.length());
    const bool deletion = text.isEmpty() && range.length > 0;
    undo.beginUndoGrouping(actionName);
    const QHRange prepared = deletion ? prepareDeletion(core, range) : prepareReplacement(core, range, text);
    if (between)
        between(prepared);
    // The text view lets its own edit through when the range stayed as asked, and otherwise
    // refuses it and has the core replace the grown range.
    if (deletion || prepared == range)
        editor.edit(prepared, text, actionName);
    else
        core.replaceText(prepared, text);
    undo.endUndoGrouping();
    return prepared;
}

} // namespace QHGuardedEdit
