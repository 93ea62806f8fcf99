#pragma once
// The note files and attachment copies of one import run, and their index rows. Each note is
// staged as an unsynced hidden temporary beside the name it takes, with its rows inserted in the
// run's context; a commit syncs the staged files together, renames each into place without
// replacing anything (a name taken meanwhile moves on to the next free one) and then saves the
// index, so a crash leaves hidden temporaries the sweep removes and never a row without its file.
// Used by one thread at a time: the run's steps, off the main thread, one after another.

#include "QHCore/Links/QHLinkRows.h"
#include "QHCore/NoteFiles/QHImportServices.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHPlatform/QHFileTemporary.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QHModelRow;
class QHNote;

// What a note's index rows take from its body, worked out on any thread ahead of the write.
struct QHImportNoteFacts {
    QString body;
    QHTagExtractor::ExtractionResult extracted;
    QHash<QString, QHLinkRows::ContextLine> linkLines;
    QString searchFolded;
    QString textStart;
    qint64 wordCount = 0;
    qint64 utf8Size = 0;

    static QHImportNoteFacts of(const QString &body);
};

class QHImportWriter {
public:
    // Notes staged before a commit: a sync shared by enough files to cost little per note.
    static constexpr qsizetype batchSize = 50;

    explicit QHImportWriter(QHImportContext &context);
    ~QHImportWriter();
    QHImportWriter(const QHImportWriter &) = delete;
    QHImportWriter &operator=(const QHImportWriter &) = delete;

    QHImportContext &context() { return m_context; }

    struct DailyNote {
        QDateTime date;
        QString key;
    };
    // Stages one note with its front matter and rows. False, staging nothing, when its front
    // matter cannot be written, its daily note exists already or its file cannot be made.
    bool writeImportedNote(const QString &body, const QString &noteTitle, const QString &baseName,
        const QDateTime &createdDate, const std::optional<DailyNote> &dailyNote = std::nullopt);
    // The same with the body's facts worked out already.
    bool writeImportedNote(const QHImportNoteFacts &facts, const QString &noteTitle, const QString &baseName,
        const QDateTime &createdDate, const std::optional<DailyNote> &dailyNote = std::nullopt);
    // The item (its file name) the files staged from now on come from, for commit()'s answer.
    void setSource(const QString &name);

    // The copy of an asset under `name` in the attachments folder: staged, or the file already
    // there (or staged) when it holds the same bytes. With `renameOnClash`, a different file of
    // that name gives the copy the name with 8 random hexadecimal digits and "_" before it;
    // without it a clash answers `clashed`. Throws QHSystemError when the asset cannot be read or
    // its copy made.
    struct AttachmentCopy {
        QString name;
        bool clashed = false;
    };
    AttachmentCopy stageAttachment(const QString &source, const QString &name, bool renameOnClash);

    qsizetype stagedNotes() const;
    // The files staged since the last call, by the path each will take (import echoes to be).
    QStringList takeStagedPaths();

    // Syncs every staged file and renames it into place, then saves the context. Returns the
    // source names of notes that could not be placed (their rows are taken out again).
    QStringList commit();

    // The same in three steps, so that a batch's files reach the disk while the next batch is
    // staged: seal() takes the staged files as a batch; place() syncs and renames them and may run
    // on another thread while notes are staged; finish() gives the rows their files, saves the
    // context and answers as commit() does.
    struct Batch;
    std::shared_ptr<Batch> seal();
    static void place(Batch &batch);
    QStringList finish(Batch &batch);
    // The paths a placed batch took other than those staged (a name taken meanwhile).
    static QStringList movedPaths(const Batch &batch);

private:
    struct Staged {
        QHFileTemporary::File file;
        QString path;
        QString sourceName;
        std::shared_ptr<QHNote> note;
        // The note's link and task rows.
        QList<std::shared_ptr<QHModelRow>> rows;
        // For an attachment: its size and digest, so a later copy of the same bytes reuses it.
        qint64 size = 0;
        QByteArray digest;
        // A note's: the digest of its file's bytes.
        QString fileDigest;
        bool placed = false;
    };
    bool isTaken(const QString &path) const;

    QHImportContext &m_context;
    QList<std::shared_ptr<Staged>> m_staged;
    QHash<QString, std::shared_ptr<Staged>> m_stagedByPath;
    QStringList m_newPaths;
    QString m_source;
};
