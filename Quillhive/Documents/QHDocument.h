#pragma once
// The document of one open file: a note of a collection (front matter and body), an outside
// Markdown file (its own indentation kept), or an outline. It holds what the editor shows and
// everything of the front matter that must survive until the next save; it reads the file,
// salvages a damaged front matter with the help of the index, and writes itself back.
//
// Its state is touched on the main thread only; the fields are plain members, as the editor, the
// front-matter router and the save read and change them in place.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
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

    // ---- Saving ----
    // Once a save succeeded, the property edits it carried count as saved.
    void saveToURL(
        const QString &path, const QString &type, SaveOperation operation, SaveCompletion completion) override;

    // ---- Reading ----
    void readFromURL(const QString &path, const QString &type) override;
    void revertToContentsOfURL(const QString &path, const QString &type) override;
    // The editor's paragraphs at a hand-over: their identities and UTF-16 lengths; none clears both.
    void setExternalLines(const std::optional<QList<Paragraph>> &paragraphs);

    // The preserved entries whose keys the application reserves.
    static QMap<QString, PreservedProperty> keepingReservedKeys(const QMap<QString, PreservedProperty> &properties);

protected:
    QHDocumentWrite writeToURL(const QString &path, const QString &type) override;
    void presentedItemDidGainVersion() override;
    // Deals with a version of the file made elsewhere; answered by the conflict handling.
    virtual void checkForConflicts(const QString &path);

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

    QHDocumentWrite writeNote(const QString &path, QHCollectionMode mode);
    QHDocumentWrite writePlain();
    QHDocumentWrite writeOutline(const QString &path);

    // The note's block was damaged and salvaged: the next save writes it anew instead of keeping
    // the lines that stand in the file.
    bool m_writesFrontMatterAnew = false;
};
