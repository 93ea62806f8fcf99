#pragma once
// Reading a file of a folder that other programs share, where a named pipe, socket or device may
// carry a file's name: only plain files are read, and nothing is opened in a way that can block.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace QHRegularFile {

// The whole plain file at the path (symbolic links followed). Throws QHSystemError: the system's
// error, or, when something other than a plain file stands at the path, one that says what it is.
QByteArray readAll(const QString &path);
// The same, and what the open file's status said just before it was read (its size and content
// time as of that read).
QByteArray readAll(const QString &path, struct stat &status);

// What an item of this mode is, for messages: "a named pipe", "a socket", "a character device",
// "a block device", "a folder", "a symbolic link", "a file".
QString kindName(mode_t mode);

} // namespace QHRegularFile
