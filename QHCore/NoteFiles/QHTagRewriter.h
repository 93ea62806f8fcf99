#pragma once
// Collection-wide work on tags: the search pattern and template of a rename, the tags a rename
// would merge into, the rewrite of one note file (body, task identities, tag-rank keys, content
// hash) and the removal of tag rows no note carries. Stateless; the file operations may run on
// any thread, an index context only on the thread that owns it.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QHModelContext;
class QHNote;
class QHRegex;
class QHTag;

class QHTagRewriter {
public:
    struct RenamePattern {
        QString pattern;
        QString replacementTemplate;
    };
    // From tag path to tag path, applied to the keys of a note's tag ranks.
    using RankKeyTransform = std::function<QString(const QString &)>;

    // "#old" up to where the tag ends; with the prefix flag also every "#old/…", the rest kept.
    static RenamePattern renamePattern(const QString &from, const QString &to, bool isPrefix);
    static RankKeyTransform rankKeyTransform(const QString &from, const QString &to);
    // The existing tags, not themselves renamed, that the tag or a tag below it would land on;
    // sorted.
    static QStringList collisions(const QString &from, const QString &to, const QStringList &existingTags);
    // Whether some tag of the list lies below the given one.
    static bool isPrefix(const QString &tag, const QStringList &tags);

    // The body with every match that stands on a tag as the lexer reads it replaced through the
    // template ("$n" a group, "\x" the character x); text in code or in link targets that only
    // looks like a tag is left alone.
    static QString replacingTags(const QString &body, const QHRegex &expression, const QString &replacementTemplate);

    struct Edited {
        QHFileFrontMatter frontMatter;
        QString body;
    };
    // What the rename makes of one note read from the path: its body, task identities, tag-rank
    // keys, content hash and a title from the file name; none when no tag changes.
    static std::optional<Edited> edited(const QString &path, const QHFileFrontMatter::Document &document,
        const QHRegex &expression, const QString &replacementTemplate, const RankKeyTransform &rankKeyTransform);
    // The note with a new body: its task identities carried over by line, tag-rank keys moved,
    // content hash and a title from the file name.
    static Edited withBody(const QString &path, const QHFileFrontMatter::Document &document, const QString &newBody,
        const RankKeyTransform &rankKeyTransform = {});
    // Rewrites one note file under a coordinated write, only while it holds what was read. The file's new content hash, or none
    // when nothing was written (no change, unreadable, or a failure, which is logged).
    static std::optional<QString> rewriteFile(const QString &path, const QHRegex &expression,
        const QString &replacementTemplate, const RankKeyTransform &rankKeyTransform = {});
    // Moves the tag icons and rewrites each file; the new content hash of each rewritten file.
    // Does not touch the index.
    static QMap<QString, QString> renameInFiles(
        const QStringList &paths, const QString &from, const QString &to, bool isPrefix);
    // rewriteFile between own-write marks, then refreshes the note's index row and saves.
    static void rewriteNote(QHNote &note, const QString &path, const QHRegex &expression,
        const QString &replacementTemplate, const RankKeyTransform &rankKeyTransform, QHModelContext &context);
    static void syncTags(QHNote &note, const QString &path, QHModelContext &context);

    // Deletes those of the tags that no note carries, with their icons; does not save.
    static void removeOrphaned(const QList<std::shared_ptr<QHTag>> &tags, QHModelContext &context);
    // Deletes, in the context and without saving, every tag row that no note holds; a failed
    // fetch deletes nothing.
    static void removeOrphanedTags(QHModelContext &context);
};
