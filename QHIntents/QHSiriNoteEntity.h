#pragma once
// Notes as the assistant commands see them ("notes.note"), and the folders and accounts the notes
// schema names but this system never fills; with the queries that find them. Every query hands
// out notes only while "Show Notes to Search and Assistant Commands" is on.

#include "QHCore/Collections/QHSearchServices.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QUuid>

#include <optional>

struct QHIntentNoteRow;
struct QHDisplayRepresentation;

// "com.quillhive.Siri": the assistant commands' lines (notes and reminders), quiet unless the
// logging rules turn them on.
const QLoggingCategory &qhSiriLog();

struct QHSiriNoteEntity {
    QUuid id;
    QString name;
    // None when the body is blank, or holds only writer comments kept private.
    std::optional<QString> content;
    bool isPinned = false;
    QDateTime creationDate;
    QDateTime modificationDate;

    // From the note's index row, or from the record the search index is given for it: the same
    // entity either way. Writer comments leave the body while they are kept private.
    static QHSiriNoteEntity fromRow(const QHIntentNoteRow &row);
    static QHSiriNoteEntity fromIndexData(const QHSearchServices::NoteIndexData &note);
    static QHSiriNoteEntity make(const QUuid &id, const QString &title, const QString &body, bool isFavourite,
        const QDateTime &created, const QDateTime &modified);

    // The name, without subtitle.
    QHDisplayRepresentation displayRepresentation() const;
    // id, name, content (null when none), attachments ([]), isPinned, creationDate,
    // modificationDate, folder (null).
    QJsonObject toJson() const;
    static QString typeName() { return QStringLiteral("Note"); }
    friend bool operator==(const QHSiriNoteEntity &, const QHSiriNoteEntity &) = default;
};

// An attributed text as plain text: here text is plain already.
inline QString qhPlainString(const QString &characters)
{
    return characters;
}

// The notes of the default collection; each throws QHIntentError when no collection can be
// resolved, except while the switch is off, when they answer nothing at once.
namespace QHSiriNoteQuery {
// The notes with these ids that are not in the trash, archived ones included, newest first.
QList<QHSiriNoteEntity> entities(const QList<QUuid> &ids);
// The 25 newest notes neither in the trash nor archived.
QList<QHSiriNoteEntity> suggestedEntities();
// The 50 newest notes neither in the trash nor archived whose lower-cased title holds the
// lower-cased text, trimmed of spaces and tabs; when none does and the text ends in " note" or
// " notes", the text without that word.
QList<QHSiriNoteEntity> entities(const QString &matching);
// Asks the running application to index the active collection's notes again for search;
// nothing when no application runs.
void reindexAllEntities();
} // namespace QHSiriNoteQuery
