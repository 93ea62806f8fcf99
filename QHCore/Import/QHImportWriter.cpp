/*
 * Turns imported notes and attachments into files on disk and rows in the index, in two phases.
 * Staging writes each file under a temporary name in its destination folder and inserts the note's
 * rows unsaved. A batch is then sealed, placed (synced and renamed to the final names) and
 * finished, which saves the index. Placing touches only the batch, so it can run while the next
 * notes are staged; finishing uses the index and the map of staged names, so it must take turns
 * with staging. Daily notes skip the batch and get their final name at once.
 */
#include "QHCore/Import/QHImportWriter.h"

#include "QHCore/Import/QHImportEngine.h"
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/Links/QHLinkRows.h"
#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/NoteFormat/QHOwnFileContent.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHCore/NoteFormat/QHTaskCreatedDates.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHRandomUuid.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHUnicode.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringEncoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

Q_LOGGING_CATEGORY(qhImportWriterLog, "com.quillhive.import")

namespace {

bool exists(const QString &path)
{
    // lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
    // taken; a rename that must not replace would collide with it too.
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// A rename is durable only once its folder is synced. This is best effort: a folder that can't be
// opened is passed over.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QHImportWriter::QHImportWriter(QHImportContext &context)
    : m_context(context)
{
}

QHImportWriter::~QHImportWriter() = default;

// A staged file is on disk only under its temporary name, so looking at the disk alone would give
// two notes of one batch the same path.
bool QHImportWriter::isTaken(const QString &path) const
{
    return m_stagedByPath.contains(path) || exists(path);
}

// The name is copied into whatever is staged next and is what finish returns for a note that could
// not be placed, so it must be set before each item is run.
void QHImportWriter::setSource(const QString &name)
{
    m_source = name;
}

// Works from the body alone and touches no writer or index, so it can run ahead on another thread.
// The link lines need the extracted backlinks, hence the order.
QHImportNoteFacts QHImportNoteFacts::of(const QString &body)
{
    QHImportNoteFacts facts;
    facts.body = body;
    facts.extracted = QHTagExtractor::extract(body);
    facts.linkLines = QHLinkRows::contextLines(facts.extracted.backlinks, body);
    facts.searchFolded = QHUnicode::searchFolded(body);
    facts.textStart = QHNote::leadingCharacters(body, QHNote::textStartLength);
    facts.wordCount = QHNote::wordCount(body);
    // Bytes, not characters: a body of "é" gives 2.
    facts.utf8Size = body.toUtf8().size();
    return facts;
}

// For a caller without prepared facts; they are worked out here, in the writer's own turn.
bool QHImportWriter::writeImportedNote(const QString &body, const QString &noteTitle, const QString &baseName,
    const QDateTime &createdDate, const std::optional<DailyNote> &dailyNote)
{
    return writeImportedNote(QHImportNoteFacts::of(body), noteTitle, baseName, createdDate, dailyNote);
}

// Each return of false comes before the first row is inserted, so a refused note leaves nothing in
// the index to undo. True means staged, or for a daily note written; a staged note can still fail
// in place, which finish reports.
bool QHImportWriter::writeImportedNote(const QHImportNoteFacts &facts, const QString &noteTitle,
    const QString &baseName, const QDateTime &createdDate, const std::optional<DailyNote> &dailyNote)
{
    const QString &body = facts.body;
    const QHTagExtractor::ExtractionResult &extracted = facts.extracted;
    const QUuid id = QHRandomUuid::make();
    QList<QHFileFrontMatter::TaskEntry> entries;
    QHash<qint64, QUuid> idByParagraph;
    for (const QHTagExtractor::TaskInfo &task : extracted.tasks) {
        // One id per task goes both into the front matter and, through idByParagraph, onto the
        // task's row below, so that file and index agree on it.
        const QUuid taskID = QHRandomUuid::make();
        entries << QHFileFrontMatter::TaskEntry { task.paragraphIndex, taskID, std::nullopt };
        idByParagraph.insert(task.paragraphIndex, taskID);
    }

    QString path;
    QString title = noteTitle;
    bool nameLocked = false;
    const QString destination = m_context.destinationFolder;
    if (dailyNote) {
        // The day's key fixes the path, so there is no moving to another name: if it is taken, the
        // note is refused.
        path = QHImportEngine::dailyNoteURL(dailyNote->key, destination);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || isTaken(path))
            return false;
        title = dailyNote->key;
    } else {
        const QSet<QString> staged(m_stagedByPath.keyBegin(), m_stagedByPath.keyEnd());
        const QString name = QHImportEngine::nextAvailableImportName(baseName, destination, staged);
        path = m_context.documentURLProvider ? m_context.documentURLProvider(name)
                                             : QDir(destination).filePath(name + QStringLiteral(".md"));
        // Whatever the provider answers, an existing note keeps its name.
        if (isTaken(path)) {
            // The provider may answer with a different folder, so the free name is looked for
            // there, starting from the stem it gave.
            const QString folder = QFileInfo(path).absolutePath();
            path = QDir(folder).filePath(
                QHImportEngine::nextAvailableImportName(QHNoteFilename::stem(path), folder, staged)
                + QStringLiteral(".md"));
        }
        if (QHNoteFilename::sanitize(title).isEmpty())
            title = QStringLiteral("Untitled");
        // Locked unless the stem, leaving out any copy suffix, is an untitled one. Daily notes
        // keep false.
        nameLocked = !QHNoteFilename::isUntitledIgnoringCopySuffix(QHNoteFilename::stem(path));
    }

    QHFileFrontMatter frontMatter;
    frontMatter.id = id;
    frontMatter.created = createdDate;
    frontMatter.title = title;
    frontMatter.dailyDate = dailyNote ? std::optional<QDateTime>(dailyNote->date) : std::nullopt;
    frontMatter.taskEntries = entries;
    frontMatter.nameLocked = nameLocked;
    QString text;
    try {
        text = frontMatter.serialize(body, QHCollectionMode::quillhive);
    } catch (const QHError &) {
        return false;
    }
    // QString::toUtf8 would silently replace an unpaired surrogate; the encoder reports it, and
    // the note is refused rather than altered. The error state is meaningful only after encode.
    QStringEncoder encoder(QStringEncoder::Utf8);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return false;

    std::shared_ptr<Staged> staged = std::make_shared<Staged>();
    staged->path = path;
    staged->sourceName = m_source;
    // Covers the exact bytes of the file, front matter included, unlike the note's size below,
    // which counts the body alone.
    staged->fileDigest = QHFileFrontMatter::computeRawDigest(bytes);
    // Provisional for a staged note: finish replaces it with the file's own date once it is in
    // place.
    QDateTime modified = QDateTime::currentDateTimeUtc();
    try {
        const QString folder = QFileInfo(path).absolutePath();
        QDir().mkpath(folder);
        if (dailyNote) {
            // Alone and at once: nothing else names a day's file, so the batch gains nothing.
            if (!QHFileCreate::exclusively(bytes, path))
                return false;
            modified = qhContentModificationDate(path).value_or(modified);
        } else {
            // Written in the destination folder, so that placing it is a rename within one file
            // system and not a copy.
            staged->file = QHFileTemporary::write(
                folder, QHFileTemporary::Purpose::create, bytes, QHFileTemporary::newFileMode());
            // Recorded under the final path while the file still has its temporary name, so the
            // record is there before the file appears.
            QHOwnFileContent::record(bytes, path);
        }
    } catch (const QHError &error) {
        qCWarning(qhImportWriterLog) << "Could not write" << path << error.errorDescription();
        return false;
    }

    QHModelContext &context = *m_context.context;
    const std::shared_ptr<QHNote> note = QHNote::create(title, QString(), false, std::nullopt);
    note->setId(id);
    note->setFileURL(path);
    note->setDailyDate(frontMatter.dailyDate);
    note->setModifiedDate(modified);
    note->setFileDigest(staged->fileDigest);
    note->setCreationDate(createdDate);
    note->setText(body, facts.searchFolded, facts.textStart);
    note->setLineCount(facts.wordCount);
    note->setSize(facts.utf8Size);
    note->setHasActiveTasks(extracted.hasActiveTasks);
    note->setActiveTaskCount(extracted.activeTaskCount);
    note->setDoneTaskCount(extracted.doneTaskCount);
    note->setOverdueTaskCount(extracted.overdueTaskCount);
    note->setImageAttachments(extracted.imageAttachments);
    // Tag rows are shared through the context: two notes with the same tag get one row. For that
    // reason they are left out of staged->rows, or the failure of one note would take away a tag
    // that others use.
    for (const QString &tagText : extracted.tags) {
        std::shared_ptr<QHTag> tag = m_context.tagsByText.value(tagText);
        if (!tag) {
            tag = QHTag::create(tagText);
            context.insert(tag);
            m_context.tagsByText.insert(tagText, tag);
        }
        note->addTag(tag);
    }
    // Date references carry no context line, while the backlinks below carry the line they stand
    // in. Both are listed in staged->rows so that finish can remove them if the note is never
    // placed.
    for (const QString &reference : extracted.dateRefs) {
        const std::shared_ptr<QHBackLink> link = QHBackLink::create(QString(), 0, std::nullopt, reference);
        link->setNote(note);
        context.insert(link);
        staged->rows << link;
    }
    const QHash<QString, QHLinkRows::ContextLine> &lines = facts.linkLines;
    // The note a link leads to is left open here, as it may not have been imported yet; the run
    // resolves targets after the last commit.
    for (const QString &target : extracted.backlinks) {
        const std::shared_ptr<QHBackLink> link = QHBackLink::create(lines.value(target).text, 0, std::nullopt, target);
        link->setNote(note);
        context.insert(link);
        staged->rows << link;
    }
    const std::optional<QString> inherited = QHTaskCacheSync::inheritableProject(extracted.tags);
    const QHTaskCreatedDates::CacheDays created
        = QHTaskCreatedDates().cacheDays({}, QHTaskCreatedDates::noteDay(createdDate, frontMatter.dailyDate));
    for (const QHTagExtractor::TaskInfo &info : extracted.tasks) {
        const std::shared_ptr<QHTask> task
            = QHTask::create(idByParagraph.value(info.paragraphIndex, QHRandomUuid::make()), QString(), 0);
        QHTaskCacheSync::populate(*task, info, inherited, created);
        task->setNote(note);
        context.insert(task);
        staged->rows << task;
    }
    context.insert(note);
    staged->note = note;
    // A daily note is already in place, so it joins no batch and is not counted by stagedNotes;
    // its rows are saved with the next save of the index.
    if (!dailyNote) {
        m_staged << staged;
        m_stagedByPath.insert(path, staged);
    }
    // Handed out by takeStagedPaths so that the run can record the path before the batch is
    // renamed.
    m_newPaths << path;
    return true;
}

// Returns the name the note should link to. Identical content already staged or on disk under that
// name is reused and nothing is staged. Errors from reading the source or writing the temporary
// file are not caught here and reach the caller.
QHImportWriter::AttachmentCopy QHImportWriter::stageAttachment(
    const QString &source, const QString &name, bool renameOnClash)
{
    const QString folder = m_context.attachmentsDirectory.value_or(QString());
    const QByteArray bytes = QHRegularFile::readAll(source);
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    AttachmentCopy copy { name, false };
    QString target = QDir(folder).filePath(name);
    bool clash = false;
    // The staged bytes are no longer in memory, so size and SHA-256 stand in for them; the file
    // itself is not yet under its target name.
    if (const std::shared_ptr<Staged> staged = m_stagedByPath.value(target)) {
        if (staged->size == bytes.size() && staged->digest == digest)
            return copy;
        clash = true;
    } else if (exists(target)) {
        try {
            if (QHRegularFile::readAll(target) == bytes)
                return copy;
        } catch (const QHError &) {
        }
        // Also reached when the existing file can't be read: sameness can't be shown, so it counts
        // as a clash.
        clash = true;
    }
    if (clash) {
        if (!renameOnClash) {
            // Nothing is staged in this case; the flag leaves the decision to the caller.
            copy.clashed = true;
            return copy;
        }
        // "photo.png" becomes a short random suffix, an underscore and "photo.png", which keeps
        // the extension at the end.
        copy.name = QHNoteFilename::shortSuffix(QHRandomUuid::make()) + u'_' + name;
        target = QDir(folder).filePath(copy.name);
    }
    auto staged = std::make_shared<Staged>();
    staged->file
        = QHFileTemporary::write(folder, QHFileTemporary::Purpose::create, bytes, QHFileTemporary::newFileMode());
    staged->path = target;
    staged->sourceName = m_source;
    staged->size = bytes.size();
    staged->digest = digest;
    m_staged << staged;
    m_stagedByPath.insert(target, staged);
    return copy;
}

// Attachments have no note and don't count: 3 notes with 40 attachments give 3.
qsizetype QHImportWriter::stagedNotes() const
{
    return std::count_if(m_staged.cbegin(), m_staged.cend(), [](const auto &staged) { return bool(staged->note); });
}

QStringList QHImportWriter::takeStagedPaths()
{
    // Emptied as it is read, so each path is handed out once.
    return std::exchange(m_newPaths, {});
}

struct QHImportWriter::Batch {
    // The same objects stay reachable through m_stagedByPath until finish lets go of them.
    QList<std::shared_ptr<Staged>> staged;
    // Names no collision may move a note to: those staged when the batch was sealed.
    QSet<QString> reserved;
    // New paths of notes whose names were taken between staging and placing.
    QStringList moved;
};

// Only the list is emptied. m_stagedByPath keeps the names, since the files are not renamed yet
// and later notes must not choose them. The batch gets its own copy of the names because the map
// goes on changing while place runs.
std::shared_ptr<QHImportWriter::Batch> QHImportWriter::seal()
{
    auto batch = std::make_shared<Batch>();
    batch->staged = std::exchange(m_staged, {});
    batch->reserved = QSet<QString>(m_stagedByPath.keyBegin(), m_stagedByPath.keyEnd());
    return batch;
}

// Each file succeeds or fails by itself: an error leaves its placed flag false, removes its
// temporary file and goes on to the next. The rows are left to finish, as the index may be in use
// by the writer's turn meanwhile.
void QHImportWriter::place(Batch &batch)
{
    QList<QHFileTemporary::File *> files;
    for (const std::shared_ptr<Staged> &staged : std::as_const(batch.staged))
        files << &staged->file;
    // Contents are synced before any rename; otherwise a crash could leave a final name on a file
    // with missing data. One call serves the whole batch.
    QHFileTemporary::syncFileSystem(files);

    QSet<QString> folders;
    for (const std::shared_ptr<Staged> &staged : std::as_const(batch.staged)) {
        try {
            const QByteArray temporary = staged->file.syncedPath();
            // Only a note whose name is taken goes round again, each time with a new name;
            // success, an identical attachment or another error ends the loop.
            for (;;) {
                const int error = QHFileCreate::renameWithoutReplacing(temporary, QFile::encodeName(staged->path));
                if (error == 0) {
                    staged->file.placed();
                    break;
                }
                if (error != EEXIST)
                    throw QHSystemError::fromErrno(error);
                const QString folder = QFileInfo(staged->path).absolutePath();
                if (!staged->note) {
                    // An attachment whose name was taken meanwhile: the same bytes serve as well.
                    if (QCryptographicHash::hash(QHRegularFile::readAll(staged->path), QCryptographicHash::Sha256)
                        == staged->digest) {
                        // The file already there takes the place of this one, so the attachment
                        // still counts as placed below.
                        staged->file.remove();
                        break;
                    }
                    throw QHSystemError::fromErrno(EEXIST);
                }
                // A note's name taken meanwhile moves on to the next free one.
                const QString name = QHImportEngine::nextAvailableImportName(
                    QHNoteFilename::stem(staged->path), folder, batch.reserved);
                staged->path = QDir(folder).filePath(name + QStringLiteral(".md"));
                // The earlier record was made under the old path, so the digest is recorded again
                // for the new one before the next try.
                QHOwnFileContent::recordDigest(staged->fileDigest, staged->path);
                batch.moved << staged->path;
            }
            staged->placed = true;
            folders.insert(QFileInfo(staged->path).absolutePath());
        } catch (const QHError &error) {
            qCWarning(qhImportWriterLog) << "Could not place" << staged->path << error.errorDescription();
            staged->file.remove();
        }
    }
    // The new names reach the disk before the index names them.
    for (const QString &folder : std::as_const(folders))
        syncFolder(folder);
}

// Batch is defined only in this source file, so the run needs this to read the moved paths.
QStringList QHImportWriter::movedPaths(const Batch &batch)
{
    return batch.moved;
}

// Call after place has ended for the batch, and not alongside staging, as both change the index
// and m_stagedByPath. Returns the source names of notes that were not placed, which the run takes
// off its imported count.
QStringList QHImportWriter::finish(Batch &batch)
{
    QStringList failed;
    QHModelContext &context = *m_context.context;
    for (const std::shared_ptr<Staged> &staged : std::as_const(batch.staged)) {
        // Searched by object and not by path: place may have changed staged->path, while the key
        // is still the path chosen at staging.
        for (auto it = m_stagedByPath.begin(); it != m_stagedByPath.end();) {
            if (it.value() == staged)
                it = m_stagedByPath.erase(it);
            else
                ++it;
        }
        // An attachment has no rows; releasing its name is all there is to do.
        if (!staged->note)
            continue;
        if (staged->placed) {
            // The path may differ from the one set at staging if the name was taken meanwhile.
            staged->note->setFileURL(staged->path);
            if (const std::optional<QDateTime> modified = qhContentModificationDate(staged->path))
                staged->note->setModifiedDate(*modified);
            continue;
        }
        // The links and tasks refer to the note, so they go before it. Its tags stay, as other
        // notes may share them.
        for (const std::shared_ptr<QHModelRow> &row : staged->rows)
            context.remove(row);
        context.remove(staged->note);
        failed << staged->sourceName;
    }
    try {
        // If the save throws, letGoOfSavedRows is not reached, so rows that are not yet stored are
        // not let go.
        context.save();
        context.letGoOfSavedRows({ &QHTag::schemaMetadata() });
    } catch (const QHError &error) {
        qCWarning(qhImportWriterLog) << "Could not save the index:" << error.errorDescription();
    }
    return failed;
}

// Places and finishes what is left in one go, on the calling thread. The run calls it once no
// batch is in flight. Even an empty batch saves the index, which covers daily notes written since
// the last save.
QStringList QHImportWriter::commit()
{
    const std::shared_ptr<Batch> batch = seal();
    place(*batch);
    // Added to the new paths so that one takeStagedPaths afterwards also gives the names notes
    // were moved to.
    m_newPaths << batch->moved;
    return finish(*batch);
}
