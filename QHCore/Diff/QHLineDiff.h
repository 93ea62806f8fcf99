#pragma once
// Line-by-line comparison of two texts of one note ("mine", the local text, against "theirs",
// the competing one), with word changes inside replaced lines, and the two-way merge into agreed
// chunks and one-line conflicts from which the user's choices rebuild a text.

#include "QHPlatform/QHRange.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class QHLineDiff {
public:
    enum class ChangeType {
        equal,
        // The line stands only in theirs.
        insert,
        // The line stands only in mine ("delete" is a keyword).
        delete_,
        // One line of mine and one of theirs at the same place; always a pair, mine side first.
        replace,
    };

    // A changed token inside a replace line: `delete_` on the mine side, `insert` on theirs'.
    // The range counts UTF-16 code units of the line's text and always falls on the boundaries
    // of user-perceived characters.
    struct WordChange {
        QHRange range;
        ChangeType type = ChangeType::insert;

        friend bool operator==(const WordChange &, const WordChange &) = default;
    };

    struct DiffLine {
        ChangeType type = ChangeType::equal;
        // 1-based, each counting the lines of its own text.
        std::optional<int> myLineNumber {};
        std::optional<int> theirLineNumber {};
        // Without its line feed.
        QString text {};
        // Only on replace lines; possibly empty.
        std::optional<QList<WordChange>> wordChanges {};

        friend bool operator==(const DiffLine &, const DiffLine &) = default;
    };

    struct DiffSummary {
        int linesAdded = 0;
        int linesDeleted = 0;
        // Replace pairs.
        int linesModified = 0;
        bool identical = true;

        DiffSummary() = default;
        DiffSummary(int added, int deleted, int modified)
            : linesAdded(added)
            , linesDeleted(deleted)
            , linesModified(modified)
            , identical(added == 0 && deleted == 0 && modified == 0)
        {
        }
        friend bool operator==(const DiffSummary &, const DiffSummary &) = default;
    };

    struct Comparison {
        QList<DiffLine> lines;
        DiffSummary summary;
    };

    // Either text both sides agree on (lines joined by line feeds) or one line of each side.
    struct MergeChunk {
        enum class Kind { resolved, conflict };
        Kind kind = Kind::resolved;
        // The agreed text of a resolved chunk.
        QString text {};
        // A conflict's number, from 0 in text order, and its two lines.
        int index = 0;
        QString mine {};
        QString theirs {};

        static MergeChunk resolved(const QString &text) { return { Kind::resolved, text, 0, {}, {} }; }
        static MergeChunk conflict(int index, const QString &mine, const QString &theirs)
        {
            return { Kind::conflict, {}, index, mine, theirs };
        }
        bool isConflict() const { return kind == Kind::conflict; }
        friend bool operator==(const MergeChunk &, const MergeChunk &) = default;
    };

    struct MergeResult {
        QList<MergeChunk> chunks;

        int conflictCount() const;
        bool isClean() const { return conflictCount() == 0; }
        // Choice words per conflict index: "theirs", "both" (mine's line, then theirs'), and
        // anything else or nothing keeps mine's line.
        QString buildText(const QMap<int, QString> &choices) const;
    };

    static Comparison diff(const QString &mine, const QString &theirs);
    static MergeResult merge(const QString &mine, const QString &theirs);

    // The same operations on a pooled thread, so that a long note never holds up the window.
    static QFuture<Comparison> diffInBackground(const QString &mine, const QString &theirs);
    static QFuture<MergeResult> mergeInBackground(const QString &mine, const QString &theirs);

    // The lines of a text split at line feeds; one final line feed ends the last line rather
    // than starting an empty one, and an empty text is one empty line.
    static QStringList splitLines(const QString &text);
    // The tokens of a line as ranges: a run of word characters (letters, numbers, "_" and "-")
    // or any one other user-perceived character.
    static QList<QHRange> tokenRanges(const QString &line);
    // The word changes of a replace pair: removed tokens of mine, inserted tokens of theirs.
    static std::pair<QList<WordChange>, QList<WordChange>> wordChanges(const QString &mine, const QString &theirs);
};
