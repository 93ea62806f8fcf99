#pragma once
// The contents this process wrote to each file in the last ten minutes, by digest, so that a
// watcher that finds exactly those bytes knows the change as our own and leaves it alone.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

struct QHDocumentReference;

class QHOwnFileContent {
public:
    // Records the raw digest of the bytes for a Markdown file (extension "md", any case);
    // does nothing for other files.
    static void record(const QByteArray &data, const QString &path);
    // Records any non-empty digest for the file.
    static void recordDigest(const QString &digest, const QString &path);
    // Whether this process wrote exactly these bytes to the file less than 600 seconds ago.
    static bool wrote(const QString &digest, const QString &path);
    static bool wrote(const QHDocumentReference &reference);
    // Whether the note now on disk at the path holds bytes this process wrote there: the filter
    // every watcher of note files uses to skip the application's own saves.
    static bool fileIsOwnWrite(const QString &path);

    // The identity of a file here: its folder with symbolic links resolved, and its own name.
    static QString fileKey(const QString &path);

    // The clock the table reads; tests turn it forward.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);
};
