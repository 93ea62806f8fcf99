#pragma once
// The file kinds a note may attach, by lower-case extension without the dot: what the editor shows
// inline, what the importers accept and what the index counts as an attachment of a note.

#include <QSet>
#include <QString>

namespace QHAttachmentTypes {

const QSet<QString> &images();
const QSet<QString> &documents();
const QSet<QString> &audio();
// The three sets together; video is in none of them and is never attachable.
const QSet<QString> &all();

// The extension of a name or path: the text after the last dot of its last component, lower-cased;
// empty when that component has no dot.
QString extensionOf(const QString &nameOrPath);

bool isImage(const QString &nameOrPath);
bool isAudio(const QString &nameOrPath);
bool isAttachable(const QString &nameOrPath);

} // namespace QHAttachmentTypes
