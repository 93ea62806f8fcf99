#pragma once
// The document of one open file: a note of a collection (front matter and body), an outside
// Markdown file (its own indentation kept), or an outline. It holds what the editor shows and
// everything of the front matter that must survive until the next save; it reads the file,
// salvages a damaged front matter with the help of the index, and writes itself back.
//
// Its state is touched on the main thread only; the fields are plain members, as the editor, the
// front-matter router and the save read and change them in place.

#include "QHCore/Diff/QHKeptLines.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHCore/NoteFormat/QHTaskCreatedDates.h"
#include "QHCore/Sync/QHConflictManager.h"
#include "QHPlatform/QHFileVersions.h"
#include "QHPlatform/QHRange.h"
#include "Quillhive/Documents/QHBaseDocument.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

struct Paragraph;
class QFileDialog;
class QHEditorModel;
class QHEditorModelView;
class QHTextStorage;
class QHOutlineRoundTrip;
class QHModelContext;
class QHNote;

class QHDocument : public QHBaseDocument {
    Q_OBJECT

public:
    // How much the last read of a note had to repair; the editor reports the last two.
    enum class FrontMatterRecoveryLevel { none, silent, partial, corrupted };

    using TaskEntry = QHFileFrontMatter::TaskEntry;
    using PreservedProperty = QHFileFrontMatter::PreservedProperty;

    explicit QHDocument(QObject *parent = nullptr);
    ~QHDocument() override;

    // The openers of an outside file set it just before they open one, so that its read takes it
    // as plain Markdown; the next Markdown read takes it and clears it.
    static bool openNextAsPlainExternal;

    // ---- State ----
    // The body as the editor shows it, without front matter; for outside files the editor's text.
    QString documentText;
    // The note's identity; outside files get one that lives only in memory.
    std::optional<QUuid> noteID;
    FrontMatterRecoveryLevel frontMatterRecoveryLevel = FrontMatterRecoveryLevel::none;
    // The file name without its extension.
    QString noteTitle;
    QDateTime createdDate;
    QList<qint64> foldedIndices;
    // Folds changed while the text did not; cleared by a successful write.
    bool foldStateDirty = false;
    qint64 cursorIndex = 0;
    std::optional<QDateTime> dailyDate;
    QList<TaskEntry> taskEntries;
    QHTaskCreatedDates taskCreatedDates;
    QMap<QString, QString> userProperties;
    // Front-matter entries carried through unchanged (keys the document does not interpret).
    QMap<QString, PreservedProperty> preservedProperties;
    bool nameLocked = false;
    bool isNewNoteCreatedHere = false;
    bool nextMoveIsAutomatic = false;
    QMap<QString, QString> tagRanks;
    int userPropertyEdits = 0;
    int userPropertyEditsWriting = 0;
    int userPropertyEditsSaved = 0;
    std::shared_ptr<QHEditorModel> editorModel;
    bool isExternalBike = false;
    bool isBikedPackage = false;
    std::shared_ptr<QHOutlineRoundTrip> externalRoundTrip;
    std::optional<QList<QUuid>> externalLineIDs;
    std::optional<QList<qint64>> externalLineLengths;
    bool isExternalPlain = false;
    std::optional<QHKeptLines> externalLines;
    // The destination of the safe write that is running.
    std::optional<QString> saveDestinationURL;
    bool isReverting = false;

    // Posted after a save once a note's file has a new name: "noteID" and "newTitle".
    static inline const QString noteRenamedNotification = QStringLiteral("com.quillhive.noteRenamed");
    // Posted when a save changed the tags, task counts, pictures, text or properties of a row.
    static inline const QString tagsChangedNotification = QStringLiteral("com.quillhive.tagsChanged");

    // "noteID" of a note whose file disappeared.
    static inline const QString noteRemotelyDeletedNotification = QStringLiteral("com.quillhive.noteRemotelyDeleted");
    // "noteID" of an open note whose user properties changed, with the document as object.
    static inline const QString propertyChangedInDatabaseViewNotification
        = QStringLiteral("com.quillhive.propertyChangedInDatabaseView");
    // "deviceName": a reload took text another computer saved.
    static inline const QString didReloadExternallyNotification = QStringLiteral("qhDocumentDidReloadExternally");
    // "noteID" and "previousNoteID", with the document as object: a reload found another id in
    // the file (a plain note given its front matter while it was open).
    static inline const QString noteIDChangedNotification = QStringLiteral("com.quillhive.noteIDChanged");
    // "hoistRestored" and "deviceName": a reload changed the text while the editor was hoisted.
    static inline const QString hoistDisruptedByMergeNotification = QStringLiteral("qhHoistDisruptedByMerge");
    // The diff viewer's resolution: "fileURL", "resolvedText" and, when it has one, "resolvedFrontMatter".
    static inline const QString conflictResolvedNotification = QStringLiteral("qhConflictResolved");

    // ---- Moves and outside changes ----
    using MoveCompletion = std::function<void(const std::shared_ptr<const QHError> &error)>;
    // Gives the note's file a new name or place: the title follows the new name, the index row
    // follows, and the links to the old title are rewritten across the collection. Outside files
    // and daily notes stay where they are (the completion still reports success). The move never
    // replaces a file: a taken name gives the next free one ("Plan 2.md", "Plan 3.md", ...).
    void moveToURL(const QString &destination, MoveCompletion completion = {});
    void revertToContentsOfURL(const QString &path, const QString &type) override;

    // The bytes of the file, or of the text inside an outline package; none when they cannot be read.
    static std::optional<QByteArray> documentData(const QString &path);

    // ---- Links after a rename ----
    // Rewrites the target of every link to the old title ("[[old title]]", "[[old title|…]]",
    // "[[old title#…]]") across the active collection: the whiteboards, the open notes' editors
    // (one undoable step each), the other linking notes' files off the main thread, the index's
    // link rows. Main thread; returns once the file pass has started.
    static void propagateRename(const QString &oldTitle, const QString &newTitle, const QUuid &noteID);
    // The file pass the last propagateRename started.
    static QFuture<void> renamePass();
    // The ranges of the targets of the text's links to the title (in any letter case), in order:
    // in "[[Plan#Goals|the goals]]" the range of "Plan".
    static QList<QHRange> wikiLinkRanges(const QString &text, const QString &title);
    // The id in a note's front matter (its "id:" line within the first 500 characters).
    static std::optional<QUuid> noteIDInFrontMatterOf(const QString &text);
    // Whether the view takes the change of the ranges as an undoable edit.
    static bool canChangeText(QHEditorModelView *view, const QList<QHRange> &ranges, const QString &replacement);
    // The text's UTF-8 bytes written atomically; a failure is dropped.
    static void writeTextAtomically(const QString &text, const QString &path);
    // The rewrite in an open note's editor, as one step the user can undo; false when the text holds
    // no such link.
    static bool rewriteLinksInOpenDocument(
        QHTextStorage &storage, QHDocument &document, const QString &oldTitle, const QString &newTitle);
    // The rewrite in the body of a note file, its front matter left byte for byte; failures are dropped.
    static void rewriteLinksInFile(const QString &path, const QString &oldTitle, const QString &newTitle);
    // The ".md" files at the top level of the folder, hidden ones left out.
    static QStringList markdownFiles(const QString &folder);
    // The index's link rows to the note that name the old title take the new one.
    static void retargetBackLinks(const QUuid &noteID, const QString &oldTitle, const QString &newTitle);

    // ---- Versions and conflicts ----
    // Tells the version store which note a file is: its collection, and the id its front matter
    // states (else the id of its place). The document controller does this when it is made.
    static void registerVersionStore();
    // The front matter of the open note with its index row's flags, as the conflict check compares it.
    QHFileFrontMatter currentFrontMatter() const;
    // Asks whether to keep the open text or take the newest of the conflict versions.
    void resolveOutsideFileConflict(const QString &type, const QList<QHFileVersion> &versions);
    // A save refused because the file changed on disk shows nothing: the document checks for
    // conflicts and takes the outside change instead.
    std::shared_ptr<const QHError> willPresentError(const std::shared_ptr<const QHError> &error) override;

    // ---- A conflict with a change made outside (QHDocumentHeldConflict.cpp) ----
    // Unsaved edits and a change another program made to the same lines: the editor keeps the
    // user's text, the file keeps the other program's, and nothing is written to the file until
    // the user chooses. The user's side waits in the version store as a conflict version, its
    // saves go there, and the queue of pending conflicts lists the note.
    bool holdsConflict() const { return m_heldConflict != nullptr; }
    // The held conflict as the queue lists it; none without one.
    std::optional<QHConflictManager::PendingConflict> heldConflict() const;
    // The user's text goes into the file over the other program's.
    void keepMine();
    // The file's text comes into the editor; the user's is dropped.
    void keepTheirs();
    // After opening: a conflict held when the application last ran is held again, the user's
    // side back in the editor; and the document follows the resolutions of its conflicts.
    void restoreHeldConflict();

    // ---- Saving ----
    // Saves as the base does; an untitled document that is saved as a new file goes into the
    // notes folder under its identity. Once the save is finished, the rest of the application
    // learns of it (see finishSave), then the completion runs with the save's error.
    void saveToURL(
        const QString &path, const QString &type, SaveOperation operation, SaveCompletion completion) override;
    // A document whose folds alone changed is saved before it closes.
    void canClose(std::function<void(bool shouldClose)> answer) override;

    // Brings the note's index row in step with the text: task counts, pictures, word count and
    // size, properties, text and its hash, and its tags (new tag rows with their icons; tags no
    // note carries any more go, with their icons). Posts tagsChangedNotification, later on the
    // main thread, when anything but the hash and the counters changed. A note without a row is
    // left alone. Returns what the text holds, row or not. Index failures are swallowed.
    static QHTagExtractor::ExtractionResult updateIndexedNote(
        const QUuid &noteID, const QString &text, const QMap<QString, QString> &userProperties);
    // Brings the note's link rows in step with the text and posts the link-rows notice, later
    // on the main thread, when they changed. Index failures are swallowed.
    static void updateLinkRows(const QUuid &noteID, const QString &text);

    // ---- Untitled documents ----
    // Where notes without a file are saved: "Quillhive" in the user's documents folder, made
    // when missing (a failure is left to the save that follows). Computed once; the collection
    // switch makes the next use compute it again.
    static QString defaultNotesFolder();
    static void forgetDefaultNotesFolder();
    // The file of a new note named so in the notes folder: the name cleaned as a typed title is
    // (so that it never leaves the folder), the id's text when nothing is left, and ".md".
    static QString fileURLForNoteNamed(const QString &name, const QUuid &id);
    // Gives a note without a file its file in the notes folder, before the editor renames it.
    void saveIfUntitled();
    // Saves a note without a file into the notes folder under its identity, without a panel.
    void saveUntitledIntoNotesFolder(SaveCompletion completion = {});
    // The document's file; without one, "<identity>.md" in the notes folder (the identity made
    // now when the note has none).
    QString fileURLForSaving();
    // Save As: a note without a file goes into the notes folder; one with a file asks where in
    // the save panel.
    void runModalSavePanel(SaveOperation operation, SaveCompletion completion = {});
    // The save panel: Markdown files only, opening in the notes folder, "Untitled.md" for an
    // empty name.
    void prepareSavePanel(QFileDialog &panel) const;
    // The file's name without its extension, "Untitled" for a name that is an identity.
    QString displayName() const override;

    // ---- Windows ----
    // An outside file gets a stand-alone editor window; a note the launch window takes goes
    // there, any other note into a main window of its own.
    void makeWindowControllers() override;
    // A document without windows is brought to its window (a note into the first main window);
    // then every window of the document is shown.
    void showWindows() override;

    // ---- Reading ----
    void readFromURL(const QString &path, const QString &type) override;
    // The editor's paragraphs at a hand-over: their identities and UTF-16 lengths; none clears both.
    void setExternalLines(const std::optional<QList<Paragraph>> &paragraphs);

    // The preserved entries whose keys the application reserves.
    static QMap<QString, PreservedProperty> keepingReservedKeys(const QMap<QString, PreservedProperty> &properties);

    // ---- Removal elsewhere (QHDocumentRemoval.cpp) ----
    // Whether the editor's or the document's text holds edits that no save has written yet.
    bool hasUnsavedEdits();
    // The note's file is gone: its unsaved edits are kept as a named version of the file and the
    // document forgets them, so that no save brings the file back. False when the version could
    // not be kept.
    bool keepUnsavedEditsAsVersion();
    // The note's file went into the trash at newPath: the document follows it there, so that its
    // next save lands in the trashed file.
    void followIntoTrash(const QString &newPath);
    // Where the file of this note lies in the trash after another program moved it there (the
    // ".trash" folder of its collection or of its own folder, a file holding the note's id); none
    // when it is not there.
    std::optional<QString> trashedPlaceOf(const QString &path) const;

signals:
    // A conflict with an outside change began to be held, or ended.
    void heldConflictChanged(bool holds);

protected:
    // An outline open here is left alone by bulk rewrites wherever its file goes.
    void fileURLDidChange() override;
    // Names the note after the destination while the write runs.
    QHDocumentWrite writeSafelyToURL(const QString &path, const QString &type, SaveOperation operation) override;
    // Refuses a save in place of a file that is gone, and carries an outline package's other
    // files to a new package.
    QHDocumentWrite writeToURL(const QString &path, const QString &type, SaveOperation operation,
        const std::optional<QString> &originalContentsURL) override;
    QHDocumentWrite writeToURL(const QString &path, const QString &type) override;
    std::optional<QString> untitledAutosaveURL() override;
    void presentedItemDidGainVersion() override;
    // Compares the conflict versions of the file with the open note: the same content is resolved
    // silently, anything else joins the queue of pending conflicts; an outside file asks.
    virtual void checkForConflicts(const QString &path);
    // Starts following the diff viewer's resolutions of the file's conflicts.
    virtual void observeConflictResolutions();
    // An outside change is digested off the main thread and, when the bytes are new, handled on it.
    void presentedItemDidChange() override;
    void accommodatePresentedItemDeletion() override;

    // After a save, on the main thread: brings the rest of the application up to date with a
    // note of the active collection that was saved to its own file (index row, tags, links,
    // tasks, widget snapshot, search entry, rename notice), then runs the completion with the
    // save's error. Outside files and failed saves skip all of it.
    void finishSave(
        const std::shared_ptr<const QHError> &error, SaveOperation operation, const SaveCompletion &completion);

private:
    struct CachedNoteSnapshot;

    void readMarkdown(const QString &path, const QByteArray &bytes, const std::optional<QUuid> &prior);
    void readPlain(const QString &path, const QString &text, const std::optional<QUuid> &prior);
    void readNote(const QString &path, QString text, const std::optional<QUuid> &prior);
    void readOutline(const QString &path, const QByteArray &bytes, const QString &extension);
    void salvage(const QString &path, const QString &text, const std::optional<QUuid> &prior);
    void readWithoutFrontMatter(const QString &path, const QString &text, const std::optional<QUuid> &prior);
    std::optional<CachedNoteSnapshot> cachedNoteSnapshot(const QString &path) const;
    // The id of a note whose file states none: the one the index knows for the file, else the id
    // of its place in its collection.
    QUuid placeID(const QString &path) const;

    // Whether the file is a note of the active collection, whose index the saves keep.
    static bool isActiveCollectionFile(const QString &path);
    // updateLinkRows with the text's extraction at hand.
    static void syncLinkRows(
        const QUuid &noteID, const QString &text, const QHTagExtractor::ExtractionResult &extracted);
    // Points the links that waited for the note's title (it is new, or renamed) at it and says so
    // for each note that holds one. Saves the context itself.
    static void adoptIncomingLinks(const std::shared_ptr<QHNote> &note, QHModelContext &context);
    // The value of the task days as the last write put it into the front matter.
    std::optional<QString> writtenTaskDates() const;

    QHDocumentWrite writeNote(const QString &path, QHCollectionMode mode);
    QHDocumentWrite writePlain();
    QHDocumentWrite writeOutline(const QString &path);

    void handleOutsideChange();
    void fileVanished();
    void keepOrTakeOtherVersion(const QString &path, const QString &type);
    // Unsaved edits met by an outside change: merged with it, or held as a conflict.
    void revertKeepingEdits(const QString &path, const QString &type);

    struct HeldConflict {
        // The queue entry's id, the same for the conflict's whole life.
        QUuid id;
        QDateTime detected;
        // The file's side as last seen: its body as the editor would show it, its front matter and
        // the digest of its bytes.
        QString theirText;
        QHFileFrontMatter theirFrontMatter;
        QString theirDigest;
        // The text both sides started from, while it is known (not after a restart).
        std::optional<QString> base;
        // Where the user's side is kept; none when the version store could not take it.
        std::optional<QHFileVersion> version;
    };

    // Holds the conflict, or brings the held one up to date with the file's newest text.
    void holdConflict(const QString &path, const QString &theirText, const QHFileFrontMatter &theirFrontMatter,
        const QString &theirDigest, const std::optional<QString> &base);
    // The queue's entry of the held conflict made anew from the texts as they are.
    void publishHeldConflict();
    // Ends the hold; the user's side leaves the version store when `dropMine`.
    void releaseHeldConflict(bool dropMine);
    // The held conflict was settled with a text that is now to be saved over the file's.
    void settleHeldConflict();
    // The user's side of a conflict held when the application last ran, read from the version
    // store: held again unless the note already holds that text.
    void holdRestoredConflict(const QHFileVersion &version, const QByteArray &bytes);
    // The write that keeps the user's side of a held conflict in the version store.
    QHDocumentWrite writeHeldConflict();

    // The body as last read from or written to the file: the common ancestor of an outside change
    // and the unsaved edits.
    std::optional<QString> m_textLastReadOrWritten;
    QMetaObject::Connection m_conflictResolutionObserver;
    // A notice came while one was being looked at: look again once that one is handled.
    bool m_outsideChangeMissed = false;
    std::unique_ptr<HeldConflict> m_heldConflict;

    // The note's block was damaged and salvaged: the next save writes it anew instead of keeping
    // the lines that stand in the file.
    bool m_writesFrontMatterAnew = false;
};
