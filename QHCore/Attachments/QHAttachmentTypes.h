#pragma once
// The file kinds a note may attach, by lower-case extension without the dot: what the editor shows
// inline, what the importers accept and what the index counts as an attachment of a note.

#include <QSet>
#include <QString>

#include <optional>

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

// A temporary file or a partial download ("~$report.docx", ".~lock.x#", "._photo.png", "notes~",
// "x.tmp", "x.crdownload", "x.part", "x.download"), judged by the last path component; such files
// are never imported.
bool isTemporaryFile(const QString &nameOrPath);

// The Markdown a note writes for the attachment: an inline image for a picture, a link otherwise
// (labelled with the file name when there is no label). The prefix is put before the name as it
// is, and nothing is escaped.
QString markdownReference(const QString &filename, const std::optional<QString> &label, const QString &pathPrefix);

// The attachment file name a link or image target of a note points to: web addresses come back
// unchanged; the asset scheme and one leading attachments-folder prefix are removed. Nothing is
// decoded, and what still holds a "/" is returned as it is.
QString attachmentFilename(const QString &reference);

} // namespace QHAttachmentTypes
