#pragma once
// The document of one open file: a note of a collection (front matter and body), an outside
// Markdown file (its own indentation kept), or an outline. It holds what the editor shows and
// everything of the front matter that must survive until the next save; it reads the file,
// salvages a damaged front matter with the help of the index, and writes itself back.
//
// Its state is touched on the main thread only; the fields are plain members, as the editor, the
// front-matter router and the save read and change them in place.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHCore/NoteFormat/QHTaskCreatedDates.h"
#include "QHCore/NoteFiles/QHExternalFile.h"
#include "Quillhive/Documents/QHBaseDocument.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

struct Paragraph;
class QFileDialog;
class QHEditorModel;
class QHOutlineRoundTrip;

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
    std::optional<QHExternalIndentation> externalIndentation;
    // The destination of the safe write that is running.
    std::optional<QString> saveDestinationURL;
    bool isReverting = false;

    // Posted after a save once a note's file has a new name: "noteID" and "newTitle".
    static inline const QString noteRenamedNotification = QStringLiteral("com.quillhive.noteRenamed");
    // Posted when a save changed the tags, task counts, pictures, text or properties of a row.
    static inline const QString tagsChangedNotification = QStringLiteral("com.quillhive.tagsChanged");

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
    void revertToContentsOfURL(const QString &path, const QString &type) override;
    // The editor's paragraphs at a hand-over: their identities and UTF-16 lengths; none clears both.
    void setExternalLines(const std::optional<QList<Paragraph>> &paragraphs);

    // The preserved entries whose keys the application reserves.
    static QMap<QString, PreservedProperty> keepingReservedKeys(const QMap<QString, PreservedProperty> &properties);

protected:
    // Names the note after the destination while the write runs.
    QHDocumentWrite writeSafelyToURL(const QString &path, const QString &type, SaveOperation operation) override;
    // Refuses a save in place of a file that is gone, and carries an outline package's other
    // files to a new package.
    QHDocumentWrite writeToURL(const QString &path, const QString &type, SaveOperation operation,
        const std::optional<QString> &originalContentsURL) override;
    QHDocumentWrite writeToURL(const QString &path, const QString &type) override;
    std::optional<QString> untitledAutosaveURL() override;
    void presentedItemDidGainVersion() override;
    // Deals with a version of the file made elsewhere; answered by the conflict handling.
    virtual void checkForConflicts(const QString &path);
    // Starts following the resolutions of the file's conflicts; answered by the conflict handling.
    virtual void observeConflictResolutions() { }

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
    void readNote(const QString &path, const QString &text, const std::optional<QUuid> &prior);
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
    static void syncLinkRows(const QUuid &noteID, const QString &text, const QHTagExtractor::ExtractionResult &extracted);
    // The value of the task days as the last write put it into the front matter.
    std::optional<QString> writtenTaskDates() const;

    QHDocumentWrite writeNote(const QString &path, QHCollectionMode mode);
    QHDocumentWrite writePlain();
    QHDocumentWrite writeOutline(const QString &path);

    // The note's block was damaged and salvaged: the next save writes it anew instead of keeping
    // the lines that stand in the file.
    bool m_writesFrontMatterAnew = false;
};
