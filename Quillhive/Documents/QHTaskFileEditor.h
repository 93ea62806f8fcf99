#pragma once
// Lets an open note take part in the core's task edits of its file: before an edit reads the
// file, the note's unsaved typing is saved and a save in flight is waited for; a status change
// of a task that the note's editor shows is made in the editor, whose document then saves it.

#include <QString>

#include <functional>

namespace QHTaskFileEditor {

// Installs the hooks into the core's task edits; once, on the main thread, at launch.
void installHooks();
// Saves the open note of the file when it has unsaved typing, then answers once no save of it is
// running (true), or false when one still runs after about a second. At once without an open note.
void prepareForWrite(const QString &path, const std::function<void(bool mayWrite)> &answer);

} // namespace QHTaskFileEditor
