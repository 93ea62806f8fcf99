#pragma once
// Where a task moved or added into a note lands, the headings of a note that can take it, and
// the notes most recently chosen as destinations, per collection.

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The end of a heading's section, a body line (0 is the first line after the front matter), or
// the end of the note's content.
struct QHTaskMovePlace {
    enum class Kind { section, bodyLine, end };
    Kind kind = Kind::end;
    // For a section: the number of "#" (1 to 6), the heading's title, and how many headings of
    // that level and title come before it in the body (0 for the first).
    int level = 0;
    QString title;
    int occurrence = 0;
    // For a body line.
    qint64 line = 0;

    static QHTaskMovePlace section(int level, const QString &title, int occurrence)
    {
        return { Kind::section, level, title, occurrence, 0 };
    }
    static QHTaskMovePlace bodyLine(qint64 line) { return { Kind::bodyLine, 0, {}, 0, line }; }
    static QHTaskMovePlace end() { return {}; }

    friend bool operator==(const QHTaskMovePlace &a, const QHTaskMovePlace &b)
    {
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Kind::section:
            return a.level == b.level && a.title == b.title && a.occurrence == b.occurrence;
        case Kind::bodyLine:
            return a.line == b.line;
        case Kind::end:
            break;
        }
        return true;
    }
};

inline size_t qHash(const QHTaskMovePlace &place, size_t seed = 0)
{
    switch (place.kind) {
    case QHTaskMovePlace::Kind::section:
        return qHashMulti(seed, int(place.kind), place.level, place.title, place.occurrence);
    case QHTaskMovePlace::Kind::bodyLine:
        return qHashMulti(seed, int(place.kind), place.line);
    case QHTaskMovePlace::Kind::end:
        break;
    }
    return qHashMulti(seed, int(place.kind));
}

namespace QHTaskMove {

struct Heading {
    int level = 0;
    // Trimmed of spaces and tabs.
    QString title;
    int occurrence = 0;
    // The heading's index among the lines scanned.
    qsizetype line = 0;

    QHTaskMovePlace place() const { return QHTaskMovePlace::section(level, title, occurrence); }
    friend bool operator==(const Heading &, const Heading &) = default;
};

// The headings of the lines from `from` on, in order: a line of "#" (at most six) at its very
// start, a space and a title that is not blank. Lines inside fenced code (``` or ~~~, either
// marker closing either) are none.
QList<Heading> headings(const QStringList &lines, qsizetype from = 0);
// The same over a note body split at "\n".
QList<Heading> headingsInBody(const QString &body);

inline constexpr int recentLimit = 5;
// The notes last chosen as destinations in the collection (none: outside every collection),
// most recent first. An entry that is no note id is skipped.
QList<QUuid> recentDestinations(const std::optional<QUuid> &collectionID);
// Puts the note first in the collection's list, which keeps recentLimit entries.
void remember(const QUuid &noteID, const std::optional<QUuid> &collectionID);

} // namespace QHTaskMove
