#pragma once
// Takes a "quillhive" link apart and starts what it asks for: a note or a task by id, a note by
// title (switching collections first when the link names another registered one), today's daily
// note or a new note. What each operation does is the application's; the router only chooses.
// It also holds the links parked while the launch runs and replays them in their order.

#include "QHCore/Collections/QHCollectionRecord.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class QHLinkRouter {
public:
    struct Actions {
        // A note, or a task of a note, by id, in whichever collection holds it.
        std::function<void(
            const QUuid &noteID, const std::optional<QUuid> &taskID, const std::optional<QUuid> &collectionID)>
            openLinkedNote;
        // The first note of the active collection whose title equals the text exactly.
        std::function<void(const QString &title)> openNoteByTitle;
        std::function<void()> createNote;
        std::function<void()> openDailyNote;
        // "Note Not Found", then a window on screen.
        std::function<void()> showNotFound;
        std::function<std::optional<QUuid>()> activeCollectionID;
        std::function<QList<QHCollectionRecord>()> collections;
        std::function<bool()> hasOpenDocuments;
        // Asks whether to switch; true for "Switch Collection".
        std::function<bool(const QString &message, const QString &informative)> confirmSwitch;
        // Switches, then runs the continuation once the collection is active.
        std::function<void(const QHCollectionRecord &target, std::function<void()> then)> switchCollection;
    };

    // Starts the operation the link names; any other link does nothing.
    static void route(const QUrl &link, const Actions &actions);

    // The collection a link asks for: the first "collection" item, when it reads as an id.
    static std::optional<QUuid> requestedCollection(const QUrl &link);

    // The collection, other than the active one, that holds the note: the requested one is asked
    // first, the others in their registered order; none when no collection holds it.
    static std::optional<QHCollectionRecord> collectionHolding(const std::optional<QUuid> &requested,
        const QList<QHCollectionRecord> &collections, const std::optional<QUuid> &activeID,
        const std::function<bool(const QUuid &collectionID)> &holdsNote);

    // The prompt before a switch for a "note" or a "task" in the named collection.
    static QString switchMessage(const QString &kind);
    static QString switchInformativeText(const QString &kind, const QString &collectionName);

    // Links parked until the launch has finished: at most one of each kind, a later note
    // replacing an earlier one.
    struct Parked {
        std::optional<QUuid> noteID;
        std::optional<QUuid> taskID;
        bool daily = false;
        bool newNote = false;
    };
    struct Replay {
        std::function<void(const QUuid &noteID)> openNote;
        std::function<void(const QUuid &noteID, const QUuid &taskID)> openTask;
        std::function<void()> openDailyNote;
        std::function<void()> createNote;
    };
    // Clears the parked links and carries them out: the note or task, the daily note, the new note.
    static void replay(Parked &parked, const Replay &replay);
};
