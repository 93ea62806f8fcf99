#pragma once
// Coloured code for manuscripts. highlight.js runs in the web engine, never in the core, so a bind
// first hands the code blocks it will meet to `highlightAll`, which colours them all in one hidden
// page; `highlightedHTML`, `tokens` and `applyToHTML` then answer from that batch, and a block
// missing from it stays plain. Without a web engine nothing is coloured. Usable from any thread.

#include "QHCore/Bind/QHBindNoteRole.h"
#include "QHCore/Bind/QHBindSpec.h"
#include "QHCore/Rendering/QHHtmlRenderer.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

class QHBindSyntaxHighlighter {
public:
    struct Token {
        // Code text, entities decoded.
        QString text;
        // Six hexadecimal digits without "#"; none for plain text.
        std::optional<QString> colorHex;
        friend bool operator==(const Token &, const Token &) = default;
    };
    using CodeBlock = QHHtmlRenderer::CodeBlock;

    static QHBindSyntaxHighlighter &shared();

    // True when a web engine is registered and highlight.js is part of the build.
    bool isAvailable() const;
    // Colours the blocks not yet coloured, in one batch.
    void highlightAll(const QList<CodeBlock> &blocks);
    // highlight.js's HTML for the code, from the batch; none when it is not there.
    std::optional<QString> highlightedHTML(const QString &code, const QString &language) const;
    // The same as coloured runs; none whenever highlightedHTML is none.
    std::optional<QList<Token>> tokens(const QString &code, const QString &language) const;
    // Every "<pre><code class="language-…">" block found in the batch replaced by its coloured form
    // (Mermaid blocks never); the HTML unchanged when nothing applies.
    QString applyToHTML(const QString &html) const;
    // Forgets every coloured block.
    void clear();
    // Puts one coloured block into the batch as the web engine would.
    void insert(const CodeBlock &block, const QString &highlighted);

    // Highlighted HTML to runs: text between tags, coloured by the innermost span with an "hljs-"
    // class found in the light palette.
    static QList<Token> tokensFromHTML(const QString &highlighted);
    // "&lt;", "&gt;", "&quot;", "&#39;", then "&amp;" decoded.
    static QString decodeEntities(const QString &text);
    // The fenced code blocks of the bodies as the filters leave them, as the HTML renderer will
    // see them: the fence's first info word as the language, the lines inside joined by line
    // feeds. Mermaid and unlabelled blocks are left out; each block once.
    static QList<CodeBlock> codeBlocks(const QList<QHBindNoteInput> &notes, const QHBindFilters &filters);

private:
    static QString key(const QString &code, const QString &language);

    mutable QMutex m_mutex;
    QHash<QString, QString> m_highlighted;
    QHash<QString, bool> m_tried;
};
