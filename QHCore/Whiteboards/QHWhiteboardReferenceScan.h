#pragma once
// The scan of a collection's boards for the attachments they show.

#include "QHCore/Drawings/QHWhiteboardReferences.h"

namespace QHWhiteboardReferences {

// Reads every board of the documents folder: a board counts once for each attachment its cards
// show by path (web addresses, boards and note cards do not count); a board that cannot be read
// now counts as unread. Never fails; any thread but the main one.
Scan scanBoards(const QString &documentsFolder);

} // namespace QHWhiteboardReferences
