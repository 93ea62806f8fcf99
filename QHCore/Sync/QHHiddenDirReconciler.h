#pragma once
// Merges the forked copies of a collection's hidden folders (".daily 2", ".attachments 3") that
// folder sync leaves at its root back into the real folder, keeping both versions of an item that
// differs, and creates hidden folders without racing a cloud container's own copy.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QHHiddenDirReconciler {
public:
    struct Move {
        enum class Kind { moved, deletedDuplicate, recoveredCollision };
        QString from;
        QString to;
        Kind kind = Kind::moved;

        friend bool operator==(const Move &, const Move &) = default;
    };

    struct Report {
        QList<Move> moves;
        QStringList forksProcessed;
        QStringList forksRemoved;
        QStringList errors;

        bool isNoOp() const { return forksProcessed.isEmpty(); }
        int movedCount() const { return count(Move::Kind::moved); }
        int duplicateCount() const { return count(Move::Kind::deletedDuplicate); }
        int recoveredCount() const { return count(Move::Kind::recoveredCollision); }

    private:
        int count(Move::Kind kind) const;
    };

    static const QStringList &managedHiddenDirectories();
    static QString kindName(Move::Kind kind);

    // Never throws: what needs the user's attention is a line of the report's errors.
    static Report reconcile(const QString &containerURL, bool dryRun);
    static bool ensureDirectoryExists(const QString &folder);

    // A root entry's name as (base name, number) when it is a fork of a managed folder.
    static std::optional<std::pair<QString, int>> parseForkName(const QString &name);

private:
    static void mergeItem(
        const QString &item, const QString &realFolder, const QString &baseName, bool dryRun, Report &report);
    static void coordinatedMove(const QString &from, const QString &to);
    static void removeFork(const QString &fork);
};
