#pragma once
// The command palette's fixed catalogue: every command in display order, which of them the document
// being edited allows, and the filter that narrows the list while the user types after the "/".
// Pure functions over constant data.

#include "Quillhive/EditorTextView/QHEditorPanels.h"

#include <QList>

namespace QHCommandCatalogue {

// The thirty-three commands in the order the palette lists them.
const QList<QHCommandItem> &allCommands();
// Whether the capabilities allow the item's action.
bool isAvailable(const QHCommandItem &item, const QHEditorCapabilities &capabilities);
// Whether any command of the context is available.
bool hasAvailableCommands(QHCommandContext context, const QHEditorCapabilities &capabilities);
// The menu command (an action name such as "saveSnapshot:") that the item sends through the
// window's commands; empty for the commands the text view carries out itself.
QString menuAction(const QHCommandItem &item);
// The available commands of the context, in catalogue order, that have a word of their label
// beginning with the filter (any case); all of them for an empty filter.
QList<QHCommandItem> listing(const QString &filter, QHCommandContext context, const QHEditorCapabilities &capabilities);

} // namespace QHCommandCatalogue
