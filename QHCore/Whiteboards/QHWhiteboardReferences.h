#pragma once
// The files boards point at: which attachments the boards of a folder use, and the rewrite of
// every board of a folder after a note, an attachment or a board was renamed. Rewrites run on the
// board I/O thread, after the saves queued before them, and write a board only over the bytes
// they read, so neither a save nor another rename is lost.

#include "QHCore/Canvas/QHCanvasDocument.h"
#include "QHCore/Drawings/QHWhiteboardReferences.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace QHWhiteboardReferences {

// Posted by the application when the set of boards changed; open sessions list theirs again.
inline const QString whiteboardsChanged = QStringLiteral("com.quillhive.whiteboardsChanged");

// What a file card names: a web address whole, else the file name without "quillhive-asset:///"
// and one attachments folder prefix.
QString attachmentName(const QString &file);
QSet<QString> attachmentNames(const QHCanvasDocument &document);
// Reads every board of the folder; blocks.
Scan scanBoards(const QString &folder);
// The counts with the boards' uses added; while a board could not be read, every listed name
// counts at least once.
QMap<QString, int> addingBoards(const Scan &scan, QMap<QString, int> counts, const QStringList &among);

using Transform = std::function<QHCanvasDocument(const QHCanvasDocument &)>;
// Rewrites every board of the folder the transform changes; the others keep their bytes and
// dates. Blocks; a board that cannot be read, decoded or written is left as it is.
void rewriteBoards(const QString &folder, const Transform &transform);

// The rewrites of one rename, pure.
QHCanvasDocument followingNote(const QHCanvasDocument &document, const QString &oldTitle, const QString &newTitle);
QHCanvasDocument followingAttachment(const QHCanvasDocument &document, const QString &oldName, const QString &newName);
QHCanvasDocument followingBoard(
    const QHCanvasDocument &document, const QString &oldFile, const QString &newFile, bool bareNames);
// "[[old]]", "[[old|" and "[[old#" with the new name, in any case.
QString renamingLinks(QString text, const QString &oldName, const QString &newName);

// Queued on the board I/O thread; they return at once.
void noteRenamed(const QString &oldTitle, const QString &newTitle, const QString &folder);
void attachmentRenamed(const QString &oldName, const QString &newName, const QString &folder);
void boardRenamed(const QString &oldFile, const QString &newFile, const QString &folder);

} // namespace QHWhiteboardReferences
