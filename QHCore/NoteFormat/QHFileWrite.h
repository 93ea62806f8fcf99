#pragma once
// The one path by which file contents are written: a synced temporary file renamed over the
// target, keeping its "user." attributes and recording a note's new bytes as our own first.

#include "QHPlatform/QHExtendedAttributes.h"
#include "QHPlatform/QHFileTemporary.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <type_traits>

class QHFileWrite {
public:
    // Replaces the file's contents atomically; a symbolic link is followed and its target
    // replaced. A file the user made read-only, or something other than a file, is not replaced.
    // Throws QHSystemError when the bytes could not be written; the file then keeps its old
    // contents.
    static void atomically(const QByteArray &data, const QString &path);
    // The same, only while the file still holds the bytes whose raw digest is given (those it was
    // read with); otherwise throws QHSyncError::changedOnDisk and leaves it as it is. The test
    // and the rename hold the folder against our other writers, also those of a process that
    // takes its locks elsewhere.
    static void atomicallyIfUnchanged(const QByteArray &data, const QString &path, const QString &digestRead);

    // One replacement taken in steps, so that many can share their syncs to disk: made, it holds
    // the new bytes in a temporary file beside the target (as atomically() writes it); sync() takes
    // those of many to disk together; finish() renames one over its target. One that goes
    // unfinished leaves the file as it was and removes its temporary file.
    class Replacement {
    public:
        // Throws QHSystemError, as atomically() does.
        Replacement(const QByteArray &data, const QString &path);

        // Syncs the temporary files of all to disk, each with its own fsync.
        static void sync(const QList<Replacement *> &replacements);
        // Once synced, renames the new bytes over the file: with a digest, only while the file
        // still holds the bytes it names, as atomicallyIfUnchanged() does. Throws as those do.
        void finish(const QString *digestRead);

    private:
        QString m_path;
        QString m_target;
        QHFileTemporary::File m_temporary;
    };

    // Runs a body that replaces the file by other means and carries the attributes the file had
    // before over to what the body leaves at the path. The body's exception passes through.
    template <typename Body> static auto preservingAttributes(const QString &path, Body body) -> decltype(body())
    {
        const auto attributes = QHExtendedAttributes::savePreserved(path);
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            QHExtendedAttributes::apply(path, attributes);
        } else {
            auto result = body();
            QHExtendedAttributes::apply(path, attributes);
            return result;
        }
    }

    // Where a write to the path lands: the path with a symbolic link of the file itself followed.
    static QString resolvedTarget(const QString &path);
    // Whether a write to the path lands inside the folder, every symbolic link followed (the
    // folders' and the file's own): a note reached through a link must not change a file
    // elsewhere.
    static bool landsInside(const QString &path, const QString &folder);
    // Throws QHSyncError::writeFailed, saying why, when a write to the path would land outside
    // the collection folder.
    static void ensureLandsInside(const QString &path, const QString &collectionFolder);

private:
    static void replace(const QByteArray &data, const QString &path, const QString *digestRead);
};
