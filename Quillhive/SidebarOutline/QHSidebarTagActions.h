#pragma once
// The sidebar's tag work: renaming a tag across every note (with the name check and the merge
// question), and notes dropped on a tag, Untagged, Archived or Trash. Note files are rewritten by
// journaled runs on the property write queue, one after another, each with an index context of its
// own; every run ends by posting "com.quillhive.tagsChanged" on the main thread.

#include "QHCore/NoteFiles/QHTagRewriter.h"
#include "Quillhive/SidebarOutline/SidebarItem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QDropEvent;
class QMimeData;
class QWidget;

// What the note list writes when notes are dragged out of it.
struct QHNoteDragPayload {
    static inline const QString mimeType = QStringLiteral("com.quillhive.noteDrag");

    QStringList noteIDs;
    // The tag path the list showed; empty when it showed anything else.
    QString sourceTagPath;
    bool isTagPrefix = false;

    // None for anything but an object with "noteIDs" (strings) and "sourceTagPath" (a string).
    static std::optional<QHNoteDragPayload> parse(const QByteArray &json);
    QByteArray encoded() const;
    // The ids that read as UUIDs, in order.
    QList<QUuid> uuids() const;
};

// Archiving and trashing dropped notes are the application's note commands; it registers them.
// Until it does, such drops are refused.
class QHSidebarNoteDropHandler {
public:
    virtual ~QHSidebarNoteDropHandler() = default;
    virtual void archive(const QList<QUuid> &noteIDs, QWidget *window) = 0;
    virtual void trash(const QList<QUuid> &noteIDs, QWidget *window) = 0;

    static std::shared_ptr<QHSidebarNoteDropHandler> registered();
    static void setRegistered(std::shared_ptr<QHSidebarNoteDropHandler> handler);
};

class QHSidebarTagActions {
public:
    // The rename alert for the tag; window is where its sheets show.
    static void renameTag(const QString &path, QWidget *window);
    // The typed text for a tag: trimmed, one leading "#" dropped, checked, then the merge question
    // and the rename. False when the name was refused (an alert said why).
    static bool submitTagRename(const QString &oldPath, const QString &input, QWidget *window);
    static void confirmTagRename(const QString &from, const QString &to, QWidget *window);
    static void performTagRename(const QString &from, const QString &to);
    // How many notes carry one of the tags (each note once).
    static int notesTagged(const QStringList &tags);

    // Whether a drag may drop on the row. Only drags started in this process count: another
    // program's drag of note ids never retags, archives or trashes them.
    static bool canDrop(const QMimeData *data, bool fromThisProcess, const std::optional<SidebarItem> &item);
    // Performs the drop; true when it was taken.
    static bool acceptDrop(
        const QMimeData *data, bool fromThisProcess, const std::optional<SidebarItem> &item, QWidget *window);
    static void moveDroppedNotes(
        const QList<QUuid> &noteIDs, const QString &fromTag, bool isPrefix, const QString &toTag);
    static void confirmRemoveAllTags(const QList<QUuid> &noteIDs, QWidget *window);
    static void removeAllTags(const QList<QUuid> &noteIDs);

    // The background job: for each note, its file rewritten and its index row refreshed; then
    // orphaned tags removed and "com.quillhive.tagsChanged" posted.
    static void rewriteTaggedNotes(const QList<QUuid> &noteIDs, const QString &pattern,
        const QString &replacementTemplate, const QHTagRewriter::RankKeyTransform &rankKeyTransform);
    // Waits for every job started so far; for tests and for quitting.
    static void waitForJobs();
};
