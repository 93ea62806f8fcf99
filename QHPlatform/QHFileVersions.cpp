/*
 * Lists, keeps, restores and removes the other versions of a file. They come from two places: a
 * store under the application's data folder, and conflict copies beside the file, known by their
 * names. A stored version is a pair, the content and a JSON sidecar of the same base name, and
 * listing starts from the sidecars. New copies all go through keepCopy(), which finds the store
 * folder through the locator, so setLocator() has to come first. The locator and the set of
 * resolved paths are shared by the whole process under one mutex.
 */
#include "QHPlatform/QHFileVersions.h"

#include "QHPlatform/QHError.h"
#include "QHPlatform/QHExtendedAttributes.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHFileTemporary.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHXdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QSysInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

const QString syncthingMark = QStringLiteral(".sync-conflict-");
const QString conflictedCopyMark = QStringLiteral("conflicted copy");

// Both the locator and the resolved paths are touched only with the mutex held. The paths live in
// memory: nothing here writes them to disk.
struct Registry {
    QMutex mutex;
    QHFileVersions::Locator locator;
    QSet<QString> resolved;
};

Registry &registry()
{
    static Registry shared;
    return shared;
}

std::optional<QHFileVersions::StoreKey> storeKey(const QString &itemPath)
{
    QHFileVersions::Locator locator;
    {
        // The locator is copied out and called without the mutex, which is not recursive: a
        // locator that came back to this registry would otherwise deadlock.
        QMutexLocker lock(&registry().mutex);
        locator = registry().locator;
    }
    if (!locator)
        return std::nullopt;
    auto key = locator(itemPath);
    // The key names folders: anything that could climb out of the store is refused.
    const auto safe = [](const QString &part) {
        // Each part must be exactly one folder name: "", "..", and "a/b" are all refused, and the
        // item then has no store.
        return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")
            && !part.contains(QLatin1Char('/'));
    };
    if (!key || !safe(key->collectionID) || !safe(key->noteID))
        return std::nullopt;
    return key;
}

bool isResolvedPath(const QString &path)
{
    QMutexLocker lock(&registry().mutex);
    return registry().resolved.contains(path);
}

std::optional<QDateTime> modificationDateOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.lastModified().toUTC();
}

// keepCopy() names the content with this and readStoredVersion() looks for it with this, so the
// two must stay in step. A file "note" without a suffix is kept as "md".
QString contentSuffix(const QString &itemPath)
{
    const QString suffix = QFileInfo(itemPath).suffix();
    return suffix.isEmpty() ? QStringLiteral("md") : suffix;
}

std::optional<QHFileVersion> readStoredVersion(const QString &itemPath, const QString &sidecarPath)
{
    QFile sidecar(sidecarPath);
    if (!sidecar.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject json = QJsonDocument::fromJson(sidecar.readAll()).object();
    // Drops the five characters of ".json", which leaves the base name shared with the content.
    const QString base = sidecarPath.chopped(5);
    const QString content = base + QLatin1Char('.') + contentSuffix(itemPath);
    // A sidecar that does not parse, or whose content is gone, is no version and is passed over.
    if (json.isEmpty() || !QFileInfo::exists(content))
        return std::nullopt;
    QHFileVersion version;
    version.kind = QHFileVersion::Kind::stored;
    version.itemPath = itemPath;
    version.path = content;
    const QDateTime date = QDateTime::fromString(json.value(QLatin1String("date")).toString(), Qt::ISODateWithMs);
    if (date.isValid())
        version.modificationDate = date.toUTC();
    if (json.value(QLatin1String("device")).isString())
        version.localizedNameOfSavingComputer = json.value(QLatin1String("device")).toString();
    if (json.value(QLatin1String("name")).isString())
        version.localizedName = json.value(QLatin1String("name")).toString();
    version.isConflict = json.value(QLatin1String("conflict")).toBool();
    version.isResolved = version.isConflict && isResolvedPath(content);
    // The local mark counts only together with the conflict mark, so an ordinary copy never claims
    // a side.
    version.isLocalSide = version.isConflict && json.value(QLatin1String("local")).toBool();
    return version;
}

QList<QHFileVersion> storedCopies(const QString &itemPath)
{
    const auto key = storeKey(itemPath);
    if (!key)
        return {};
    const QDir folder(QHFileVersions::storeDirectory(*key));
    QList<QHFileVersion> versions;
    for (const QString &name : folder.entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name)) {
        if (auto version = readStoredVersion(itemPath, folder.filePath(name)))
            versions.append(*version);
    }
    // Oldest first: recordSave() takes the last one as the newest. The sort is stable, so copies
    // of the same date stay in the order of the listing.
    std::stable_sort(versions.begin(), versions.end(), [](const QHFileVersion &a, const QHFileVersion &b) {
        return a.modificationDate.value_or(QDateTime()) < b.modificationDate.value_or(QDateTime());
    });
    return versions;
}

QList<QHFileVersion> conflictCopies(const QString &itemPath)
{
    const QFileInfo item(itemPath);
    const QDir folder = item.dir();
    QList<QHFileVersion> versions;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // For the item "note.md" this accepts "note.sync-conflict-20240102-030405-ABC.md" and
        // skips the conflict copies of its neighbours.
        if (!QHFileVersions::isConflictCopyName(name)
            || QHFileVersions::conflictCopyOriginalName(name) != item.fileName())
            continue;
        QHFileVersion version;
        version.kind = QHFileVersion::Kind::conflictCopy;
        version.itemPath = itemPath;
        version.path = folder.filePath(name);
        version.modificationDate = modificationDateOf(version.path);
        version.localizedNameOfSavingComputer = QHFileVersions::conflictCopyDevice(name);
        version.localizedName = name;
        version.isConflict = true;
        version.isResolved = isResolvedPath(version.path);
        versions.append(version);
    }
    return versions;
}

// QSaveFile writes to a temporary file and renames it on commit, so a failure leaves what stood at
// the path untouched. Failures are thrown, and the callers turn them into an empty or false
// result.
void writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw QHSystemError(QStringLiteral("QSaveFile"), int(file.error()), file.errorString());
}

// Stores the given contents, or the item's present bytes when there are none, as a new version.
// Returns none, without throwing, when the item has no store or a file cannot be read or written.
std::optional<QHFileVersion> keepCopy(const QString &itemPath, const std::optional<QString> &name, const QDateTime &now,
    const std::optional<QByteArray> &contents = std::nullopt, bool localConflict = false)
{
    const auto key = storeKey(itemPath);
    if (!key)
        return std::nullopt;
    QByteArray bytes;
    if (contents) {
        bytes = *contents;
    } else {
        QFile item(itemPath);
        if (!item.open(QIODevice::ReadOnly))
            return std::nullopt;
        bytes = item.readAll();
    }
    const QString folder = QHFileVersions::storeDirectory(*key);
    if (!QDir().mkpath(folder))
        return std::nullopt;

    // UTC down to the millisecond, so names sort by time: 2024-05-06 07:08:09.010 becomes
    // "20240506T070809010Z".
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    const QString suffix = contentSuffix(itemPath);
    QString base = folder + QLatin1Char('/') + stamp;
    // A second copy within the same millisecond gets "-2", the next "-3", so no earlier version is
    // overwritten.
    for (int n = 2; QFileInfo::exists(base + QStringLiteral(".json")); ++n)
        base = folder + QLatin1Char('/') + stamp + QLatin1Char('-') + QString::number(n);

    QJsonObject sidecar {
        { QStringLiteral("date"), now.toUTC().toString(Qt::ISODateWithMs) },
        { QStringLiteral("device"), QSysInfo::machineHostName() },
        { QStringLiteral("conflict"), localConflict },
    };
    if (localConflict)
        sidecar.insert(QStringLiteral("local"), true);
    if (name)
        sidecar.insert(QStringLiteral("name"), *name);
    try {
        // The content first: a sidecar is what makes a copy a version.
        writeAtomically(base + QLatin1Char('.') + suffix, bytes);
        writeAtomically(base + QStringLiteral(".json"), QJsonDocument(sidecar).toJson(QJsonDocument::Compact));
    } catch (const QHSystemError &) {
        // Without its sidecar the content would never be listed, and so never removed through a
        // version.
        QFile::remove(base + QLatin1Char('.') + suffix);
        return std::nullopt;
    }
    // Read back from disk, so that the caller gets the same version a later listing shows.
    return readStoredVersion(itemPath, base + QStringLiteral(".json"));
}

} // namespace

void QHFileVersions::setLocator(Locator locator)
{
    // Until a locator is set nothing is stored and no stored version is found; conflict copies
    // beside the file are listed all the same.
    QMutexLocker lock(&registry().mutex);
    registry().locator = std::move(locator);
}

QString QHFileVersions::storeDirectory(const StoreKey &key)
{
    return QHXdgFolders::applicationDataDirectory() + QStringLiteral("/versions/") + key.collectionID + QLatin1Char('/')
        + key.noteID;
}

std::optional<QHFileVersion> QHFileVersions::currentVersion(const QString &itemPath)
{
    const auto date = modificationDateOf(itemPath);
    if (!date)
        return std::nullopt;
    QHFileVersion version;
    version.kind = QHFileVersion::Kind::current;
    version.itemPath = itemPath;
    version.path = itemPath;
    version.modificationDate = date;
    version.localizedName = QFileInfo(itemPath).fileName();
    return version;
}

QList<QHFileVersion> QHFileVersions::otherVersions(const QString &itemPath)
{
    // Stored versions by date, then conflict copies by name; the two lists are not merged by date.
    return storedCopies(itemPath) + conflictCopies(itemPath);
}

QList<QHFileVersion> QHFileVersions::unresolvedConflictVersions(const QString &itemPath)
{
    QList<QHFileVersion> versions = otherVersions(itemPath);
    versions.removeIf([](const QHFileVersion &v) { return !v.isConflict || v.isResolved; });
    return versions;
}

QList<QHFileVersion> QHFileVersions::storedVersions(const QString &itemPath)
{
    return storedCopies(itemPath);
}

std::optional<QHFileVersion> QHFileVersions::recordSave(const QString &itemPath, const QDateTime &now)
{
    const QList<QHFileVersion> stored = storedCopies(itemPath);
    // Any stored version counts as the last copy, a named snapshot too, so a save soon after a
    // snapshot adds none.
    if (!stored.isEmpty() && stored.last().modificationDate
        && stored.last().modificationDate->secsTo(now) < saveCopyIntervalSeconds)
        return std::nullopt;
    return keepCopy(itemPath, std::nullopt, now);
}

std::optional<QHFileVersion> QHFileVersions::addSnapshot(
    const QString &itemPath, const QString &name, const QDateTime &now)
{
    return keepCopy(itemPath, name, now);
}

std::optional<QHFileVersion> QHFileVersions::addSnapshot(
    const QString &itemPath, const QString &name, const QByteArray &contents, const QDateTime &now)
{
    return keepCopy(itemPath, name, now, contents);
}

std::optional<QHFileVersion> QHFileVersions::addLocalConflictVersion(
    const QString &itemPath, const QString &name, const QByteArray &contents, const QDateTime &now)
{
    // The last argument marks the copy as a conflict and as its local side, so it is listed as
    // unresolved until setResolved().
    return keepCopy(itemPath, name, now, contents, true);
}

bool QHFileVersions::rewrite(const QHFileVersion &version, const QByteArray &contents)
{
    // A version removed meanwhile is not made again.
    if (version.kind != QHFileVersion::Kind::stored || !QFileInfo::exists(version.path))
        return false;
    try {
        // Only the content changes; the sidecar keeps its date, device and name.
        writeAtomically(version.path, contents);
    } catch (const QHSystemError &) {
        return false;
    }
    return true;
}

void QHFileVersions::setResolved(const QHFileVersion &version)
{
    if (!version.isConflict)
        return;
    QMutexLocker lock(&registry().mutex);
    // Stored versions and conflict copies are both looked up by this path when they are listed, so
    // versions the caller already has do not change.
    registry().resolved.insert(version.path);
}

bool QHFileVersions::remove(const QHFileVersion &version)
{
    switch (version.kind) {
    case QHFileVersion::Kind::current:
        return false;
    case QHFileVersion::Kind::stored: {
        // The content goes first: if that fails, the sidecar stays and the version is still listed
        // whole.
        if (!QFile::remove(version.path))
            return false;
        // Only the last suffix is replaced: "20240506T070809010Z-2.md" leads to
        // "20240506T070809010Z-2.json".
        QFile::remove(QFileInfo(version.path).path() + QLatin1Char('/') + QFileInfo(version.path).completeBaseName()
            + QStringLiteral(".json"));
        return true;
    }
    case QHFileVersion::Kind::conflictCopy:
        if (!QFileInfo::exists(version.path))
            return false;
        // A conflict copy lies among the user's own files, so it goes to the trash, and is deleted
        // for good only where that fails.
        return QFile::moveToTrash(version.path) || QFile::remove(version.path);
    }
    return false;
}

// Puts the version's content in the item's place, and with byMoving uses the version up. Throws
// QHSystemError when the lock or the replacing fails.
void QHFileVersions::replaceItem(const QString &itemPath, const QHFileVersion &version, bool byMoving)
{
    if (version.kind == QHFileVersion::Kind::current)
        return;
    // A rename onto a symbolic link would replace the link itself, so the file it points to is the
    // target.
    const QString target = QHPath::resolvingSymlinks(itemPath);
    const auto failure = QHFileCoordinator::coordinateWriting(itemPath, [&](const QString &) {
        // Read before anything is replaced, as the target's own attributes go with the old file.
        const auto attributes = QHExtendedAttributes::savePreserved(target);
        bool moved = false;
        if (byMoving) {
            // Within one file system the rename swaps the file in a single step. EXDEV means that
            // the version lies on another one, and its bytes are copied instead.
            if (std::rename(QFile::encodeName(version.path).constData(), QFile::encodeName(target).constData()) == 0)
                moved = true;
            else if (errno != EXDEV)
                throw QHSystemError::fromErrno(errno);
        }
        if (!moved) {
            QFile source(version.path);
            if (!source.open(QIODevice::ReadOnly))
                throw QHSystemError(QStringLiteral("QFile"), int(source.error()), source.errorString());
            QHFileTemporary::replaceContents(target, source.readAll());
            source.close();
            // Moving across file systems: the copy is in place, so the version may go.
            if (byMoving)
                QFile::remove(version.path);
        }
        // Sets the old file's attributes over those that came with the version; attributes only
        // the version has remain.
        QHExtendedAttributes::apply(target, attributes);
    });
    // This is an error that kept the accessor from running. What the accessor throws has already
    // passed through to the caller.
    if (failure)
        throw *failure;
    // The content has moved away, so the sidecar left in the store describes nothing.
    if (byMoving && version.kind == QHFileVersion::Kind::stored)
        QFile::remove(QFileInfo(version.path).path() + QLatin1Char('/') + QFileInfo(version.path).completeBaseName()
            + QStringLiteral(".json"));
}

bool QHFileVersions::isConflictCopyName(const QString &fileName)
{
    return fileName.contains(syncthingMark) || fileName.contains(conflictedCopyMark);
}

std::optional<QString> QHFileVersions::conflictCopyOriginalName(const QString &fileName)
{
    const qsizetype syncthing = fileName.indexOf(syncthingMark);
    // A name that begins with the mark has no original name before it, hence more than zero.
    if (syncthing > 0) {
        // name.sync-conflict-<date>-<time>-<device>.ext belongs to name.ext.
        const QString rest = fileName.mid(syncthing + syncthingMark.size());
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        // "note.sync-conflict-20240102-030405-ABC.md" gives "note" and, from the first dot of the
        // rest, ".md": together "note.md".
        return fileName.left(syncthing) + (dot >= 0 ? rest.mid(dot) : QString());
    }
    const qsizetype mark = fileName.indexOf(conflictedCopyMark);
    if (mark < 0)
        return std::nullopt;
    const qsizetype open = fileName.lastIndexOf(QStringLiteral(" ("), mark);
    const qsizetype close = fileName.indexOf(QLatin1Char(')'), mark);
    // "note (laptop's conflicted copy 2024-01-02).md" gives "note.md". The parenthesis must still
    // be open at the words: in "a (b) conflicted copy (1).md" it has closed, so the name is left
    // to the steps below, which give "a (b).md".
    if (open > 0 && close > mark && !fileName.mid(open + 2, mark - open - 2).contains(QLatin1Char(')')))
        return fileName.left(open) + fileName.mid(close + 1);
    // Some other spelling: what stands before the words, with the copy's extension.
    QString before = fileName.left(mark);
    // Strips the separators before the words: "note_conflicted copy.md" becomes "note", then
    // "note.md" with the extension.
    while (!before.isEmpty() && QStringLiteral(" (-_").contains(before.back()))
        before.chop(1);
    // With nothing before the words there is no original to name.
    if (before.isEmpty())
        return std::nullopt;
    const QString after = fileName.mid(mark + conflictedCopyMark.size());
    const qsizetype dot = after.lastIndexOf(QLatin1Char('.'));
    return before + (dot >= 0 ? after.mid(dot) : QString());
}

std::optional<QString> QHFileVersions::conflictCopyDevice(const QString &fileName)
{
    const qsizetype syncthing = fileName.indexOf(syncthingMark);
    if (syncthing > 0) {
        QString rest = fileName.mid(syncthing + syncthingMark.size());
        rest = rest.left(rest.indexOf(QLatin1Char('.')) >= 0 ? rest.indexOf(QLatin1Char('.')) : rest.size());
        // "20240102-030405-ABC" splits into date, time and device; with fewer than three parts the
        // device is unknown.
        const QStringList parts = rest.split(QLatin1Char('-'));
        if (parts.size() >= 3 && !parts[2].isEmpty())
            return parts[2];
        return std::nullopt;
    }
    const qsizetype mark = fileName.indexOf(conflictedCopyMark);
    const qsizetype open = mark < 0 ? -1 : fileName.lastIndexOf(QStringLiteral(" ("), mark);
    if (open < 0)
        return std::nullopt;
    // "note (laptop's conflicted copy).md" gives "laptop's" here and "laptop" once the possessive
    // is cut, with either a straight or a curly apostrophe.
    QString owner = fileName.mid(open + 2, mark - open - 2).trimmed();
    for (const QString &possessive : { QStringLiteral("'s"), QStringLiteral("\u2019s") }) {
        if (owner.endsWith(possessive))
            owner.chop(possessive.size());
    }
    // Empty when the words follow the parenthesis at once. A closing one inside means that the
    // parenthesis ended before the words and names no owner.
    if (owner.isEmpty() || owner.contains(QLatin1Char(')')))
        return std::nullopt;
    return owner;
}
