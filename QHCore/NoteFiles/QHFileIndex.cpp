/*
 * Lists the note files below a folder and builds an in-memory store of rows from them. The listing
 * walks the tree, drops entries by name first and asks the file system more only about links and
 * odd file types. The build then runs in two passes: the first parses each file, settles duplicate
 * ids and inserts the note with its tags and tasks, and the second creates the link rows, since a
 * link may name a note that is read later. Everything goes through one context, which is saved
 * once at the end.
 */
#include "QHFileIndex.h"

#include "QHCore/NoteFiles/QHNoteRowFill.h"

#include "QHPlatform/QHFileVersions.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Links/QHLinkRows.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/NoteFormat/QHTaskCreatedDates.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHFolderListing.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHUnicode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

Q_LOGGING_CATEGORY(qhFileIndexLog, "com.quillhive.Spotlight", QtInfoMsg)

namespace {

const QSet<QString> allowedHiddenFolders
    = { QStringLiteral(".daily"), QStringLiteral(".trash"), QStringLiteral(".templates") };

const QStringList noteExtensions { QStringLiteral("md") };

// Only the part after the last dot counts: "a.b.MD" gives "MD" and matches "md", while a name
// without a dot never matches.
bool hasListedExtension(QStringView name, const QStringList &extensions)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && extensions.contains(name.sliced(dot + 1), Qt::CaseInsensitive);
}

// Whether a file at this place, relative to the collection's real folder, is one the listing
// takes by its name and folders.
bool isListedPlace(const QString &relative, const QStringList &extensions)
{
    const QStringList components = relative.split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty())
        return false;
    // Stops before the last component, which is the file name and has its own tests below.
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        const QString &folder = components[i];
        if (folder == u".." || QHPath::isPackageName(folder)
            || (folder.startsWith(u'.') && !allowedHiddenFolders.contains(folder)))
            return false;
    }
    const QString &name = components.last();
    return !name.startsWith(u'.') && hasListedExtension(name, extensions) && !QHFileVersions::isConflictCopyName(name);
}

// Gives none when the file is to be kept. The order matters: lstat looks at the item itself, stat
// then follows a link, and only a link that ends at a regular file is compared with the
// collection. realRoot must already have its links resolved, because it is compared with a
// canonical path.
std::optional<QString> reasonLeftOut(const QString &realRoot, const QString &path, const QStringList &extensions)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status { };
    if (::lstat(name.constData(), &status) != 0)
        return QStringLiteral("it is gone");
    if (S_ISREG(status.st_mode))
        return std::nullopt;
    if (!S_ISLNK(status.st_mode))
        return QHRegularFile::kindName(status.st_mode);
    // From here on the item is a link, so a failure concerns its target: ELOOP means the links
    // never end, and other errors are told as a missing target.
    if (::stat(name.constData(), &status) != 0)
        return errno == ELOOP ? QStringLiteral("a symbolic link loop") : QStringLiteral("a link to nothing");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("a link to ") + QHRegularFile::kindName(status.st_mode);
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty() || !QHPath::isSameOrInside(real, realRoot))
        return QStringLiteral("a link to a file outside the collection, which is not read");
    // With the root "/notes" and the target "/notes/a/b.md" the rest is "/a/b.md", whose empty
    // first part is skipped by the split. A target inside the collection that the listing would
    // pass over, such as one in an unlisted hidden folder, is kept through its link.
    if (isListedPlace(real.mid(realRoot.size()), extensions))
        return QStringLiteral("a link to a file listed at its own place");
    return std::nullopt;
}

// The links of one note with the text they were found in, held back until every note has been
// read.
struct DeferredLinks {
    std::shared_ptr<QHNote> note;
    QSet<QString> links;
    QString text;
};

} // namespace

std::optional<QString> QHFileIndex::leftOutBecause(const QString &collection, const QString &file)
{
    return reasonLeftOut(QHPath::resolvingSymlinks(collection), file, noteExtensions);
}

QStringList QHFileIndex::noteFiles(const QString &folder)
{
    return listedFiles(folder, noteExtensions);
}

QStringList QHFileIndex::listedFiles(const QString &folder, const QStringList &extensions)
{
    namespace fs = std::filesystem;
    QStringList result;
    const QString realRoot = QHPath::resolvingSymlinks(folder);
    std::error_code error;
    // Folders that may not be read are skipped without an error; a root that cannot be opened
    // gives an empty list.
    fs::recursive_directory_iterator it(
        fs::path(QFile::encodeName(folder).toStdString()), fs::directory_options::skip_permission_denied, error);
    if (error)
        return result;
    // Names that are not text make paths that reach nothing: what they would have listed is told.
    QStringList notText;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        const fs::directory_entry &entry = *it;
        const QString path = QFile::decodeName(QByteArray::fromStdString(entry.path().string()));
        // The listing's paths never end in a separator: the name follows the last one.
        const QString name = path.sliced(path.lastIndexOf(u'/') + 1);
        const bool isText = QHFolderListing::isTextName(entry.path().filename().native());
        std::error_code typeError;
        // This follows links, so a link to a folder counts as a folder here and is passed over;
        // the iterator does not descend into it by default.
        const bool isDirectory = entry.is_directory(typeError);
        if (isDirectory) {
            // Packages count as one file, and hidden folders hold no notes the user sees.
            if ((name.startsWith(u'.') && !allowedHiddenFolders.contains(name)) || QHPath::isPackageName(name)) {
                // Must be called before the iterator advances, otherwise the walk goes down into
                // this folder.
                it.disable_recursion_pending();
            } else if (!isText) {
                it.disable_recursion_pending();
                notText.append(path);
            }
            continue;
        }
        if (name.startsWith(u'.'))
            continue;
        if (!hasListedExtension(name, extensions))
            continue;
        // Copies that sync tools leave beside a note are its conflict versions, not notes.
        if (QHFileVersions::isConflictCopyName(name))
            continue;
        if (!isText) {
            notText.append(path);
            continue;
        }
        // The entry's type comes with the listing where the file system gives it: no stat per file.
        std::error_code statusError;
        // The link test is needed as well because is_regular_file follows links and would accept a
        // link to a regular file. Having no reason to leave the item out means it is listed like
        // the others.
        if (entry.is_symlink(statusError) || !entry.is_regular_file(statusError)) {
            if (const auto reason = reasonLeftOut(realRoot, path, extensions)) {
                qCInfo(qhFileIndexLog, "Left out %s: %s", qUtf8Printable(path), qUtf8Printable(*reason));
                continue;
            }
        }
        result.append(path);
    }
    QHFolderListing::reportNotText(qhFileIndexLog, notText);
    return result;
}

std::shared_ptr<QHModelStore> QHFileIndex::build(const QString &collection)
{
    return build(collection, noteFiles(collection));
}

// Links are resolved among the given files only: a link to a note that is not in the list gets a
// row without a target.
std::shared_ptr<QHModelStore> QHFileIndex::build(const QString &collection, const QStringList &files)
{
    std::shared_ptr<QHModelStore> store;
    try {
        store = QHModelStore::inMemory();
    } catch (const std::exception &error) {
        qCWarning(qhFileIndexLog, "QHFileIndex: in-memory container failed: %s", error.what());
        return nullptr;
    }
    QHModelContext context(store);
    const QString attachments = QDir(collection).filePath(QStringLiteral(".attachments"));

    QHash<QUuid, std::pair<std::shared_ptr<QHNote>, QString>> notesByID;
    QHash<QString, std::shared_ptr<QHTag>> tagsByText;
    QList<DeferredLinks> deferred;

    // Keeps one tag row per text: the first request creates and inserts it, and later notes with
    // the same text share it.
    const auto tagOf = [&](const QString &text) {
        std::shared_ptr<QHTag> tag = tagsByText.value(text);
        if (!tag) {
            tag = QHTag::createWithIcon(text);
            context.insert(tag);
            tagsByText.insert(text, tag);
        }
        return tag;
    };

    for (const QString &path : files) {
        // Blocks other applications wrote and blocks that never close are notes too.
        const QHNoteFileParse parsed
            = QHNoteRowFill::parse(path, QHFileFrontMatter::pathID(collection, path), attachments);
        if (!parsed.read) {
            qCInfo(qhFileIndexLog, "Left out %s: %s", qUtf8Printable(path), qUtf8Printable(parsed.reason));
            continue;
        }

        const QUuid id = parsed.note.frontMatter.id;
        // Two files can carry the same id, for instance after a copy. The one whose file name
        // sorts first by Unicode scalars wins, whatever the listing order: "A.md" replaces "B.md"
        // read earlier, and "B.md" read after "A.md" is skipped. With equal names the first one
        // read stays.
        if (const auto known = notesByID.constFind(id); known != notesByID.cend()) {
            const QString mine = QHUnicode::canonical(QFileInfo(path).fileName());
            const QString theirs = QHUnicode::canonical(QFileInfo(known->second).fileName());
            if (!(QHUnicode::toScalars(mine) < QHUnicode::toScalars(theirs)))
                continue;
            const std::shared_ptr<QHNote> replaced = known->first;
            // Its links would otherwise point from a row that is gone.
            deferred.removeIf([&](const DeferredLinks &d) { return d.note == replaced; });
            context.remove(replaced);
        }

        // The title is the file name without its last extension, so "a.b.md" becomes "a.b".
        const auto note = QHNote::create(QFileInfo(path).completeBaseName(), QString(), false, std::nullopt);
        note->setId(id);
        note->setFileURL(path);
        note->setModifiedDate(parsed.read->time.toDateTime());
        context.insert(note);
        notesByID.insert(id, { note, path });

        // Stored task entries are used only when the note has a block; otherwise the entries are
        // derived from the body alone.
        const QList<QHFileFrontMatter::TaskEntry> stored
            = parsed.note.hasBlock() ? parsed.note.frontMatter.taskEntries : QList<QHFileFrontMatter::TaskEntry>();
        QHNoteRowFill::apply(
            context, note, parsed, QHFileFrontMatter::deriveTaskEntries(parsed.note.body, stored), tagOf, {});
        if (!parsed.extracted.backlinks.isEmpty())
            deferred.append({ note, parsed.extracted.backlinks, parsed.text });
    }

    // Built after the loop, so it holds just the notes that won their id and knows those read
    // last. Keys come from the note's titleKey and are looked up with titleKeyOf.
    QHash<QString, std::shared_ptr<QHNote>> titles;
    for (const auto &[note, path] : std::as_const(notesByID))
        titles.insert(note->titleKey(), note);

    for (const DeferredLinks &entry : std::as_const(deferred)) {
        const QHash<QString, QHLinkRows::ContextLine> lines = QHLinkRows::contextLines(entry.links, entry.text);
        for (const QString &link : entry.links) {
            const QString source = lines.value(link).text;
            const auto target = titles.value(QHNote::titleKeyOf(link));
            // A link that matches no title still gets its row, with the link text and no target
            // id.
            const auto row
                = QHBackLink::create(source, 0, target ? std::optional<QUuid>(target->id()) : std::nullopt, link);
            row->setNote(entry.note);
            context.insert(row);
        }
    }

    try {
        // A failed save is logged and the store is returned all the same, so null tells the caller
        // only that no store could be made.
        context.save();
    } catch (const QHModelError &error) {
        qCWarning(qhFileIndexLog) << "QHFileIndex: save failed:" << error.errorDescription();
    }
    return store;
}
