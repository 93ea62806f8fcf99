#pragma once
// One token of the inline lexer: line structure (indentation, headings, bullets, task boxes,
// quotes, fences), inline structure (delimiters, code, links, images, wiki links, footnotes,
// comments), metadata (tags, date references, task metadata) and runs of plain text.

#include <QString>

#include <cstdint>

struct LToken {
    enum class Kind : std::uint8_t {
        tabLevel,
        string,
        heading,
        tag,
        blockQuote,
        admonition,
        dateRef,
        unordered,
        ordered,
        codeBlockFence,
        inlineCode,
        bracket,
        backLink,
        url,
        image,
        taskMeta,
        footnoteRef,
        htmlComment,
        task,
        doneTask,
        inProgressTask,
        cancelledTask,
        leftEmphasis,
        rightEmphasis,
        leftBold,
        rightBold,
        leftHighlight,
        rightHighlight,
        legacyLeftHighlight,
        legacyRightHighlight,
        leftStrikethrough,
        rightStrikethrough,
        eol,
        end,
        ignore,
    };

    Kind kind = Kind::ignore;
    // tabLevel: the level; heading: the level; ordered: the item number.
    qint64 number = 0;
    // string, tag, dateRef, inlineCode, bracket, backLink, url, image, footnoteRef, htmlComment:
    // the text; blockQuote and admonition: the quote markers; unordered: the bullet;
    // codeBlockFence: the rest of the fence line; taskMeta: the key.
    QString text;
    // admonition: the callout type in capitals; taskMeta: the value.
    QString value;

    static LToken make(Kind kind) { return LToken{kind, 0, {}, {}}; }
    static LToken withNumber(Kind kind, qint64 number) { return LToken{kind, number, {}, {}}; }
    static LToken withText(Kind kind, const QString &text) { return LToken{kind, 0, text, {}}; }
    static LToken withPair(Kind kind, const QString &text, const QString &value) { return LToken{kind, 0, text, value}; }

    // The token's text form; joining the forms of a text's tokens gives the text back.
    QString description() const;
    // Appends the text form without building a string of its own.
    void appendDescription(QString &out) const;

    // Equality of kinds, not contents: any two tab levels are equal, the left and right
    // delimiters of one family are equal, end equals end and ignore equals ignore; every other
    // pair, even two equal strings or two line ends, is unequal.
    friend bool operator==(const LToken &a, const LToken &b);

    // Same kind and same payload: what tests and callers that need contents compare.
    bool isIdentical(const LToken &other) const;
    // A readable form for test failures: kind(payload).
    QString debugString() const;
};

const char *toString(LToken::Kind kind);
