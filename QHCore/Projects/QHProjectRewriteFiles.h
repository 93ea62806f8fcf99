#pragma once
// The note files a change of project names or words rewrites: every Markdown file of the
// collection folder and its ordinary subfolders, plus the daily notes in ".daily" at the top. No
// other hidden file or folder, no package, and no symbolic link that leads out of the collection;
// links to folders are not followed. Reads the file system only.

#include <QSet>
#include <QString>
#include <QStringList>

namespace QHProjectRewriteFiles {

// The hidden folders directly below the root that are visited: ".daily".
const QSet<QString> &includedHiddenFolders();

// In the order of the walk; empty when the folder cannot be listed.
QStringList noteURLs(const QString &folder);

} // namespace QHProjectRewriteFiles
