#pragma once
// What a bind reads from the index and the note files: the tags and book notes a manuscript can be
// bound from, the notes of a tag in rank order or one book note as the engine's inputs, and the
// diagram sources of a body. Each read makes its own context on the store it is given, so it may
// run on any thread.

#include "QHCore/Bind/QHBindNoteRole.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>

class QHModelStore;

namespace QHBindGather {

struct BookNote {
    QUuid id;
    QString title;
};

// Tags without a tag below them that some note outside the trash ranks under, in code-point order.
QStringList fetchLeafTags(const std::shared_ptr<QHModelStore> &store);
// Book notes outside the trash (archived ones included), in the locale's standard order of titles.
QList<BookNote> fetchBookNotes(const std::shared_ptr<QHModelStore> &store);
// The notes that carry exactly this tag, neither trashed nor archived, ranked for the tag.
QList<QHBindNoteInput> gatherTagNotes(const std::shared_ptr<QHModelStore> &store, const QString &tag);
// Zero inputs or one, of role book.
QList<QHBindNoteInput> gatherBookNote(const std::shared_ptr<QHModelStore> &store, const QUuid &id);
// One note read from its file: the body after the front matter, and the role the front matter
// gives (a book when it says so; else its "manuscript-role"). Without front matter, or with one
// that does not read, the whole text as a chapter. An unreadable file reads as empty.
QHBindNoteInput readNote(const QString &path, const QString &title);
// The sources of the Mermaid fences of a body, in order.
QStringList mermaidSources(const QString &body);

} // namespace QHBindGather
