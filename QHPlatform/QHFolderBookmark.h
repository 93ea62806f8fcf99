#pragma once
// Lasting references to folders the user chose. Linux needs no grant to reach a folder, so a
// bookmark is the folder's canonical path as UTF-8, and starting access only checks that the
// folder can be listed and entered.

#include <QByteArray>
#include <QString>

#include <optional>

namespace QHFolderBookmark {

struct Resolved {
    QString path;
    // The folder now lies at another canonical path (a link on the way moved): make a new one.
    bool isStale = false;
};

// None when the folder does not exist.
std::optional<QByteArray> create(const QString &folder);
// None when the bytes name no absolute path or no folder exists there.
std::optional<Resolved> resolve(const QByteArray &bookmark);
// Whether this process may list and enter the folder.
bool startAccessing(const QString &folder);
// Nothing is held while a folder is accessed, so there is nothing to give back.
inline void stopAccessing(const QString &) { }

} // namespace QHFolderBookmark
