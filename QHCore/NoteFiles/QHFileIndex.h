#pragma once
// A complete index of one collection built in memory straight from its note files, with the same
// rows as the collection's index store, for a process that has no index store at hand.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QHModelStore;

class QHFileIndex {
public:
    // A fresh in-memory store filled from the collection's note files, those whose block another
    // application wrote or never closes included; none only when the store cannot be made. Never
    // changes a file.
    static std::shared_ptr<QHModelStore> build(const QString &collection);
    // The same of only these note files of the collection (one just written, say).
    static std::shared_ptr<QHModelStore> build(const QString &collection, const QStringList &files);
    // The note files below the folder in the order the file system lists them: ".md" files (any
    // letter case), outside packages and hidden folders other than ".daily", ".trash" and
    // ".templates"; hidden files are left out, and so is every item leftOutBecause names, with a
    // log line. A file or folder whose name is not text is left out too, with a log line, and the
    // scan tells once which folders hold such names. Links to folders are not followed.
    static QStringList noteFiles(const QString &folder);
    // The files of the folder that listing takes, by the same rules, with one of the extensions
    // (without the dot, in any letter case) in place of ".md": noteFiles is the listing of "md".
    static QStringList listedFiles(const QString &folder, const QStringList &extensions);
    // Why a file the listing takes by its name and place is left out all the same, or none when
    // it is a note file: it is no plain file (a named pipe, a socket, a device), a symbolic link
    // loop, or a link to nothing, to a file outside the collection (which no write of ours may
    // reach) or to a note the listing finds at its own place (a note is listed once).
    static std::optional<QString> leftOutBecause(const QString &collection, const QString &file);
};
