#pragma once
// Changes of task lines straight in their note files, whether or not the note is open: one edit
// of a file at a time, every other line kept byte for byte, the index and open editors following,
// and a short reason when an edit cannot be made.
//
// Main thread: every operation is called there and answers through its completion exactly once,
// on the main thread, in a later turn of the event loop. Reading, changing and writing the file
// and updating the index run on the thread pool.
//
// Every edit goes through edit(): it takes the file's turn (edits of one file run one after
// another, first come first served; a link and the file it names share one turn), refuses a
// read-only collection, lets an open note save its typing, waits for a file still downloading,
// then reads, changes and writes the file inside one coordinated write and only while the file
// still holds what was read, updates the index, posts the live change and "tasksChanged", and
// gives the turn back. An edit of its own supplies only an Edit: how it changes the map (see
// Change), how it updates the task's index row, and whether it posts a live change.

#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/TaskEdits/QHTaskFileMap.h"
#include "QHCore/TaskEdits/QHTaskMove.h"
#include "QHCore/Tasks/QHTaskRepeat.h"
#include "QHPlatform/QHError.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QHModelContext;
class QHTask;

class QHTaskFileSurgeon {
public:
    using FileMap = QHTaskFileMap;
    using DownloadWait = QHFileAvailability::DownloadWait;
    // Whether the edit was written. After false, lastFailureReason() holds the reason; none means
    // there was nothing to change.
    using Completion = std::function<void(bool written)>;
    using Answer = std::function<void(bool)>;

    // ---- What the last edit reports ----
    // Set right before each completion runs, so that a completion reads its own edit's outcome.
    static std::optional<QString> lastFailureReason();
    static void setLastFailureReason(const std::optional<QString> &reason);
    // How the wait for the file ended when the last edit stopped because it had not downloaded.
    static std::optional<DownloadWait> lastNotDownloaded();
    static bool lastStopWasNotDownloaded() { return lastNotDownloaded().has_value(); }

    static const QString readOnlyReason;

    // ---- What the application lets an open note do (none in the intents program) ----
    // Asked after the turn is taken and before the file is read: whether the file may be written
    // now. The application saves the open note's typing first.
    using PrepareForWrite = std::function<void(const QString &path, Answer answer)>;
    // Offered a status change before the file is touched: true when the open editor took it; the
    // editor's document then saves it and the file is not written here.
    using ApplyStatusToOpenNote
        = std::function<void(const QString &path, const QUuid &taskID, int status, Answer answer)>;
    static void setPrepareForWrite(PrepareForWrite hook);
    static void setApplyStatusToOpenNote(ApplyStatusToOpenNote hook);

    // ---- Downloads ----
    // How long an edit waits for a note file of a cloud collection that is not here yet.
    static constexpr std::chrono::milliseconds downloadWaitLimit = QHFileAvailability::changeWaitLimit;
    // The wait runs on the pool; a test gives one that runs on a clock of its own (none restores
    // QHFileAvailability::waitForDownload).
    using DownloadWaiter = std::function<DownloadWait(const QString &path, std::chrono::milliseconds limit)>;
    static void setDownloadWaiterForTesting(DownloadWaiter waiter);

    // Whether the note's file is here; when it is not, its download is asked for. True for a note
    // the index knows no file for: the edit that follows reports that itself. Answers on the main
    // thread in a later turn; the index and the file are looked at on the pool.
    static void noteIsHereOrAskForIt(const QUuid &noteID, Answer answer);
    // Waits for the files of the notes (an id may come twice) within downloadWaitLimit, inside a
    // pending note change; the answer names each note whose file is still not here with how its
    // wait ended. Notes the index knows no file for are left out.
    using NoteWaits = QHash<QUuid, DownloadWait>;
    static void waitForNotes(const QList<QUuid> &noteIDs, std::function<void(const NoteWaits &waits)> done);

    // ---- Status and done ----
    // Statuses: 0 open, 1 in progress, 2 done, 3 cancelled. A fallback line (-1 for none) finds a
    // task that has no entry in the note's "qh-tasks:" line.
    static void setStatus(
        const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex, int status, Completion done);
    static void setStatus(
        const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex, int status, Completion done);
    // Marks the task done; the note may belong to another collection than the active one, whose
    // own index then follows.
    static void markDone(
        const QUuid &noteID, const QUuid &taskID, const std::optional<QUuid> &collectionID, Completion done);
    // The status a click moves to: 0, 1, 2, 3, then 0 again.
    static int nextStatus(int status) { return (status + 1) % 4; }
    // Several tasks of one note: each change is offered to the note's open editor first, and the
    // rest are made in one edit of the file, the index rows of every changed task following.
    // Answers the ids of the tasks that took their status, in the order of the changes; when
    // fewer than asked, lastFailureReason() says why (the generic reason when some tasks were not
    // found or had their status already, stillSavingReason when an open note kept saving).
    struct StatusChange {
        QUuid taskID;
        qint64 fallbackParagraphIndex = -1;
        int status = 0;
    };
    using StatusesCompletion = std::function<void(const QList<QUuid> &changed)>;
    static void setStatuses(const QString &path, const QList<StatusChange> &changes, StatusesCompletion done);
    static void setStatuses(const QUuid &noteID, const QList<StatusChange> &changes, StatusesCompletion done);
    static const QString stillSavingReason;

    // ---- Task text ----
    // Replaces what the task line says after its marker (its words and tokens), keeping its
    // indentation and status. The text is trimmed and kept on one line; an empty one answers false
    // at once, the reports left as they were (by note id: with the generic reason).
    static void setTaskText(const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const QString &newRemainder, Completion done);
    static void setTaskText(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const QString &newRemainder, Completion done);

    // ---- Dates, repeat, priority and project ----
    // Each writes its token at the end of the line, or removes it for none.
    // A due day before the scheduled day brings the scheduled day back to it.
    static void setDueDate(const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const std::optional<QDateTime> &due, Completion done);
    static void setDueDate(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const std::optional<QDateTime> &due, Completion done);
    // Refused for a day after the due day ("Due …. Move the due date first."). Removing the
    // scheduled day ends the repetition too.
    static void setScheduledDate(const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const std::optional<QDateTime> &scheduled, Completion done);
    static void setScheduledDate(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const std::optional<QDateTime> &scheduled, Completion done);
    // Refused with repeatNeedsScheduledReason for a rule on a task without a scheduled day.
    static void setRepeat(const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const std::optional<QHTaskRepeat> &rule, Completion done);
    static void setRepeat(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const std::optional<QHTaskRepeat> &rule, Completion done);
    static const QString repeatNeedsScheduledReason;
    // 1 low, 2 medium, 3 high; any other number removes the priority.
    static void setPriority(
        const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex, int priority, Completion done);
    static void setPriority(
        const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex, int priority, Completion done);
    // Written after the user's project word; the tokens of that word and of the words used before
    // go. None or an empty text removes the project.
    static void setProject(const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const std::optional<QString> &project, Completion done);
    static void setProject(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const std::optional<QString> &project, Completion done);

    // ---- Comments ----
    // The quoted lines under a task (see FileMap's comments). Texts are kept on one line.
    // Replaces them all; the lines may begin with tabs (or four spaces) for nesting.
    static void setComments(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const QStringList &lines, Completion done);
    // Replaces the comment at the offset (0 the first); a text empty once trimmed removes it.
    static void setComment(const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex,
        qsizetype commentOffset, const QString &newText, Completion done);
    static void setComment(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
        qsizetype commentOffset, const QString &newText, Completion done);
    // Adds one after the task's last comment. A text empty once trimmed answers false at once, the
    // reports left as they were.
    static void addComment(const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const QString &text, Completion done);
    static void addComment(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const QString &text, Completion done);
    // The readers take no turn. The task's comments as an editor shows them (nesting as leading
    // tabs); none when the note is not here, unreadable or has no such task.
    using CommentLines = std::function<void(const std::optional<QStringList> &lines)>;
    static void commentLinesPreservingIndent(
        const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex, CommentLines done);
    static void commentLinesPreservingIndent(
        const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex, CommentLines done);
    // The comments of every task with an entry and comments, without waiting for a download.
    using CommentMap = std::function<void(const QHash<QUuid, QStringList> &comments)>;
    static void commentMap(const QString &path, CommentMap done);
    static void comments(const QUuid &noteID, const QUuid &taskID, std::function<void(const QStringList &)> done);

    // ---- Deleting ----
    // Removes the task's line and everything under it, and the task rows of every task removed.
    static void deleteTask(const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex, Completion done);
    static void deleteTask(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex, Completion done);

    // ---- Moving and adding tasks ----
    // A task travels with its block: its line, the comment lines under it and every deeper line
    // (subtasks with their comments), and with the ids, folds and created days the source's front
    // matter records for those lines.
    //
    // Why a move or an add cannot be made; thrown by moveTaskInFiles.
    class MoveRefusal : public QHError {
    public:
        explicit MoveRefusal(QString reason)
            : reason(std::move(reason))
        {
        }
        QString errorDescription() const override { return reason; }
        friend bool operator==(const MoveRefusal &a, const MoveRefusal &b) { return a.reason == b.reason; }
        QString reason;
    };
    static const QString alreadyInNoteReason;
    static const QString notSavedByUsMoveReason;
    static const QString notSavedByUsAddReason;
    static const QString alreadyHasTaskReason;
    static const QString headingGoneReason;
    static const QString inBothNotesReason;

    // A task entry of the block: its line's distance from the task line, and its id.
    struct Carried {
        qint64 offset = 0;
        QUuid id;
        friend bool operator==(const Carried &, const Carried &) = default;
    };
    struct MovedMaps {
        FileMap source;
        FileMap destination;
        // The task line's body line in the source before the move.
        qint64 formerBodyLine = 0;
        // In the order of the source's entries.
        QList<Carried> carried;
    };
    // The block of the task (by id, else by the fallback body line) taken out of the source text
    // and put at the place in the destination text, both front matters rewritten. The task line
    // lands without its indentation; its sub-lines keep their depth relative to it. Refused
    // (first match wins) when the task is not found, the destination has no front matter, it
    // already has one of the block's ids, or the place is a heading it lacks.
    static std::variant<MovedMaps, MoveRefusal> moveInMaps(const QString &sourceText, const QString &destinationText,
        const std::optional<QUuid> &taskID, qint64 fallbackParagraphIndex, const QHTaskMovePlace &place);
    // The file line at which lines inserted at the place go: after the last line of content of
    // the note or of the heading's section (trailing blank and tag-only lines stay below); none
    // for a heading the map does not have.
    static std::optional<qsizetype> landingLine(const QHTaskMovePlace &place, const FileMap &map);
    // Inserts the lines before file line `at`, gives the carried ids entries at their offsets
    // (with their created days from the source's dates, when given) and folds the lines at the
    // fold offsets when the map's front matter records folds.
    static void insertLines(const QStringList &lines, qsizetype at, const QList<Carried> &carried,
        const QList<qint64> &foldOffsets, const QHTaskCreatedDates *sourceDates, FileMap &into);
    // Words that are all tags ("#work #home"), of a line trimmed of spaces and tabs.
    static bool isTagOnlyLine(QStringView trimmed);

    struct MoveResult {
        QString source;
        // Where the task line stood; the place bodyLine(formerBodyLine) moves it back.
        qint64 formerBodyLine = 0;
        // The ids that moved, in the source's order; the given task id when none did.
        QList<QUuid> movedIDs;
        friend bool operator==(const MoveResult &, const MoveResult &) = default;
    };
    using MoveCompletion = std::function<void(const std::optional<MoveResult> &result)>;
    // Moves the task's block into the destination note, like every edit (the reports tell why
    // nothing came back): the two files' turns are taken in ascending order of their coordination
    // keys, both are read and held, the destination is written first and then the source, each
    // only while it holds what was read. When the source cannot be written the destination gets
    // its text back; when even that fails the task is in both notes and the reason says so. The
    // index follows both notes. A fallback line of -1 is none.
    static void moveTask(const QString &source, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const QString &destination, const QHTaskMovePlace &place, MoveCompletion done);
    static void moveTask(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
        const QString &destination, const QHTaskMovePlace &place, MoveCompletion done);
    using AddCompletion = std::function<void(const std::optional<QUuid> &taskID)>;
    // Adds a task line (and the lines after it, such as its comments) at the place, with a new id
    // and today's created day; answers that id.
    static void addTask(
        const QString &text, const QString &destination, const QHTaskMovePlace &place, AddCompletion done);
    // The same move for a program without the application's edit turns: under the coordinated
    // write of both files alone, with no hook, download wait, index update or notification.
    // Answers the moved ids (none when no entry moved and no task id was given); throws
    // MoveRefusal, or the collection's read-only error.
    static QList<QUuid> moveTaskInFiles(const QString &source, const std::optional<QUuid> &taskID,
        qint64 fallbackParagraphIndex, const QString &destination, const QHTaskMovePlace &place);

    // Runs on the pool after a move wrote the destination and before it writes the source (none
    // for nothing): a test's other program acting in between.
    using BetweenMoveWrites = std::function<void(const QString &source, const QString &destination)>;
    static void setBetweenMoveWritesForTesting(BetweenMoveWrites hook);

    // ---- Turns ----
    // Runs `proceed` holding the turns of the files of the coordination keys, taken one after
    // another in ascending order so that two edits of the same files never wait on each other.
    // `proceed` must call `release` exactly once, which gives them back in the reverse order.
    // Main thread.
    static void withTurns(QStringList keys, std::function<void(std::function<void()> release)> proceed);

    // ---- The edit path ----
    // What an edit did to the map.
    struct Change {
        enum class Kind { changed, unchanged, refused };
        Kind kind = Kind::unchanged;
        // For refused: the lower-case clause the caller shows.
        QString reason;
        // For an edit that posts a live change: the task's new words and comments, when it
        // changed them.
        std::optional<QString> liveText;
        std::optional<QStringList> liveComments;

        static Change changed() { return { Kind::changed, {}, {}, {} }; }
        static Change unchanged() { return { Kind::unchanged, {}, {}, {} }; }
        static Change refused(const QString &reason) { return { Kind::refused, reason, {}, {} }; }
    };
    // Changes the map of the note's file, the task being on file line `taskLine`, through the
    // map's operations. It runs on the pool and may run twice for one edit (on a fresh map, when
    // another program wrote the file between the read and the write), so it changes nothing
    // but the map it is given. The path rewrites the front matter and writes the file.
    using ChangeFunction = std::function<Change(FileMap &map, qsizetype taskLine)>;
    // Brings the task's row up to date after the write, on the pool, in a fresh context on the
    // store of the collection that holds the file (the active one for a file in none); the path
    // saves the context and ignores a failure. The note's task rows are read again afterwards
    // when the edit added or removed task lines.
    using IndexUpdate = std::function<void(QHModelContext &context, const FileMap &map)>;
    struct Edit {
        QUuid taskID;
        qint64 fallbackParagraphIndex = -1;
        ChangeFunction change;
        IndexUpdate updateIndex;
        // Posts the task's new state (and liveText and liveComments) to open views.
        bool postsLiveChange = false;
        // The collection whose store updateIndex changes; none for the one that holds the file.
        std::optional<QUuid> indexCollectionID;
    };

    // The common path of every edit of one note file. Checks that need no file are the caller's,
    // before it calls this.
    static void edit(const QString &path, Edit edit, Completion done);
    // The same for a note of the active collection by its id; false with the generic reason when
    // the index knows no file for it.
    static void editNote(const QUuid &noteID, Edit edit, Completion done);

    // The task row's status after a status edit: complete for done and cancelled, the done day
    // now for done (only when it has none with keepDoneDate), none when it is open again.
    static void updateIndexedStatus(
        QHModelContext &context, const QUuid &taskID, int status, const QDateTime &now, bool keepDoneDate = false);

    // The task's row; none when the store has none.
    static std::shared_ptr<QHTask> indexedTask(QHModelContext &context, const QUuid &taskID);
    static void updateIndexedText(QHModelContext &context, const QUuid &taskID, const QString &text);
    // Removes the rows of the tasks (an id may come twice, or have no row).
    static void deleteIndexedTasks(QHModelContext &context, const QList<QUuid> &taskIDs);

private:
    // Answers false in a later turn, the reports left as they were.
    static void skip(const Completion &done);
    // Reads the note's file for a reader that takes no turn, waiting for its download or only
    // asking for it; the map arrives on the main thread, none when the file is not here or cannot
    // be read (lastNotDownloaded tells which).
    static void readMap(const QString &path, bool waitingForDownload,
        std::function<void(const std::optional<FileMap> &map)> read);
    // The file that the index of the collection (the active one for none) knows for the note.
    static void resolveNote(const QUuid &noteID, const std::optional<QUuid> &collectionID,
        std::function<void(const std::optional<QString> &path)> resolved);
    // Offers the status change to the open editor of the file; false without one.
    static void offerToOpenNote(const QString &path, const QUuid &taskID, int status, Answer answer);
    // The open editor took the change: the row follows, "tasksChanged" is posted and true is
    // answered, the reports left as they were.
    static void finishInOpenNote(const QString &path, IndexUpdate update, Completion done);
    // Answers false with the reason.
    static void refuse(const Completion &done, const QString &reason);
};
