/*
 * Reads a note file into a record and writes a record back over what the path holds. Reading
 * decodes the bytes, separates front matter from body and adds the file's size and dates, all
 * within one coordinated read. Writing first takes a base from the existing file, or from the
 * record where the file gives none, then lays the record's own fields over it, serializes the
 * result and replaces the file under coordination.
 */
#include "QHDocumentFile.h"

#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHRegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

// Turns the thrown read error into a value, so that parse can report it while existingFile goes on
// without the file. The error is set only when no bytes are returned.
std::optional<QByteArray> readAll(const QString &path, std::optional<QHSystemError> *error)
{
    try {
        return QHRegularFile::readAll(path);
    } catch (const QHSystemError &failure) {
        *error = failure;
        return std::nullopt;
    }
}

// A front matter to build on when the file on disk has none that parses: what can still be read
// of a damaged block, and the record for the rest.
QHFileFrontMatter baseFromRecord(const QHDocumentFile &record, const QHFileFrontMatter::SalvagedFields *salvaged)
{
    // A salvaged id, creation date or task list wins over the record's, so a damaged block does
    // not cost the note its stored identity. With a null pointer everything comes from the record.
    QHFileFrontMatter base;
    base.id = salvaged && salvaged->id ? *salvaged->id : record.id;
    // Three sources in order: the date salvaged from the file, the record's date, then the current
    // time, so the base has a creation date even for a new note.
    if (salvaged && salvaged->created)
        base.created = *salvaged->created;
    else
        base.created = record.createdDate.value_or(QDateTime::currentDateTimeUtc());
    base.title = record.title;
    base.foldedIndices = record.foldedIndices;
    base.cursorIndex = record.cursorIndex;
    base.dailyDate = record.dailyDate;
    base.taskEntries = salvaged && salvaged->taskEntries ? *salvaged->taskEntries : record.taskEntries;
    base.userProperties = record.userProperties;
    base.nameLocked = record.nameLocked;
    base.isFavourite = record.isFavourite;
    base.isArchived = record.isArchived;
    base.isBook = record.isBook;
    base.tagRanks = record.tagRanks;
    if (salvaged)
        base.preservedProperties = salvaged->preservedProperties;
    return base;
}

// The file at the path before a write: its text, and the front matter the write builds on.
struct ExistingFile {
    QHFileFrontMatter base;
    QString text;
};

ExistingFile existingFile(const QHDocumentFile &record, const QString &path)
{
    std::optional<QHSystemError> error;
    const auto data = readAll(path, &error);
    if (!data)
        return { baseFromRecord(record, nullptr), QString() };
    // Bytes that are not UTF-8 read as no text at all, so that the note is never half read.
    const QString text = QHNoteFileText::decode(*data).value_or(QString());
    try {
        return { QHFileFrontMatter::parseDocument(text).frontMatter, text };
    } catch (const QHSyncError &) {
        // The salvage may find nothing either; the null pointer then makes the record the only
        // source. The old text is still returned, because write serializes over it.
        const auto salvage = QHFileFrontMatter::extractSalvageableFields(text);
        return { baseFromRecord(record, salvage ? &salvage->fields : nullptr), text };
    }
}

} // namespace

QHDocumentFile QHDocumentFile::parse(const QString &path, const std::optional<QUuid> &pathID)
{
    // Filled inside the coordinated callback and moved out at the end. A coordination error has to
    // be thrown before that move, since the callback may not have filled it.
    std::optional<QHDocumentFile> record;
    const auto coordinationError = QHFileCoordinator::coordinateReading(path, [&](const QString &accessPath) {
        std::optional<QHSystemError> error;
        const auto data = readAll(accessPath, &error);
        if (!data)
            throw QHSyncError::readFailed(path, *error);

        QString undecodable;
        const auto text = QHNoteFileText::decode(*data, &undecodable);
        // Undecodable bytes are reported as EILSEQ with the decoder's description, so no partly
        // decoded body reaches the record.
        if (!text)
            throw QHSyncError::readFailed(path, QHSystemError(QStringLiteral("POSIX"), EILSEQ, undecodable));
        // The caller's id takes precedence; without one, an id is computed from the path as the
        // caller gave it, not from the coordinator's access path.
        const QHFileFrontMatter::NoteText note
            = QHFileFrontMatter::readNote(*text, pathID.value_or(QHFileFrontMatter::pathID(QString(), path)));

        struct stat status { };
        if (stat(QFile::encodeName(accessPath).constData(), &status) != 0)
            throw QHSyncError::readFailed(path, QHSystemError::fromErrno(errno));

        const QHFileFrontMatter &fm = note.frontMatter;
        QHDocumentFile file;
        file.id = fm.id;
        file.title = QHNoteFilename::displayName(accessPath);
        file.text = note.body;
        file.fileURL = path;
        file.modifiedDate = qhContentModificationDate(accessPath).value_or(QDateTime::currentDateTimeUtc());
        file.fileSize = status.st_size;
        file.foldedIndices = fm.foldedIndices;
        file.cursorIndex = fm.cursorIndex;
        file.dailyDate = fm.dailyDate;
        if (note.hasCreated) {
            file.createdDate = fm.created;
        } else {
            // Not every file system records a birth time. Where it is missing, the current time
            // stands in, so createdDate is set after each successful read.
            const QDateTime born = QFileInfo(accessPath).birthTime();
            file.createdDate = born.isValid() ? born.toUTC() : QDateTime::currentDateTimeUtc();
        }
        file.taskEntries = fm.taskEntries;
        file.userProperties = fm.userProperties;
        file.nameLocked = fm.nameLocked;
        file.isFavourite = fm.isFavourite;
        file.isArchived = fm.isArchived;
        file.isBook = fm.isBook;
        file.tagRanks = fm.tagRanks;
        record = std::move(file);
    });
    if (coordinationError)
        throw QHSyncError::readFailed(path, *coordinationError);
    return std::move(*record);
}

void QHDocumentFile::write(const QString &path, QHCollectionMode mode, bool preserveMtime) const
{
    std::error_code folderError;
    std::filesystem::create_directories(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString(), folderError);
    if (folderError)
        throw QHSystemError::fromErrno(folderError.value());

    // Tasks are derived from the body about to be written, not from the one on disk, and then
    // handed to the base for stamping.
    const QList<QHFileFrontMatter::TaskEntry> derived = QHFileFrontMatter::deriveTaskEntries(text, taskEntries);
    const QString contentHash = QHFileFrontMatter::computeContentHash(text);

    // Read before, and outside, the coordinated write: the write holds the file only to replace it.
    const ExistingFile existing = existingFile(*this, path);
    const QHFileFrontMatter stamped = existing.base.stampingNewTasks(derived, QDateTime::currentDateTimeUtc());

    // Only the id, creation date, task entries and preserved properties come from the base; the
    // other fields are the record's. A file marked favourite is therefore written as not favourite
    // when the record's isFavourite is false. A new front-matter field has to be added here as
    // well as in parse and baseFromRecord, or a write drops it.
    QHFileFrontMatter assembled;
    assembled.id = stamped.id;
    assembled.created = stamped.created;
    assembled.taskEntries = stamped.taskEntries;
    assembled.preservedProperties = stamped.preservedProperties;
    assembled.title = title;
    assembled.foldedIndices = foldedIndices;
    assembled.cursorIndex = cursorIndex;
    assembled.dailyDate = dailyDate;
    assembled.userProperties = userProperties;
    assembled.nameLocked = nameLocked;
    assembled.isFavourite = isFavourite;
    assembled.isArchived = isArchived;
    assembled.isBook = isBook;
    assembled.tagRanks = tagRanks;
    assembled.contentHash = contentHash;

    // Empty old text leaves no lines to keep, so the document is built from nothing; otherwise the
    // old text is passed along for its lines to be carried over.
    const QString fileText = existing.text.isEmpty() ? assembled.serialize(text, mode)
                                                     : assembled.serializeOver(existing.text, text, mode);
    // A lone surrogate has no UTF-8 form; writing a replacement character would change the note.
    if (!QStringView(fileText).isValidUtf16())
        throw QHSyncError::writeFailed(path,
            QHSystemError(
                QStringLiteral("QHDocumentFile"), -1, QStringLiteral("The note's text cannot be encoded as UTF-8.")));
    const QByteArray data = fileText.toUtf8();

    // Taken before the replacement, which gives the path a new modification date. It stays empty
    // when no date could be read, and then nothing is put back.
    const std::optional<QHFileTime> previousDate = preserveMtime ? qhContentModificationTime(path) : std::nullopt;

    const auto coordinationError = QHFileCoordinator::coordinateWriting(path, [&](const QString &accessPath) {
        try {
            // Only system errors are wrapped here; another exception type passes through to the
            // caller unchanged.
            QHFileWrite::atomically(data, accessPath);
        } catch (const QHSystemError &error) {
            throw QHSyncError::writeFailed(path, error);
        }
    });
    if (coordinationError)
        throw QHSyncError::writeFailed(path, *coordinationError);

    if (previousDate)
        qhSetContentModificationTime(path, *previousDate);
}
