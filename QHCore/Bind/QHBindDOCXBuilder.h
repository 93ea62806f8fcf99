#pragma once
// The Word writer of manuscripts. For now its code-fence test, which the body filters, the book
// split and the Bind sheet share to tell code from prose.

#include <QString>

#include <optional>

struct QHBindDOCXBuilder {
    struct CodeFenceOpening {
        qsizetype backtickCount = 3;
        // The info text after the backticks, trimmed; none when there is none.
        std::optional<QString> language;
        friend bool operator==(const CodeFenceOpening &, const CodeFenceOpening &) = default;
    };

    // Three or more backticks at the start of the (already trimmed) line and no backtick in the rest.
    static std::optional<CodeFenceOpening> parseCodeFenceStart(const QString &line);
    // The (already trimmed) line is only backticks, at least as many as opened the fence.
    static bool isCodeFenceClose(const QString &line, const CodeFenceOpening &opening);
};

// Walks a body line by line and tells the lines of fenced code (the fences included), backtick
// fences by the test above and tilde fences ("~~~" or more, closed by as many tildes or more).
class QHBindCodeFenceWalk {
public:
    // True for a fence line or a line inside a fence; call once per line, in order.
    bool isCode(const QString &line);

private:
    QChar m_fence;
    qsizetype m_count = 0;
};
