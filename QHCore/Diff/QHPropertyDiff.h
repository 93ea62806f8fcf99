#pragma once
// Comparison and merge of what the user sees of two front matters of one note, mine (local) and
// theirs (competing): the title and the user's own properties. Mine wins every disagreement
// in a merge, and each disagreement is listed so the user can choose.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class QHPropertyDiff {
public:
    struct PropertyChange {
        enum class Kind {
            // Only theirs has the key; `value` is theirs'.
            added,
            // Only mine has the key; `value` is mine's.
            removed,
            // Both have the key with different values, `mine` and `theirs`.
            modified,
            unchanged,
        };
        Kind kind = Kind::unchanged;
        QString key {};
        QString value {};
        QString mine {};
        QString theirs {};

        static PropertyChange added(const QString &key, const QString &value)
        {
            return { Kind::added, key, value, {}, {} };
        }
        static PropertyChange removed(const QString &key, const QString &value)
        {
            return { Kind::removed, key, value, {}, {} };
        }
        static PropertyChange modified(const QString &key, const QString &mine, const QString &theirs)
        {
            return { Kind::modified, key, {}, mine, theirs };
        }
        static PropertyChange unchanged(const QString &key, const QString &value)
        {
            return { Kind::unchanged, key, value, {}, {} };
        }
        friend bool operator==(const PropertyChange &, const PropertyChange &) = default;
    };

    struct PropertyDiffSummary {
        int added = 0;
        int removed = 0;
        int modified = 0;
        bool identical = true;

        PropertyDiffSummary() = default;
        PropertyDiffSummary(int added, int removed, int modified)
            : added(added)
            , removed(removed)
            , modified(modified)
            , identical(added == 0 && removed == 0 && modified == 0)
        {
        }
        friend bool operator==(const PropertyDiffSummary &, const PropertyDiffSummary &) = default;
    };

    struct Comparison {
        QList<PropertyChange> changes;
        PropertyDiffSummary summary;
    };

    struct Conflict {
        QString key;
        QString mine;
        QString theirs;
        friend bool operator==(const Conflict &, const Conflict &) = default;
    };

    struct PropertyMergeResult {
        QMap<QString, QString> properties;
        std::optional<QString> title;
        // The title's conflict (key "title") first, then the properties' in key order.
        QList<Conflict> conflicts;

        bool isClean() const { return conflicts.isEmpty(); }
    };

    // The title, under the key "title", then every property key of either side in ascending
    // order of code points after canonical normalisation.
    static Comparison diff(const QHFileFrontMatter &mine, const QHFileFrontMatter &theirs);
    static PropertyMergeResult mergeProperties(const QHFileFrontMatter &mine, const QHFileFrontMatter &theirs);
};
