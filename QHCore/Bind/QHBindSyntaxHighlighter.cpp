/*
 * Collects the fenced code of a manuscript, has it coloured in one batch and answers later lookups
 * from memory. The coloured HTML and the record of what was already tried sit in two hash tables
 * behind one mutex. Filling and lookup meet only through the key made from language and code, so
 * both sides must arrive at the same text or the block stays plain. Runs for non-HTML output are
 * cut from the same stored HTML that replaces the blocks in a page.
 */
#include "QHBindSyntaxHighlighter.h"

#include "QHCore/Bind/QHBindDOCXBuilder.h"
#include "QHCore/Bind/QHBindFilter.h"
#include "QHCore/Rendering/QHHighlightJS.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <QSet>

namespace {

// A batch larger than this is dropped before the next one, so a long session does not keep every
// manuscript's code.
constexpr qsizetype batchLimit = 20000;

// The class of a span tag's text: the first "hljs-" piece of its class value, without the prefix.
std::optional<QString> spanClass(const QString &tag)
{
    const qsizetype at = tag.indexOf(QStringLiteral("class=\""));
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + 7;
    const qsizetype end = tag.indexOf(u'"', start);
    if (end < 0)
        return std::nullopt;
    // A value such as "hljs-title function_" gives "title"; pieces without the prefix are passed
    // over.
    for (const QString &piece : tag.mid(start, end - start).split(u' ', Qt::SkipEmptyParts)) {
        if (piece.startsWith(QStringLiteral("hljs-")))
            return piece.mid(5);
    }
    return std::nullopt;
}

// The leading spaces of a line, at most three (cmark's fence indentation).
qsizetype fenceIndent(const QString &line)
{
    qsizetype n = 0;
    while (n < line.size() && line[n] == u' ')
        ++n;
    return n;
}

struct TildeFence {
    qsizetype count = 0;
    QString info;
};

// Expects a line already trimmed: "~~~~ python" gives count 4 and info "python", while "~~" is no
// fence.
std::optional<TildeFence> tildeFenceStart(const QString &trimmed)
{
    qsizetype n = 0;
    while (n < trimmed.size() && trimmed[n] == u'~')
        ++n;
    if (n < 3)
        return std::nullopt;
    return TildeFence { n, QHUnicode::trimmedWhitespace(trimmed.mid(n)) };
}

// The closing run must be at least as long as the opening one, so a fence of four tildes can hold
// a line of three. The size check also turns away empty lines, for which all_of would be true.
bool isTildeClose(const QString &trimmed, qsizetype count)
{
    if (trimmed.size() < count)
        return false;
    return std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c == u'~'; });
}

} // namespace

QHBindSyntaxHighlighter &QHBindSyntaxHighlighter::shared()
{
    static QHBindSyntaxHighlighter instance;
    return instance;
}

QString QHBindSyntaxHighlighter::key(const QString &code, const QString &language)
{
    // The renderer's code ends with the line feed of its last line; the block's lines do not.
    QString text = code;
    // Only one line feed goes, so blank lines at the end of the code still count.
    if (text.endsWith(u'\n'))
        text.chop(1);
    // The null character keeps the parts apart: without it, "c" with code "pp" and "cpp" with no
    // code would share a key.
    return language.toLower() + QChar(0) + text;
}

bool QHBindSyntaxHighlighter::isAvailable() const
{
    return QHHtmlRenderer::shared() && !QHHighlightJS::script().isEmpty();
}

void QHBindSyntaxHighlighter::highlightAll(const QList<CodeBlock> &blocks)
{
    const std::shared_ptr<QHHtmlRenderer> renderer = QHHtmlRenderer::shared();
    if (!renderer || blocks.isEmpty())
        return;
    QList<CodeBlock> wanted;
    {
        QMutexLocker lock(&m_mutex);
        // The incoming list is counted with its duplicates: 19990 tried and 20 new blocks make
        // 20010, so both tables are emptied. They must go together, or a block still marked as
        // tried would never be coloured again.
        if (m_tried.size() + blocks.size() > batchLimit) {
            m_tried.clear();
            m_highlighted.clear();
        }
        QSet<QString> seen;
        for (const CodeBlock &block : blocks) {
            const QString k = key(block.code, block.language);
            // Tried blocks include those that came back without a result, so they are not sent
            // again until the tables are emptied.
            if (m_tried.contains(k) || seen.contains(k))
                continue;
            seen.insert(k);
            QString code = block.code;
            if (code.endsWith(u'\n'))
                code.chop(1);
            wanted.append({ code, block.language.toLower() });
        }
    }
    if (wanted.isEmpty())
        return;
    // The lock is not held here, so lookups from other threads need not wait for the renderer.
    // Results are matched to blocks by position.
    const QList<std::optional<QString>> results = renderer->highlight(wanted);
    QMutexLocker lock(&m_mutex);
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const QString k = key(wanted[i].code, wanted[i].language);
        m_tried.insert(k, true);
        // A missing or empty result leaves the block marked as tried but not coloured.
        if (i < results.size() && results[i])
            m_highlighted.insert(k, *results[i]);
    }
}

void QHBindSyntaxHighlighter::insert(const CodeBlock &block, const QString &highlighted)
{
    QMutexLocker lock(&m_mutex);
    const QString k = key(block.code, block.language);
    // Marking it as tried keeps highlightAll from sending the same block to the renderer.
    m_tried.insert(k, true);
    m_highlighted.insert(k, highlighted);
}

void QHBindSyntaxHighlighter::clear()
{
    QMutexLocker lock(&m_mutex);
    m_tried.clear();
    m_highlighted.clear();
}

std::optional<QString> QHBindSyntaxHighlighter::highlightedHTML(const QString &code, const QString &language) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_highlighted.constFind(key(code, language));
    if (found == m_highlighted.constEnd())
        return std::nullopt;
    // highlight.js keeps a trailing line feed as it is.
    return code.endsWith(u'\n') ? *found + u'\n' : *found;
}

std::optional<QList<QHBindSyntaxHighlighter::Token>> QHBindSyntaxHighlighter::tokens(
    const QString &code, const QString &language) const
{
    const std::optional<QString> html = highlightedHTML(code, language);
    if (!html)
        return std::nullopt;
    return tokensFromHTML(*html);
}

QString QHBindSyntaxHighlighter::decodeEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString out = text;
    // The ampersand must come last: "&amp;lt;" stands for the text "&lt;", and decoding it first
    // would turn that into "<".
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out;
}

QList<QHBindSyntaxHighlighter::Token> QHBindSyntaxHighlighter::tokensFromHTML(const QString &highlighted)
{
    QList<Token> tokens;
    QList<std::optional<QString>> stack;
    QString buffer;
    const auto flush = [&] {
        if (buffer.isEmpty())
            return;
        std::optional<QString> colour;
        // Spans without a class name are skipped, but the search ends at the first named one. If
        // the palette lacks that name, the run stays plain even inside a coloured outer span.
        for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
            if (*it) {
                const auto found = QHHighlightJS::lightTokenColors().constFind(**it);
                if (found != QHHighlightJS::lightTokenColors().constEnd())
                    colour = *found;
                break;
            }
        }
        // Entities are decoded only after the tags are split off, so a decoded "<" cannot be taken
        // for a tag.
        tokens.append({ decodeEntities(buffer), colour });
        buffer.clear();
    };
    qsizetype i = 0;
    while (i < highlighted.size()) {
        const QChar c = highlighted[i];
        if (c != u'<') {
            buffer += c;
            ++i;
            continue;
        }
        // The text so far must be emitted before the stack changes, to get the colour of the spans
        // that enclosed it.
        flush();
        const qsizetype close = highlighted.indexOf(u'>', i + 1);
        // With no ">" left, the "<" is kept as text.
        if (close < 0) {
            buffer += c;
            ++i;
            continue;
        }
        const QString tag = highlighted.mid(i + 1, close - i - 1);
        if (tag.startsWith(QStringLiteral("/span"))) {
            if (!stack.isEmpty())
                stack.removeLast();
        } else if (tag.startsWith(QStringLiteral("span"))) {
            // A span without a usable class is pushed too, so that each closing tag removes its
            // own entry.
            stack.append(spanClass(tag));
        }
        i = close + 1;
    }
    flush();
    return tokens;
}

QString QHBindSyntaxHighlighter::applyToHTML(const QString &html) const
{
    // The quote must follow the language directly, so a block already rewritten with " hljs" does
    // not match again.
    static const QHRegex block(QStringLiteral("<pre><code class=\"language-([A-Za-z0-9_+#.\\-]+)\">(.*?)</code></pre>"),
        QHRegex::DotMatchesLineSeparators);
    if (!html.contains(QStringLiteral("<pre><code class=\"language-")))
        return html;
    const QList<QHRegex::Match> matches = block.allMatches(html);
    if (matches.isEmpty())
        return html;
    QString out;
    out.reserve(html.size() + html.size() / 4);
    qsizetype cursor = 0;
    for (const QHRegex::Match &match : matches) {
        const QHRange range = match.range();
        out += QStringView(html).mid(cursor, range.location - cursor);
        cursor = range.location + range.length;
        const QString language = match.captured(html, 1).toLower();
        const QString whole = html.mid(range.location, range.length);
        if (language == u"mermaid") {
            out += whole;
            continue;
        }
        // The page holds escaped code while keys are made from raw text, hence the decoding. The
        // stored result is already HTML and goes in as it is.
        const std::optional<QString> coloured = highlightedHTML(decodeEntities(match.captured(html, 2)), language);
        if (!coloured) {
            out += whole;
            continue;
        }
        out += QStringLiteral("<pre><code class=\"language-") + language + QStringLiteral(" hljs\">") + *coloured
            + QStringLiteral("</code></pre>");
    }
    out += QStringView(html).mid(cursor);
    return out;
}

QList<QHBindSyntaxHighlighter::CodeBlock> QHBindSyntaxHighlighter::codeBlocks(
    const QList<QHBindNoteInput> &notes, const QHBindFilters &filters)
{
    QList<CodeBlock> blocks;
    QSet<QString> seen;
    for (const QHBindNoteInput &note : notes) {
        // Filters run first because a block they alter must be keyed by its altered text.
        const QStringList lines = QHBindFilter::apply(note.body, filters).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString trimmed = QHUnicode::trimmedWhitespace(lines[i]);
            const auto backticks = QHBindDOCXBuilder::parseCodeFenceStart(trimmed);
            const auto tildes = backticks ? std::nullopt : tildeFenceStart(trimmed);
            if (!backticks && !tildes)
                continue;
            const QString info = backticks ? backticks->language.value_or(QString()) : tildes->info;
            // fenceIndent counts all leading spaces, so the cap of three is applied here.
            const qsizetype indent = std::min<qsizetype>(fenceIndent(lines[i]), 3);
            QStringList inside;
            qsizetype j = i + 1;
            for (; j < lines.size(); ++j) {
                const QString t = QHUnicode::trimmedWhitespace(lines[j]);
                // The closer must be of the opener's kind; tildes inside a backtick fence are
                // code.
                if (backticks ? QHBindDOCXBuilder::isCodeFenceClose(t, *backticks) : isTildeClose(t, tildes->count))
                    break;
                // cmark takes the fence's own indentation off the lines inside.
                const qsizetype strip = std::min(indent, fenceIndent(lines[j]));
                // Under a fence indented by two, a line with four spaces keeps two and a line with
                // one loses it.
                inside.append(lines[j].mid(strip));
            }
            // The outer loop then steps past the closing fence. An unclosed block runs to the end
            // of the note. This comes before the language check so that the inside of a skipped
            // block is not searched for fences.
            i = j;
            const QString language = info.section(u' ', 0, 0, QString::SectionSkipEmpty);
            if (language.isEmpty() || language.toLower() == u"mermaid")
                continue;
            CodeBlock found { inside.join(u'\n'), language };
            const QString k = key(found.code, found.language);
            // Keys ignore the case of the language, so "Cpp" and "cpp" with equal code give one
            // block, in the first spelling.
            if (seen.contains(k))
                continue;
            seen.insert(k);
            blocks.append(found);
        }
    }
    return blocks;
}
