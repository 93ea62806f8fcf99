/*
 * Keeps the registered folders in memory and turns them into trees, flat listings and checked file
 * paths. A change to the list is written at once to the JSON file that the constructor reads. Most
 * lookups start at resolvedURL(), which resolves a folder's bookmark, starts access to it and
 * remembers the root until removeFolder() ends that access. children(), fileURL() and listFiles()
 * compare paths with links resolved, so an entry that leads out of its folder is left out.
 * listFiles() takes its root from the caller and uses none of the store's members.
 */
#include "QHExternalFoldersStore.h"

#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHFolderBookmark.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHXdgFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// "README.MD" gives "md"; a name without a dot has no extension.
QString lowerExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// The closing slash makes prefix tests stop at a whole name: "/a/notes/" is no prefix of
// "/a/notes2/x.md". A root of "/" is not doubled.
QString withSlash(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString appending(const QString &root, const QString &relativePath)
{
    return relativePath.isEmpty() ? root : withSlash(root) + relativePath;
}

// A folder that counts as one file and is never entered.
bool isPackage(const QFileInfo &info)
{
    // isDir() follows links, so a link to a package has to be excluded separately.
    return info.isDir() && !info.isSymLink() && QHPath::isPackageName(info.fileName());
}

// Tells the packages that are listed as one file from the other packages, which the listings pass
// over.
bool isOutlinePackage(const QString &ext)
{
    const auto container = QHBikeContainers::of(ext);
    return container && QHBikeContainers::isPackage(*container);
}

// A date can be missing, as the creation time is on file systems that do not record one.
QDateTime orDistantPast(const QDateTime &date)
{
    return date.isValid() ? date.toUTC() : QHExternalFoldersStore::distantPast();
}

} // namespace

size_t qHash(const QHExternalNode &node, size_t seed)
{
    return qHashMulti(seed, int(node.kind), node.relativePath, node.name, node.ext);
}

size_t qHash(const QHExternalFileEntry &entry, size_t seed)
{
    return qHashMulti(seed, entry.folderID, entry.relativePath, entry.name, entry.ext, entry.modified, entry.created);
}

QHExternalFoldersStore &QHExternalFoldersStore::shared()
{
    static QHExternalFoldersStore *store = new QHExternalFoldersStore();
    return *store;
}

// A file that is missing, cannot be opened or does not decode leaves the list empty; nothing is
// written here.
QHExternalFoldersStore::QHExternalFoldersStore(QString storeFile)
    : m_storeFile(std::move(storeFile))
{
    QFile file(m_storeFile);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    if (std::optional<QList<QHExternalFolder>> folders = QHExternalFolder::decodeList(file.readAll()))
        m_folders = std::move(*folders);
}

QString QHExternalFoldersStore::storeFileURL()
{
    const QString folder = QHXdgFolders::applicationDataDirectory();
    // Creates the directory as a side effect, so that the first save has a place to write to.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/externalFolders.json");
}

QDateTime QHExternalFoldersStore::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

void QHExternalFoldersStore::save()
{
    try {
        QHFileWrite::atomically(QHExternalFolder::encodeList(m_folders), m_storeFile);
    } catch (const QHError &) {
        // The list in memory keeps the change; the next save tries again.
    }
}

std::optional<QHExternalFolder> QHExternalFoldersStore::addFolder(
    const QString &url, const std::optional<QString> &displayName)
{
    const QString standardized = QHPath::standardized(url);
    // Folders are compared by the place they resolve to, not by bookmark bytes. A folder already
    // registered is returned as it is, and the display name passed in is ignored. One that cannot
    // be resolved now is not recognised as the same.
    for (const QHExternalFolder &existing : std::as_const(m_folders)) {
        const std::optional<QString> resolved = resolvedURL(existing);
        if (resolved && QHPath::standardized(*resolved) == standardized)
            return existing;
    }
    const std::optional<QByteArray> bookmark = QHFolderBookmark::create(url);
    if (!bookmark)
        return std::nullopt;
    // A name that is missing or only whitespace gives way to the last component of the path.
    QString name = displayName ? QHUnicode::trimmedWhitespaceAndNewlines(*displayName) : QString();
    if (name.isEmpty())
        name = QFileInfo(standardized).fileName();
    const QHExternalFolder folder { QUuid::createUuid(), *bookmark, name, QDateTime::currentDateTimeUtc() };
    m_folders.append(folder);
    save();
    return folder;
}

// A blank name or an unknown id changes nothing and does not save.
void QHExternalFoldersStore::renameFolder(const QUuid &id, const QString &name)
{
    const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(name);
    if (trimmed.isEmpty())
        return;
    const auto found = std::find_if(
        m_folders.begin(), m_folders.end(), [&](const QHExternalFolder &folder) { return folder.id == id; });
    if (found == m_folders.end())
        return;
    found->displayName = trimmed;
    save();
}

void QHExternalFoldersStore::removeFolder(const QUuid &id)
{
    // Ends the access that resolvedURL() started. A folder that was never resolved has no entry
    // here and nothing to end.
    if (const auto root = m_accessedRoots.constFind(id); root != m_accessedRoots.cend()) {
        QHFolderBookmark::stopAccessing(*root);
        m_accessedRoots.erase(root);
    }
    m_folders.removeIf([&](const QHExternalFolder &folder) { return folder.id == id; });
    save();
}

std::optional<QHExternalFolder> QHExternalFoldersStore::folder(const QUuid &id) const
{
    for (const QHExternalFolder &folder : m_folders)
        if (folder.id == id)
            return folder;
    return std::nullopt;
}

std::optional<QString> QHExternalFoldersStore::resolvedURL(const QHExternalFolder &folder)
{
    // A remembered root is returned without looking at the bookmark again, so each folder has its
    // access started once.
    if (const auto cached = m_accessedRoots.constFind(folder.id); cached != m_accessedRoots.cend())
        return *cached;
    const std::optional<QHFolderBookmark::Resolved> resolved = QHFolderBookmark::resolve(folder.bookmarkData);
    if (!resolved)
        return std::nullopt;
    if (resolved->isStale) {
        if (const std::optional<QByteArray> fresh = QHFolderBookmark::create(resolved->path)) {
            // The record is looked up by id because the folder passed in may be a copy. If no
            // fresh bookmark can be made, the old one stays and the resolved path is still used.
            const auto record = std::find_if(
                m_folders.begin(), m_folders.end(), [&](const QHExternalFolder &f) { return f.id == folder.id; });
            if (record != m_folders.end()) {
                record->bookmarkData = *fresh;
                save();
            }
        }
    }
    // Only a root whose access was granted is remembered, so each entry in m_accessedRoots stands
    // for one stopAccessing() still due. A failure is not remembered and is tried again at the
    // next call.
    if (!QHFolderBookmark::startAccessing(resolved->path))
        return std::nullopt;
    m_accessedRoots.insert(folder.id, resolved->path);
    return resolved->path;
}

std::optional<QString> QHExternalFoldersStore::fileURL(const QHExternalFolder &folder, const QString &relativePath)
{
    const std::optional<QString> root = resolvedURL(folder);
    if (!root)
        return std::nullopt;
    const QString base = QHPath::standardized(*root);
    const QString candidate = withSlash(base) + relativePath;
    // Both sides with their links resolved: a folder reached through a link still contains its files.
    const QString resolved = QHPath::resolvingSymlinks(candidate);
    // Rejects a relative path that climbs out with ".." as well as a link whose target lies
    // elsewhere.
    if (!isInside(resolved, QHPath::resolvingSymlinks(base)))
        return std::nullopt;
    // The extension is that of the resolved target: a link named "a.md" that leads to "b.pdf" is
    // refused.
    const QString ext = lowerExtension(QFileInfo(resolved).fileName());
    if (!supportedExtensions().contains(ext))
        return std::nullopt;
    // An outline package is a folder, so the existence, file and size tests below are made on the
    // text file inside it.
    const QString checked = isOutlinePackage(ext) ? QHBikeContainers::textPath(resolved).value_or(resolved) : resolved;
    const QFileInfo info(checked);
    if (!info.exists() || !info.isFile() || info.size() > maxFileSize)
        return std::nullopt;
    // Returns the path as addressed, without its links resolved, so it still begins with the
    // folder's root and folderAndRelativePath() can map it back.
    return QHPath::standardized(candidate);
}

std::optional<QHExternalFoldersStore::FolderAndPath> QHExternalFoldersStore::folderAndRelativePath(
    const QString &fileURL)
{
    const QString path = QHPath::standardized(fileURL);
    // If one registered folder lies within another, the one earlier in the list wins.
    for (const QHExternalFolder &folder : std::as_const(m_folders)) {
        const std::optional<QString> root = resolvedURL(folder);
        if (!root)
            continue;
        const QString prefix = withSlash(QHPath::standardized(*root));
        // The root itself gives none, since something must remain after the prefix:
        // "/a/notes/x.md" under "/a/notes" gives "x.md".
        if (path.startsWith(prefix) && path.size() > prefix.size())
            return FolderAndPath { folder, path.mid(prefix.size()) };
    }
    return std::nullopt;
}

// A plain text comparison, so callers standardise or resolve both paths first. "/a/b" contains
// itself and "/a/b/c" but not "/a/bc". A root of "/" is cut to nothing, and every absolute path
// then passes.
bool QHExternalFoldersStore::isInside(const QString &url, const QString &root)
{
    QString rootPath = root;
    if (rootPath.endsWith(u'/'))
        rootPath.chop(1);
    return url == rootPath || url.startsWith(rootPath + u'/');
}

const QSet<QString> &QHExternalFoldersStore::supportedExtensions()
{
    static const QSet<QString> extensions = [] {
        QSet<QString> set { QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("txt") };
        for (const QHBikeContainer container :
            { QHBikeContainer::bike, QHBikeContainer::html, QHBikeContainer::biked, QHBikeContainer::htmld })
            set.insert(QHBikeContainers::ext(container));
        return set;
    }();
    return extensions;
}

namespace {
// A switch that has never been stored counts as on; only a stored false turns it off.
bool switchOn(const QString &key)
{
    const QHUserDefaults &defaults = QHUserDefaults::standard();
    return !defaults.hasStoredValue(key) || defaults.boolForKey(key);
}
} // namespace

bool QHExternalFoldersStore::isFeatureEnabled()
{
    return switchOn(featureEnabledKey());
}

bool QHExternalFoldersStore::experimentalFeaturesEnabled()
{
    return switchOn(experimentalFeaturesKey());
}

QList<QHExternalNode> QHExternalFoldersStore::children(const QHExternalFolder &folder, const QString &relativePath)
{
    const std::optional<QString> resolved = resolvedURL(folder);
    if (!resolved)
        return {};
    const QString root = QHPath::standardized(*resolved);
    const QString directory = QHPath::standardized(appending(root, relativePath));
    // Checked before the directory is read, so a relative path with ".." cannot list a folder
    // outside the root.
    if (!isInside(directory, root))
        return {};
    QDir dir(directory);
    if (!dir.exists() || !dir.isReadable())
        return {};
    // Hidden entries are not asked for, so names starting with a dot do not appear on Unix. The
    // order is left open because both lists are sorted below.
    const QFileInfoList infos = dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    const QString realRoot = QHPath::resolvingSymlinks(root);
    const QString realPrefix = withSlash(realRoot);

    QList<QHExternalNode> directories;
    QList<QHExternalNode> files;
    for (const QFileInfo &info : infos) {
        const QString real = QHPath::resolvingSymlinks(info.filePath());
        if (real != realRoot && !real.startsWith(realPrefix))
            continue;
        const QString name = info.fileName();
        // Each node starts out as a file. The relative path is built from the names as listed:
        // "a.md" in "sub" becomes "sub/a.md".
        QHExternalNode node { QHExternalNode::Kind::file, relativePath.isEmpty() ? name : relativePath + u'/' + name,
            name, lowerExtension(name) };
        if (info.isSymLink())
            continue; // a link is neither a folder nor a file of its own
        // Must come before the folder test, because a package is a folder too. A package that is
        // no outline ends here and appears in neither list.
        if (isPackage(info)) {
            if (isOutlinePackage(node.ext))
                files.append(node);
        } else if (info.isDir()) {
            node.kind = QHExternalNode::Kind::directory;
            // A folder's name may look like a file's, as in "drafts.md"; its extension is cleared
            // so that it is not taken for one.
            node.ext.clear();
            directories.append(node);
        } else if (info.isFile() && supportedExtensions().contains(node.ext)
            && !QHBikeContainers::isUntitledPlaceholder(name)) {
            files.append(node);
        }
    }
    const QCollator collator = QHNameOrder::caseInsensitive();
    const auto byName
        = [&](const QHExternalNode &a, const QHExternalNode &b) { return collator.compare(a.name, b.name) < 0; };
    // Sorted apart and joined with the folders first. Names that compare equal keep the order in
    // which the file system gave them.
    std::stable_sort(directories.begin(), directories.end(), byName);
    std::stable_sort(files.begin(), files.end(), byName);
    return directories + files;
}

namespace {

// Gathers the entries of one listing. The prefix is the resolved root with its closing slash, and
// cutting it off a path gives the relative path. The list of entries is shared by all levels of
// the recursion, so the limit applies to the whole walk and not to each folder.
struct FileWalk {
    QUuid folderID;
    QString prefix;
    bool recursive = false;
    QList<QHExternalFileEntry> entries;

    // Depth first, each folder's entries in the order the file system gives them. Returns false
    // once the limit is reached.
    bool walk(const QString &directory)
    {
        QDirIterator it(directory, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            // Tested before an item is taken, so false means that the file system still had an
            // item when the list was full.
            if (entries.size() >= QHExternalFoldersStore::maxListedFiles)
                return false;
            const QFileInfo info = it.fileInfo();
            const QString name = info.fileName();
            const QString ext = lowerExtension(name);
            const bool listable = QHExternalFoldersStore::supportedExtensions().contains(ext)
                && !QHBikeContainers::isUntitledPlaceholder(name);
            if (info.isSymLink())
                continue; // neither listed nor entered
            const bool package = isPackage(info);
            // A package must be an outline and anything else must be a regular file. An ordinary
            // folder named "drafts.md" is therefore not listed, but a recursive walk still enters
            // it.
            if (listable && (package ? isOutlinePackage(ext) : info.isFile())) {
                // Nothing on the way is a link (links are never entered and the start was
                // resolved), so the path as walked is the real one.
                const QString path = info.filePath();
                if (path.startsWith(prefix))
                    entries.append({ folderID, path.mid(prefix.size()), name, ext, orDistantPast(info.lastModified()),
                        orDistantPast(info.birthTime()) });
            }
            // A false from below is passed straight up, which ends the walk at every level at
            // once.
            if (recursive && info.isDir() && !package && !walk(info.filePath()))
                return false;
        }
        return true;
    }
};

} // namespace

QList<QHExternalFileEntry> QHExternalFoldersStore::listFiles(
    const QString &folderURL, const QUuid &folderID, const QString &relativePath, bool recursive)
{
    const QString root = QHPath::standardized(folderURL);
    if (root.isEmpty())
        return {};
    // The folder's links are resolved as the start's are, so a folder reached through a link
    // lists its files under the same relative paths.
    const QString realRoot = QHPath::resolvingSymlinks(root);
    const QString start = QHPath::resolvingSymlinks(appending(root, relativePath));
    // The start may be the root itself, which is what an empty relative path gives, or a folder
    // below it; a path that resolves elsewhere lists nothing.
    if (start != realRoot && !start.startsWith(withSlash(realRoot)))
        return {};
    const QFileInfo startInfo(start);
    if (!startInfo.isDir() || !startInfo.isReadable())
        return {};
    FileWalk walk { folderID, withSlash(realRoot), recursive, {} };
    // The result is not used: a walk stopped by the limit returns the entries gathered so far,
    // with no sign that there were more.
    walk.walk(start);
    return walk.entries;
}
