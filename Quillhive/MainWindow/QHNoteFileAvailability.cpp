/*
 * Answers whether a note's file still awaits its download, and starts that download, by forwarding
 * both questions to QHFileAvailability.
 */
#include "QHNoteFileAvailability.h"

#include "QHCore/NoteFormat/QHFileAvailability.h"

QHNoteFileAvailability QHNoteFileAvailability::system()
{
    return { [](const QString &path) {
                return !QHFileAvailability::isSafeToReadNow(path) && QHFileAvailability::isAtItsPlace(path);
            },
        [](const QString &path) { QHFileAvailability::startDownloading(path); } };
}
