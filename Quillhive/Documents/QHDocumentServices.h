#pragma once
// What the note document asks of other parts of the application, which put their answers here
// when they start: the whiteboards' rewrite after a rename, the diff viewer for a conflict and the
// report of a note command. A service nobody put in place is left out.

#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/Sync/QHConflictManager.h"

#include <QString>

#include <functional>

class QWidget;

struct QHDocumentServices {
    // Rewrites the references to the old title in the whiteboards under the folder on a queue of
    // its own, returning at once.
    std::function<void(const QString &oldTitle, const QString &newTitle, const QString &folder)> whiteboardNoteRenamed;
    // Opens the diff viewer in conflict mode next to the window.
    std::function<void(const QHConflictManager::PendingConflict &conflict, QWidget *window)> showConflict;
    // Shows a report of notes that could not be changed, as a sheet on the window when there is one.
    std::function<void(const QHNoteWriteReport &report, QWidget *window)> showReport;

    static QHDocumentServices &shared()
    {
        static QHDocumentServices services;
        return services;
    }
};
