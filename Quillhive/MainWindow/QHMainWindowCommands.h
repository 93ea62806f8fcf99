#pragma once
// What the main window answers of the menu: the window itself (minimise, zoom), its split view
// (the panes, the sort order), the editor's text view (undo, the clipboard, find, indent) and
// text fields (undo and the clipboard for their own text).
// The split view is asked after the focus widget's own chain, so that its commands work wherever
// the focus is. Main thread only.

class QHDocumentWindowController;

namespace QHMainWindowCommands {

// Registers the window's and its panes' commands.
void registerFor(QHDocumentWindowController *window);

} // namespace QHMainWindowCommands
