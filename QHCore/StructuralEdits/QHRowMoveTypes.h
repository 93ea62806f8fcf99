#pragma once
// The values that moving rows exchanges: rows moved up and down, under another row ("Move To") and
// by drag and drop. A move is planned first (which paragraphs, in front of which, with what change
// of nesting) and then applied by the document core as one undoable edit. Rows are named by their
// paragraph ids wherever a value outlives the text it was made from.

#include "QHPlatform/QHRange.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One entry of the "Move To" list.
struct QHMoveTarget {
    QUuid id;
    QString title;
    int depth = 0;
    bool isHeading = false;
    friend bool operator==(const QHMoveTarget &, const QHMoveTarget &) = default;
};

// move: the selection follows the rows; send: the caret stays where they were.
enum class QHMoveToMode { move, send };

// note: headings own the lines below them, lines nest by tabs. bikeOutline: every row nests by one
// outline depth, a heading's following the headings above it.
enum class QHRowMoveRule { note, bikeOutline };

enum class QHRowMoveDirection { up, down };

// What a row move reports to the editor.
struct QHRowMoveOutcome {
    enum class Kind { refused, moved, unchanged };
    Kind kind = Kind::unchanged;
    // The message shown to the user, for a refusal.
    QString message;

    static QHRowMoveOutcome refused(const QString &message) { return { Kind::refused, message }; }
    static QHRowMoveOutcome moved() { return { Kind::moved, {} }; }
    static QHRowMoveOutcome unchanged() { return { Kind::unchanged, {} }; }
    friend bool operator==(const QHRowMoveOutcome &, const QHRowMoveOutcome &) = default;
};

// A change of nesting for one paragraph: heading level for headings, leading tabs for lines.
struct QHRowShift {
    int levelDelta = 0;
    int tabDelta = 0;
    bool isZero() const { return levelDelta == 0 && tabDelta == 0; }
    QHRowShift negated() const { return { -levelDelta, -tabDelta }; }
    friend bool operator==(const QHRowShift &, const QHRowShift &) = default;
};

using QHRowShifts = QHash<QUuid, QHRowShift>;

// A move worked out but not applied; indices are paragraph indices at planning time.
struct QHRowMovePlan {
    qsizetype first = 0;
    qsizetype last = 0;
    // The paragraph in front of which the block goes; the paragraph count for the end.
    qsizetype before = 0;
    QHRowShifts shifts;
    // Blank lines of the block without a shift of their own take the tab change of the line above.
    bool shiftsBlankLines = false;
    friend bool operator==(const QHRowMovePlan &, const QHRowMovePlan &) = default;
};

struct QHRowMovePlanResult {
    enum class Kind { plan, refused, unchanged };
    Kind kind = Kind::unchanged;
    QHRowMovePlan plan;
    QString message;

    static QHRowMovePlanResult planned(QHRowMovePlan plan) { return { Kind::plan, std::move(plan), {} }; }
    static QHRowMovePlanResult refused(const QString &message) { return { Kind::refused, {}, message }; }
    static QHRowMovePlanResult unchanged() { return {}; }
    friend bool operator==(const QHRowMovePlanResult &, const QHRowMovePlanResult &) = default;
};

// A row being dragged, kept by the editor from drag start to drop.
struct QHRowDrag {
    QUuid rowID;
    QHRange range;
    // The block's paragraphs plus every paragraph hidden in their folds, at any depth.
    int lineCount = 0;
    QList<qsizetype> dropPoints;
    qsizetype documentLength = 0;
    friend bool operator==(const QHRowDrag &, const QHRowDrag &) = default;
};

// One row unit: a heading, a line with its continuation (a whole code block, table or comment), or
// a blank line; paragraphs start...end.
struct QHRowUnit {
    struct Kind {
        enum class Case { heading, line, blank };
        Case kind = Case::blank;
        // The heading level, or the line's depth (its first paragraph's tab level).
        int value = 0;
        bool isListItem = false;

        static Kind heading(int level) { return { Case::heading, level, false }; }
        static Kind line(int depth, bool isListItem) { return { Case::line, depth, isListItem }; }
        static Kind blank() { return {}; }
        bool isHeading() const { return kind == Case::heading; }
        bool isLine() const { return kind == Case::line; }
        bool isBlank() const { return kind == Case::blank; }
        friend bool operator==(const Kind &, const Kind &) = default;
    };
    qsizetype start = 0;
    qsizetype end = 0;
    Kind kind;
    friend bool operator==(const QHRowUnit &, const QHRowUnit &) = default;
};

// A row unit seen as an outline row.
struct QHBikeRow {
    QHRowUnit unit;
    bool isHeading = false;
    int level = 0;
    int tab = 0;
    int depth = 0;
    bool folded = false;
};

// Where the selection goes after a move, by row id.
struct QHRowMoveSelection {
    enum class Kind { caret, lines };
    Kind kind = Kind::caret;
    // caret: the row and the offset after its leading tabs (past the line's end: at its end).
    QUuid lineID;
    qint64 contentOffset = 0;
    // lines: whole rows from first through last.
    QUuid firstID;
    QUuid lastID;

    // An offset that puts the caret at the end of its line.
    static constexpr qint64 kEndOfLine = (qint64(1) << 62) - 1;
    static QHRowMoveSelection caret(const QUuid &lineID, qint64 contentOffset)
    {
        return { Kind::caret, lineID, contentOffset, {}, {} };
    }
    static QHRowMoveSelection lines(const QUuid &firstID, const QUuid &lastID)
    {
        return { Kind::lines, {}, 0, firstID, lastID };
    }
    friend bool operator==(const QHRowMoveSelection &, const QHRowMoveSelection &) = default;
};

// The units a selection moves: unit indices first...last, or a refusal, or nothing.
struct QHSelectedRowUnits {
    enum class Kind { rows, refused, none };
    Kind kind = Kind::none;
    qsizetype first = 0;
    qsizetype last = 0;
    // The rows are a heading's section.
    bool isSection = false;
    QString message;
};

// One entry of an outline order: a unit and its (proposed) outline depth.
struct QHRowBikeEntry {
    qsizetype unit = 0;
    int depth = 0;
    friend bool operator==(const QHRowBikeEntry &, const QHRowBikeEntry &) = default;
};

// The rule's refusal messages.
namespace QHRowMoveMessages {
inline QString startOnHeading()
{
    return QStringLiteral("To move a section, start the selection on its heading.");
}
inline QString insideThemselves()
{
    return QStringLiteral("Rows can't move inside themselves.");
}
inline QString headingUnderLine()
{
    return QStringLiteral("A heading can't go under a line.");
}
inline QString tooDeep()
{
    return QStringLiteral("Headings can't go deeper than ######.");
}
inline QString bikeOutline()
{
    return QStringLiteral("These rows can't go there in a Bike outline.");
}
} // namespace QHRowMoveMessages
