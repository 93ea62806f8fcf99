#pragma once
// The saved versions of a note as the version history shows them: newest first, runs of saves
// whose body did not change folded into one entry with a count, named snapshots always on their
// own. Reading and folding touch only files and values, so they run on any thread.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHPlatform/QHFileVersions.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// One version's file, read and split into front matter and body.
struct QHVersionText {
    enum class Error { none, unreadable, unparseable };
    Error error = Error::none;
    QHFileFrontMatter frontMatter;
    QString body;

    bool isRead() const { return error == Error::none; }
};

struct QHVersionListing {
    // The versions that get an entry, newest first, and how many saves each stands for (at least 1).
    QList<QHFileVersion> versions;
    QList<int> badges;
    // How many versions the store listed.
    int total = 0;
};

class QHVersionList {
public:
    // The file as strict UTF-8, split at its front matter. A text without a block of its own
    // (another application's block, plain Markdown) reads with its block's properties, or none,
    // and the rest as its body.
    static QHVersionText read(const QString &path);

    // Newest first by modification date, a version without one last; equal dates keep their order.
    static QList<QHFileVersion> sortedNewestFirst(QList<QHFileVersion> versions);

    // The snapshot names that matter here: the name stored for each dated version, by the whole
    // seconds of its date.
    using Names = QMap<qint64, QString>;
    static qint64 nameKey(const QDateTime &modified);

    // Sorts, reads every version and folds the runs: an entry that is named or cannot be read
    // stands alone; otherwise the unnamed, readable entries right after it whose body equals its
    // own under canonical equivalence join it. Only bodies are compared.
    static QHVersionListing build(const QList<QHFileVersion> &versions, const Names &names);

    // "No versions", "1 version", "4 versions", "2 of 5 versions".
    static QString countText(int shown, int total);
};
