#pragma once
// The note state commands the application runs on the user's behalf: each changes the notes'
// index rows in a fresh index context and their files, and returns what happened to each note.
// Main thread only; the file moves and removals of a batch run in parallel while it waits.

#include "QHCore/NoteFormat/QHNoteWriteReport.h"

#include <QList>
#include <QUuid>

#include <memory>

#include <functional>

class QHModelContext;
class QHNote;
class QWidget;

// Opens a note in a window of its own; the window that does so registers itself. Until one is
// registered the command is disabled.
class QHNoteWindowOpener {
public:
    virtual ~QHNoteWindowOpener() = default;
    // Brings the note's own window to the front, or opens one.
    virtual void open(const QUuid &noteID, const QString &fileURL) = 0;

    static std::shared_ptr<QHNoteWindowOpener> registered();
    static void setRegistered(std::shared_ptr<QHNoteWindowOpener> opener);
};

class QHNoteActions {
public:
    // One alert for the report's failures, as a sheet on the window (modal without one); nothing
    // when every note succeeded.
    static void showReport(const QHNoteWriteReport &report, QWidget *window);
    // The alert's message text: "Quillhive couldn't <action> the note" (or "some notes").
    static QString reportMessageText(const QHNoteWriteReport &report);
    static bool canOpenInNewWindow();
    // Nothing for a missing, fileless or trashed note, or while no window can open it.
    static void openInNewWindow(const QUuid &noteID);
    // The notes' links, one a line, on the clipboard; nothing for an empty list.
    static void copyLinks(const QList<QUuid> &noteIDs);

    // The flag commands: the row and the file's front matter change together. A note open in a
    // document has its row changed first (the document writes its flags from the row); a closed
    // note's row changes only once its file was written.
    static QHNoteWriteReport setFavourite(bool on, const QList<QUuid> &noteIDs);
    static QHNoteWriteReport toggleFavourite(const QUuid &noteID);
    static QHNoteWriteReport toggleBook(const QUuid &noteID);
    static QHNoteWriteReport setArchived(bool on, const QList<QUuid> &noteIDs);
    static QHNoteWriteReport toggleArchived(const QUuid &noteID);

    // Into the collection's ".trash", under a free name ending ".md"; the row is marked trashed.
    static QHNoteWriteReport trash(const QList<QUuid> &noteIDs);
    // Back to the collection folder (a daily note whose day no live note holds: to ".daily"),
    // under a free name; the row's title follows the file's new name.
    static QHNoteWriteReport restore(const QList<QUuid> &noteIDs);
    // The files removed for good, and the rows with their tasks and links.
    static QHNoteWriteReport permanentlyDelete(const QList<QUuid> &noteIDs);
    static QHNoteWriteReport emptyTrash();

    // The notes of the ids, fetched in chunks of at most this many ids, in the ids' order; ids
    // without a note are left out.
    static constexpr qsizetype fetchChunk = 500;
    static QList<QList<QUuid>> fetchChunks(const QList<QUuid> &noteIDs);
    static QList<std::shared_ptr<QHNote>> fetchBatch(QHModelContext &context, const QList<QUuid> &noteIDs);
};
