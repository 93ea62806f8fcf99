#include "QHFileIndex.h"

#include "QHPlatform/QHFileVersions.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/NoteFormat/QHTaskCreatedDates.h"
#include "QHPlatform/QHError.h"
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

// Whether a file at this place, relative to the collection's real folder, is one the listing
// takes by its name and folders.
bool isListedPlace(const QString &relative)
{
    const QStringList components = relative.split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty())
        return false;
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        const QString &folder = components[i];
        if (folder == u".." || QHPath::isPackageName(folder)
            || (folder.startsWith(u'.') && !allowedHiddenFolders.contains(folder)))
            return false;
    }
    const QString &name = components.last();
    return !name.startsWith(u'.') && QFileInfo(name).suffix().toLower() == QStringLiteral("md")
        && !QHFileVersions::isConflictCopyName(name);
}

std::optional<QString> reasonLeftOut(const QString &realRoot, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status { };
    if (::lstat(name.constData(), &status) != 0)
        return QStringLiteral("it is gone");
    if (S_ISREG(status.st_mode))
        return std::nullopt;
    if (!S_ISLNK(status.st_mode))
        return QHRegularFile::kindName(status.st_mode);
    if (::stat(name.constData(), &status) != 0)
        return errno == ELOOP ? QStringLiteral("a symbolic link loop") : QStringLiteral("a link to nothing");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("a link to ") + QHRegularFile::kindName(status.st_mode);
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty() || !QHPath::isSameOrInside(real, realRoot))
        return QStringLiteral("a link to a file outside the collection, which is not read");
    if (isListedPlace(real.mid(realRoot.size())))
        return QStringLiteral("a link to a note listed at its own place");
    return std::nullopt;
}

bool isTrashedPath(const QString &path)
{
    return path.split(u'/').contains(QStringLiteral(".trash"));
}

// Spaces of the Unicode space-separator category and tabs, as link lines are trimmed.

QStringList splitAtNewlines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

struct DeferredLinks {
    std::shared_ptr<QHNote> note;
    QSet<QString> links;
    QStringList lines;
};

} // namespace

std::optional<QString> QHFileIndex::leftOutBecause(const QString &collection, const QString &file)
{
    return reasonLeftOut(QHPath::resolvingSymlinks(collection), file);
}

QStringList QHFileIndex::noteFiles(const QString &folder)
{
    namespace fs = std::filesystem;
    QStringList result;
    const QString realRoot = QHPath::resolvingSymlinks(folder);
    std::error_code error;
    fs::recursive_directory_iterator it(
        fs::path(QFile::encodeName(folder).toStdString()), fs::directory_options::skip_permission_denied, error);
    if (error)
        return result;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        const fs::directory_entry &entry = *it;
        const QString path = QFile::decodeName(QByteArray::fromStdString(entry.path().string()));
        const QString name = QFileInfo(path).fileName();
        std::error_code typeError;
        const bool isDirectory = entry.is_directory(typeError);
        if (isDirectory) {
            // Packages count as one file, and hidden folders hold no notes the user sees.
            if ((name.startsWith(u'.') && !allowedHiddenFolders.contains(name)) || QHPath::isPackageName(name))
                it.disable_recursion_pending();
            continue;
        }
        if (name.startsWith(u'.'))
            continue;
        if (QFileInfo(name).suffix().toLower() != QStringLiteral("md"))
            continue;
        // Copies that sync tools leave beside a note are its conflict versions, not notes.
        if (QHFileVersions::isConflictCopyName(name))
            continue;
        std::error_code statusError;
        if (!fs::is_regular_file(entry.symlink_status(statusError))) {
            if (const auto reason = reasonLeftOut(realRoot, path)) {
                qCInfo(qhFileIndexLog, "Left out %s: %s", qUtf8Printable(path), qUtf8Printable(*reason));
                continue;
            }
        }
        result.append(path);
    }
    return result;
}

std::shared_ptr<QHModelStore> QHFileIndex::build(const QString &collection)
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

    for (const QString &path : noteFiles(collection)) {
        QByteArray data;
        try {
            data = QHRegularFile::readAll(path);
        } catch (const QHSystemError &error) {
            qCInfo(qhFileIndexLog, "Left out %s: %s", qUtf8Printable(path), qUtf8Printable(error.errorDescription()));
            continue;
        }
        QString undecodable;
        const auto text = QHNoteFileText::decode(data, &undecodable);
        if (!text) {
            qCInfo(qhFileIndexLog, "Left out %s: %s", qUtf8Printable(path), qUtf8Printable(undecodable));
            continue;
        }

        // Blocks other applications wrote and blocks that never close are notes too.
        const QHFileFrontMatter::NoteText read
            = QHFileFrontMatter::readNote(*text, QHFileFrontMatter::pathID(collection, path));
        const QHFileFrontMatter *frontMatter = read.hasBlock() ? &read.frontMatter : nullptr;
        const QString &body = read.body;

        const QUuid id = read.frontMatter.id;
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

        const auto note = QHNote::create(QFileInfo(path).completeBaseName(), QString(), false, std::nullopt);
        note->setId(id);
        note->setFileURL(path);
        note->setModifiedDate(qhContentModificationDate(path).value_or(QDateTime::currentDateTimeUtc()));
        if (frontMatter) {
            note->setDailyDate(frontMatter->dailyDate);
            note->setUserProperties(frontMatter->userProperties);
            note->setIsFavourite(frontMatter->isFavourite);
            note->setStatus(
                frontMatter->isArchived ? std::optional<QString>(QStringLiteral("archived")) : std::nullopt);
            if (read.hasCreated)
                note->setCreationDate(frontMatter->created);
            note->setIsBook(frontMatter->isBook);
            note->setTagRanks(frontMatter->tagRanks);
        }
        if (!read.hasCreated) {
            if (const QDateTime born = QFileInfo(path).birthTime(); born.isValid())
                note->setCreationDate(born.toUTC());
        }
        note->setText(body);
        note->setIsTrashed(isTrashedPath(path));
        context.insert(note);
        notesByID.insert(id, { note, path });

        QHTagExtractor::ExtractionResult extracted = QHTagExtractor::extract(body, attachments);
        if (frontMatter)
            extracted.tags.unite(QHTagExtractor::propertyTags(frontMatter->userProperties));
        note->setHasActiveTasks(extracted.hasActiveTasks);
        note->setActiveTaskCount(extracted.activeTaskCount);
        note->setDoneTaskCount(extracted.doneTaskCount);
        note->setOverdueTaskCount(extracted.overdueTaskCount);
        note->setImageAttachments(extracted.imageAttachments);
        note->setContentHash(QHFileFrontMatter::computeContentHash(body));
        note->updateBodyDerivedCounters(body);

        for (const QString &tagText : extracted.tags) {
            std::shared_ptr<QHTag> tag = tagsByText.value(tagText);
            if (!tag) {
                tag = QHTag::createWithIcon(tagText);
                context.insert(tag);
                tagsByText.insert(tagText, tag);
            }
            note->addTag(tag);
        }

        for (const QString &dateRef : extracted.dateRefs) {
            const auto link = QHBackLink::create(QString(), 0, std::nullopt, dateRef);
            link->setNote(note);
            context.insert(link);
        }
        if (!extracted.backlinks.isEmpty())
            deferred.append({ note, extracted.backlinks, splitAtNewlines(*text) });

        const QList<QHFileFrontMatter::TaskEntry> stored
            = frontMatter ? frontMatter->taskEntries : QList<QHFileFrontMatter::TaskEntry>();
        const auto entries = QHFileFrontMatter::deriveTaskEntries(body, stored);
        QHTaskCacheSync::insertRows(context, note, extracted, entries, frontMatter);
    }

    QHash<QString, std::shared_ptr<QHNote>> titles;
    for (const auto &[note, path] : std::as_const(notesByID))
        titles.insert(note->title().toLower(), note);

    for (const DeferredLinks &entry : std::as_const(deferred)) {
        for (const QString &link : entry.links) {
            const QString needle = QStringLiteral("[[") + link + QStringLiteral("]]");
            QString source;
            for (const QString &line : entry.lines) {
                if (line.contains(needle)) {
                    source = QHUnicode::trimmedWhitespace(line);
                    break;
                }
            }
            const auto target = titles.value(link.toLower());
            const auto row
                = QHBackLink::create(source, 0, target ? std::optional<QUuid>(target->id()) : std::nullopt, link);
            row->setNote(entry.note);
            context.insert(row);
        }
    }

    try {
        context.save();
    } catch (const QHModelError &error) {
        qCWarning(qhFileIndexLog) << "QHFileIndex: save failed:" << error.errorDescription();
    }
    return store;
}
