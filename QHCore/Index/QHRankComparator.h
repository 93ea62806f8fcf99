#pragma once
// The order of a list's notes by their hand-made ranks: ranked notes first by rank, then the
// unranked ones, the most recently modified first.

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class QHNote;

class QHRankComparator {
public:
    // The list whose order is meant.
    struct Context {
        enum class Kind { tag, savedQuery, databaseView, allNotes, untagged };
        Kind kind = Kind::allNotes;
        QString tagPath {};
        QUuid id {};

        static Context tag(const QString &path) { return { Kind::tag, path, {} }; }
        static Context savedQuery(const QUuid &id) { return { Kind::savedQuery, {}, id }; }
        static Context databaseView(const QUuid &id) { return { Kind::databaseView, {}, id }; }
        static Context allNotes() { return { Kind::allNotes, {}, {} }; }
        static Context untagged() { return { Kind::untagged, {}, {} }; }

        // The key of the list in a note's "qh-tag-rank" map.
        QString key() const;
    };

    // Negative when a comes first, positive when b does, 0 on a tie.
    static int compare(const QHNote &a, const QHNote &b, const Context &context);
    static std::optional<QString> lookupRank(const QHNote &note, const Context &context);
    static std::optional<QString> parentTagPath(const QString &path);
};
