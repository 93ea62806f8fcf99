/*
 * Maps tag texts to icons through a cache that is filled from the JSON file on first use. A change
 * takes the lock, loads, edits a copy of the map and passes it to commitLocked, which replaces the
 * cache, saves the whole map and releases the lock before posting. The methods whose names end in
 * Locked expect the caller to hold m_lock, which is not recursive. When the file exists but cannot
 * be loaded, the store works from an empty map in memory and keeps off the file until
 * invalidateCache.
 */
#include "QHTagIconStore.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "QHPlatform/QHJsonText.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Member names in the saved file, shared by encode and decode: with another spelling, decode would
// pass over the names in files already written.
const QString symbolKey = QStringLiteral("symbolName");
const QString tintKey = QStringLiteral("tintColorName");

QString documentsFolder()
{
    return QHCollectionPath::activeDocumentsDirectory();
}

// The flush makes the line appear at once even when standard output is buffered, as it is into a
// pipe.
void printLine(const char *line)
{
    std::fprintf(stdout, "%s\n", line);
    std::fflush(stdout);
}

} // namespace

QHTagIconStore &QHTagIconStore::shared()
{
    return *sharedPointer();
}

// The constructor is private, so std::make_shared could not call it. The static is initialised
// once, even when the first calls come from several threads.
std::shared_ptr<QHTagIconStore> QHTagIconStore::sharedPointer()
{
    static const std::shared_ptr<QHTagIconStore> store(new QHTagIconStore);
    return store;
}

QString QHTagIconStore::fileURL()
{
    return documentsFolder() + QStringLiteral("/.config/tag-icons.json");
}

// An absent name is left out rather than written as null, and an entry with neither name becomes
// an empty object; decode reads both back as absent.
QByteArray QHTagIconStore::encode(const QHash<QString, QHTagIconEntry> &icons)
{
    QJsonObject root;
    for (auto it = icons.cbegin(); it != icons.cend(); ++it) {
        QJsonObject entry;
        if (it->symbolName)
            entry.insert(symbolKey, *it->symbolName);
        if (it->tintColorName)
            entry.insert(tintKey, *it->tintColorName);
        root.insert(it.key(), entry);
    }
    return QHJsonText::pretty(root);
}

// All or nothing: a single entry of the wrong shape, such as a number for symbolName, rejects the
// whole map. loadedLocked then marks the file unreadable, so a partly understood map is not saved
// over it.
std::optional<QHash<QString, QHTagIconEntry>> QHTagIconStore::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QHash<QString, QHTagIconEntry> icons;
    const QJsonObject root = document.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        if (!it->isObject())
            return std::nullopt;
        const QJsonObject object = it->toObject();
        QHTagIconEntry entry;
        // Each pair ties a member name to the field of entry it fills. A missing or null member
        // leaves the field unset, and other members are ignored.
        for (const auto &[key, field] :
            { std::pair { symbolKey, &entry.symbolName }, { tintKey, &entry.tintColorName } }) {
            const QJsonValue value = object.value(key);
            if (value.isUndefined() || value.isNull())
                continue;
            if (!value.isString())
                return std::nullopt;
            *field = value.toString();
        }
        icons.insert(it.key(), entry);
    }
    return icons;
}

// Resetting the flag with the cache lets the next access try the file again. Changes that were
// held only in memory, because the file was unreadable, go with the cache.
void QHTagIconStore::invalidateCache()
{
    std::lock_guard guard(m_lock);
    m_cache.reset();
    m_fileUnreadable = false;
}

// Returns a copy, which stays valid after the lock is released and the cache changes.
QHash<QString, QHTagIconEntry> QHTagIconStore::loadAll()
{
    std::lock_guard guard(m_lock);
    return loadedLocked();
}

// The reference points into m_cache and holds only while the lock does. Failures fill the cache
// too, with an empty map, so the file is not tried again on every call.
QHash<QString, QHTagIconEntry> &QHTagIconStore::loadedLocked()
{
    if (m_cache)
        return *m_cache;
    m_fileUnreadable = false;
    const QString folder = documentsFolder();
    const QString legacy = folder + QStringLiteral("/.tag-icons.json");
    const QString path = fileURL();
    // The legacy file moves only when nothing is at the current path, so it cannot replace newer
    // icons. The folder comes first because the rename does not create it.
    if (QFileInfo::exists(legacy) && !QFileInfo::exists(path)) {
        QHHiddenDirReconciler::ensureDirectoryExists(folder + QStringLiteral("/.config"));
        QFile::rename(legacy, path);
    }
    // A missing file is the ordinary empty state: the flag stays false, so the first change may
    // create the file.
    if (!QFileInfo::exists(path)) {
        m_cache.emplace();
        return *m_cache;
    }
    // Nothing waits for the download. The flag keeps the empty map from being saved over the file
    // meanwhile, and the icons show only after invalidateCache and another load.
    if (!QHFileAvailability::isSafeToReadNow(path)) {
        QHFileAvailability::startDownloading(path);
        printLine("\u26a0\ufe0f QHTagIconStore: Cannot read .tag-icons.json");
        m_fileUnreadable = true;
        m_cache.emplace();
        return *m_cache;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printLine("\u26a0\ufe0f QHTagIconStore: Cannot read .tag-icons.json");
        m_fileUnreadable = true;
        m_cache.emplace();
        return *m_cache;
    }
    std::optional<QHash<QString, QHTagIconEntry>> decoded = decode(file.readAll());
    if (!decoded) {
        printLine("\u26a0\ufe0f QHTagIconStore: Cannot decode .tag-icons.json");
        m_fileUnreadable = true;
        m_cache.emplace();
        return *m_cache;
    }
    m_cache = std::move(*decoded);
    return *m_cache;
}

// Must be called with the lock held and returns with it released, so callers do no work on the
// shared state afterwards.
void QHTagIconStore::commitLocked(QHash<QString, QHTagIconEntry> map, bool announce, std::unique_lock<std::mutex> &lock)
{
    m_cache = std::move(map);
    // A file that failed to load still holds the user's icons: writing the in-memory map over it
    // would lose them. Changes then live in memory until the cache is dropped.
    if (m_fileUnreadable) {
        printLine("\u26a0\ufe0f QHTagIconStore: .tag-icons.json left untouched; it could not be read");
    } else {
        try {
            QHHiddenDirReconciler::ensureDirectoryExists(documentsFolder() + QStringLiteral("/.config"));
            QHFileWrite::atomically(encode(*m_cache), fileURL());
        } catch (const std::exception &) {
        }
    }
    // Released before posting, so that a listener run by the post can call back into the store
    // without deadlock.
    lock.unlock();
    if (announce)
        QHNotificationCenter::defaultCenter().post(qhTagIconsChanged);
}

std::optional<QHTagIconEntry> QHTagIconStore::entry(const QString &tagText)
{
    std::lock_guard guard(m_lock);
    const QHash<QString, QHTagIconEntry> &icons = loadedLocked();
    const auto it = icons.constFind(tagText);
    if (it == icons.cend())
        return std::nullopt;
    return *it;
}

void QHTagIconStore::set(
    const QString &tagText, const std::optional<QString> &symbolName, const std::optional<QString> &tintColorName)
{
    std::unique_lock lock(m_lock);
    QHash<QString, QHTagIconEntry> map = loadedLocked();
    if (!symbolName && !tintColorName) {
        // Removing an icon that is not there ends here, with no write and no notification.
        if (!map.remove(tagText))
            return;
    } else {
        const QHTagIconEntry entry { symbolName, tintColorName };
        const auto it = map.constFind(tagText);
        if (it != map.cend() && *it == entry)
            return;
        map.insert(tagText, entry);
    }
    commitLocked(std::move(map), true, lock);
}

// Moves the entry of this exact tag only, not of those below it, and replaces an entry already
// under the new text.
void QHTagIconStore::rename(const QString &from, const QString &to)
{
    std::unique_lock lock(m_lock);
    QHash<QString, QHTagIconEntry> map = loadedLocked();
    const std::optional<QHTagIconEntry> moved = map.contains(from) ? std::optional(map.take(from)) : std::nullopt;
    if (!moved)
        return;
    map.insert(to, *moved);
    commitLocked(std::move(map), true, lock);
}

void QHTagIconStore::renamePrefix(const QString &from, const QString &to)
{
    std::unique_lock lock(m_lock);
    QHash<QString, QHTagIconEntry> map = loadedLocked();
    // The slash keeps out tags that merely begin alike: for "work", "work/home" is taken but
    // "workshop" is not.
    const QString below = from + u'/';
    QStringList texts;
    // The texts are collected first because changing the hash during the walk would invalidate its
    // iterators.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.key() == from || it.key().startsWith(below))
            texts.append(it.key());
    if (texts.isEmpty())
        return;
    for (const QString &text : std::as_const(texts)) {
        if (!map.contains(text))
            continue;
        const QHTagIconEntry entry = map.take(text);
        // The rest keeps its slash: from "work" to "job", "work/home" becomes "job" + "/home", and
        // "work" itself, with an empty rest, becomes "job".
        map.insert(to + text.mid(from.size()), entry);
    }
    commitLocked(std::move(map), true, lock);
}

void QHTagIconStore::pruneOrphans(const QSet<QString> &liveTagTexts)
{
    std::unique_lock lock(m_lock);
    QHash<QString, QHTagIconEntry> map = loadedLocked();
    bool changed = false;
    for (auto it = map.begin(); it != map.end();) {
        if (liveTagTexts.contains(it.key())) {
            ++it;
        } else {
            // erase returns the next position, so the iterator is advanced by hand only in the
            // other branch.
            it = map.erase(it);
            changed = true;
        }
    }
    if (changed)
        commitLocked(std::move(map), false, lock);
}
