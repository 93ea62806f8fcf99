#pragma once
// Where a paragraph stands when it is styled: inside a code block (with its language and the
// highlighter's state at the line's start), a table, a quote, a comment. The editor's model picks
// one per paragraph; the renderers read it.

#include "QHCore/Lexer/Paragraph.h"

#include <QString>

#include <cstdint>
#include <optional>

// The code highlighter's lexical state at a line boundary.
struct QHCodeLineState {
    // What is open where the line starts.
    struct Inside {
        enum class Kind : std::uint8_t {
            code, // nothing is open
            comment, // a block comment that `close` ends, `depth` deep (1 when not nested)
            string, // a string that `close` ends; `escapes`: a backslash escapes the next unit
            tag, // a markup start tag whose ">" has not come yet
        };

        Kind kind = Kind::code;
        QString close;
        int depth = 0;
        bool escapes = false;

        static Inside code() { return {}; }
        static Inside comment(const QString &close, int depth) { return { Kind::comment, close, depth, false }; }
        static Inside string(const QString &close, bool escapes) { return { Kind::string, close, 0, escapes }; }
        static Inside tag() { return { Kind::tag, {}, 0, false }; }

        // A comment compares its closer and depth, a string its closer and escapes.
        friend bool operator==(const Inside &a, const Inside &b);
    };

    Inside inside;
    // Open "{" blocks; only the stylesheet family counts them, the others pass them on.
    int braces = 0;

    // Plain code at brace depth 0: the state before a block's first line.
    static QHCodeLineState start() { return {}; }

    friend bool operator==(const QHCodeLineState &a, const QHCodeLineState &b)
    {
        return a.inside == b.inside && a.braces == b.braces;
    }
};

size_t qHash(const QHCodeLineState &state, size_t seed = 0) noexcept;

struct QHRenderContext {
    // The line stays out of spell checking (fences, code and comments).
    bool suppressSpellCheck = false;
    // Selection and focus of the paragraph, for the editor's renderer.
    bool isSelected = false;
    bool isFocused = false;
    // A content line between the fences of a code block.
    bool isInsideCodeBlock = false;
    bool isInsideTable = false;
    TableRole tableRole = TableRole::none;
    // Number of ">" levels; 0 outside quotes.
    int quoteLevel = 0;
    // Inside an HTML comment, or the line that opens or closes one.
    bool isInsideComment = false;
    // A code fence without its partner.
    bool isUnpairedFence = false;
    // The canonical language of the enclosing code block; none when the fence names no known one.
    std::optional<QString> codeLanguage;
    QHCodeLineState codeLineState;

    // Every field plain: no flags, no table role, quote level 0, no language, the start state.
    static QHRenderContext defaultContext() { return {}; }
    static QHRenderContext codeBlockFence();
    static QHRenderContext codeBlockFenceUnpaired();
    static QHRenderContext codeBlockContent();
    // Table rows stay spell-checked.
    static QHRenderContext tableRow(TableRole role);
    static QHRenderContext blockQuote(int level);
    static QHRenderContext htmlComment();

    friend bool operator==(const QHRenderContext &, const QHRenderContext &) = default;
};
