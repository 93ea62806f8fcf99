#pragma once
// Filling an index row from its note file: the one routine that the rebuild, the row builder of
// the refresh and the in-memory file index share. Reading and parsing a file needs no context, so
// a pool of threads can do it while one writer turns the results into rows.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteFileRead.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QHBackLink;
class QHModelContext;
class QHNote;
class QHTag;
class QThreadPool;
class QHTask;

// One note file read and parsed for its row.
struct QHNoteFileParse {
    QString path;
    // None when the file could not be read as note text; `reason` says why.
    std::optional<QHNoteFileRead> read;
    QString reason;
    // The text the row is made from: the file's, or the stand-in given when it could not be read.
    QString text;
    QHFileFrontMatter::NoteText note;
    // The body's tags, with those the block's properties name.
    QHTagExtractor::ExtractionResult extracted;
    // When the file was made, for a note whose block states no creation date.
    std::optional<QDateTime> birthTime;
    // What the row keeps of the body, worked out with the parse.
    QString contentHash;
    qint64 wordCount = 0;
    qint64 bodyBytes = 0;
    // The body folded for search and its first characters, for the row's derived text columns;
    // `derivedFrom` is the body they were worked out from (a caller may give the row another).
    QString derivedFrom;
    QString searchText;
    QString textStart;
};

class QHNoteRowFill {
public:
    // attachments: the collection's ".attachments" folder. standIn: the text when the file cannot
    // be read (a reference's snippet). pathID: the id of a note whose file states none.
    static QHNoteFileParse parse(
        const QString &path, const QUuid &pathID, const QString &attachments, const QString &standIn = {});

    // A file to parse, with the arguments parse() takes for it.
    struct Source {
        QString path;
        QUuid pathID;
        QString standIn;
    };
    // Notes a writer turns into rows and saves at once: enough that a save costs little per note,
    // few enough to keep memory flat.
    static constexpr qsizetype batchSize = 256;
    // Threads that parse for one writer: writing a store file in bulk, the writer outpaces four
    // of them, so up to eight, leaving one processor to the writer.
    static int parsingThreads();
    // Starts work(i) for every index below count, the indices shared out among the pool's
    // threads, so that the caller can write meanwhile; all have run once the pool is done.
    static void spreadOverPool(QThreadPool &pool, qsizetype count, std::function<void(qsizetype)> work);
    // The files parsed on a pool of their own, in the order given; a single one on this thread.
    static QList<QHNoteFileParse> parseAll(const QList<Source> &sources, const QString &attachments);

    struct Options {
        // The rebuild keeps a content hash for notes with a block only.
        bool contentHashOnlyWithBlock = false;
        // A row made afresh takes the file's birth time when the block states no creation date;
        // a row filled again keeps its own.
        bool creationFromFile = true;
    };
    // The row of a tag text, made or found by the caller's pass.
    using TagSource = std::function<std::shared_ptr<QHTag>(const QString &text)>;

    // Fills the row from the parse: every field the file determines except the id, title, file
    // URL and modification date, which are the caller's; its tags (replaced only when they
    // differ); a link row per date reference; and a task row per task whose line has an id among
    // `entries`. Link rows to titles are the caller's, who resolves them its own way.
    static void apply(QHModelContext &context, const std::shared_ptr<QHNote> &note, const QHNoteFileParse &parse,
        const QList<QHFileFrontMatter::TaskEntry> &entries, const TagSource &tags, const Options &options);

    // The steps of apply(), for a caller that makes rows on other threads than the one that
    // writes them. The fields need no context, so any thread may fill a row not yet inserted.
    static void applyFields(QHNote &note, const QHNoteFileParse &parse, const Options &options);
    // The note's tags become those of the texts (the parse's extracted tags).
    static void applyTags(const std::shared_ptr<QHNote> &note, const QSet<QString> &texts, const TagSource &tags);
    // The link rows of the date references and the task rows, made on any thread from a note
    // whose fields are filled, not yet given their note.
    struct OwnedRows {
        QList<std::shared_ptr<QHBackLink>> links;
        QList<std::shared_ptr<QHTask>> tasks;
    };
    static OwnedRows ownedRows(
        const QHNote &note, const QHNoteFileParse &parse, const QList<QHFileFrontMatter::TaskEntry> &entries);

    // Whether one folder of the path is ".trash".
    static bool isTrashedPath(const QString &path);
};
