#pragma once
// The temporary files our writers make beside a file before they rename them into its place:
// ".qh-write-" or ".qh-create-" and six characters. Hidden, so that no listing takes one for a
// note, and named so that those a killed process left behind are told apart from anyone else's
// files and removed.

#include "QHPlatform/QHExtendedAttributes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QHFileTemporary {
public:
    enum class Purpose { write, create };

    // A new temporary file in the folder holding the bytes, synced to disk, with the permission
    // bits and the attributes given; returns its path. Throws QHSystemError, leaving nothing.
    static QByteArray make(const QString &folder, Purpose purpose, const QByteArray &data, mode_t mode,
        const QList<QHExtendedAttributes::Attribute> &attributes = {});

    // A temporary file written as make() writes it and still open, its bytes not yet synced to
    // disk; removed when it goes before take() hands it over.
    class Unsynced {
    public:
        Unsynced() = default;
        Unsynced(Unsynced &&other) noexcept;
        Unsynced &operator=(Unsynced &&other) noexcept;
        ~Unsynced();

        // Once synced: the path, the file now the caller's to rename or remove. Throws
        // QHSystemError, removing the file, when it was not synced.
        QByteArray take();

    private:
        friend class QHFileTemporary;
        void discard();

        QByteArray m_path;
        int m_fd = -1;
        // The sync's errno, or -1 before a sync.
        int m_syncError = -1;
    };
    // The first step of make(). Throws QHSystemError, leaving nothing.
    static Unsynced write(const QString &folder, Purpose purpose, const QByteArray &data, mode_t mode,
        const QList<QHExtendedAttributes::Attribute> &attributes = {});
    // Syncs every file to disk, each with its own fsync. The write-out of all is started before
    // the first sync waits, so that the syncs share the file system's commits instead of paying
    // one each; many files are synced side by side.
    static void sync(const QList<Unsynced *> &files);
    // The permission bits a new file of the user gets: 0666 less the process's umask.
    static mode_t newFileMode();

    // Whether the file name is one our writers give their temporary files.
    static bool isTemporaryName(const QString &name);
    // A temporary file left unchanged this long belongs to no write under way.
    static constexpr qint64 staleAfterSeconds = 5 * 60;
    // Removes our temporary files below the folder, hidden folders included (symbolic links are
    // not followed), last changed more than staleAfterSeconds before `now`; younger ones may
    // belong to a write under way. Returns the paths removed.
    static QStringList removeStale(const QString &folder, const QDateTime &now = QDateTime::currentDateTimeUtc());
};
