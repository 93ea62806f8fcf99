/*
 * Keeps a collection's project list in a JSON file, answers questions from a cached copy and joins
 * the list with the names and counts found in the index. Questions go through loadAll, which shows
 * a list it cannot read as empty. Edits go through change, which reads the file again, applies the
 * edit, writes and then renews the cache, and which fails rather than write over a list it could
 * not read. Names keep their spelling but are compared lower-cased, with "/" before a sub-project.
 * m_lock guards the cache together with the folder it was read from, since the active collection
 * can change between calls.
 */
#include "QHProjectStore.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHJsonText.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHRegularFile.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace {

QString configFolder()
{
    return QHCollectionPath::activeDocumentsDirectory() + QStringLiteral("/.config");
}

// Takes a copy and sorts it for display. Names the collator holds equal keep the order they came
// in.
QStringList sortedNames(QStringList names)
{
    const QCollator collator = QHNameOrder::caseInsensitive();
    std::stable_sort(names.begin(), names.end(),
        [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return names;
}

// The internet form of ISO 8601: to the second, in UTC or with an offset, no fraction.
std::optional<QDateTime> parsedDate(const QString &text)
{
    // Checked before parsing because Qt::ISODate accepts more forms, such as a date alone or a
    // time without a zone. The parser then rejects what only looks right, such as month 13.
    // "2024-05-01T12:00:00+02:00" passes both and becomes 10:00 UTC.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QString dateText(const QDateTime &date)
{
    // Writes the one form with "Z" that parsedDate reads back; fractions of a second are dropped.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// The list as the file holds it, for a change: never an empty list standing in for one that
// could not be read.
QHProjectMap readStrictly(const QString &path)
{
    using Error = QHProjectStoreError;
    if (!QFileInfo::exists(path)) {
        // The file is not readable here but still has its place, so it is not the same as a
        // missing list. Its download is started and this change is refused; a later try can
        // succeed.
        if (QHFileAvailability::isAtItsPlace(path)) {
            QHFileAvailability::startDownloading(path);
            throw Error(Error::Case::listUnreadable);
        }
        // No list at all is a valid start: the first change to a collection begins with an empty
        // map and creates the file.
        return {};
    }
    if (!QHFileAvailability::isSafeToReadNow(path)) {
        QHFileAvailability::startDownloading(path);
        throw Error(Error::Case::listUnreadable);
    }
    QByteArray bytes;
    try {
        bytes = QHRegularFile::readAll(path);
    } catch (const QHSystemError &) {
        throw Error(Error::Case::listUnreadable);
    }
    std::optional<QHProjectMap> decoded = QHProjectStore::decode(bytes);
    if (!decoded)
        throw Error(Error::Case::listUnreadable);
    return std::move(*decoded);
}

QHProjectEntry newEntry(QHProjectEntry::Origin origin)
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Cuts the milliseconds, which the file does not hold, so that the entry kept in the cache
    // equals the one read back later.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return { .createdDate = now, .isArchived = false, .origin = origin };
}

// Whether the key is the name or lies below it, by lower-cased forms.
bool atOrUnder(const QString &key, const QString &fold)
{
    const QString keyFold = key.toLower();
    return keyFold == fold || keyFold.startsWith(fold + u'/');
}

// Gives 0 for an empty text or one that is not a number, so a missing column counts as nothing.
qint64 number(const QString &text)
{
    return text.toLongLong();
}

QDateTime dateOf(const QString &milliseconds)
{
    // An empty text becomes an invalid date, which latestByFold passes over, rather than the start
    // of 1970.
    if (milliseconds.isEmpty())
        return {};
    return QDateTime::fromMSecsSinceEpoch(milliseconds.toLongLong(), QTimeZone::utc());
}

} // namespace

QString QHProjectStoreError::errorDescription() const
{
    switch (m_case) {
    case Case::listUnreadable:
        return QStringLiteral("Quillhive can't read this collection's project list, so it won't change it.");
    }
    return {};
}

// Returns the sums and leaves both operands as they were. The values are given by position, so
// they have to follow the order of the struct's fields.
QHProjectReferenceCounts QHProjectReferenceCounts::adding(const QHProjectReferenceCounts &other) const
{
    return { notes + other.notes, tasks + other.tasks, explicitTasks + other.explicitTasks, openTasks + other.openTasks,
        doneTasks + other.doneTasks, cancelledTasks + other.cancelledTasks };
}

QHProjectIndexUse QHProjectIndexUse::read(QHModelContext &context, const QHProjectTermsSnapshot &terms)
{
    return read([&context](const char *sql) { return context.query(QString::fromLatin1(sql)); }, terms);
}

// The columns are taken by position: name, notes and latest date for tags; name, five counts and
// latest date for tasks. The two queries fail separately: if one throws, its partial rows are
// dropped and the result of the other is kept.
QHProjectIndexUse QHProjectIndexUse::read(const Rows &rows, const QHProjectTermsSnapshot &terms)
{
    QHProjectIndexUse use;
    try {
        const QList<QStringList> tags = rows(tagsQuery);
        for (const QStringList &row : tags) {
            // Tags that the terms do not read as a project give no name and are left out; for the
            // others the project's name is kept, not the text of the tag.
            if (const std::optional<QString> name = terms.projectName(row.value(0)))
                use.tags.append({ *name, int(number(row.value(1))), dateOf(row.value(2)) });
        }
    } catch (const std::exception &) {
        use.tags.clear();
    }
    try {
        const QList<QStringList> tasks = rows(tasksQuery);
        for (const QStringList &row : tasks) {
            QHProjectReferenceCounts counts;
            counts.tasks = int(number(row.value(1)));
            counts.explicitTasks = int(number(row.value(2)));
            counts.openTasks = int(number(row.value(3)));
            counts.doneTasks = int(number(row.value(4)));
            counts.cancelledTasks = int(number(row.value(5)));
            use.tasks.append({ row.value(0), counts, dateOf(row.value(6)) });
        }
    } catch (const std::exception &) {
        use.tasks.clear();
    }
    return use;
}

// Opens a context of its own for this one read. When that fails, the caller gets an empty use, the
// same as for an index that mentions no project.
QHProjectIndexUse QHProjectIndexUse::readShared(const QHProjectTermsSnapshot &terms)
{
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        return read(*context, terms);
    } catch (const QHError &) {
        return {};
    }
}

// The latest date of each name over tags and tasks together, keyed by the lower-cased name. A name
// with no valid date has no key, because the date is tested before the hash is touched.
QHash<QString, QDateTime> QHProjectIndexUse::latestByFold() const
{
    QHash<QString, QDateTime> latest;
    const auto enter = [&latest](const QString &name, const QDateTime &date) {
        if (!date.isValid())
            return;
        // operator[] creates an invalid date for a new name, which the first valid date then
        // replaces.
        QDateTime &held = latest[name.toLower()];
        if (!held.isValid() || held < date)
            held = date;
    };
    for (const Tag &tag : tags)
        enter(tag.name, tag.latest);
    for (const Task &task : tasks)
        enter(task.project, task.latest);
    return latest;
}

QHProjectStore &QHProjectStore::shared()
{
    return *sharedPointer();
}

std::shared_ptr<QHProjectStore> QHProjectStore::sharedPointer()
{
    static const std::shared_ptr<QHProjectStore> store(new QHProjectStore);
    return store;
}

// Worked out anew on each call, so it follows the active collection.
QString QHProjectStore::fileURL()
{
    return configFolder() + QStringLiteral("/projects.json");
}

QByteArray QHProjectStore::encode(const QHProjectMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QJsonObject entry;
        entry.insert(QStringLiteral("createdDate"), dateText(it->createdDate));
        entry.insert(QStringLiteral("isArchived"), it->isArchived);
        // An entry without an origin is written without the field, and decode reads it back the
        // same way, so a rewrite does not invent one.
        if (it->origin)
            entry.insert(QStringLiteral("origin"),
                *it->origin == QHProjectEntry::Origin::manual ? QStringLiteral("manual") : QStringLiteral("auto"));
        object.insert(it.key(), entry);
    }
    return QHJsonText::pretty(object);
}

// All or nothing: one entry that cannot be understood refuses the whole list. If it were skipped
// instead, the next change would write the file without it and the project would be lost.
std::optional<QHProjectMap> QHProjectStore::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QHProjectMap map;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it->isObject())
            return std::nullopt;
        const QJsonObject entry = it->toObject();
        const QJsonValue created = entry.value(QStringLiteral("createdDate"));
        const QJsonValue archived = entry.value(QStringLiteral("isArchived"));
        if (!created.isString() || !archived.isBool())
            return std::nullopt;
        const std::optional<QDateTime> date = parsedDate(created.toString());
        if (!date)
            return std::nullopt;
        QHProjectEntry value { .createdDate = *date, .isArchived = archived.toBool(), .origin = std::nullopt };
        const QJsonValue origin = entry.value(QStringLiteral("origin"));
        if (origin.isString() && origin.toString() == QStringLiteral("manual"))
            value.origin = QHProjectEntry::Origin::manual;
        else if (origin.isString() && origin.toString() == QStringLiteral("auto"))
            value.origin = QHProjectEntry::Origin::auto_;
        else if (!origin.isUndefined())
            return std::nullopt;
        map.insert(it.key(), value);
    }
    return map;
}

// Returns the key as the map spells it, which the callers need to reach the entry. The exact
// spelling is tried first, so it wins if the map holds keys that differ only in case; the search
// by lower-cased form goes through the whole map.
std::optional<QString> QHProjectStore::lookup(const QHProjectMap &map, const QString &name)
{
    if (map.contains(name))
        return name;
    const QString fold = name.toLower();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().toLower() == fold)
            return it.key();
    }
    return std::nullopt;
}

// Makes the next loadAll read the file again.
void QHProjectStore::invalidateCache()
{
    std::lock_guard guard(m_lock);
    m_cached.reset();
    m_cachedFolder.clear();
}

// The cached copy counts only for the folder it was read from, so after a switch of collection the
// file of the new one is read. The caller gets a copy it can go through without the lock.
QHProjectMap QHProjectStore::loadAll()
{
    const QString folder = QHCollectionPath::activeDocumentsDirectory();
    {
        std::lock_guard guard(m_lock);
        if (m_cached && m_cachedFolder == folder)
            return *m_cached;
    }
    QHProjectMap map;
    try {
        map = readStrictly(fileURL());
    } catch (const QHError &) {
        // Shown as empty; changes stay refused while it cannot be read.
    }
    std::lock_guard guard(m_lock);
    m_cached = map;
    m_cachedFolder = folder;
    return map;
}

QStringList QHProjectStore::activeProjectNames()
{
    QStringList names;
    const QHProjectMap map = loadAll();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it->isArchived)
            names.append(it.key());
    }
    return sortedNames(names);
}

// Active names first, then the archived ones, each part sorted by itself.
QStringList QHProjectStore::allProjectNames()
{
    QStringList archived;
    const QHProjectMap map = loadAll();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it->isArchived)
            archived.append(it.key());
    }
    return activeProjectNames() + sortedNames(archived);
}

QSet<QString> QHProjectStore::archivedNameFolds()
{
    QSet<QString> folds;
    const QHProjectMap map = loadAll();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it->isArchived)
            folds.insert(it.key().toLower());
    }
    return folds;
}

// A project counts as archived when it or anything above it is. For "Work/Client/A" the loop looks
// up "work", "work/client" and "work/client/a" and stops at the first hit. The folds must be
// lower-cased, as archivedNameFolds gives them; empty pieces are skipped, so "work//client" is
// read as "work/client".
bool QHProjectStore::isArchived(const QString &name, const QSet<QString> &folds)
{
    if (folds.isEmpty())
        return false;
    QString path;
    for (const QString &piece : name.toLower().split(u'/', Qt::SkipEmptyParts)) {
        path = path.isEmpty() ? piece : path + u'/' + piece;
        if (folds.contains(path))
            return true;
    }
    return false;
}

// The name itself counts as under the prefix. An empty name or prefix gives false, since an empty
// prefix stands for no project, not for all of them.
bool QHProjectStore::isUnder(const QString &name, const QString &prefix)
{
    if (name.isEmpty() || prefix.isEmpty())
        return false;
    return atOrUnder(name, prefix.toLower());
}

// The one way by which the list is written. The edit returns whether it changed the map; on false
// nothing is written, the cache stays and no notification is posted. Errors reach the caller.
void QHProjectStore::change(const std::function<bool(QHProjectMap &)> &edit, bool announce)
{
    const QString path = fileURL();
    const QString folder = QHCollectionPath::activeDocumentsDirectory();
    QHNoteFileService::ensureCollectionWritable(path);
    std::optional<QHProjectMap> changed;
    const std::optional<QHSystemError> refused = QHFileCoordinator::coordinateWriting(path, [&](const QString &) {
        // Read within the coordinated write and not taken from the cache, so that what another
        // writer saved since the last load is kept and only this edit is added to it.
        QHProjectMap map = readStrictly(path);
        if (!edit(map))
            return;
        const QByteArray bytes = encode(map);
        // A collection without a list yet may lack the folder too, and the write needs it to be
        // there.
        QHHiddenDirReconciler::ensureDirectoryExists(configFolder());
        QHFileWrite::atomically(bytes, path);
        // Set only after the write has gone through, so a failed one leaves the cache as it was.
        changed = std::move(map);
    });
    // A refusal comes back as a value and not as an exception, so it is turned into one here;
    // otherwise the caller would take the change as made.
    if (refused)
        throw *refused;
    if (!changed)
        return;
    {
        // The scope ends before the notification is posted, so an observer that calls loadAll
        // finds the lock free and the new list in the cache.
        std::lock_guard guard(m_lock);
        m_cached = changed;
        m_cachedFolder = folder;
    }
    if (announce)
        QHNotificationCenter::defaultCenter().post(qhProjectsChanged);
}

// A name already registered in any spelling stays as it is, with its date, origin and archived
// state: adding "work" next to "Work" does nothing.
void QHProjectStore::add(const QString &name, QHProjectEntry::Origin origin)
{
    change([&](QHProjectMap &map) {
        if (lookup(map, name))
            return false;
        map.insert(name, newEntry(origin));
        return true;
    });
}

// Changes this one entry; setArchivedSubtree also reaches the sub-projects. An unregistered name
// is left alone. As lookup found the key, the subscript cannot create an entry.
void QHProjectStore::archive(const QString &name)
{
    change([&](QHProjectMap &map) {
        const std::optional<QString> key = lookup(map, name);
        if (!key)
            return false;
        map[*key].isArchived = true;
        return true;
    });
}

void QHProjectStore::unarchive(const QString &name)
{
    change([&](QHProjectMap &map) {
        const std::optional<QString> key = lookup(map, name);
        if (!key)
            return false;
        map[*key].isArchived = false;
        return true;
    });
}

void QHProjectStore::remove(const QString &name)
{
    change([&](QHProjectMap &map) {
        const std::optional<QString> key = lookup(map, name);
        if (!key)
            return false;
        map.remove(*key);
        return true;
    });
}

// Moves the entry with its date, origin and archived state. The old key is taken out first, so a
// change of case alone, "work" to "Work", works too. Sub-projects keep their names; renameSubtree
// moves them along.
void QHProjectStore::rename(const QString &from, const QString &to)
{
    change([&](QHProjectMap &map) {
        const std::optional<QString> key = lookup(map, from);
        if (!key)
            return false;
        const QHProjectEntry entry = map.take(*key);
        map.insert(to, entry);
        return true;
    });
}

void QHProjectStore::ensureExists(const QSet<QString> &names)
{
    // Nothing to add is decided from the cache, so that the index's sync does not write for nothing.
    {
        // Compares by lower-cased names, as the edit below does, so a name that differs from a
        // registered one only in case is no reason to write.
        QSet<QString> folds;
        const QHProjectMap map = loadAll();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            folds.insert(it.key().toLower());
        const bool anyNew = std::any_of(names.cbegin(), names.cend(),
            [&folds](const QString &name) { return !name.isEmpty() && !folds.contains(name.toLower()); });
        if (!anyNew)
            return;
    }
    try {
        // Decides again from the list in the file, which may hold names the cache did not. The
        // false at the end keeps this change from posting a notification.
        change(
            [&](QHProjectMap &map) {
                QSet<QString> folds;
                for (auto it = map.cbegin(); it != map.cend(); ++it)
                    folds.insert(it.key().toLower());
                bool added = false;
                for (const QString &name : names) {
                    if (name.isEmpty() || folds.contains(name.toLower()))
                        continue;
                    map.insert(name, newEntry(QHProjectEntry::Origin::auto_));
                    // Names added in this run count at once, so a set with both "Work" and "work"
                    // registers one entry.
                    folds.insert(name.toLower());
                    added = true;
                }
                return added;
            },
            false);
    } catch (const QHError &) {
        // The names are registered by a later change that can be made.
    }
}

// Only what lies below the name, not the name itself: the prefix ends in a slash.
QStringList QHProjectStore::registeredNamesUnder(const QString &name)
{
    const QString prefix = name.toLower() + u'/';
    QStringList names;
    const QHProjectMap map = loadAll();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().toLower().startsWith(prefix))
            names.append(it.key());
    }
    return sortedNames(names);
}

// Moves the project and everything below it, each entry with its own state. The moves are listed
// first, because the map cannot be changed while it is being gone through.
void QHProjectStore::renameSubtree(const QString &from, const QString &to)
{
    const QString fold = from.toLower();
    change([&](QHProjectMap &map) {
        QList<std::pair<QString, QString>> moves;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QString keyFold = it.key().toLower();
            if (keyFold == fold)
                moves.append({ it.key(), to });
            else if (keyFold.startsWith(fold + u'/'))
                moves.append({ it.key(), to + it.key().mid(from.size()) });
        }
        // All entries are taken out before any is put back, since a new name can equal an old one.
        // Renaming "Work" to "Work/Old" while "Work/Old" exists moves that one to "Work/Old/Old";
        // done one by one, the first insert would overwrite it.
        QList<std::pair<QString, QHProjectEntry>> taken;
        for (const auto &[key, next] : moves)
            taken.append({ next, map.take(key) });
        for (const auto &[next, entry] : taken)
            map.insert(next, entry);
        return !moves.isEmpty();
    });
}

void QHProjectStore::setArchivedSubtree(const QString &name, bool archived)
{
    if (name.isEmpty())
        return;
    const QString fold = name.toLower();
    change([&](QHProjectMap &map) {
        bool changed = false;
        // A project known only from the notes has no entry that could hold the archived state, so
        // archiving registers it. The new entry starts as active and the loop below archives it
        // with the rest. Unarchiving adds nothing.
        if (archived && !lookup(map, name)) {
            map.insert(name, newEntry(QHProjectEntry::Origin::auto_));
            changed = true;
        }
        for (auto it = map.begin(); it != map.end(); ++it) {
            // Only entries whose state differs are touched, so a repeated call reports no change
            // and the file is not written.
            if (!it.key().isEmpty() && atOrUnder(it.key(), fold) && it->isArchived != archived) {
                it->isArchived = archived;
                changed = true;
            }
        }
        return changed;
    });
}

// Takes the name and all below it off the list, whatever their case; the note files are not
// touched here.
void QHProjectStore::removeSubtree(const QString &name)
{
    if (name.isEmpty())
        return;
    const QString fold = name.toLower();
    change([&](QHProjectMap &map) {
        const qsizetype removed
            = map.removeIf([&fold](const auto &item) { return !item.key().isEmpty() && atOrUnder(item.key(), fold); });
        return removed > 0;
    });
}

// Merges the registry with the names in use, one spelling for each lower-cased form. The registry
// comes first, then tasks, then tags, and the first spelling stays: with "Work" registered, a
// task's "work" and a tag's "WORK" add nothing. leavingOut holds lower-cased names, and what lies
// below them is left out too.
QStringList QHProjectStore::knownNames(
    const QStringList &registry, const QSet<QString> &leavingOut, const QHProjectIndexUse &use)
{
    QHash<QString, QString> byFold;
    for (const QString &name : registry) {
        if (!isArchived(name, leavingOut))
            byFold.insert(name.toLower(), name);
    }
    const auto take = [&](const QString &name) {
        if (name.isEmpty() || isArchived(name, leavingOut))
            return;
        const QString fold = name.toLower();
        if (!byFold.contains(fold))
            byFold.insert(fold, name);
    };
    for (const QHProjectIndexUse::Task &task : use.tasks)
        take(task.project);
    for (const QHProjectIndexUse::Tag &tag : use.tags)
        take(tag.name);
    // The hash gives its values in no fixed order, so the sort is what makes the list the same
    // each time.
    return sortedNames(byFold.values());
}

QStringList QHProjectStore::allKnownNames()
{
    return knownNames(
        activeProjectNames(), archivedNameFolds(), QHProjectIndexUse::readShared(QHProjectTerms::current()));
}

QStringList QHProjectStore::allKnownNamesIncludingArchived()
{
    return knownNames(activeProjectNames(), {}, QHProjectIndexUse::readShared(QHProjectTerms::current()));
}

QHash<QString, QHProjectReferenceCounts> QHProjectStore::referenceCounts()
{
    return referenceCounts(QHProjectIndexUse::readShared(QHProjectTerms::current()));
}

// Counts by lower-cased name and shows the registry's spelling where there is one. With "Work"
// registered, a tag "work" on 2 notes and 3 tasks of "WORK" give one result, "Work", with 2 notes
// and 3 tasks. Counts stay with the exact project; those of "Work/Client" are not added to "Work".
QHash<QString, QHProjectReferenceCounts> QHProjectStore::referenceCounts(const QHProjectIndexUse &use)
{
    QHash<QString, QString> names;
    QHash<QString, QHProjectReferenceCounts> counts;
    const QHProjectMap map = loadAll();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        names.insert(it.key().toLower(), it.key());
        // Registered projects start at zero, so one that nothing uses still appears in the result.
        counts.insert(it.key().toLower(), {});
    }
    const auto record = [&](const QString &name, const QHProjectReferenceCounts &more) {
        const QString fold = name.toLower();
        if (!names.contains(fold))
            names.insert(fold, name);
        counts[fold] = counts.value(fold).adding(more);
    };
    for (const QHProjectIndexUse::Tag &tag : use.tags) {
        // A tag left without notes must not bring in a name of its own.
        if (tag.notes > 0)
            record(tag.name, { .notes = tag.notes });
    }
    for (const QHProjectIndexUse::Task &task : use.tasks)
        record(task.project, task.counts);
    QHash<QString, QHProjectReferenceCounts> result;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        result.insert(names.value(it.key()), it.value());
    return result;
}
