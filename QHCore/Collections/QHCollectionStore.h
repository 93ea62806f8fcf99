#pragma once
// The one registry of collections in a process: loaded once from "collections.json", it answers
// which collection is active and which holds a file, registers, updates, activates and removes
// collections, creates the default collection, and writes the file back (and, in the
// application, its copy in the group folder) after every change. It also checks folders before
// they become collections and holds access to the active collection's folder.

#include "QHCore/Collections/QHCollectionRecord.h"

#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QString>
#include <QUuid>

#include <optional>

const QLoggingCategory &qhCollectionsLog();

// Posted by the application's collection switch once the active collection has changed.
inline const QString qhCollectionDidSwitch = QStringLiteral("com.quillhive.collectionDidSwitch");

class QHCollectionStore final {
public:
    // Why a folder may not become a collection; `text` or `count` carries the case's value.
    struct FolderRejection {
        enum class Case {
            systemPath, // text: the folder, "~" or "~/" + a system folder of the home
            broadUserDirectory, // text: "~/" + the folder
            tooManyNonMarkdownFiles, // count: non-Markdown files examined
            containsExecutables, // count: executables examined
            tooLargeNonMarkdownContent, // count: whole MiB of non-Markdown content
            isDevelopmentProject, // text: the kind of project
            isGitRepo,
            isXcodeProject,
            isNodeProject,
        };
        Case kind;
        QString text;
        qint64 count = 0;

        static FolderRejection systemPath(const QString &p) { return { Case::systemPath, p, 0 }; }
        static FolderRejection broadUserDirectory(const QString &p) { return { Case::broadUserDirectory, p, 0 }; }
        static FolderRejection tooManyNonMarkdownFiles(qint64 n) { return { Case::tooManyNonMarkdownFiles, {}, n }; }
        static FolderRejection containsExecutables(qint64 n) { return { Case::containsExecutables, {}, n }; }
        static FolderRejection tooLargeNonMarkdownContent(qint64 m)
        {
            return { Case::tooLargeNonMarkdownContent, {}, m };
        }
        static FolderRejection isDevelopmentProject(const QString &k) { return { Case::isDevelopmentProject, k, 0 }; }
        static FolderRejection isGitRepo() { return { Case::isGitRepo, {} }; }
        static FolderRejection isXcodeProject() { return { Case::isXcodeProject, {} }; }
        static FolderRejection isNodeProject() { return { Case::isNodeProject, {} }; }

        friend bool operator==(const FolderRejection &, const FolderRejection &) = default;
    };

    // The registry of this process, made and loaded on first use.
    static QHCollectionStore &shared();

    // A registry loaded now from this process's location: the registry file in the application,
    // the copy in the group folder in the intents helper. Programs use shared(); tests make
    // their own to play a fresh start.
    QHCollectionStore();
    QHCollectionStore(const QHCollectionStore &) = delete;
    QHCollectionStore &operator=(const QHCollectionStore &) = delete;

    QList<QHCollectionRecord> collections() const;
    std::optional<QUuid> activeCollectionID() const;
    std::optional<QHCollectionRecord> activeCollection() const;
    // False only while the active collection is read-only.
    bool isActiveCollectionWritable() const;

    // Makes the id active, registered or not; a registered collection is stamped as opened now.
    void setActive(const QUuid &id);
    // Registers the folder, or returns the record that already names the same folder (compared
    // with links resolved and trailing slashes ignored). Does not activate it. An absent
    // cloud flag is detected.
    QHCollectionRecord registerCollection(const QString &name, const std::optional<QString> &collectionDescription,
        const QString &path, std::optional<bool> isCloudSynced, QHCollectionMode mode,
        const std::optional<QByteArray> &bookmarkData, bool userAcceptedRisk, bool isDefault);
    // Replaces the record with the same id; nothing happens for an unknown id.
    void update(const QHCollectionRecord &record);
    // Sets the record's note count, saving only when it changed; nothing for an unknown id.
    void setNoteCount(const QUuid &id, qint64 count);
    // Forgets the collection, moves the active mark to the first remaining one, deletes the
    // collection's index store files and drops its search entries; all of that also for an
    // unknown id. In the intents helper only the in-memory registry changes.
    void remove(const QUuid &id);
    // On an empty registry: creates ~/Documents/Quillhive when missing, registers it as the
    // default collection and activates it.
    void ensureDefaultCollection();
    // Application only: writes the registry into the group folder, once its lookup has finished.
    void writeGroupMirror();

    // Whether the folder lies in a cloud drive whose files may be absent; never on Linux, where
    // folders synced by other tools are plain folders.
    static bool detectCloudSync(const QString &path);
    // Whether the path lies in any registered folder, symbolic links resolved on both sides.
    bool isURLInsideAnyCollection(const QString &path) const;
    // The most specific collection whose folder holds the path ("." and ".." removed, links not
    // resolved): a note of a collection nested in another belongs to the inner one.
    std::optional<QHCollectionRecord> collectionContaining(const QString &path) const;

    // "caches" in the application-data folder, made on every call.
    static QString cachesDirectory();
    // The index store file of a collection: its upper-case UUID and ".store" in the caches.
    static QString cacheStoreURL(const QUuid &id);

    // The folder through the record's bookmark (a stale one is refreshed and saved), or the
    // record's path when it has none; none when the bookmark does not resolve.
    std::optional<QString> resolveBookmark(const QHCollectionRecord &record);
    // Starts access to the folder of a record with a bookmark and remembers it; a record
    // without one is left alone.
    void startAccessingCollection(const QHCollectionRecord &record);
    // Ends the access started above, if any.
    void stopAccessingCurrentCollection();
    // The folder whose access this store holds.
    std::optional<QString> activeSecurityScopedURL() const;

    // None when the folder may become a collection.
    static std::optional<FolderRejection> validateFolder(const QString &path);
    // The sentence the user reads.
    static QString rejectionMessage(const FolderRejection &rejection);
    static bool detectRemovable(const QString &path);
    static bool detectObsidianVault(const QString &path);
    static bool detectLogseqGraph(const QString &path);

    // Where this process's registry file lies: "collections.json" in the application-data folder,
    // which is made when missing.
    static QString registryFilePath();
    static QString groupMirrorFileName() { return QStringLiteral("collections.json"); }

private:
    void load();
    // Writes the registry, and its group copy in the application; the helper writes nothing.
    void save();
    // Resolves the bookmark, refreshing and saving a stale one; none when it does not resolve.
    std::optional<QString> resolveAndRefresh(const QHCollectionRecord &record);
    RegistryWrapper snapshot() const;

    mutable QMutex m_lock;
    // Taken before m_lock, around a snapshot and its writing, so that files follow the changes.
    QMutex m_writeLock;
    QList<QHCollectionRecord> m_collections;
    std::optional<QUuid> m_activeCollectionID;
    std::optional<QString> m_activeSecurityScopedURL;
    // The registry file held something we could not read: keep it aside before replacing it.
    bool m_fileNeedsKeeping = false;
};
