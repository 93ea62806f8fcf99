#pragma once
// Earlier and competing versions of a note file: copies kept in our version store (one per save
// at most every ten minutes, plus snapshots the user asks for) and the conflict copies that sync
// tools leave beside a file, which stand for its unresolved conflict versions.

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct QHFileVersion {
    enum class Kind {
        // The file itself.
        current,
        // A copy in the version store.
        stored,
        // A sync tool's conflict copy beside the file.
        conflictCopy,
    };

    Kind kind = Kind::current;
    // The file the version belongs to.
    QString itemPath {};
    // Where the version's bytes are.
    QString path {};
    std::optional<QDateTime> modificationDate {};
    // The computer that saved the version, when it is known.
    std::optional<QString> localizedNameOfSavingComputer {};
    // The snapshot's name, or the conflict copy's file name.
    std::optional<QString> localizedName {};
    bool isConflict = false;
    bool isResolved = false;
    // A conflict version holding this computer's side: text typed here that was kept out of the
    // file because the file changed elsewhere meanwhile.
    bool isLocalSide = false;

    friend bool operator==(const QHFileVersion &, const QHFileVersion &) = default;
};

class QHFileVersions {
public:
    // Where a file's stored versions live: versions/<collectionID>/<noteID>/ in the
    // application-data folder.
    struct StoreKey {
        QString collectionID;
        QString noteID;
    };
    // Tells which note a file is; the owner of collections and front matters registers it.
    // Without one, or when it answers none, a file has no stored versions.
    using Locator = std::function<std::optional<StoreKey>(const QString &itemPath)>;
    static void setLocator(Locator locator);

    // Save copies closer together than this are not kept.
    static constexpr qint64 saveCopyIntervalSeconds = 10 * 60;

    static QString storeDirectory(const StoreKey &key);

    // The file as it is now; none when it does not exist.
    static std::optional<QHFileVersion> currentVersion(const QString &itemPath);
    // Every version but the current one: stored copies, oldest first, then conflict copies in
    // name order.
    static QList<QHFileVersion> otherVersions(const QString &itemPath);
    static QList<QHFileVersion> unresolvedConflictVersions(const QString &itemPath);
    // The copies in the version store alone, oldest first (no look at the file's folder).
    static QList<QHFileVersion> storedVersions(const QString &itemPath);

    // Keeps a copy of the file as it is after a save, unless the newest stored copy is younger
    // than the interval. Returns the new version, or none when nothing was kept.
    static std::optional<QHFileVersion> recordSave(
        const QString &itemPath, const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Always keeps a copy, under the given name.
    static std::optional<QHFileVersion> addSnapshot(
        const QString &itemPath, const QString &name, const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Keeps the given contents as a named version of the file (a text that never reached it).
    static std::optional<QHFileVersion> addSnapshot(const QString &itemPath, const QString &name,
        const QByteArray &contents, const QDateTime &now = QDateTime::currentDateTimeUtc());

    // Keeps the given contents as an unresolved conflict version of the file holding this
    // computer's side (see QHFileVersion::isLocalSide), until it is removed.
    static std::optional<QHFileVersion> addLocalConflictVersion(const QString &itemPath, const QString &name,
        const QByteArray &contents, const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Replaces a stored version's bytes, atomically; false when they could not be written (the
    // version then keeps its old bytes) or the version is gone.
    static bool rewrite(const QHFileVersion &version, const QByteArray &contents);

    // A resolved conflict version is no longer listed as unresolved; the mark lasts for the run,
    // as callers remove resolved versions straight away.
    static void setResolved(const QHFileVersion &version);
    // Removes a stored copy, or moves a conflict copy to the trash (deleting it where there is
    // no trash). Returns false when the version could not be removed; the current version never is.
    static bool remove(const QHFileVersion &version);
    // Puts the version's bytes in place of the file. By moving, the version's own file is renamed
    // over the item (it then leaves the version list); otherwise its bytes are copied. The
    // file's "user." attributes are kept. Throws QHSystemError; the file is then unchanged.
    static void replaceItem(const QString &itemPath, const QHFileVersion &version, bool byMoving);

    // Whether a file name is a sync tool's conflict copy ("*.sync-conflict-*",
    // "* (conflicted copy *)*", "*conflicted copy*"): such files are never notes of their own.
    static bool isConflictCopyName(const QString &fileName);
    // The name of the file a conflict copy competes with; none when it cannot be told.
    static std::optional<QString> conflictCopyOriginalName(const QString &fileName);
    // The computer a conflict copy's name tells of (a Syncthing device id, "Alice" of
    // "Alice's conflicted copy"); none when the name does not say.
    static std::optional<QString> conflictCopyDevice(const QString &fileName);
};
