/*
 * Fills an open document from its file. The type and extension pick the reader: an outline goes
 * through the installed outline files, while other text is read as a note with front matter or as
 * plain outside Markdown. A note whose block lost its id or date is salvaged from the block's
 * remains and the note's index row. The identity held before the read is passed to the Markdown
 * readers, so a reload can keep it; outlines take a new one. Readers change the document's fields
 * in place, and the text they leave becomes the common ancestor for later merges.
 */
#include "QHDocument.h"

#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Lexer/Paragraph.h"
#include "QHCore/NoteFiles/QHBikeOpenOutlines.h"
#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Documents/QHDocumentError.h"
#include "Quillhive/Documents/QHDocumentIndex.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/QHEditorModel.h"
#include "Quillhive/Documents/QHOutlineFiles.h"

#include <QFileInfo>

#include <future>

bool QHDocument::openNextAsPlainExternal = false;

// What the salvage takes from the index row of the note.
struct QHDocument::CachedNoteSnapshot {
    QUuid id;
    QDateTime creationDate;
    // Compared with the hash of the salvaged body to tell whether the row describes the same text;
    // an empty one matches nothing.
    QString contentHash;
    std::optional<QDateTime> dailyDate;
    QMap<QString, QString> userProperties;
    qint64 lastCursorLocation = 0;
    // Pairs of paragraph index and task id, meaningful only for the text the row was made from.
    QList<std::pair<qint64, QUuid>> taskEntries;
};

namespace {

// Returns the file's bytes or throws cannotRead. A read error is caught inside the callback and
// rethrown after the coordination has ended, so no exception passes through the coordinator.
QByteArray readBytes(const QString &path)
{
    QByteArray bytes;
    std::optional<QHSystemError> failure;
    const auto refused = QHFileCoordinator::coordinateReading(path, [&](const QString &readPath) {
        try {
            bytes = QHRegularFile::readAll(readPath);
        } catch (const QHSystemError &error) {
            failure = error;
        }
    });
    // A refusal by the coordinator replaces any error the callback stored.
    if (refused)
        failure = *refused;
    if (failure)
        throw QHDocumentError::cannotRead(path, failure->errorDescription());
    return bytes;
}

// From this size on, a file's digest is taken on a thread of its own while its text is read.
constexpr qsizetype kConcurrentDigestBytes = 512 * 1024;

// Runs the full parse only to learn whether it throws; the result is dropped. readMarkdown uses it
// to keep an outside file with a broken block plain.
bool parses(const QString &text)
{
    try {
        QHFileFrontMatter::parseDocument(text);
        return true;
    } catch (const QHSyncError &) {
        return false;
    }
}

// When the file came to be, for a note whose front matter does not say.
QDateTime fileCreationDate(const QString &path)
{
    // Some file systems record no birth time; the current time stands in then.
    const QDateTime born = QFileInfo(path).birthTime();
    return born.isValid() ? born.toUTC() : QDateTime::currentDateTimeUtc();
}

// The index row of the file at the path, read by `read`.
template <typename Read> auto withNoteAt(const QString &path, Read read)
{
    // The row may hold the path as given or in its standardized form, so either spelling matches.
    const QString standardized = QHPath::standardized(path);
    return QHDocumentIndex::readNote(path,
        QHPredicate::equal(QStringLiteral("fileURL"), path)
            || QHPredicate::equal(QStringLiteral("fileURL"), standardized),
        read);
}

} // namespace

QHDocument::QHDocument(QObject *parent)
    : QHBaseDocument(parent)
    , createdDate(QDateTime::currentDateTimeUtc())
{
    // Undoes the registration made by readOutline and fileURLDidChange, so that a closed document
    // no longer counts as an open outline.
    connect(this, &QHBaseDocument::documentClosed, this, [this] { QHBikeOpenOutlines::shared().remove(this); });
}

// ---- Reading ----

void QHDocument::readFromURL(const QString &path, const QString &type)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    const std::optional<QHBikeContainer> container = QHBikeContainers::of(extension);

    QByteArray bytes;
    // A package is a folder, so its text comes through the outline files; every other file is read
    // directly.
    if (container && QHBikeContainers::isPackage(*container)) {
        const std::shared_ptr<QHOutlineFiles> outlines = QHOutlineFiles::installed();
        if (!outlines)
            throw QHDocumentError::outlinesUnsupported(path);
        bytes = outlines->readPackageText(path);
    } else {
        bytes = readBytes(path);
    }
    // Taken before a reader overwrites noteID.
    const std::optional<QUuid> prior = noteID;

    // The html type counts only together with the "html" extension: a file "page.htm" of that
    // type, if no container claims "htm", is read as Markdown.
    const bool outline = type == QHDocumentTypes::bike || type == QHDocumentTypes::biked
        || type == QHDocumentTypes::htmld || (type == QHDocumentTypes::html && extension == u"html") || container;
    if (outline)
        readOutline(path, bytes, extension);
    else
        readMarkdown(path, bytes, prior);
    // Reached only when the reader did not throw, so a failed read keeps the earlier ancestor.
    m_textLastReadOrWritten = documentText;
}

void QHDocument::readMarkdown(const QString &path, const QByteArray &bytes, const std::optional<QUuid> &prior)
{
    // Copied and cleared before decoding can throw; otherwise a failed open would leave the flag
    // set for the next, unrelated file.
    const bool openAsPlain = openNextAsPlainExternal;
    openNextAsPlainExternal = false;

    // Bytes that are not UTF-8 hold no text we could show; an empty text in their place would
    // replace the file at the next save.
    // The digest of a large file is taken beside the decoding and the parse, which need it not.
    std::future<QString> digest
        = std::async(bytes.size() > kConcurrentDigestBytes ? std::launch::async : std::launch::deferred,
            [&bytes] { return QHFileFrontMatter::computeRawDigest(bytes); });
    QString reason;
    std::optional<QString> text = QHNoteFileText::decode(bytes, &reason);
    if (!text)
        throw QHDocumentError::notUTF8Text(path, reason);

    // The place decides first: inside a collection the file is read as a note even when a plain
    // read was asked for. Outside, it is a note only if nobody asked for plain, the document was
    // not already plain, and its block has our key and parses. A document once read as plain
    // therefore stays plain on reload there.
    if (QHCollectionStore::shared().isURLInsideAnyCollection(path)) {
        readNote(path, std::move(*text), prior);
    } else if (!openAsPlain && !isExternalPlain && QHFileFrontMatter::hasQuillhiveFrontMatterKey(*text)
        && parses(*text)) {
        readNote(path, std::move(*text), prior);
    } else {
        readPlain(path, *text, prior);
    }
    // Waits for the digest thread, or computes the digest here for files of up to 524288 bytes. If
    // a throw above leaves early, the future's destructor waits for a started thread, so its
    // reference to the bytes stays valid.
    setLastKnownContentDigest(digest.get());
}

void QHDocument::readPlain(const QString &path, const QString &text, const std::optional<QUuid> &prior)
{
    isExternalPlain = true;
    noteID = prior.value_or(QUuid::createUuid());
    // Splits the text into what the editor shows and what is remembered of the file's own lines;
    // both halves must come from the same read.
    QHKeptLines::Opening opening = QHKeptLines::opening(text);
    documentText = std::move(opening.editorText);
    externalLines = std::move(opening.memory);
    noteTitle = QHNoteFilename::stem(path);
    frontMatterRecoveryLevel = FrontMatterRecoveryLevel::none;
}

void QHDocument::readNote(const QString &path, QString text, const std::optional<QUuid> &prior)
{
    noteTitle = QHNoteFilename::displayName(path);
    // Cleared on each note read, so that only a salvage in this read can set it again.
    m_writesFrontMatterAnew = false;

    // A note of our own takes the text for its body; the other kinds leave it for what follows.
    QHFileFrontMatter::NoteText note = QHFileFrontMatter::takeNote(text, QUuid());
    switch (note.kind) {
    case QHFileFrontMatter::NoteText::Kind::own:
        createdDate = note.frontMatter.created;
        break;
    case QHFileFrontMatter::NoteText::Kind::foreign:
        // A block with our body digest that lost its id or date is ours and damaged; without the
        // digest it is hand-made or another application's, which is no damage, whatever of our
        // keys (an id, task ids) it holds.
        if (note.frontMatter.contentHash) {
            // The salvage sets the fields itself; the assignments after the switch must not run
            // over its results.
            salvage(path, text, prior);
            return;
        }
        if (note.frontMatter.id.isNull())
            note.frontMatter.id = placeID(path);
        createdDate = note.hasCreated ? note.frontMatter.created : fileCreationDate(path);
        break;
    // An unclosed block is treated as no block: the whole text, its opening lines included,
    // becomes the body.
    case QHFileFrontMatter::NoteText::Kind::unclosed:
    case QHFileFrontMatter::NoteText::Kind::plain:
        readWithoutFrontMatter(path, text, prior);
        return;
    }
    QHFileFrontMatter &fm = note.frontMatter;
    // The id in the file wins over the one held before, so a reload can change noteID.
    noteID = fm.id;
    documentText = std::move(note.body);
    foldedIndices = std::move(fm.foldedIndices);
    cursorIndex = fm.cursorIndex;
    dailyDate = fm.dailyDate;
    taskEntries = std::move(fm.taskEntries);
    userProperties = std::move(fm.userProperties);
    preservedProperties = std::move(fm.preservedProperties);
    nameLocked = fm.nameLocked;
    tagRanks = std::move(fm.tagRanks);
    frontMatterRecoveryLevel = FrontMatterRecoveryLevel::none;
}

// Rebuilds a note from a damaged block. Without an index row the block alone supplies the fields
// (corrupted). With one, the row gives id and creation date, and the body's hash decides whether
// paragraph positions can be restored (silent) or must be dropped (partial). Text with no
// recoverable block is read as having none.
void QHDocument::salvage(const QString &path, const QString &text, const std::optional<QUuid> &prior)
{
    if (!QHUnicode::trimmedWhitespaceAndNewlines(text).startsWith(QStringLiteral("---"))) {
        readWithoutFrontMatter(path, text, prior);
        return;
    }
    std::optional<QHFileFrontMatter::Salvage> salvaged = QHFileFrontMatter::extractSalvageableFields(text);
    if (!salvaged) {
        readWithoutFrontMatter(path, text, prior);
        return;
    }
    QHFileFrontMatter::SalvagedFields &block = salvaged->fields;
    documentText = std::move(salvaged->body);
    const QString hash = QHFileFrontMatter::computeContentHash(documentText);
    // The next save writes the block anew from what was recovered here.
    m_writesFrontMatterAnew = true;

    const std::optional<CachedNoteSnapshot> snapshot = cachedNoteSnapshot(path);
    if (!snapshot) {
        // The block's own id comes first, then the one the open document had, then the id of the
        // place.
        noteID = block.id ? *block.id : prior ? *prior : placeID(path);
        createdDate = block.created.value_or(QDateTime::currentDateTimeUtc());
        dailyDate = block.dailyDate;
        taskEntries = block.taskEntries.value_or(QList<TaskEntry>());
        foldedIndices = block.foldedIndices.value_or(QList<qint64>());
        cursorIndex = block.cursorIndex.value_or(0);
        userProperties = std::move(block.userProperties);
        preservedProperties = std::move(block.preservedProperties);
        frontMatterRecoveryLevel = FrontMatterRecoveryLevel::corrupted;
        return;
    }

    noteID = snapshot->id;
    createdDate = snapshot->creationDate;
    dailyDate = block.dailyDate ? block.dailyDate : snapshot->dailyDate;
    // The properties come from one side as a whole; block and index are never mixed key by key.
    if (!block.userProperties.isEmpty()) {
        userProperties = std::move(block.userProperties);
        preservedProperties = std::move(block.preservedProperties);
    } else {
        // The index's properties stand; no stale property line of the block outlives them.
        userProperties = snapshot->userProperties;
        preservedProperties = keepingReservedKeys(block.preservedProperties);
    }
    // An equal hash means the body is the one the index saw, so the row's paragraph indices still
    // point at the right tasks.
    if (!snapshot->contentHash.isEmpty() && snapshot->contentHash == hash) {
        taskEntries.clear();
        for (const auto &[paragraphIndex, id] : snapshot->taskEntries)
            taskEntries.append(TaskEntry { paragraphIndex, id, std::nullopt });
        foldedIndices = block.foldedIndices.value_or(QList<qint64>());
        cursorIndex = block.cursorIndex.value_or(snapshot->lastCursorLocation);
        frontMatterRecoveryLevel = FrontMatterRecoveryLevel::silent;
    } else {
        // The body differs from the indexed one, so stored positions may be off: with one line
        // added at the top, an entry for paragraph 3 would land on what was paragraph 2.
        taskEntries.clear();
        foldedIndices.clear();
        cursorIndex = 0;
        frontMatterRecoveryLevel = FrontMatterRecoveryLevel::partial;
    }
}

void QHDocument::readWithoutFrontMatter(const QString &path, const QString &text, const std::optional<QUuid> &prior)
{
    noteID = prior ? *prior : placeID(path);
    createdDate = QDateTime::currentDateTimeUtc();
    documentText = QHFileFrontMatter::spacesToTabs(text);
    // The document may have been read before; what an earlier front matter left in these fields
    // must not stay with a text that has none.
    foldedIndices.clear();
    taskEntries.clear();
    cursorIndex = 0;
    userProperties.clear();
    preservedProperties.clear();
    frontMatterRecoveryLevel = FrontMatterRecoveryLevel::none;
}

std::optional<QHDocument::CachedNoteSnapshot> QHDocument::cachedNoteSnapshot(const QString &path) const
{
    // Copies the values out while the row is at hand, so the caller never touches the row itself;
    // none when the index has no row for the path.
    return withNoteAt(path, [](const QHNote &row) {
        CachedNoteSnapshot snapshot;
        snapshot.id = row.id();
        snapshot.creationDate = row.creationDate();
        snapshot.contentHash = row.contentHash();
        snapshot.dailyDate = row.dailyDate();
        snapshot.userProperties = row.userProperties();
        snapshot.lastCursorLocation = row.lastCursorLocation();
        for (const std::shared_ptr<QHTask> &task : row.tasks())
            snapshot.taskEntries.append({ task->paragraphIndex(), task->id() });
        return snapshot;
    });
}

QUuid QHDocument::placeID(const QString &path) const
{
    // The index is asked first, so a note it already lists keeps its id; only then is one derived
    // from the paths.
    if (const std::optional<QUuid> known = withNoteAt(path, [](const QHNote &row) { return row.id(); }))
        return *known;
    const std::optional<QHCollectionRecord> collection = QHCollectionStore::shared().collectionContaining(path);
    return QHFileFrontMatter::pathID(collection ? collection->path : QString(), path);
}

void QHDocument::readOutline(const QString &path, const QByteArray &bytes, const QString &extension)
{
    const std::shared_ptr<QHOutlineFiles> outlines = QHOutlineFiles::installed();
    if (!outlines)
        throw QHDocumentError::outlinesUnsupported(path);
    QHOutlineFiles::Loaded loaded = outlines->load(bytes, true);
    // An HTML file counts as an outline only if the loader found a root id in it. The check stands
    // before the first assignment, so a refused file leaves the document's fields as they were.
    if ((extension == u"html" || extension == u"htmld") && (!loaded.roundTrip || !loaded.roundTrip->rootID()))
        throw QHDocumentError::htmlIsNotAnOutline(path);

    isExternalBike = true;
    QHBikeOpenOutlines::shared().setPath(this, path);
    isBikedPackage = extension == u"biked" || extension == u"htmld";
    externalRoundTrip = std::move(loaded.roundTrip);
    // These describe the paragraphs of the previous text; the editor hands over new ones through
    // setExternalLines.
    externalLineIDs.reset();
    externalLineLengths.reset();
    noteID = QUuid::createUuid();
    createdDate = QDateTime::currentDateTimeUtc();
    documentText = std::move(loaded.markdown);
    noteTitle = QHNoteFilename::stem(path);
    frontMatterRecoveryLevel = FrontMatterRecoveryLevel::none;
    setLastKnownContentDigest(QHFileFrontMatter::computeRawDigest(bytes));
}

void QHDocument::fileURLDidChange()
{
    // A closed document has left the list of open outlines, and setting its path would enter it
    // again.
    if (isExternalBike && !isClosed())
        QHBikeOpenOutlines::shared().setPath(this, fileURL().value_or(QString()));
}

void QHDocument::setExternalLines(const std::optional<QList<Paragraph>> &paragraphs)
{
    if (!paragraphs) {
        externalLineIDs.reset();
        externalLineLengths.reset();
        return;
    }
    QList<QUuid> ids;
    QList<qint64> lengths;
    ids.reserve(paragraphs->size());
    lengths.reserve(paragraphs->size());
    for (const Paragraph &paragraph : *paragraphs) {
        ids.append(paragraph.id);
        // A paragraph without text counts as 0 rather than being skipped, so entry i of both lists
        // means the same paragraph: "Plan" followed by one without text gives 4 and 0.
        lengths.append(paragraph.text ? paragraph.text->size() : 0);
    }
    externalLineIDs = std::move(ids);
    externalLineLengths = std::move(lengths);
}

// Used by the salvage when the index supplies the user properties: reserved entries of the block
// survive, all others are left out.
QMap<QString, QHDocument::PreservedProperty> QHDocument::keepingReservedKeys(
    const QMap<QString, PreservedProperty> &properties)
{
    QMap<QString, PreservedProperty> kept;
    const QSet<QString> &reserved = QHFileFrontMatter::reservedFrontMatterKeys();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        if (reserved.contains(it.key()))
            kept.insert(it.key(), it.value());
    return kept;
}
