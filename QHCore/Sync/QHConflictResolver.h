#pragma once
// Operations on a note file's conflict versions once the user has decided, and a resolution in
// favour of the most recently modified version.

#include <QDateTime>
#include <QString>

#include <optional>

class QHConflictResolver {
public:
    struct ConflictCheckResult {
        bool hadConflicts = false;
        QString winningURL;
        QDateTime winningModificationDate;
    };

    // Puts the newest of the file and its unresolved conflict versions in place (the file wins
    // ties), then marks those versions resolved and removes them. None when the file has no
    // unresolved conflict versions or does not exist. Throws QHSystemError when the replacement
    // fails; nothing is marked or removed then.
    static std::optional<ConflictCheckResult> resolveConflicts(const QString &fileURL);
    // Removes every conflict version of the file; versions that cannot be removed are skipped.
    static void removeConflictVersionsOnly(const QString &fileURL);
};
