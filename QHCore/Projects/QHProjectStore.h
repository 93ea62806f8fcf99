#pragma once
// The project list of the active collection, kept in ".config/projects.json" of its folder: a JSON
// object from project name to entry. The store caches the list per collection folder, registers,
// archives, renames and removes projects one by one or with everything below them, and merges the
// list with the names the index's notes and tasks use, counting their references. Every change
// reads the file strictly and writes it atomically inside one coordinated write, so that another
// process's change in between is kept; a change is refused while the file cannot be read, and a
// change that fails leaves the list as it was and announces nothing. Names match by their
// lower-cased forms. Any thread may call it.

#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHPlatform/QHError.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QHModelContext;

using QHProjectMap = QMap<QString, QHProjectEntry>;

class QHProjectStoreError : public QHError {
public:
    enum class Case { listUnreadable };
    explicit QHProjectStoreError(Case errorCase)
        : m_case(errorCase)
    {
    }
    Case errorCase() const { return m_case; }
    QString errorDescription() const override;

private:
    Case m_case;
};

// How often notes and tasks outside the trash refer to a project.
struct QHProjectReferenceCounts {
    int notes = 0;
    int tasks = 0;
    int explicitTasks = 0;
    int openTasks = 0;
    int doneTasks = 0;
    int cancelledTasks = 0;

    int total() const { return notes + tasks; }
    bool isOrphan() const { return total() == 0; }
    QHProjectReferenceCounts adding(const QHProjectReferenceCounts &other) const;
    friend bool operator==(const QHProjectReferenceCounts &, const QHProjectReferenceCounts &) = default;
};

// What the index says about the projects its notes and tasks use, read with two grouped queries
// over notes outside the trash, in the index's order (tags, then tasks, by first row).
struct QHProjectIndexUse {
    struct Tag {
        QString name; // the project the tag names
        int notes = 0;
        QDateTime latest;
    };
    struct Task {
        QString project; // as written
        QHProjectReferenceCounts counts;
        QDateTime latest;
    };
    QList<Tag> tags;
    QList<Task> tasks;

    // Each tag's text with its notes outside the trash and their latest change.
    static constexpr const char *tagsQuery
        = "SELECT t.\"text\", COUNT(*), MAX(n.\"modifiedDate\") FROM tags t JOIN note_tags p ON p.tag_pk = t.pk"
          " JOIN notes n ON n.pk = p.note_pk WHERE n.\"isTrashed\" = 0 GROUP BY t.pk ORDER BY t.pk";
    // Each project as tasks outside the trash write it, with their counts by kind and status and
    // the latest change of their notes.
    static constexpr const char *tasksQuery
        = "SELECT t.\"project\", COUNT(*), SUM(t.\"projectIsInherited\" = 0), SUM(t.\"statusRaw\" < 2),"
          " SUM(t.\"statusRaw\" = 2), SUM(t.\"statusRaw\" = 3), MAX(n.\"modifiedDate\")"
          " FROM tasks t JOIN notes n ON n.pk = t.\"note_pk\""
          " WHERE n.\"isTrashed\" = 0 AND t.\"project\" IS NOT NULL AND t.\"project\" <> ''"
          " GROUP BY t.\"project\" ORDER BY MIN(t.pk)";

    // The latest change of a note that names each project, by lower-cased name.
    QHash<QString, QDateTime> latestByFold() const;

    // Empty when the index cannot be read.
    static QHProjectIndexUse read(QHModelContext &context, const QHProjectTermsSnapshot &terms);
    // The same from the rows of tagsQuery and tasksQuery, each value as text (a failing query
    // throws and leaves its part empty), for a reader with a connection of its own.
    using Rows = std::function<QList<QStringList>(const char *sql)>;
    static QHProjectIndexUse read(const Rows &rows, const QHProjectTermsSnapshot &terms);
    static QHProjectIndexUse readShared(const QHProjectTermsSnapshot &terms);
};

class QHProjectStore final : public QHProjectRegistry {
public:
    static QHProjectStore &shared();
    static std::shared_ptr<QHProjectStore> sharedPointer();

    // ".config/projects.json" of the active collection, worked out anew for every operation.
    static QString fileURL();

    void invalidateCache() override;
    // The list: cached, else read from the file; empty when there is none or it cannot be read.
    QHProjectMap loadAll();
    // The names whose own entry is not archived, in name order.
    QStringList activeProjectNames();
    // The active names, then the archived ones, each group in name order.
    QStringList allProjectNames();
    // The lower-cased names of the archived entries.
    QSet<QString> archivedNameFolds();
    // Whether the name or one of its ancestors is in the set of lower-cased names.
    static bool isArchived(const QString &name, const QSet<QString> &folds);
    // Whether the name is the prefix itself or lies below it, by lower-cased forms; never for an
    // empty argument.
    static bool isUnder(const QString &name, const QString &prefix);

    // The changes throw QHNoteFileError (collectionReadOnly), QHProjectStoreError while the file
    // cannot be read, or the error of the coordination or write; the list is then left as it was
    // and nothing is announced. A change announces qhProjectsChanged.
    void add(const QString &name, QHProjectEntry::Origin origin) override;
    void archive(const QString &name);
    void unarchive(const QString &name);
    void remove(const QString &name);
    void rename(const QString &from, const QString &to);
    // Registers, as "auto", the names not registered in any letter case; announces nothing and
    // never fails towards the caller.
    void ensureExists(const QSet<QString> &names) override;
    // The registered names below the name (not the name itself), in name order.
    QStringList registeredNamesUnder(const QString &name);
    void renameSubtree(const QString &from, const QString &to);
    void setArchivedSubtree(const QString &name, bool archived);
    void removeSubtree(const QString &name);

    // The registered names, then those tasks and then tags use, each project once under its first
    // spelling, in name order; names the fold set archives are left out.
    static QStringList knownNames(
        const QStringList &registry, const QSet<QString> &leavingOut, const QHProjectIndexUse &use);
    QStringList allKnownNames() override;
    QStringList allKnownNamesIncludingArchived() override;
    // Every registered project and every project notes and tasks use, with its counts, under the
    // registry's spelling, else the first tag's, else the first task's.
    QHash<QString, QHProjectReferenceCounts> referenceCounts();
    QHash<QString, QHProjectReferenceCounts> referenceCounts(const QHProjectIndexUse &use);

    // The file's bytes: the pretty-printed object. None unless every entry reads.
    static QByteArray encode(const QHProjectMap &map);
    static std::optional<QHProjectMap> decode(const QByteArray &bytes);

    // The key the name finds: the exact key, else the first with the same lower-cased form.
    static std::optional<QString> lookup(const QHProjectMap &map, const QString &name);

private:
    QHProjectStore() = default;
    // Reads the file strictly, applies the edit and, when it says it changed something, writes
    // the file; all inside one coordinated write. Then caches the new list and announces it.
    void change(const std::function<bool(QHProjectMap &)> &edit, bool announce = true);

    std::mutex m_lock;
    std::optional<QHProjectMap> m_cached;
    QString m_cachedFolder;
};
