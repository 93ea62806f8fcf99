#pragma once
// The one place where a note file is created, changed, moved or deleted outside an open
// document: each operation refuses a read-only collection, works under file coordination, writes
// through the atomic write path and brings the note's index rows up to date.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHPlatform/QHError.h"

#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QMap>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// Front-matter writes outside an open document.
const QLoggingCategory &qhWriteDiag();

class QHNote;

class QHNoteFileError : public QHError {
public:
    enum class Case { collectionReadOnly, encodingFailed };

    explicit QHNoteFileError(Case errorCase)
        : m_case(errorCase)
    {
    }
    Case errorCase() const { return m_case; }
    QString errorDescription() const override;
    friend bool operator==(const QHNoteFileError &a, const QHNoteFileError &b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

class QHNoteFileService {
public:
    struct QHTagRankSeed {
        QString url;
        QUuid noteID;
    };

    using BodyTransform = std::function<QString(const QString &)>;
    using FrontMatterTransform = std::function<QHFileFrontMatter(const QHFileFrontMatter &)>;

    // Creates a note file and returns its path. A titled note never takes the place of a file:
    // the next free name is used. A daily note whose file exists is not rewritten; its path is
    // returned as it stands. A title that is empty or starts with "." once cleaned gives an
    // untitled note, since such names are no name or a hidden file.
    static QString createNote(const QString &title, const QString &body, const QString &collectionRoot,
        const std::optional<QDateTime> &dailyDate, const QMap<QString, QString> &userProperties, bool untitled,
        const std::optional<QUuid> &noteID, bool nameLocked, bool isFavourite);
    // The changes of an existing note below (update, front matter, name lock, ranks) replace the
    // file only while it holds what they read: otherwise they throw QHSyncError::changedOnDisk.
    // No write follows a link of the collection to a file elsewhere (QHSyncError::writeFailed).
    //
    // A property value of none removes the property; a flag of none leaves it as it is.
    static void updateNote(const QString &url, const BodyTransform &bodyTransform,
        const QMap<QString, std::optional<QString>> &propertyUpdates, std::optional<bool> isFavourite,
        std::optional<bool> isArchived);
    static void setFrontMatter(const QString &url, bool preserveMtime, const FrontMatterTransform &transform);
    // Fails with EEXIST when the destination exists; both files keep their bytes.
    static void moveNote(const QString &source, const QString &destination);
    static void deleteNotePermanently(const QString &url);
    static void lockName(const QString &url);
    static void setTagRank(
        const QString &url, const QString &tagPath, const std::optional<QString> &rank, bool preserveMtime);
    // Increasing ranks in the notes' order; a failure part way leaves earlier notes written.
    static QHash<QUuid, QString> seedTagRanks(const QList<QHTagRankSeed> &notes, const QString &tagPath);

    // The text without the characters a file name may not hold: : / \ ? * " < > | #.
    static QString removingUnsafeFilenameCharacters(const QString &text);
    // The unsafe characters removed, then spaces and tabs trimmed (line breaks stay).
    static QString sanitiseFilename(const QString &name);
    // base + ".md", or base + " 2.md", " 3.md" ... : the first name nothing in the folder has.
    static QString uniqueFilename(const QString &base, const QString &folder);

    // Line feeds only, and each run of four leading spaces outside fenced code as a tab.
    static QString normaliseIndentation(const QString &text);

    // The note file's text, and the raw digest of its bytes for a rewrite that must still find
    // them. Throws QHSyncError::readFailed, also for a file that is no plain file or not UTF-8.
    static QString readNoteText(const QString &path, QString *digest);
    // The bytes read from the path as note text; throws readFailed when they are not UTF-8.
    static QString decodeNoteText(const QByteArray &data, const QString &path);

    // Throws collectionReadOnly when the collection holding the path is read-only; a path in no
    // collection is judged by the active collection.
    static void ensureCollectionWritable(const QString &url);
    // Runs the body with the note held by this writer; the coordinator's error wins over the
    // body's.
    static void coordinateWrite(const QString &url, const std::function<void(const QString &)> &body);
    // The tag-rank write, inside a coordinated write of the note.
    static void writeTagRank(const QString &coordinatedURL, const QString &noteURL, const QString &tagPath,
        const std::optional<QString> &rank, bool preserveMtime);

    // The bytes that replace a note file read as `fileText` (parsed body `read`) for the front
    // matter and the body: a block another application wrote keeps its lines, and body lines that
    // stayed keep their own bytes. Throws encodingFailed.
    static QByteArray rewrittenBytes(const QString &url, const QString &fileText, const QString &read,
        const QString &body, const QHFileFrontMatter &frontMatter);
    // Brings a note's index row up to the front matter just written as `data`; does not save.
    static void fillRow(QHNote &note, const QHFileFrontMatter &frontMatter, const QByteArray &data);

    // The longest file name, in UTF-8 bytes, that Linux file systems take.
    static constexpr int fileNameByteLimit = 255;
};
