#pragma once
// Writes in flight, counted per file path, so that a consumer of file changes can wait until a
// path has settled before it reads the file.

#include <QString>

class QHOwnFileWrites {
public:
    static void begin(const QString &path);
    static void end(const QString &path);
    // One write fewer for a path key that the caller computed itself (pathKey()).
    static void endPathKey(const QString &pathKey);
    static bool isInFlight(const QString &path);
    // Returns once the path has no write in flight or the timeout (seconds) has passed, checking
    // every 20 milliseconds. Blocks the calling thread: call it off the main thread.
    static void settled(const QString &path, double timeout);

    // The path with every symbolic link resolved.
    static QString pathKey(const QString &path);
};
