/*
 * Finds, reads, merges and writes board files, with the file system as the only lasting state
 * apart from one test hook. load sorts what it finds into four outcomes; resolveSave takes the
 * same look before a save and remembers the digest of the bytes it saw. save then writes only if
 * that digest still holds, and otherwise starts over with a new decision. create, saveBeside and
 * rename share one pattern: pick a free name with uniqueURL, claim it without replacing anything,
 * and pick again if another file got there first.
 */
#include "QHCore/Whiteboards/QHWhiteboardStore.h"

#include "QHCore/Whiteboards/QHWhiteboardReferences.h"

#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHSyncError.h"

#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHUnicode.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>

namespace {

// A file name holds at most 255 bytes.
constexpr qsizetype fileNameBytes = 255;

// Only the last suffix counts, in any case: Plan.v2.CANVAS gives canvas, Plan.canvas.txt gives
// txt.
QString extensionOf(const QString &name)
{
    return QFileInfo(name).suffix().toLower();
}

// The hook holds no function until a test sets one, and save skips an empty one.
QHWhiteboardStore::BeforeWrite &beforeWrite()
{
    static QHWhiteboardStore::BeforeWrite hook;
    return hook;
}

// Any QHError counts as not readable now, so callers cannot tell a file awaiting download from
// another read failure: load reports notDownloaded and resolveSave defers.
std::optional<QByteArray> readIfHere(const QString &path)
{
    try {
        return QHFileAvailability::dataIfSafeToReadNow(path);
    } catch (const QHError &) {
        return std::nullopt;
    }
}

} // namespace

bool QHWhiteboardStore::isBoard(const QString &path)
{
    return extensionOf(path) == fileExtension;
}

QList<QHWhiteboardFile> QHWhiteboardStore::list(const QString &folder)
{
    // Hidden entries are asked for because the placeholders start with a dot; the order does not
    // matter here, as the boards are sorted at the end.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    QList<QHWhiteboardFile> boards;
    QSet<QString> seen;
    for (const QString &entry : names) {
        QString name = entry;
        if (name.startsWith(u'.')) {
            // A placeholder wraps the real name in a leading dot and the seven characters of
            // .icloud, eight in all: .Plan.canvas.icloud has 19 characters, and the 11 after the
            // dot are Plan.canvas. A name of eight characters or fewer has nothing left inside.
            // Other dot files are skipped.
            if (!name.endsWith(QLatin1String(".icloud")) || name.size() <= 8)
                continue;
            name = name.mid(1, name.size() - 8);
        }
        // A board and its placeholder may both be in the folder; the second one met is dropped.
        if (!isBoard(name) || seen.contains(name))
            continue;
        seen.insert(name);
        boards.append(QHWhiteboardFile::at(QDir(folder).filePath(name)));
    }
    const QCollator order = QHNameOrder::localizedStandard();
    std::stable_sort(boards.begin(), boards.end(),
        [&order](const QHWhiteboardFile &a, const QHWhiteboardFile &b) { return order.compare(a.name, b.name) < 0; });
    return boards;
}

QHWhiteboardStore::LoadResult QHWhiteboardStore::load(const QString &path)
{
    LoadResult result;
    if (!QHFileAvailability::isAtItsPlace(path))
        return result;
    const std::optional<QByteArray> bytes = readIfHere(path);
    if (!bytes) {
        result.which = LoadResult::Case::notDownloaded;
        return result;
    }
    try {
        result.document = QHCanvasDocument::decode(*bytes);
    } catch (const QHCanvasDecodeError &) {
        result.which = LoadResult::Case::damaged;
        return result;
    }
    result.which = LoadResult::Case::loaded;
    result.bytes = *bytes;
    return result;
}

QHWhiteboardStore::SaveDecision QHWhiteboardStore::resolveSave(const QHCanvasDocument &mine, const QHCanvasDocument &base,
    const std::optional<QByteArray> &lastBytes, const QString &path)
{
    SaveDecision decision;
    if (!QHFileAvailability::isAtItsPlace(path)) {
        decision.which = SaveDecision::write;
        decision.document = mine;
        return decision;
    }
    const std::optional<QByteArray> bytes = readIfHere(path);
    if (!bytes)
        return decision;
    // Kept before the comparison below, so that every decision based on an existing file carries
    // the digest that guards its write.
    decision.bytesRead = *bytes;
    decision.digestRead = QHFileFrontMatter::computeRawDigest(*bytes);
    // Equal bytes mean nobody else wrote, so mine goes out without decoding or merging. With no
    // lastBytes there is nothing to compare, and the file is merged in.
    if (lastBytes && *lastBytes == *bytes) {
        decision.which = SaveDecision::write;
        decision.document = mine;
        return decision;
    }
    try {
        const QHCanvasDocument theirs = QHCanvasDocument::decode(*bytes);
        decision.which = SaveDecision::write;
        decision.document = QHCanvasDocument::merge(base, mine, theirs);
    } catch (const QHCanvasDecodeError &) {
        decision.which = SaveDecision::damaged;
    }
    return decision;
}

// Each round starts again from the same mine, base and lastBytes, so a merge is never built on the
// merge of a round that failed to write. The loop has no end condition of its own: it leaves by a
// return, or by a throw, at the latest when the fourth round also finds the file changed.
QHWhiteboardStore::SaveResult QHWhiteboardStore::save(const QHCanvasDocument &mine, const QHCanvasDocument &base,
    const std::optional<QByteArray> &lastBytes, const QString &path, const QString &collectionFolder)
{
    QHFileWrite::ensureLandsInside(path, collectionFolder);
    // Another program's save landing between the decision and the write makes the write refuse;
    // the next decision takes that save in.
    constexpr int attempts = 4;
    for (int attempt = 1;; ++attempt) {
        const SaveDecision decision = resolveSave(mine, base, lastBytes, path);
        SaveResult result;
        if (decision.which == SaveDecision::deferred)
            return result;
        if (decision.which == SaveDecision::damaged) {
            result.which = SaveResult::Case::damaged;
            return result;
        }
        result.document = decision.document;
        result.bytes = decision.document.encoded();
        // The digest test keeps a missing file out of this branch: it has no bytes to match and
        // must still be created.
        if (!decision.digestRead.isEmpty() && result.bytes == decision.bytesRead) {
            // Nothing to change: the file keeps its bytes and its date.
            result.which = SaveResult::Case::unchanged;
            return result;
        }
        if (const BeforeWrite &hook = beforeWrite())
            hook(path);
        try {
            // No digest means no file was there, so the create must refuse an existing one; if a
            // file has appeared since, the next round reads and merges it.
            if (decision.digestRead.isEmpty()) {
                if (!QHFileCreate::exclusively(result.bytes, path)) {
                    // This throw is caught just below and passed on, because the last attempt is
                    // reached.
                    if (attempt == attempts)
                        throw QHSyncError::changedOnDisk(path);
                    continue;
                }
            } else {
                QHFileWrite::atomicallyIfUnchanged(result.bytes, path, decision.digestRead);
            }
        } catch (const QHSyncError &error) {
            // Only a change by someone else is worth another round; any other sync error goes to
            // the caller at once.
            if (error.errorCase() != QHSyncError::Case::changedOnDisk || attempt == attempts)
                throw;
            continue;
        }
        result.which = SaveResult::Case::written;
        return result;
    }
}

std::optional<QHWhiteboardFile> QHWhiteboardStore::board(const QString &name, const QString &besidePath)
{
    const QString folder = QFileInfo(besidePath).absolutePath();
    // Folders in the name are ignored, since the board is looked for only beside besidePath:
    // Plans/Garden becomes Garden.canvas there.
    QString component = name.section(u'/', -1);
    if (!isBoard(component))
        component += u'.' + fileExtension;
    const QString path = QDir(folder).filePath(component);
    if (!QHFileAvailability::isAtItsPlace(path))
        return std::nullopt;
    return QHWhiteboardFile::at(path);
}

// Leading dots go one at a time with a trim after each, so ". .Plan" ends as Plan. The cut then
// leaves 255 - 1 - 6 - 8 = 240 bytes, and a last trim removes a space the cut may have left at the
// end. A name with nothing left becomes untitledName.
QString QHWhiteboardStore::sanitised(const QString &name)
{
    QString result = QHUnicode::trimmedWhitespace(QHNoteFileService::removingUnsafeFilenameCharacters(name));
    result.replace(u'\n', u' ');
    result = QHUnicode::trimmedWhitespace(result);
    while (result.startsWith(u'.'))
        result = QHUnicode::trimmedWhitespace(result.mid(1));
    // Room for the extension and a number that makes the name unique.
    result = QHUnicode::trimmedWhitespace(QHUnicode::truncatedToUtf8Bytes(result, fileNameBytes - 1 - fileExtension.size() - 8));
    return result.isEmpty() ? untitledName : result;
}

// Nothing reserves the path that is returned, so callers must claim it without replacing and ask
// again if it was taken in between.
QString QHWhiteboardStore::uniqueURL(const QString &name, const QString &folder)
{
    const QString base = sanitised(name);
    const QDir dir(folder);
    QString candidate = dir.filePath(base + u'.' + fileExtension);
    for (qint64 number = 2; QHFileAvailability::isAtItsPlace(candidate); ++number)
        candidate = dir.filePath(base + u' ' + QString::number(number) + u'.' + fileExtension);
    return candidate;
}

QString QHWhiteboardStore::createFree(const QByteArray &bytes, const QString &name, const QString &folder)
{
    for (;;) {
        const QString path = uniqueURL(name, folder);
        // Never in the place of a board made meanwhile.
        if (QHFileCreate::exclusively(bytes, path))
            return path;
    }
}

QString QHWhiteboardStore::create(const QString &name, const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw QHSystemError::fromErrno(errno);
    return createFree(QHCanvasDocument().encoded(), name, folder);
}

// Writes the whole document without merging. The number comes from uniqueURL finding the board's
// own name taken; if that board has vanished meanwhile, its plain name is free and is used.
QString QHWhiteboardStore::saveBeside(const QHCanvasDocument &document, const QString &path, const QString &collectionFolder)
{
    const QString folder = QFileInfo(path).absolutePath();
    QHFileWrite::ensureLandsInside(folder, collectionFolder);
    return createFree(document.encoded(), QHWhiteboardFile::at(path).name, folder);
}

QString QHWhiteboardStore::rename(const QString &path, const QString &name)
{
    const QString folder = QFileInfo(path).absolutePath();
    for (;;) {
        const QString destination = uniqueURL(name, folder);
        const int error = QHFileCreate::renameWithoutReplacing(QFile::encodeName(path), QFile::encodeName(destination));
        if (error == 0) {
            // Links are changed only once the file has moved, so a failed rename leaves them
            // alone.
            QHWhiteboardReferences::boardRenamed(QFileInfo(path).fileName(), QFileInfo(destination).fileName(), folder);
            return destination;
        }
        // EEXIST means the destination was taken after uniqueURL looked, so the next round picks
        // another name; other errors would only repeat.
        if (error != EEXIST)
            throw QHSystemError::fromErrno(error);
    }
}

void QHWhiteboardStore::moveToTrash(const QString &path)
{
    QFile file(path);
    // QFile can fail without setting errno; EIO then stands in, so the exception does not carry 0,
    // the code for success.
    if (!file.moveToTrash())
        throw QHSystemError::fromErrno(errno ? errno : EIO);
}

void QHWhiteboardStore::setBeforeWriteForTesting(BeforeWrite hook)
{
    beforeWrite() = std::move(hook);
}
