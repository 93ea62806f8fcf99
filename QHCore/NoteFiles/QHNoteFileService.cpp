/*
 * Creates, changes, moves and deletes note files and brings the index along afterwards. A change
 * to an existing note runs in a fixed order: refuse a read-only collection, refuse a path that
 * leaves its collection, hold the file through the coordinator, read it with a digest of its
 * bytes, build the new text over the old, and replace the file if the digest still matches.
 * Failures before or during the write reach the caller as exceptions; a failed index update
 * afterwards does not undo the file. The steps block on file access.
 */
#include "QHNoteFileService.h"

#include "QHCore/NoteFiles/QHDailyNoteService.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Diff/QHKeptLines.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHRank.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/NoteFormat/QHTaskCreatedDates.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHUnicode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBoundaryFinder>

#include <cerrno>
#include <filesystem>

// The threshold is info, so the debug line of a successful write stays silent until logging rules
// turn it on.
const QLoggingCategory &qhWriteDiag()
{
    static const QLoggingCategory category("com.quillhive.WriteDiag", QtInfoMsg);
    return category;
}

QString QHNoteFileError::errorDescription() const
{
    switch (m_case) {
    case Case::collectionReadOnly:
        return QStringLiteral("This collection is read-only. Notes cannot be created or modified.");
    case Case::encodingFailed:
        return QStringLiteral("Could not encode note as UTF-8.");
    }
    return {};
}

namespace {

const QString dailyFolderName = QStringLiteral(".daily");
const QString untitledTitle = QStringLiteral("Untitled");
// Room for a copy number and the extension after a title cut to the file-name limit.
constexpr int copySuffixRoom = 16;

// A path outside every known collection is treated as belonging to one in the application's own
// mode.
QHCollectionMode modeFor(const QString &path)
{
    const auto record = QHCollectionStore::shared().collectionContaining(path);
    return record ? record->mode : QHCollectionMode::quillhive;
}

// Text that has no UTF-8 form, such as half of a surrogate pair, throws here, before a file is
// touched, instead of being saved with replacement characters.
QByteArray encode(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray data = encoder.encode(text);
    if (encoder.hasError())
        throw QHNoteFileError(QHNoteFileError::Case::encodingFailed);
    return data;
}

// The note file's front matter and body; `digest` receives the digest of the bytes read and
// `text`, when given, the whole file text, over which a write keeps the lines of a block that
// another application wrote.
QHFileFrontMatter::Document readDocument(const QString &path, QString *digest, QString *text = nullptr)
{
    try {
        const QString fileText = QHNoteFileService::readNoteText(path, digest);
        if (text)
            *text = fileText;
        return QHFileFrontMatter::parseDocument(fileText);
    } catch (const QHSyncError &error) {
        // The parser sees only text, so the error is raised again with the path; other errors pass
        // through unchanged.
        if (error.errorCase() == QHSyncError::Case::invalidFrontMatter)
            throw QHSyncError::invalidFrontMatter(path);
        throw;
    }
}

// The file text that replaces `fileText` for the front matter and the body: every body line that
// stayed as the reader gave it (`read`) keeps the file's own bytes, its line break included.
QString rewritten(const QHFileFrontMatter &frontMatter, const QString &fileText, const QString &read,
    const QString &body, QHCollectionMode mode)
{
    // The hash is taken over the new body as given, not over the merged body text that keeps the
    // file's own line breaks.
    return frontMatter.serializeOver(
        fileText, QHKeptLines::noteBody(fileText, read, body), mode, QHFileFrontMatter::computeContentHash(body));
}

// The front-matter title follows the file's current name.
QString titleFromFileName(const QString &path)
{
    return QHNoteFilename::displayName(path);
}

// Null for a path outside every collection, since there is then no index to update.
std::unique_ptr<QHModelContext> indexContextFor(const QString &path)
{
    const auto record = QHCollectionStore::shared().collectionContaining(path);
    if (!record)
        return nullptr;
    return QHModelContainer::shared().newContext(record->id);
}

std::shared_ptr<QHNote> noteRow(QHModelContext &context, const QUuid &id)
{
    QHFetchDescriptor<QHNote> descriptor;
    descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), id);
    const auto rows = context.fetch(descriptor);
    return rows.isEmpty() ? nullptr : rows.first();
}

// Call this after the file is written. The creation dates are first learned from the property
// stored in the front matter, so tasks that already have a date can keep it.
void syncTaskRows(const QString &path, const QHFileFrontMatter &frontMatter, const QString &body)
{
    const auto record = QHCollectionStore::shared().collectionContaining(path);
    if (!record)
        return;
    QHTaskCreatedDates dates;
    const auto stored = frontMatter.preservedProperties.constFind(QHTaskCreatedDates::frontMatterKey());
    dates.learn(stored == frontMatter.preservedProperties.cend() ? std::nullopt : std::optional(stored->value),
        frontMatter.taskEntries);
    try {
        QHTaskCacheSync::syncTasks(frontMatter.id, record->id, body, frontMatter.taskEntries, dates);
    } catch (const std::exception &error) {
        // The file is written; the index catches up at its next refresh.
        qCWarning(qhWriteDiag) << "task rows not refreshed for" << path << error.what();
    }
}

// Throws the coordinator's error when it kept the body from running.
void coordinated(const QString &path, const std::function<void(const QString &)> &body)
{
    if (const auto error = QHFileCoordinator::coordinateWriting(path, body))
        throw QHSyncError::fileCoordinationFailed(*error);
}

// A note of a collection that is a link to a file elsewhere is read, never changed.
void ensureWriteStaysInCollection(const QString &path)
{
    // A path outside every collection has no folder to stay inside and passes unchecked.
    if (const auto record = QHCollectionStore::shared().collectionContaining(path))
        QHFileWrite::ensureLandsInside(path, record->path);
}

} // namespace

// The characters are dropped, not replaced: "a/b: c" becomes "ab c".
QString QHNoteFileService::removingUnsafeFilenameCharacters(const QString &text)
{
    static const QString unsafe = QStringLiteral(":/\\?*\"<>|#");
    QString out = text;
    out.removeIf([](QChar c) { return unsafe.contains(c); });
    return out;
}

// Trimming comes second because a removal can expose a space: "Plan ?" becomes "Plan " and then
// "Plan".
QString QHNoteFileService::sanitiseFilename(const QString &name)
{
    return QHUnicode::trimmedWhitespace(removingUnsafeFilenameCharacters(name));
}

// Tries "Note.md", then "Note 2.md", "Note 3.md" and so on. The name is only looked up, not
// reserved, so the caller must still create the file exclusively.
QString QHNoteFileService::uniqueFilename(const QString &base, const QString &folder)
{
    const QDir dir(folder);
    QString candidate = base + QStringLiteral(".md");
    // An existence test follows links and reports a link with a missing target as absent, so links
    // are asked about separately.
    for (int n = 2; QFileInfo::exists(dir.filePath(candidate)) || QFileInfo(dir.filePath(candidate)).isSymLink(); ++n)
        candidate = base + u' ' + QString::number(n) + QStringLiteral(".md");
    return candidate;
}

// Unifies line breaks and turns each four leading spaces into a tab; six spaces become one tab and
// two spaces. Leading spaces after a tab are left alone, because counting stops at the first
// character that is not a space.
QString QHNoteFileService::normaliseIndentation(const QString &text)
{
    QString unified = text;
    // Pairs go first; replacing the lone carriage returns first would turn each pair into two line
    // breaks.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    QStringList lines = unified.split(u'\n');
    // Code keeps its spaces, as it does when a note is read.
    bool inCode = false;
    for (QString &line : lines) {
        const bool fence = QHFileFrontMatter::isFenceLine(line);
        // The fence lines themselves stay unchanged too, and a fence that is never closed keeps
        // the rest of the text as code.
        if (inCode) {
            if (fence)
                inCode = false;
            continue;
        }
        if (fence) {
            inCode = true;
            continue;
        }
        qsizetype spaces = 0;
        while (spaces < line.size() && line[spaces] == u' ')
            ++spaces;
        if (spaces >= 4)
            line = QString(spaces / 4, u'\t') + QString(spaces % 4, u' ') + line.mid(spaces);
    }
    return lines.join(u'\n');
}

// The digest describes the bytes on disk, not the decoded text, because a later write compares it
// with the file. It must point to a string and is set only when reading and decoding succeed.
QString QHNoteFileService::readNoteText(const QString &path, QString *digest)
{
    QByteArray data;
    try {
        data = QHRegularFile::readAll(path);
    } catch (const QHSystemError &error) {
        throw QHSyncError::readFailed(path, error);
    }
    QString text = decodeNoteText(data, path);
    *digest = QHFileFrontMatter::computeRawDigest(data);
    return text;
}

QString QHNoteFileService::decodeNoteText(const QByteArray &data, const QString &path)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    // Refusing the file matters because decoding would otherwise put replacement characters in the
    // text, and the next write would save them over the original bytes.
    if (decoder.hasError())
        throw QHSyncError::readFailed(
            path, QHSystemError(QStringLiteral("POSIX"), EILSEQ, QStringLiteral("The file is not UTF-8 text.")));
    return text;
}

// Builds the bytes a rewrite would store and writes nothing; checks and coordination are left to
// the caller.
QByteArray QHNoteFileService::rewrittenBytes(const QString &url, const QString &fileText, const QString &read,
    const QString &body, const QHFileFrontMatter &frontMatter)
{
    return encode(rewritten(frontMatter, fileText, read, body, modeFor(url)));
}

// Copies the front-matter fields and the digest of the written bytes. Body, tags, tasks and
// counters are not touched, which suits a write that left the body as it was. The caller saves the
// context.
void QHNoteFileService::fillRow(QHNote &note, const QHFileFrontMatter &frontMatter, const QByteArray &data)
{
    note.setUserProperties(frontMatter.userProperties);
    note.setIsFavourite(frontMatter.isFavourite);
    note.setStatus(frontMatter.isArchived ? std::optional<QString>(QStringLiteral("archived")) : std::nullopt);
    note.setIsBook(frontMatter.isBook);
    note.setTagRanks(frontMatter.tagRanks);
    note.setDailyDate(frontMatter.dailyDate);
    note.setFileDigest(QHFileFrontMatter::computeRawDigest(data));
}

// A path outside every collection is judged by the active collection, and without an active one
// the write is allowed.
void QHNoteFileService::ensureCollectionWritable(const QString &url)
{
    const QHCollectionStore &store = QHCollectionStore::shared();
    std::optional<QHCollectionRecord> record = store.collectionContaining(url);
    if (!record)
        record = store.activeCollection();
    if (record && record->mode == QHCollectionMode::readOnly)
        throw QHNoteFileError(QHNoteFileError::Case::collectionReadOnly);
}

// Does not check for a read-only collection; callers do that first with ensureCollectionWritable.
void QHNoteFileService::coordinateWrite(const QString &url, const std::function<void(const QString &)> &body)
{
    ensureWriteStaysInCollection(url);
    coordinated(url, body);
}

// Chooses a name, creates the file exclusively, adds the task rows and returns the path. For a
// daily note the path may be that of a file that already existed, and then the given body,
// properties and id are not used.
QString QHNoteFileService::createNote(const QString &title, const QString &body, const QString &collectionRoot,
    const std::optional<QDateTime> &dailyDate, const QMap<QString, QString> &userProperties, bool untitled,
    const std::optional<QUuid> &noteID, bool nameLocked, bool isFavourite)
{
    const QString root = QDir(collectionRoot).absolutePath();
    ensureCollectionWritable(root);
    const QUuid id = noteID.value_or(QUuid::createUuid());
    // The limit counts bytes, not characters, so accented or Asian titles are cut sooner. The 16
    // bytes kept free hold ".md" and a copy number such as " 12", six bytes together.
    const QString cleaned = QHUnicode::truncatedToUtf8Bytes(sanitiseFilename(title), fileNameByteLimit - copySuffixRoom);
    // An empty name or a hidden file would be no note the user can see.
    const bool isUntitled = untitled || cleaned.isEmpty() || cleaned.startsWith(u'.');

    const QString folder = dailyDate ? QDir(root).filePath(dailyFolderName) : root;
    // When the failed call left no error number, a general input/output error stands in for it.
    if (!QDir().mkpath(folder))
        throw QHSyncError::writeFailed(folder, QHSystemError::fromErrno(errno ? errno : EIO));

    const QString frontTitle = isUntitled ? untitledTitle : cleaned;
    const QString normalised = normaliseIndentation(body);
    const QList<QHFileFrontMatter::TaskEntry> entries = QHFileFrontMatter::deriveTaskEntries(normalised, {});
    const QDateTime now = QDateTime::currentDateTimeUtc();

    QHFileFrontMatter frontMatter;
    frontMatter.id = id;
    frontMatter.created = now;
    frontMatter.title = frontTitle;
    frontMatter.cursorIndex = 0;
    frontMatter.dailyDate = dailyDate;
    frontMatter.taskEntries = entries;
    frontMatter.userProperties = userProperties;
    frontMatter.isFavourite = isFavourite;
    QHTaskCreatedDates dates;
    dates.stampNew(entries, now);
    // The property is added only when there is a value to store, together with the complete line
    // that states it.
    if (const auto value = dates.value(entries)) {
        const QString key = QHTaskCreatedDates::frontMatterKey();
        frontMatter.preservedProperties.insert(key, { *value, { key + QStringLiteral(": ") + *value }, std::nullopt });
    }

    // A day and an id each give one fixed name; only a titled note gets another name when its
    // first choice is taken.
    const auto fileNameFor = [&]() {
        if (dailyDate)
            return QHDailyNoteService::dayKeyForStored(*dailyDate) + QStringLiteral(".md");
        if (isUntitled)
            return id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".md");
        return uniqueFilename(cleaned, folder);
    };
    // Another writer may take a free name between the look and the write: look again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString fileName = fileNameFor();
        const QString path = QDir(folder).filePath(fileName);
        // A ".daily" that is a link to a folder elsewhere is not written into.
        QHFileWrite::ensureLandsInside(path, root);
        // Worked out in each attempt because it depends on the final file name. Untitled and daily
        // notes are not locked, whatever the caller asked for, nor is a title that reads as
        // untitled once its copy number is ignored.
        frontMatter.nameLocked = nameLocked && !isUntitled && !dailyDate
            && !QHNoteFilename::isUntitledIgnoringCopySuffix(QFileInfo(fileName).completeBaseName());
        const QByteArray data = encode(frontMatter.serialize(normalised, modeFor(path)));
        bool created = false;
        // Creation reports a taken name as false instead of replacing the file, which is what lets
        // the loop look for another name.
        coordinated(path, [&](const QString &target) { created = QHFileCreate::exclusively(data, target); });
        if (created) {
            syncTaskRows(path, frontMatter, normalised);
            return path;
        }
        // The day's note already exists: it is the one to use, left as it is.
        if (dailyDate)
            return path;
        // The id gives the same name in every attempt, so another try could not succeed.
        if (isUntitled)
            throw QHSyncError::writeFailed(path, QHSystemError::fromErrno(EEXIST));
    }
    throw QHSyncError::writeFailed(folder, QHSystemError::fromErrno(EEXIST));
}

// Applies a new body, property changes and flags in one write. An empty transform keeps the body,
// and a flag without a value keeps what the file states. The transform runs while the file is
// held, on the body just read, so it works on the current text and not on an older copy.
void QHNoteFileService::updateNote(const QString &url, const BodyTransform &bodyTransform,
    const QMap<QString, std::optional<QString>> &propertyUpdates, std::optional<bool> isFavourite,
    std::optional<bool> isArchived)
{
    ensureCollectionWritable(url);
    ensureWriteStaysInCollection(url);
    QHFileFrontMatter written;
    QString writtenBody;
    coordinated(url, [&](const QString &u) {
        QString digest;
        QString fileText;
        const QHFileFrontMatter::Document document = readDocument(u, &digest, &fileText);
        // The read body in the same form as the new one, so that the lines it keeps compare equal.
        const QString read = normaliseIndentation(document.body);
        const QString body = bodyTransform ? normaliseIndentation(bodyTransform(document.body)) : read;
        QMap<QString, QString> properties = document.frontMatter.userProperties;
        for (auto it = propertyUpdates.cbegin(); it != propertyUpdates.cend(); ++it) {
            // A value, even an empty one, is stored; a missing value removes the property.
            if (it.value())
                properties.insert(it.key(), *it.value());
            else
                properties.remove(it.key());
        }
        // The stored entries are passed in so that tasks still in the body can keep their
        // identity; tasks that are new get the current time as their creation date.
        const auto entries = QHFileFrontMatter::deriveTaskEntries(body, document.frontMatter.taskEntries);
        QHFileFrontMatter frontMatter = document.frontMatter.stampingNewTasks(entries, QDateTime::currentDateTimeUtc());
        frontMatter.title = titleFromFileName(url);
        frontMatter.userProperties = properties;
        if (isFavourite)
            frontMatter.isFavourite = *isFavourite;
        if (isArchived)
            frontMatter.isArchived = *isArchived;
        // If the file no longer has the digest taken at the read, another writer came in between
        // and its text must not be overwritten.
        QHFileWrite::atomicallyIfUnchanged(encode(rewritten(frontMatter, fileText, read, body, modeFor(u))), u, digest);
        written = frontMatter;
        writtenBody = body;
    });
    // Reached only when the write succeeded, and run after the coordinator has let go of the file.
    syncTaskRows(url, written, writtenBody);
}

// Rewrites the front matter through the transform and leaves the body alone. The title is not
// reset to the file name here, and the task rows are not refreshed.
void QHNoteFileService::setFrontMatter(const QString &url, bool preserveMtime, const FrontMatterTransform &transform)
{
    ensureCollectionWritable(url);
    ensureWriteStaysInCollection(url);
    QUuid readID;
    QHFileFrontMatter written;
    QByteArray data;
    coordinated(url, [&](const QString &u) {
        QString digest;
        QString fileText;
        const QHFileFrontMatter::Document document = readDocument(u, &digest, &fileText);
        // The row is looked up by the id the file had before the transform, which could return
        // another one.
        readID = document.frontMatter.id;
        written = transform(document.frontMatter);
        // Must be read before the write, which gives the file a new time; it is put back once the
        // write has succeeded.
        const std::optional<QHFileTime> modified
            = preserveMtime ? qhContentModificationTime(u) : std::optional<QHFileTime>();
        // Passing the same body as old and new makes every body line count as kept, so the lines
        // stay byte for byte as they were.
        const QString text = rewritten(written, fileText, document.body, document.body, modeFor(u));
        try {
            data = encode(text);
        } catch (const QHNoteFileError &) {
            qCCritical(qhWriteDiag, "setFrontMatter: encoding failed for %s", qUtf8Printable(u));
            throw;
        }
        try {
            QHFileWrite::atomicallyIfUnchanged(data, u, digest);
        } catch (const QHError &error) {
            qCCritical(qhWriteDiag, "setFrontMatter: write failed for %s: %s", qUtf8Printable(u),
                qUtf8Printable(error.errorDescription()));
            throw;
        }
        qCDebug(qhWriteDiag, "setFrontMatter: wrote %s preserveMtime=%d", qUtf8Printable(u), int(preserveMtime));
        if (modified)
            qhSetContentModificationTime(u, *modified);
    });

    try {
        const auto context = indexContextFor(url);
        if (!context)
            return;
        const auto note = noteRow(*context, readID);
        if (!note)
            return;
        fillRow(*note, written, data);
        context->save();
    } catch (const QHModelError &) {
        // The write stands; the next refresh of the index brings the row up to date.
    }
}

// A note whose name is already locked is not rewritten, so its bytes and modification date stay
// the same.
void QHNoteFileService::lockName(const QString &url)
{
    ensureCollectionWritable(url);
    ensureWriteStaysInCollection(url);
    coordinated(url, [&](const QString &u) {
        QString digest;
        QString fileText;
        QHFileFrontMatter::Document document = readDocument(u, &digest, &fileText);
        if (document.frontMatter.nameLocked)
            return;
        document.frontMatter.nameLocked = true;
        QHFileWrite::atomicallyIfUnchanged(
            encode(rewritten(document.frontMatter, fileText, document.body, document.body, modeFor(u))), u, digest);
    });
}

// Expects the caller to hold the file and to have made the writability checks. The coordinated
// path is used to read and write the file, the note's own path for its title and its collection's
// index. No rank removes the entry for that tag path.
void QHNoteFileService::writeTagRank(const QString &coordinatedURL, const QString &noteURL, const QString &tagPath,
    const std::optional<QString> &rank, bool preserveMtime)
{
    const std::optional<QHFileTime> modified
        = preserveMtime ? qhContentModificationTime(coordinatedURL) : std::optional<QHFileTime>();
    QString digest;
    QString fileText;
    const QHFileFrontMatter::Document document = readDocument(coordinatedURL, &digest, &fileText);
    QMap<QString, QString> ranks = document.frontMatter.tagRanks;
    if (rank)
        ranks.insert(tagPath, *rank);
    else
        ranks.remove(tagPath);
    // An unchanged map ends here, without a write or an index update.
    if (ranks == document.frontMatter.tagRanks)
        return;
    QHFileFrontMatter frontMatter = document.frontMatter;
    frontMatter.title = titleFromFileName(noteURL);
    frontMatter.tagRanks = ranks;
    const QByteArray data
        = encode(rewritten(frontMatter, fileText, document.body, document.body, modeFor(coordinatedURL)));
    QHFileWrite::atomicallyIfUnchanged(data, coordinatedURL, digest);
    if (modified)
        qhSetContentModificationTime(coordinatedURL, *modified);

    try {
        const auto context = indexContextFor(noteURL);
        if (!context)
            return;
        const auto note = noteRow(*context, frontMatter.id);
        if (!note)
            return;
        note->setTagRanks(ranks);
        // The row's digest must follow the write, otherwise the index would still describe the
        // bytes from before the rank changed.
        note->setFileDigest(QHFileFrontMatter::computeRawDigest(data));
        context->save();
    } catch (const QHModelError &) {
        // The write stands; the row follows at the next refresh.
    }
}

void QHNoteFileService::setTagRank(
    const QString &url, const QString &tagPath, const std::optional<QString> &rank, bool preserveMtime)
{
    ensureCollectionWritable(url);
    ensureWriteStaysInCollection(url);
    coordinated(url, [&](const QString &u) { writeTagRank(u, url, tagPath, rank, preserveMtime); });
}

// Gives the notes ascending ranks in the order of the list, replacing any rank they had for this
// tag path. An exception part way leaves the earlier files with their new ranks, and the caller
// gets no map.
QHash<QUuid, QString> QHNoteFileService::seedTagRanks(const QList<QHTagRankSeed> &notes, const QString &tagPath)
{
    if (notes.isEmpty())
        return {};
    // Checks every note before the first write, so a collection that is read-only from the start
    // changes no file at all.
    for (const QHTagRankSeed &seed : notes)
        ensureCollectionWritable(seed.url);
    QList<QString> ranks;
    ranks.reserve(notes.size());
    // Each rank is derived from the one before it: three notes get first(), the rank after that,
    // and the rank after the second.
    for (qsizetype i = 0; i < notes.size(); ++i)
        ranks.append(i == 0 ? QHRank::first() : QHRank::after(ranks.last()));

    QHash<QUuid, QString> result;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const QHTagRankSeed &seed = notes[i];
        // The collection may have turned read-only while earlier notes were written.
        ensureCollectionWritable(seed.url);
        ensureWriteStaysInCollection(seed.url);
        coordinated(seed.url, [&](const QString &u) { writeTagRank(u, seed.url, tagPath, ranks[i], true); });
        result.insert(seed.noteID, ranks[i]);
    }
    return result;
}

// Moves the file without replacing anything at the destination; both collections must be writable.
void QHNoteFileService::moveNote(const QString &source, const QString &destination)
{
    ensureCollectionWritable(source);
    ensureCollectionWritable(destination);
    // Both paths are held, always in the same order, so two opposite moves cannot wait on each other.
    const bool sourceFirst
        = QHFileCoordinator::coordinationKey(source) <= QHFileCoordinator::coordinationKey(destination);
    // Moving A to B and B to A both hold the path with the smaller key first, so the second move
    // waits at the outer step while holding nothing.
    const QString &outer = sourceFirst ? source : destination;
    const QString &inner = sourceFirst ? destination : source;
    coordinated(outer, [&](const QString &) {
        coordinated(inner, [&](const QString &) { QHFileCreate::moveWithoutReplacing(source, destination); });
    });
}

// Removes the file at once, past any trash. A folder goes with everything in it; a link is removed
// itself and its target stays.
void QHNoteFileService::deleteNotePermanently(const QString &url)
{
    ensureCollectionWritable(url);
    coordinated(url, [&](const QString &u) {
        const std::filesystem::path path(QFile::encodeName(u).toStdString());
        std::error_code error;
        // The status is taken without following links, so a link with a missing target can still
        // be deleted. The check is needed because remove_all treats a missing path as success.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            throw QHSystemError::fromErrno(ENOENT);
        std::filesystem::remove_all(path, error);
        if (error)
            throw QHSystemError::fromErrno(error.value());
    });
}
