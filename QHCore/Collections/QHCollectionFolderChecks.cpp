// The folder side of the collection store: access to the active collection's folder through its
// bookmark, and the checks a folder passes before it becomes a collection.

#include "QHCollectionStore.h"

#include "QHPlatform/QHFolderBookmark.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHVolumeInfo.h"
#include "QHPlatform/QHXdgFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <memory>
#include <vector>

using FolderRejection = QHCollectionStore::FolderRejection;

namespace {

// Folders of the system itself; only these exact folders are refused, not what lies below.
const QStringList &systemFolders()
{
    static const QStringList folders { QStringLiteral("/"), QStringLiteral("/bin"), QStringLiteral("/boot"),
        QStringLiteral("/dev"), QStringLiteral("/etc"), QStringLiteral("/home"), QStringLiteral("/lib"),
        QStringLiteral("/lib64"), QStringLiteral("/media"), QStringLiteral("/mnt"), QStringLiteral("/opt"),
        QStringLiteral("/proc"), QStringLiteral("/root"), QStringLiteral("/run"), QStringLiteral("/sbin"),
        QStringLiteral("/srv"), QStringLiteral("/sys"), QStringLiteral("/tmp"), QStringLiteral("/usr"),
        // With a merged /usr, /bin and /lib are links into it and resolve to these.
        QStringLiteral("/usr/bin"), QStringLiteral("/usr/lib"), QStringLiteral("/usr/local"),
        QStringLiteral("/usr/sbin"), QStringLiteral("/usr/share"), QStringLiteral("/var") };
    return folders;
}

// Folders of the home that belong to programs rather than to the user's documents.
const QStringList &homeSystemFolders()
{
    static const QStringList folders { QStringLiteral(".config"), QStringLiteral(".local"),
        QStringLiteral(".local/share"), QStringLiteral(".local/state"), QStringLiteral(".cache"),
        QStringLiteral(".local/share/Trash") };
    return folders;
}

// One rule of the marker table: a test on a single entry name and the rejection it leads to. The
// test is a plain function pointer, so the lambdas in the table must not capture anything.
struct ProjectMarker {
    bool (*matches)(const QString &name);
    FolderRejection rejection;
};

// The order of the table decides which reason the user sees, because validateFolder stops at the
// first marker that matches. A folder with both package.json and a Makefile is reported as a Node
// project.
const std::vector<ProjectMarker> &projectMarkers()
{
    static const std::vector<ProjectMarker> markers {
        { [](const QString &n) { return n.endsWith(u".xcodeproj") || n.endsWith(u".xcworkspace"); },
            FolderRejection::isXcodeProject() },
        { [](const QString &n) { return n == u"package.json"; }, FolderRejection::isNodeProject() },
        { [](const QString &n) { return n == u"Package.swift"; },
            FolderRejection::isDevelopmentProject(QStringLiteral("Package.swift")) },
        { [](const QString &n) { return n == u"Cargo.toml"; },
            FolderRejection::isDevelopmentProject(QStringLiteral("Cargo.toml")) },
        { [](const QString &n) { return n == u"requirements.txt" || n == u"setup.py" || n == u"pyproject.toml"; },
            FolderRejection::isDevelopmentProject(QStringLiteral("Python project")) },
        { [](const QString &n) { return n == u"Makefile" || n == u"CMakeLists.txt"; },
            FolderRejection::isDevelopmentProject(QStringLiteral("Makefile/CMake project")) },
        { [](const QString &n) { return n == u"go.mod"; },
            FolderRejection::isDevelopmentProject(QStringLiteral("go.mod")) },
    };
    return markers;
}

// Expects the extension in lower case and without its dot. The QString() entry stands for files
// that have no extension, the usual form of a Unix program; a script such as build.sh is not
// counted even when its execute bit is set.
bool isExecutableExtension(const QString &extension)
{
    static const QStringList extensions { QString(), QStringLiteral("dylib"), QStringLiteral("so"), QStringLiteral("o"),
        QStringLiteral("a"), QStringLiteral("exe"), QStringLiteral("app"), QStringLiteral("framework") };
    return extensions.contains(extension);
}

// The system folder, the home or one of its folders that the path names, as shown to the user.
std::optional<FolderRejection> placeRejection(const QString &path)
{
    // Links are resolved before comparing, so a link that leads to /usr is refused just as /usr
    // is. The home and the user folders below are resolved too, since both sides of each
    // comparison must be in the same form.
    const QString resolved = QHPath::resolvingSymlinks(path);
    for (const QString &folder : systemFolders()) {
        if (resolved == folder)
            return FolderRejection::systemPath(folder);
    }
    const QString home = QHPath::resolvingSymlinks(QHXdgFolders::homeDirectory());
    if (resolved == home)
        return FolderRejection::systemPath(QStringLiteral("~"));
    for (const QString &folder : homeSystemFolders()) {
        if (resolved == home + u'/' + folder)
            return FolderRejection::systemPath(QStringLiteral("~/") + folder);
    }
    for (const QString &broad :
        { QHXdgFolders::desktopDirectory(), QHXdgFolders::documentsDirectory(), QHXdgFolders::downloadsDirectory() }) {
        const QString folder = QHPath::resolvingSymlinks(broad);
        // The home itself was already handled above, so a user folder that is set to the home is
        // passed over here.
        if (folder == home || resolved != folder)
            continue;
        // A folder inside the home is shown in short form by cutting off the home's length: with
        // the home /home/u, /home/u/Documents becomes ~/Documents. A folder elsewhere, perhaps on
        // another disk, is shown with its full path.
        const bool inHome = QHPath::isSameOrInside(folder, home);
        return FolderRejection::broadUserDirectory(inHome ? QStringLiteral("~") + folder.mid(home.size()) : folder);
    }
    return std::nullopt;
}

// Judges a folder by a sample of its files, walking the tree depth first with a stack of open
// iterators instead of recursion. The walk ends after 201 examined files, so the tallies are lower
// bounds for a larger tree. Directories do not use up the limit. A path that is not a directory
// gives no rejection.
std::optional<FolderRejection> contentRejection(const QString &path)
{
    constexpr int examinedLimit = 201;
    constexpr qint64 mebibyte = 1048576;
    if (!QFileInfo(path).isDir())
        return std::nullopt;

    int examined = 0;
    int nonMarkdown = 0;
    int executables = 0;
    qint64 nonMarkdownBytes = 0;
    // Hidden items are left out by not asking for them.
    const auto open = [](const QString &folder) {
        return std::make_unique<QDirIterator>(folder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    };
    std::vector<std::unique_ptr<QDirIterator>> folders;
    folders.push_back(open(path));
    while (!folders.empty() && examined < examinedLimit) {
        // The reference is to the iterator, not to the vector's slot, so it stays valid when
        // push_back below makes the vector grow. It must not be used after pop_back, which
        // destroys the iterator.
        QDirIterator &current = *folders.back();
        // A finished folder is dropped, and the walk resumes in its parent where that iterator had
        // stopped.
        if (!current.hasNext()) {
            folders.pop_back();
            continue;
        }
        current.next();
        const QFileInfo item = current.fileInfo();
        const bool link = item.isSymLink();
        // Links to directories are not entered, which keeps the walk inside the chosen folder and
        // free of cycles; they go on to be counted as single items. A directory with a package
        // name is skipped whole, neither entered nor counted.
        if (!link && item.isDir()) {
            if (!QHPath::isPackageName(item.fileName()))
                folders.push_back(open(item.filePath()));
            continue;
        }
        // A link is examined as itself: what it points at may lie anywhere.
        ++examined;
        // Lower case makes NOTE.MD count as Markdown too. The suffix is what follows the last dot,
        // so archive.tar.gz gives gz.
        const QString extension = item.suffix().toLower();
        if (extension != u"md") {
            ++nonMarkdown;
            // QFileInfo reports the size of a link's target, which would add bytes that are not
            // stored in this folder. The permissions below also belong to the target, hence the
            // same exception there.
            if (!link)
                nonMarkdownBytes += item.size();
        }
        const bool markedExecutable
            = !link && (item.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
        if (markedExecutable && isExecutableExtension(extension))
            ++executables;
    }

    // The order sets which reason wins when several apply: 5 executables among 120 other
    // non-Markdown files are reported as executables. Each executable counted here is also in
    // nonMarkdown, because md is not one of the executable extensions.
    if (executables >= 5)
        return FolderRejection::containsExecutables(executables);
    // The division drops the fraction, so 750.9 MiB is passed on as 750, which fits the "MB+" of
    // the message.
    if (nonMarkdownBytes >= 500 * mebibyte)
        return FolderRejection::tooLargeNonMarkdownContent(nonMarkdownBytes / mebibyte);
    if (nonMarkdown >= 101)
        return FolderRejection::tooManyNonMarkdownFiles(nonMarkdown);
    return std::nullopt;
}

} // namespace

// Returns the first objection found, or nothing when the folder is acceptable. The checks go from
// the place of the folder to its direct entries and last to the walk through its tree, so the
// costliest one runs only when the others have passed.
std::optional<FolderRejection> QHCollectionStore::validateFolder(const QString &path)
{
    if (std::optional<FolderRejection> rejection = placeRejection(path))
        return rejection;
    // Only existence is asked, because .git is a plain file rather than a folder in linked
    // worktrees and submodules.
    if (QFileInfo::exists(path + QStringLiteral("/.git")))
        return FolderRejection::isGitRepo();
    // Only direct entries are compared with the markers; a Makefile in a subfolder does not refuse
    // the folder by itself. The names are listed once and reused for each marker.
    const QStringList names
        = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const ProjectMarker &marker : projectMarkers()) {
        if (std::any_of(names.begin(), names.end(), marker.matches))
            return marker.rejection;
    }
    return contentRejection(path);
}

// Each kind uses the text, the count or neither of them. The switch has no default, so compilers
// that check enum switches can point out a newly added kind; a value outside the enum ends in the
// empty string.
QString QHCollectionStore::rejectionMessage(const FolderRejection &rejection)
{
    using Case = FolderRejection::Case;
    const QString count = QString::number(rejection.count);
    switch (rejection.kind) {
    case Case::systemPath:
        return QStringLiteral("The path “%1” is a system directory and cannot be used as a collection.")
            .arg(rejection.text);
    case Case::broadUserDirectory:
        return QStringLiteral("“%1” contains too many unrelated files. Choose a subfolder instead, or create a new "
                              "collection inside it.")
            .arg(rejection.text);
    case Case::tooManyNonMarkdownFiles:
        return QStringLiteral("This folder contains %1+ non-Markdown files. It doesn’t look like a notes collection.")
            .arg(count);
    case Case::containsExecutables:
        return QStringLiteral("This folder contains %1+ executable files. It appears to be a software project, not a "
                              "notes collection.")
            .arg(count);
    case Case::tooLargeNonMarkdownContent:
        return QStringLiteral("This folder contains %1 MB+ of non-Markdown content. It doesn’t look like a notes "
                              "collection.")
            .arg(count);
    case Case::isDevelopmentProject:
        return QStringLiteral("This folder contains “%1” — it’s a software project, not a notes collection.")
            .arg(rejection.text);
    case Case::isGitRepo:
        return QStringLiteral("This folder is a Git repository. Use a subfolder instead, or create a new collection.");
    case Case::isXcodeProject:
        return QStringLiteral(
            "This folder contains an Xcode project. It’s a software project, not a notes collection.");
    case Case::isNodeProject:
        return QStringLiteral("This folder contains a Node.js project (package.json). It’s a software project, not a "
                              "notes collection.");
    }
    return {};
}

bool QHCollectionStore::detectRemovable(const QString &path)
{
    return QHVolumeInfo::isRemovable(path);
}

bool QHCollectionStore::detectObsidianVault(const QString &path)
{
    // A file of this name counts as well as a folder.
    return QFileInfo::exists(path + QStringLiteral("/.obsidian"));
}

bool QHCollectionStore::detectLogseqGraph(const QString &path)
{
    return QFileInfo::exists(path + QStringLiteral("/logseq"));
}

// Needs a record whose bookmarkData is set, as it is dereferenced unchecked; both callers test it
// first. The returned path comes from the bookmark and may differ from record.path. A stale
// bookmark is replaced through update on a copy, so the caller's record still holds the old one.
std::optional<QString> QHCollectionStore::resolveAndRefresh(const QHCollectionRecord &record)
{
    const std::optional<QHFolderBookmark::Resolved> resolved = QHFolderBookmark::resolve(*record.bookmarkData);
    if (!resolved)
        return std::nullopt;
    if (resolved->isStale) {
        // A refresh that fails keeps the old bookmark, which still resolved.
        if (const std::optional<QByteArray> fresh = QHFolderBookmark::create(resolved->path)) {
            QHCollectionRecord refreshed = record;
            refreshed.bookmarkData = *fresh;
            update(refreshed);
        }
    }
    return resolved->path;
}

// Without a bookmark the stored path is the answer. With one that fails to resolve the result is
// empty, and record.path is not used in its place.
std::optional<QString> QHCollectionStore::resolveBookmark(const QHCollectionRecord &record)
{
    if (!record.bookmarkData)
        return record.path;
    return resolveAndRefresh(record);
}

// Call stopAccessingCurrentCollection before switching collections: only one folder is remembered,
// and a new one overwrites it. Records without a bookmark, and failures to resolve or start, leave
// the remembered folder as it was.
void QHCollectionStore::startAccessingCollection(const QHCollectionRecord &record)
{
    if (!record.bookmarkData)
        return;
    const std::optional<QString> folder = resolveAndRefresh(record);
    if (!folder || !QHFolderBookmark::startAccessing(*folder))
        return;
    // The lock covers just the assignment; resolving, which may call update, happens before it is
    // taken.
    const QMutexLocker locker(&m_lock);
    m_activeSecurityScopedURL = folder;
}

void QHCollectionStore::stopAccessingCurrentCollection()
{
    const QMutexLocker locker(&m_lock);
    // Access is stopped with the very path it was started with. The reset makes a second call do
    // nothing.
    if (m_activeSecurityScopedURL)
        QHFolderBookmark::stopAccessing(*m_activeSecurityScopedURL);
    m_activeSecurityScopedURL.reset();
}

std::optional<QString> QHCollectionStore::activeSecurityScopedURL() const
{
    const QMutexLocker locker(&m_lock);
    // The copy is made while the lock is held, so callers can use it after the folder changes.
    return m_activeSecurityScopedURL;
}
