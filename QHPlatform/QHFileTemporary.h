#pragma once
// The temporary files our writers make beside a file before they rename them into its place:
// ".qh-write-" or ".qh-create-" and six characters. Hidden, so that no listing takes one for a
// note, and named so that those a killed process left behind are told apart from anyone else's
// files. A writer holds an exclusive flock on its temporary file from the moment it makes it until
// the file is renamed into place or removed, so one that nobody holds belongs to no write under
// way, however young it is.

#include "QHPlatform/QHExtendedAttributes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QHFileTemporary {
public:
    enum class Purpose { write, create };

    // A temporary file of ours, open and locked while this lives. Removed (still locked) when it
    // goes, unless placed() said that it was renamed into place.
    class File {
    public:
        File() = default;
        File(File &&other) noexcept;
        File &operator=(File &&other) noexcept;
        ~File();

        // Once synced: the path to rename into place while this still holds the file. Throws
        // QHSystemError, removing the file, when it was not synced.
        const QByteArray &syncedPath();
        // The file was renamed (or linked) into place, so its own name is no longer ours to
        // remove; lets go of its lock.
        void placed();
        // Removes the file now.
        void remove();

    private:
        friend class QHFileTemporary;

        QByteArray m_path;
        int m_fd = -1;
        // The sync's errno, or -1 before a sync.
        int m_syncError = -1;
    };

    // A new temporary file in the folder holding the bytes, with the permission bits and the
    // attributes given, locked and not yet synced to disk. Throws QHSystemError, leaving nothing.
    static File write(const QString &folder, Purpose purpose, const QByteArray &data, mode_t mode,
        const QList<QHExtendedAttributes::Attribute> &attributes = {});
    // The same, synced to disk.
    static File make(const QString &folder, Purpose purpose, const QByteArray &data, mode_t mode,
        const QList<QHExtendedAttributes::Attribute> &attributes = {});
    // Syncs every file to disk, each with its own fsync; the files stay open and locked. The
    // write-out of all is started before the first sync waits, so that the syncs share the file
    // system's commits instead of paying one each; many files are synced side by side.
    static void sync(const QList<File *> &files);
    // The same with one syncfs per file system the files lie on, for many files written
    // together; where that fails, the files are synced one by one as sync() does.
    static void syncFileSystem(const QList<File *> &files);
    // Puts the bytes in the file's place through a synced temporary file of ours beside it that
    // keeps the file's permission bits (a new file's for none): a write killed part way leaves
    // the old file and a temporary that the sweep removes. Throws QHSystemError.
    static void replaceContents(const QString &path, const QByteArray &bytes);
    // The permission bits a new file of the user gets: 0666 less the process's umask.
    static mode_t newFileMode();

    // Whether the file name is one our writers give their temporary files.
    static bool isTemporaryName(const QString &name);
    // Removes our temporary files below the folder, hidden folders included, that no write holds:
    // only plain files of exactly our names, opened without following a link and removed only
    // while this holds their lock and the name still stands for the file opened. Returns the
    // paths removed.
    static QStringList removeAbandoned(const QString &folder);
};
