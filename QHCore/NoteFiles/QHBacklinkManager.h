#pragma once
// The notes open for editing, the scene each is open in and the links each holds: when an open
// note's links change, the open notes they point to are told through their update streams.
// Kept in memory only; a collection switch empties it.

#include "QHCore/Index/QHBacklinkTarget.h"

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class QHBacklinkVerifier;

enum class QHBacklinkUpdateType { add, update, remove, load, unload, titleUpdate };

// One update addressed to one open note: every target in it points to that note.
struct QHBacklinkUpdate {
    QHBacklinkUpdateType type = QHBacklinkUpdateType::add;
    QUuid sourceNoteID;
    // The source note's title as registered; for titleUpdate the new one.
    QString sourceNoteTitle;
    QUuid targetNoteID;
    // The source note's targets concerned, in their stored order.
    QList<QHBlTarget> targets;

    friend bool operator==(const QHBacklinkUpdate &, const QHBacklinkUpdate &) = default;
};

class QHBacklinkManagerState;

// The updates of one note for one subscriber, which owns the stream: every update is buffered
// until taken, and each arrival is told by updateReceived, queued to the stream's thread. A
// stream its owner destroys leaves the manager at once; one that ended stays listed until the
// manager is cleared and takes nothing more.
class QHBacklinkUpdateStream : public QObject {
    Q_OBJECT
public:
    ~QHBacklinkUpdateStream() override;

    // The buffered updates, oldest first, and the buffer emptied.
    QList<QHBacklinkUpdate> takeAll();
    // Whether the stream ended: by cancel() or by the manager being cleared.
    bool isFinished() const;
    // The subscriber stops listening: later updates are dropped.
    void cancel();

signals:
    void updateReceived();
    void finished();

private:
    friend class QHBacklinkManagerState;
    QHBacklinkUpdateStream(std::weak_ptr<QHBacklinkManagerState> manager, const QUuid &noteID);
    // Both run with the manager locked.
    void deliver(const QHBacklinkUpdate &update);
    void finish();

    std::weak_ptr<QHBacklinkManagerState> m_manager;
    QUuid m_noteID;
    mutable QMutex m_mutex;
    QList<QHBacklinkUpdate> m_buffer;
    bool m_finished = false;
};

// Safe to call from any thread: one mutex owns the registry and the subscriber lists.
class QHBacklinkManager {
public:
    QHBacklinkManager();
    ~QHBacklinkManager();
    QHBacklinkManager(const QHBacklinkManager &) = delete;
    QHBacklinkManager &operator=(const QHBacklinkManager &) = delete;

    static QHBacklinkManager &shared();

    // Empties the registry and ends every stream; a subscriber that still wants updates subscribes
    // again.
    void clearAll();

    // A note opened in a scene; registering a pair again keeps the first title.
    void registerNote(const QUuid &id, const QUuid &sceneKey, const QString &title);
    // Tells each open note the pair's links point to (unload), even when the note stays open in
    // another scene.
    void unregisterNote(const QUuid &id, const QUuid &sceneKey);

    void setSceneInBackground(bool inBackground, const QUuid &sceneKey);
    bool isSceneInBackground(const QUuid &sceneKey) const;
    void markNoteDirty(const QUuid &sceneKey);
    void markNoteClean(const QUuid &sceneKey);
    bool isNoteDirty(const QUuid &sceneKey) const;

    // The link operations change the note's first entry only; a target whose backlinkID the entry
    // holds already is not added again. loadBacklink tells nothing until notifyBacklinksLoaded,
    // which sends one load to each open note the entry points to; the others tell the open
    // target note of the link they change.
    void loadBacklink(const QUuid &noteID, const QHBlTarget &target);
    void notifyBacklinksLoaded(const QUuid &noteID);
    void addBacklink(const QUuid &noteID, const QHBlTarget &target);
    void updateBacklink(const QUuid &noteID, const QHBlTarget &updated);
    void removeBacklink(const QUuid &noteID, const QUuid &backlinkID);
    void removeAllBacklinks(const QUuid &noteID);
    void updateNoteTitle(const QString &title, const QUuid &noteID);

    bool isBeingEdited(const QUuid &noteID) const;
    QList<QUuid> sceneKeys(const QUuid &noteID) const;
    // The open notes holding a link to the note.
    QSet<QUuid> relatedNotes(const QUuid &noteID) const;
    std::optional<QHBlTarget> target(const QUuid &sceneKey, const QUuid &backlinkID) const;
    QList<QHBlTarget> backlinks(const QUuid &sourceNoteID, const QUuid &targetNoteID) const;
    struct References {
        QString sourceTitle;
        QUuid sceneKey;
        QList<QHBlTarget> targets;
    };
    // None only when the source note is not open.
    std::optional<References> backlinkReferences(const QUuid &sourceNoteID, const QUuid &targetNoteID) const;

    // The target with the verifier's answer as its state and its note: by its note id, else by a
    // title that is a note id's text, else by its title. Reads and changes nothing here.
    static QFuture<QHBlTarget> verifyTarget(
        const QHBlTarget &target, const std::shared_ptr<QHBacklinkVerifier> &verifier);

    // A new stream of the updates addressed to the note, subscribed when this returns.
    std::unique_ptr<QHBacklinkUpdateStream> updates(const QUuid &noteID);
    // The streams listed for the note: ended ones stay until clearAll, destroyed ones are gone.
    qsizetype subscriberCount(const QUuid &noteID) const;

private:
    std::shared_ptr<QHBacklinkManagerState> m_state;
};
