#pragma once
// The notes offered as the destination of a task being moved, in titled groups filtered by what
// the user typed: with no search, the notes of the task's project, the recent destinations, a new
// note and all notes; with a search, the notes whose titles hold it and a new note named after it.
// The note the task is in and archived notes are never offered, daily notes and notes without a
// file neither, and no note is in two groups.
//
// Both functions read the store through the context they are given and keep no state: call them
// off the main thread, with a context of their own.

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class QHModelContext;

namespace QHTaskMoveChoices {

struct Note {
    QUuid id;
    QString title;
    QString url;
    friend bool operator==(const Note &, const Note &) = default;
};

struct Group {
    enum class Kind { notes, newNote };
    Kind kind = Kind::newNote;
    // For notes: the group's heading; for a new note: its name (the trimmed search, or empty).
    QString title;
    // Never empty for notes.
    QList<Note> notes;

    static Group notesGroup(const QString &title, const QList<Note> &notes) { return { Kind::notes, title, notes }; }
    static Group newNote(const QString &name) { return { Kind::newNote, name, {} }; }
    friend bool operator==(const Group &, const Group &) = default;
};

inline constexpr int projectLimit = 6;
// The most notes asked of the title index for a search and for all notes.
inline constexpr int listLimit = 50;

// The ids of the archived notes: gathered once when the choices open; an unreadable store gives none.
QSet<QUuid> archivedNoteIDs(QHModelContext &context);
// The groups in the order they are shown; always holds the new-note entry. Errors of the store
// count as nothing found.
QList<Group> groups(const QString &query, const std::optional<QUuid> &fromNoteID, const std::optional<QString> &project,
    const std::optional<QUuid> &collectionID, const QSet<QUuid> &archived, QHModelContext &context);

} // namespace QHTaskMoveChoices
