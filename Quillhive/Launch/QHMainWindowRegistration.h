#pragma once
// How the launch and the note documents reach the main windows: the main window's access and
// opener, registered before the first window is made.

namespace QHMainWindowRegistration {

// Registers the access and the opener over the main windows, unless others are registered.
void registerAccess();

} // namespace QHMainWindowRegistration
