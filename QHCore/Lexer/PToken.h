#pragma once
// One token of the paragraph token scanner: a line's indentation level, what its beginning makes
// of it (heading, list item, task box, quote, fence, rule, ...), filler, a line end or the end.

#include <QString>

#include <cstdint>

struct PToken {
    enum class Kind : std::uint8_t {
        tabLevel,
        heading,
        ordered,
        task,
        doneTask,
        inProgressTask,
        cancelledTask,
        unordered,
        eol,
        end,
        ignore,
        blockQuote,
        codeBlockFence,
        tableRow,
        horizontalRule,
        footnoteDefinition,
        htmlCommentOpen,
        htmlCommentClose,
    };

    Kind kind = Kind::ignore;
    // tabLevel: the level (0 to 22); heading: the level (1 to 6); ordered: the item number.
    qint64 number = 0;

    static constexpr PToken make(Kind kind) { return PToken { kind, 0 }; }
    static constexpr PToken withNumber(Kind kind, qint64 number) { return PToken { kind, number }; }

    static constexpr bool hasNumber(Kind kind)
    {
        return kind == Kind::tabLevel || kind == Kind::heading || kind == Kind::ordered;
    }

    // Only the three numbered kinds compare their numbers; for the others the kind alone counts.
    friend constexpr bool operator==(const PToken &a, const PToken &b)
    {
        return a.kind == b.kind && (!hasNumber(a.kind) || a.number == b.number);
    }

    // A readable form for test failures and logs: "kind" or "kind(number)".
    QString debugString() const;
};

const char *toString(PToken::Kind kind);
