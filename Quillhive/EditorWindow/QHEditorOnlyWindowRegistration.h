#pragma once
// How the note documents reach the stand-alone editor windows: the opener main() registers
// before the first document opens.

namespace QHEditorOnlyWindowRegistration {

// Registers the stand-alone windows as the documents' opener of outside files and of notes'
// own windows.
void registerOpener();

} // namespace QHEditorOnlyWindowRegistration
