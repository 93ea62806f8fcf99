#pragma once
// Coordinated access to one file, shared by readers and held alone by a writer, in this process
// and across our processes, so that no program of ours reads a note while another replaces it.

#include "QHPlatform/QHError.h"

#include <QString>

#include <functional>
#include <optional>

class QHFileCoordinator {
public:
    // Receives the path to access: the one asked for.
    using Accessor = std::function<void(const QString &path)>;

    // Runs the accessor while the file is shared among readers. Returns the error that kept the
    // accessor from running, or none once it has run; the accessor's own exceptions pass through.
    // Blocks while a writer holds the file: call it off the main thread.
    static std::optional<QHSystemError> coordinateReading(const QString &path, const Accessor &accessor);
    // The same with the file held by this one writer.
    static std::optional<QHSystemError> coordinateWriting(const QString &path, const Accessor &accessor);

    // The identity of a file for coordination: its path with every symbolic link resolved, the
    // file's own link included, since reading or replacing a link reaches its target.
    static QString coordinationKey(const QString &path);
    // The lock file that stands for the key across processes.
    static QString lockFilePath(const QString &key);

private:
    static std::optional<QHSystemError> coordinate(const QString &path, bool exclusive, const Accessor &accessor);
};
