// The note document's write: its fields turned into the bytes of a note file (front matter and
// body), of an outline, or of an outside Markdown file, each keeping the bytes of the lines the
// user did not change.

#include "QHDocument.h"

#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHLineEnds.h"
#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/NoteFormat/QHOwnFileContent.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Documents/QHDocumentError.h"
#include "Quillhive/Documents/QHDocumentIndex.h"
#include "Quillhive/Documents/QHEditorModel.h"
#include "Quillhive/Documents/QHOutlineFiles.h"

#include <QFileInfo>

#include <functional>

namespace {

struct NoteFlags {
    bool isFavourite = false;
    bool isArchived = false;
    bool isBook = false;
};

// The flags of the note's index row; none when the index has no row for it.
std::optional<NoteFlags> indexFlags(const QString &path, const QUuid &id)
{
    return QHDocumentIndex::readNote(path, QHPredicate::equal(QStringLiteral("id"), id), [](const QHNote &row) {
        return NoteFlags { row.isFavourite(), row.status() == QStringLiteral("archived"), row.isBook() };
    });
}

// The front matter and body of a note file's text, when it has a block.
std::optional<QHFileFrontMatter::NoteText> noteText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QHFileFrontMatter::NoteText note = QHFileFrontMatter::readNote(*text, QUuid());
    if (!note.hasBlock())
        return std::nullopt;
    return note;
}

std::optional<QString> textOf(const std::optional<QByteArray> &bytes)
{
    return bytes ? QHNoteFileText::decode(*bytes) : std::nullopt;
}

bool isEmptyText(const QString &text)
{
    return QHUnicode::trimmedWhitespaceAndNewlines(text).isEmpty();
}

// What the write of a note takes from its document on the main thread.
struct NoteSnapshot {
    // Every field but the flags, which the write looks up.
    QHFileFrontMatter frontMatter;
    QString body;
    // The body as the document last read or wrote it: the editor's form of the file's body then.
    std::optional<QString> bodyReadOrWritten;
    QHCollectionMode mode = QHCollectionMode::quillhive;
    // The block was salvaged: it is written anew rather than over the lines in the file.
    bool writesAnew = false;
    // Every property edit is on disk already.
    bool propertiesOnDisk = true;
    std::optional<QString> file;
};

// The body to write over the file's: every line the user did not change as the file has it, line
// break included. The file's lines stand for the editor's only while the file still reads as the
// body the document last read or wrote; `onDisk` reads it when that is not plain from the bytes.
QString keptBody(const NoteSnapshot &note, const QString &existingText,
    const std::function<const QHFileFrontMatter::NoteText &()> &onDisk)
{
    const std::optional<QString> &then = note.bodyReadOrWritten;
    if (!then || (QHFileFrontMatter::fileBody(existingText) != *then && onDisk().body != *then))
        return note.body;
    return QHKeptLines::noteBody(existingText, *then, note.body);
}

// The write of a note file, off the main thread. False when there is nothing to write: a file
// without front matter of ours, whose body and properties the user has not changed, is kept as
// it is (the document counts as saved); the first real change gives it our block.
bool writeNoteFile(const NoteSnapshot &note, QHSafeWrite &safe)
{
    const std::optional<QString> existingText = textOf(safe.currentContents());
    // The file being replaced as a note, read only when it is needed.
    std::optional<QHFileFrontMatter::NoteText> parsed;
    const auto onDisk = [&]() -> const QHFileFrontMatter::NoteText & {
        if (!parsed)
            parsed = QHFileFrontMatter::readNote(*existingText, QUuid());
        return *parsed;
    };
    const auto replaced = [&]() -> std::optional<QHFileFrontMatter::NoteText> {
        if (!existingText || !onDisk().hasBlock())
            return std::nullopt;
        return onDisk();
    };
    // Properties changed quietly (a collection-wide rename keeps the note's date) are still a
    // change to write, so the block's properties are compared, not only the edit count.
    if (existingText && !note.writesAnew && note.propertiesOnDisk
        && onDisk().kind != QHFileFrontMatter::NoteText::Kind::own && onDisk().body == note.body
        && onDisk().frontMatter.userProperties == note.frontMatter.userProperties) {
        safe.keep();
        return false;
    }

    // The flags are the index's; without a row, those of the front matter being replaced.
    QHFileFrontMatter fm = note.frontMatter;
    NoteFlags flags;
    if (const std::optional<NoteFlags> indexed = indexFlags(safe.path(), fm.id))
        flags = *indexed;
    else if (const auto &old = replaced())
        flags = { old->frontMatter.isFavourite, old->frontMatter.isArchived, old->frontMatter.isBook };
    fm.isFavourite = flags.isFavourite;
    fm.isArchived = flags.isArchived;
    fm.isBook = flags.isBook;

    // A block another application wrote keeps its lines; a salvaged block is written anew.
    QString text;
    if (existingText) {
        const QString body = keptBody(note, *existingText, onDisk);
        const QString digest = QHFileFrontMatter::computeContentHash(note.body);
        text = note.writesAnew ? fm.serialize(body, note.mode, QHLineEnds::mostCommon(*existingText), digest)
                               : fm.serializeOver(*existingText, body, note.mode, digest);
    } else {
        text = fm.serialize(note.body, note.mode);
    }
    // A lone surrogate has no UTF-8 form; a replacement character in its place would change the
    // note.
    if (!QStringView(text).isValidUtf16())
        throw QHDocumentError::encodingFailed();
    const QByteArray bytes = text.toUtf8();

    // A save that leaves the body and the properties as they are on disk (folds, cursor, task
    // ids) keeps the note's modification date.
    const bool writesItsFile = note.file && QHPath::standardized(*note.file) == QHPath::standardized(safe.path());
    std::optional<QHFileTime> keptTime;
    if (note.propertiesOnDisk && note.file) {
        std::optional<QHFileFrontMatter::NoteText> before;
        if (writesItsFile) {
            before = replaced();
        } else {
            try {
                before = noteText(QHNoteFileText::decode(QHRegularFile::readAll(*note.file)));
            } catch (const QHSystemError &) {
            }
        }
        if (before && before->body == note.body)
            keptTime = qhContentModificationTime(*note.file);
    }

    const QString digest = safe.replace(bytes);
    if (note.file && !writesItsFile && QFileInfo(*note.file).suffix().toLower() == u"md")
        QHOwnFileContent::recordDigest(digest, *note.file);
    if (keptTime)
        qhSetContentModificationTime(safe.path(), *keptTime);
    return true;
}

} // namespace

QHDocumentWrite QHDocument::writeToURL(const QString &path, const QString &)
{
    if (editorModel)
        editorModel->handStateToDocument();
    const std::optional<QHCollectionRecord> collection = QHDocumentIndex::collectionFor(fileURL().value_or(path));
    if (!isExternalBike && !isExternalPlain && collection && collection->mode == QHCollectionMode::readOnly)
        throw QHDocumentError::readOnlyCollection();
    // While a conflict with an outside change is held, saves over the file keep the user's side
    // in the version store and leave the other program's text in the file.
    const std::optional<SaveOperation> operation = runningSaveOperation();
    const std::optional<QString> own = fileURL();
    if (holdsConflict() && own && QHPath::standardized(*own) == QHPath::standardized(path) && operation
        && (*operation == SaveOperation::save || *operation == SaveOperation::autosaveInPlace))
        return writeHeldConflict();
    QHDocumentWrite write = isExternalBike ? writeOutline(path)
        : isExternalPlain                  ? writePlain()
                          : writeNote(path, collection ? collection->mode : QHCollectionMode::quillhive);
    // What the file now holds is the ground an outside change is later merged on.
    write.didWrite = [this, text = documentText, didWrite = std::move(write.didWrite)](const QString &digest) {
        if (didWrite)
            didWrite(digest);
        m_textLastReadOrWritten = text;
    };
    return write;
}

QHDocumentWrite QHDocument::writeNote(const QString &path, QHCollectionMode mode)
{
    const QString destination = saveDestinationURL.value_or(path);
    const QString stem = QHNoteFilename::stem(destination);
    userPropertyEditsWriting = userPropertyEdits;

    QHFileFrontMatter fm;
    // A document without an identity gets one for this file only.
    fm.id = noteID.value_or(QUuid::createUuid());
    fm.created = createdDate;
    fm.title = QHNoteFilename::isUUIDBasename(stem) ? QStringLiteral("Untitled") : stem;
    fm.foldedIndices = foldedIndices;
    fm.cursorIndex = cursorIndex;
    fm.dailyDate = dailyDate;
    fm.taskEntries = taskEntries;
    fm.userProperties = userProperties;
    fm.nameLocked = nameLocked;
    fm.tagRanks = tagRanks;
    fm.preservedProperties = preservedProperties;
    // The task days the editor keeps are written under their entry.
    if (const std::optional<QString> days = taskCreatedDates.value(taskEntries)) {
        const QString key = QHTaskCreatedDates::frontMatterKey();
        fm.preservedProperties.insert(key, PreservedProperty { *days, { key + QStringLiteral(": ") + *days }, {} });
    }

    NoteSnapshot note { std::move(fm), documentText, m_textLastReadOrWritten, mode, m_writesFrontMatterAnew,
        userPropertyEdits == userPropertyEditsSaved, fileURL() };
    QHDocumentWrite write;
    write.perform = [note = std::move(note)](QHSafeWrite &safe) { return writeNoteFile(note, safe); };
    write.didWrite = [this](const QString &) { foldStateDirty = false; };
    return write;
}

QHDocumentWrite QHDocument::writePlain()
{
    const QString text = documentText;
    const std::optional<QHKeptLines> memory = externalLines;
    // Nothing that was not written is reported saved: an autosave of an empty text writes
    // nothing and leaves the document edited; an explicit save writes it.
    const std::optional<SaveOperation> operation = runningSaveOperation();
    const bool writesEmpty = !operation || !isAutosave(*operation);
    auto newMemory = std::make_shared<std::optional<QHKeptLines>>();

    QHDocumentWrite write;
    write.perform = [text, memory, writesEmpty, newMemory](QHSafeWrite &safe) {
        QString fileText;
        if (memory) {
            QHKeptLines::Saving saving = memory->saving(text, QHKeptLines::NewLines::fileIndentation);
            fileText = std::move(saving.fileText);
            *newMemory = std::move(saving.memory);
        } else {
            fileText = QHFileFrontMatter::tabsToSpaces(text);
        }
        if (isEmptyText(fileText) && !writesEmpty)
            return false;
        if (!QStringView(fileText).isValidUtf16())
            throw QHDocumentError::encodingFailed();
        safe.replace(fileText.toUtf8());
        return true;
    };
    write.didWrite = [this, newMemory](const QString &) {
        if (*newMemory)
            externalLines = std::move(*newMemory);
    };
    return write;
}

QHDocumentWrite QHDocument::writeOutline(const QString &path)
{
    const std::shared_ptr<QHOutlineFiles> outlines = QHOutlineFiles::installed();
    if (!outlines)
        throw QHDocumentError::outlinesUnsupported(path);
    const std::optional<SaveOperation> operation = runningSaveOperation();
    const bool writesEmpty = !operation || !isAutosave(*operation);
    if (isEmptyText(documentText) && !writesEmpty)
        return QHDocumentWrite { [](QHSafeWrite &) { return false; }, {} };
    // Without what the outline held beyond its text, a write would lose its rows' identities.
    if (!externalRoundTrip)
        throw QHDocumentError::outlineDataMissing(path);

    const QString text = documentText;
    const std::optional<QList<QUuid>> lineIDs = externalLineIDs;
    const std::optional<QList<qint64>> lineLengths = externalLineLengths;
    std::shared_ptr<QHOutlineRoundTrip> roundTrip = externalRoundTrip->clone();
    const std::optional<QHBikeContainer> container = QHBikeContainers::ofPath(path);
    const bool package = isBikedPackage && container && QHBikeContainers::isPackage(*container);

    QHDocumentWrite write;
    write.perform = [outlines, text, lineIDs, lineLengths, roundTrip, package](QHSafeWrite &safe) {
        const QByteArray bytes = outlines->serialize(text, lineIDs, lineLengths, *roundTrip);
        if (package) {
            const QString inner = QHBikeContainers::textPath(safe.path()).value_or(safe.path());
            safe.replaceUsing(bytes, inner, [&] { outlines->writePackageText(bytes, safe.path()); });
        } else {
            safe.replace(bytes);
        }
        return true;
    };
    write.didWrite = [this, roundTrip](const QString &) { externalRoundTrip = roundTrip; };
    return write;
}
