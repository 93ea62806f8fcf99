#pragma once
// Making a new file and moving a file without ever taking the place of one already there: a
// note that exists is never replaced by a new note or by a note moved onto its name.

#include <QByteArray>
#include <QString>

class QHFileCreate {
public:
    // Writes the bytes (synced to disk) as a new file at the path, recording them as our own.
    // Returns false, writing nothing, when something already has that name; throws QHSystemError
    // for any other failure.
    static bool exclusively(const QByteArray &data, const QString &path);
    // Renames the file or folder; throws QHSystemError (EEXIST when the destination exists).
    static void moveWithoutReplacing(const QString &source, const QString &destination);
    // The same for native paths; returns the errno (EEXIST when the destination exists), 0 once moved.
    static int renameWithoutReplacing(const QByteArray &source, const QByteArray &destination);
};
