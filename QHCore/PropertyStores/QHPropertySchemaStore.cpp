/*
 * Keeps the active collection's property definitions in a JSON file and serves them, together with
 * the built-in ones, from a cache. Reading for display goes through loadAll, where an unreadable
 * file counts as empty. Edits go through change, which reads strictly and throws instead, because
 * what it read is written back. Checks that need the file's list run inside the edit callback, on
 * the list just read under the coordinated write. A finished change drops the cache and then posts
 * its notification. The mutex covers the cache fields and the clock, and is not held during file
 * access.
 */
#include "QHPropertySchemaStore.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/Properties/QHPropertyNames.h"
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHJsonText.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUuidText.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {

using Error = QHPropertySchemaError;

// The file is checked again only this long after the last look.
constexpr qint64 trustMSecs = 2000;

QString folderOfSchema()
{
    return QHCollectionPath::activeDocumentsDirectory() + QStringLiteral("/.properties");
}

// Flushed at once, because stdout is usually block-buffered when it goes to a pipe or a file.
void printLine(const char *line)
{
    std::fprintf(stdout, "%s\n", line);
    std::fflush(stdout);
}

// The file's size and its content change time in nanoseconds, joined by a hyphen; none without a file.
std::optional<QString> stampOf(const QString &path)
{
    struct stat status {};
    // Any failure of stat gives no stamp, not only a missing file. loadAll compares these
    // optionals, so a file absent at both looks counts as unchanged.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    // A file of 120 bytes modified at 5 s and 7 ns gets the stamp "120-5000000007". Whole seconds
    // alone would miss a second write of the same size within one second.
    const qint64 nanoseconds = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return QString::number(qint64(status.st_size)) + u'-' + QString::number(nanoseconds);
}

// The file's list for showing: empty when it cannot be read.
QList<QHPropertyDefinition> readForDisplay(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    // A file that cannot be read right now is not waited for: its download is started and this
    // call goes on with an empty list.
    if (!QHFileAvailability::isSafeToReadNow(path)) {
        QHFileAvailability::startDownloading(path);
        printLine("\u26a0\ufe0f QHPropertySchemaStore: Cannot read schema file");
        return {};
    }
    QByteArray bytes;
    try {
        bytes = QHRegularFile::readAll(path);
    } catch (const QHSystemError &) {
        printLine("\u26a0\ufe0f QHPropertySchemaStore: Cannot read schema file");
        return {};
    }
    std::optional<QList<QHPropertyDefinition>> decoded = QHPropertySchemaStore::decode(bytes);
    if (!decoded) {
        printLine("\u26a0\ufe0f QHPropertySchemaStore: Cannot decode schema file");
        return {};
    }
    return std::move(*decoded);
}

// The file's list exactly as it stands, for a change: never a list standing in for one that
// could not be read.
QList<QHPropertyDefinition> readStrictly(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        // A missing file is not yet proof of an empty schema. When isAtItsPlace still reports it,
        // the change is refused, since writing now would replace the list that is yet to arrive.
        if (QHFileAvailability::isAtItsPlace(path)) {
            QHFileAvailability::startDownloading(path);
            throw Error(Error::Case::schemaNotDownloaded);
        }
        // Here there is truly no schema yet, so the first change starts from an empty list and
        // creates the file.
        return {};
    }
    if (!QHFileAvailability::isSafeToReadNow(path)) {
        QHFileAvailability::startDownloading(path);
        throw Error(Error::Case::schemaNotDownloaded);
    }
    QByteArray bytes;
    try {
        bytes = QHRegularFile::readAll(path);
    } catch (const QHSystemError &) {
        throw Error(Error::Case::schemaUnreadable);
    }
    std::optional<QList<QHPropertyDefinition>> decoded = QHPropertySchemaStore::decode(bytes);
    // Unlike the reader for display, this stops the change. Going on with an empty list would
    // overwrite every definition in the file.
    if (!decoded)
        throw Error(Error::Case::schemaUnreadable);
    return std::move(*decoded);
}

bool collidesWithProtectedKey(const QString &name)
{
    // The comparison is on the lower-cased name, so "QH-Color" is refused by the prefix just as
    // "qh-color" is. Entries of protectedKeys must be lower case to match.
    const QString lower = name.toLower();
    return QHFileFrontMatter::protectedKeys().contains(lower) || lower.startsWith(QStringLiteral("qh-"));
}

} // namespace

QString QHPropertySchemaError::errorDescription() const
{
    switch (m_case) {
    case Case::protectedKeyCollision:
        return u'\'' + m_name + QStringLiteral("' is a reserved system property and cannot be used.");
    case Case::duplicateName:
        return QStringLiteral("A property named '") + m_name + QStringLiteral("' already exists.");
    case Case::notFound:
        return QStringLiteral("No property definition found with ID ") + QHUuidText::canonical(m_id) + u'.';
    case Case::builtInNotMutable:
        // The name is optional because remove knows only an id when it throws this; the text then
        // reads "Built-in property cannot be modified or deleted."
        return QStringLiteral("Built-in property") + (m_name.isEmpty() ? QString() : QStringLiteral(" '") + m_name + u'\'')
            + QStringLiteral(" cannot be modified or deleted.");
    case Case::unusableName:
        return QStringLiteral("A property's name can't have a colon or a line break in it, or start with \"-\".");
    case Case::schemaNotDownloaded:
        return QStringLiteral("This collection's property list hasn't finished downloading from the cloud. Try again "
                              "in a moment.");
    case Case::schemaUnreadable:
        return QStringLiteral("Quillhive can't read this collection's property list, so it won't change it: saving "
                              "now would replace all your properties with just this change. If the list was edited "
                              "outside Quillhive, undo that edit, then try again.");
    }
    return {};
}

QHPropertySchemaStore &QHPropertySchemaStore::shared()
{
    return *sharedPointer();
}

std::shared_ptr<QHPropertySchemaStore> QHPropertySchemaStore::sharedPointer()
{
    // Created once, on first use, even when several threads arrive together. Plain new is needed
    // because the constructor is private and std::make_shared could not reach it.
    static const std::shared_ptr<QHPropertySchemaStore> store(new QHPropertySchemaStore);
    return store;
}

QString QHPropertySchemaStore::fileURL()
{
    return folderOfSchema() + QStringLiteral("/schema.json");
}

QByteArray QHPropertySchemaStore::encode(const QList<QHPropertyDefinition> &definitions)
{
    QJsonArray array;
    for (const QHPropertyDefinition &definition : definitions)
        array.append(definition.toJson());
    return QHJsonText::pretty(array);
}

std::optional<QList<QHPropertyDefinition>> QHPropertySchemaStore::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // An empty file is a parse error and gives none, while "[]" is a valid list without
    // definitions. Callers depend on telling these two apart.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<QHPropertyDefinition> definitions;
    for (const QJsonValue element : document.array()) {
        std::optional<QHPropertyDefinition> definition = QHPropertyDefinition::fromJson(element);
        // One bad element rejects the whole list. If it were skipped, the next change would write
        // the file back without it and lose it for good.
        if (!definition)
            return std::nullopt;
        definitions.append(std::move(*definition));
    }
    return definitions;
}

void QHPropertySchemaStore::setClockForTesting(Clock clock)
{
    // Taken because loadAll may be calling the clock on another thread.
    std::lock_guard guard(m_lock);
    m_clock = std::move(clock);
}

// Reads m_clock without locking, so the caller must hold m_lock, as loadAll does at both calls.
// Locking here would deadlock, since std::mutex is not recursive.
QDateTime QHPropertySchemaStore::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

QList<QHPropertyDefinition> QHPropertySchemaStore::loadAll()
{
    const QString path = fileURL();
    const QString folder = QHCollectionPath::activeDocumentsDirectory();
    {
        std::unique_lock lock(m_lock);
        // The folder is part of the cache's key: after a switch to another collection the old list
        // is not served, however fresh it is.
        if (m_cached && m_cachedFolder == folder) {
            const QDateTime current = now();
            // With a last look at 0 ms, a call at 1999 ms gets the cached list without touching
            // the disk, and one at 2000 ms looks at the file again.
            if (m_lastChecked.isValid() && m_lastChecked.msecsTo(current) < trustMSecs)
                return *m_cached;
            // Set before the file is looked at, so that other threads arriving meanwhile take the
            // cached list instead of repeating the look.
            m_lastChecked = current;
            // The stamp and list are copied while the lock is held, because another thread may
            // replace or reset the fields once it is released.
            const std::optional<QString> known = m_cachedStamp;
            const QList<QHPropertyDefinition> cached = *m_cached;
            lock.unlock();
            if (stampOf(path) == known)
                return cached;
        }
    }
    QList<QHPropertyDefinition> fromFile = readForDisplay(path);
    // An entry in the file that bears a built-in's name is hidden from this list only. It stays in
    // the file, because changes start from readStrictly and not from here.
    fromFile.removeIf([](const QHPropertyDefinition &definition) {
        return QHBuiltInProperties::allNames().contains(definition.name.toLower());
    });
    std::stable_sort(fromFile.begin(), fromFile.end(),
        [](const QHPropertyDefinition &a, const QHPropertyDefinition &b) { return a.createdDate < b.createdDate; });
    QList<QHPropertyDefinition> all = QHBuiltInProperties::all() + fromFile;
    const std::optional<QString> stamp = stampOf(path);
    // The fields are set under one lock, so another thread cannot see the new list beside an old
    // folder or stamp.
    std::lock_guard guard(m_lock);
    m_cached = all;
    m_cachedStamp = stamp;
    m_cachedFolder = folder;
    m_lastChecked = now();
    return all;
}

std::optional<QHPropertyDefinition> QHPropertySchemaStore::definition(const QString &name)
{
    // Built-in definitions come first in loadAll, so they win over an entry of the file whose name
    // matches as well.
    const QString lower = name.toLower();
    for (const QHPropertyDefinition &definition : loadAll())
        if (definition.name.toLower() == lower)
            return definition;
    return std::nullopt;
}

std::optional<QHPropertySchemaError> QHPropertySchemaStore::unusableName(const QString &name)
{
    const bool breaksLine = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return QHUnicode::isNewline(c.unicode()); });
    // A hyphen is refused only at the start: "-due" fails, "due-date" passes.
    if (name.contains(u':') || breaksLine || name.startsWith(u'-'))
        return Error(Error::Case::unusableName, name);
    return std::nullopt;
}

// Runs one edit as read, edit, encode, write. The edit may throw to call the change off; nothing
// has been written by then, as the write is the last step.
void QHPropertySchemaStore::change(
    const std::function<QList<QHPropertyDefinition>(QList<QHPropertyDefinition>)> &edit, bool readFirst)
{
    const QString path = fileURL();
    QHNoteFileService::ensureCollectionWritable(path);
    const std::optional<QHSystemError> refused = QHFileCoordinator::coordinateWriting(path, [&](const QString &) {
        const QList<QHPropertyDefinition> next = edit(readFirst ? readStrictly(path) : QList<QHPropertyDefinition>());
        // Encoded before the folder is made and the file is written, so a failure to encode leaves
        // the disk as it was.
        const QByteArray bytes = encode(next);
        QHHiddenDirReconciler::ensureDirectoryExists(folderOfSchema());
        QHFileWrite::atomically(bytes, path);
    });
    // The coordinator returns its refusal as a value. Throwing it here keeps the lines below from
    // announcing a change that was not made.
    if (refused)
        throw *refused;
    // Must come before the notification: a listener that calls loadAll would otherwise get the old
    // list for as long as the cache is trusted.
    invalidateCache();
    QHNotificationCenter::defaultCenter().post(qhPropertySchemaChanged);
}

void QHPropertySchemaStore::add(const QHPropertyDefinition &definition)
{
    const QString &name = definition.name;
    // change checks this again, but asking here makes a read-only collection the first error
    // reported, ahead of any complaint about the name.
    QHNoteFileService::ensureCollectionWritable(fileURL());
    if (const std::optional<Error> unusable = unusableName(name))
        throw *unusable;
    if (collidesWithProtectedKey(name) || QHFileFrontMatter::uiManagedKeys().contains(name.toLower()))
        throw Error(Error::Case::protectedKeyCollision, name);
    if (QHBuiltInProperties::isBuiltIn(name))
        throw Error(Error::Case::builtInNotMutable, name);
    change(
        [&](QList<QHPropertyDefinition> list) {
            // Duplicates are looked for in the list just read under the coordinated write. The
            // cached list could lack a property that another process has added since.
            for (const QHPropertyDefinition &existing : std::as_const(list))
                if (QHPropertyNames::isSameName(existing.name, name))
                    throw Error(Error::Case::duplicateName, existing.name);
            list.append(definition);
            return list;
        },
        true);
}

void QHPropertySchemaStore::update(const QHPropertyDefinition &definition)
{
    QHNoteFileService::ensureCollectionWritable(fileURL());
    // Built-ins are recognized by id here, so giving one a new name does not get it past the
    // check.
    if (QHBuiltInProperties::isBuiltIn(definition.id))
        throw Error(Error::Case::builtInNotMutable, definition.name);
    change(
        [&](QList<QHPropertyDefinition> list) {
            const auto found = std::find_if(list.begin(), list.end(),
                [&](const QHPropertyDefinition &existing) { return existing.id == definition.id; });
            if (found == list.end())
                throw Error(Error::Case::notFound, {}, definition.id);
            const QString &name = definition.name;
            // The name rules apply only to a real renaming. Changing "Status" to "status", or
            // editing other fields, skips them, so a definition whose present name would be
            // refused can still be edited.
            if (found->name.toLower() != name.toLower()) {
                if (const std::optional<Error> unusable = unusableName(name))
                    throw *unusable;
                if (collidesWithProtectedKey(name))
                    throw Error(Error::Case::protectedKeyCollision, name);
                if (QHBuiltInProperties::isBuiltIn(name))
                    throw Error(Error::Case::builtInNotMutable, name);
                // The entry being replaced is left out of the search, as its own old name may
                // count as the same as the new one.
                for (auto other = list.cbegin(); other != list.cend(); ++other)
                    if (other != found && QHPropertyNames::isSameName(other->name, name))
                        throw Error(Error::Case::duplicateName, other->name);
            }
            *found = definition;
            return list;
        },
        true);
}

void QHPropertySchemaStore::remove(const QUuid &id)
{
    QHNoteFileService::ensureCollectionWritable(fileURL());
    // Thrown without a name, since only the id is known here.
    if (QHBuiltInProperties::isBuiltIn(id))
        throw Error(Error::Case::builtInNotMutable);
    change(
        [&](QList<QHPropertyDefinition> list) {
            list.removeIf([&](const QHPropertyDefinition &definition) { return definition.id == id; });
            return list;
        },
        true);
}

void QHPropertySchemaStore::saveAll(const QList<QHPropertyDefinition> &definitions)
{
    QList<QHPropertyDefinition> kept = definitions;
    kept.removeIf([](const QHPropertyDefinition &definition) { return QHBuiltInProperties::isBuiltIn(definition.id); });
    // The edit ignores its argument and the file is not read, so this also works when the present
    // file cannot be decoded.
    change([&](const QList<QHPropertyDefinition> &) { return kept; }, false);
}

void QHPropertySchemaStore::invalidateCache()
{
    // With no cached list, the next loadAll reads the file however recent the last look was.
    std::lock_guard guard(m_lock);
    m_cached.reset();
    m_cachedStamp.reset();
    m_cachedFolder.clear();
    m_lastChecked = QDateTime();
}
