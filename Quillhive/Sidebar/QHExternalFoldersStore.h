#pragma once
// The registry of external folders: the folders outside every collection whose Markdown, text and
// outline files the application lists, opens and searches in place. It keeps them in
// "externalFolders.json", turns a folder's bookmark into its path, maps relative paths to files
// (refusing what lies outside the folder or cannot be opened) and lists a folder's contents.
//
// The store posts nothing when its folders change: whoever adds, renames or removes one refreshes
// its own views, and every other view reads the store again when it loads.

#include "Quillhive/Sidebar/QHExternalFolder.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// One entry of one level of an external folder.
struct QHExternalNode {
    enum class Kind { directory, file };
    Kind kind = Kind::file;
    // From the folder's root, components joined by "/", no leading "/".
    QString relativePath;
    // The entry's own name, with its extension.
    QString name;
    // Lower case; empty for a directory.
    QString ext;

    friend bool operator==(const QHExternalNode &, const QHExternalNode &) = default;
};

// A file found below an external folder, with its dates.
struct QHExternalFileEntry {
    QUuid folderID;
    // From the folder's root (not from the folder that was listed), components joined by "/".
    QString relativePath;
    QString name;
    QString ext;
    // The distant past (0001-01-01 UTC) when the file system gives no date.
    QDateTime modified;
    QDateTime created;

    friend bool operator==(const QHExternalFileEntry &, const QHExternalFileEntry &) = default;
};

size_t qHash(const QHExternalNode &node, size_t seed = 0);
size_t qHash(const QHExternalFileEntry &entry, size_t seed = 0);

// Main thread only, but for the static members, which touch no store state.
class QHExternalFoldersStore {
public:
    // Files larger than this are neither opened nor searched.
    static constexpr qint64 maxFileSize = 5'242'880;
    // The most entries one call of listFiles returns.
    static constexpr qsizetype maxListedFiles = 50'000;

    // The store of the run, loaded from storeFileURL() on first use.
    static QHExternalFoldersStore &shared();

    // A store loaded now from the file at the path; the program uses shared(), tests make their
    // own to play a fresh start. A missing or damaged file gives no folders and stays untouched
    // until the next save.
    explicit QHExternalFoldersStore(QString storeFile = storeFileURL());
    QHExternalFoldersStore(const QHExternalFoldersStore &) = delete;
    QHExternalFoldersStore &operator=(const QHExternalFoldersStore &) = delete;

    // "externalFolders.json" in the application-data folder, which this creates when missing.
    static QString storeFileURL();
    QString storeFile() const { return m_storeFile; }

    // In the order they were added.
    const QList<QHExternalFolder> &folders() const { return m_folders; }

    // Writes the folders to the file, atomically; a failure leaves the file as it was.
    void save();
    // Registers the folder and saves, or returns the record that already names it (after
    // standardizing, unchanged). The name is trimmed; without one the folder's own name is used.
    // None when the folder cannot be bookmarked (it does not exist).
    std::optional<QHExternalFolder> addFolder(
        const QString &url, const std::optional<QString> &displayName = std::nullopt);
    // A name that trims to nothing changes nothing.
    void renameFolder(const QUuid &id, const QString &name);
    // Saves also when no folder had the id.
    void removeFolder(const QUuid &id);
    std::optional<QHExternalFolder> folder(const QUuid &id) const;

    // The folder's path, with access started and cached for the run; none when the folder is
    // gone or cannot be entered. A bookmark whose folder moved is made again and saved.
    std::optional<QString> resolvedURL(const QHExternalFolder &folder);
    // The path of the file at the relative path ("sub/x.md"), its symbolic links left as they are;
    // none when it leads outside the folder (".." or a link pointing out), has no supported
    // extension, is no regular file or is larger than maxFileSize. For an outline package these
    // checks apply to its text file and the package itself is returned.
    std::optional<QString> fileURL(const QHExternalFolder &folder, const QString &relativePath);
    struct FolderAndPath {
        QHExternalFolder folder;
        QString relativePath;
    };
    // The first registered folder whose path begins the file's (exact prefix, links not
    // resolved) and the rest of the path; the folder's own path matches none.
    std::optional<FolderAndPath> folderAndRelativePath(const QString &fileURL);

    // Whether the path is the root or lies below it; callers pass standardized paths.
    static bool isInside(const QString &url, const QString &root);
    // "md", "markdown", "txt" and the outline extensions "bike", "html", "biked", "htmld".
    static const QSet<QString> &supportedExtensions();
    // "qhExternalFilesEnabled" and "qhExperimentalFeaturesEnabled" in the user defaults, true when
    // never written; read afresh at every call.
    static bool isFeatureEnabled();
    static bool experimentalFeaturesEnabled();
    static QString featureEnabledKey() { return QStringLiteral("qhExternalFilesEnabled"); }
    static QString experimentalFeaturesKey() { return QStringLiteral("qhExperimentalFeaturesEnabled"); }
    // Posted by the settings window, with no object, after it writes those keys.
    static QString featureEnabledChangedNotification() { return QStringLiteral("qhExternalFilesEnabledChanged"); }
    static QString experimentalFeaturesChangedNotification()
    {
        return QStringLiteral("com.quillhive.experimentalFeaturesChanged");
    }

    // One level of the folder at the relative path ("" for its root): directories, then files,
    // each by name without regard to case. Only what the application opens is listed: files of a
    // supported extension, outline packages as one file; hidden entries, symbolic links, other
    // packages and untitled outline placeholders are left out. Empty on any failure.
    QList<QHExternalNode> children(const QHExternalFolder &folder, const QString &relativePath);
    // The files below the relative path of the folder at folderURL (a resolvedURL result), one
    // level or the whole tree without entering hidden folders or packages, in walk order and at
    // most maxListedFiles of them. Any thread.
    static QList<QHExternalFileEntry> listFiles(
        const QString &folderURL, const QUuid &folderID, const QString &relativePath, bool recursive);

    // The date the listings give when the file system has none.
    static QDateTime distantPast();

private:
    QString m_storeFile;
    QList<QHExternalFolder> m_folders;
    // Folders whose access has started, by id: also the cache of their resolved paths.
    QHash<QUuid, QString> m_accessedRoots;
};
