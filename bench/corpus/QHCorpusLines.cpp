/*
 * Reads a note in two passes. The first splits it at line feeds and gives each piece its type and
 * tab level from the scanner's tokens alone. The second walks the lines in order, since a line's
 * context depends on those before it: whether a code block or comment is open, the highlighter's
 * state, and how many table rows have run on. An opening fence also looks ahead for its partner.
 * Code and comment are never open at once, as each keeps the other from starting.
 */
#include "QHCorpusLines.h"

#include "QHCore/Lexer/ParagraphTokenScanner.h"
#include "QHCore/Rendering/QHCodeHighlighter.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The token at index 0 carries the indentation, so the kind is read from index 1. A line with no
// such token falls to the default, where only whitespace tells an empty line from an undefined
// one.
ParagraphType typeOf(const QList<PToken> &tokens, const QString &line)
{
    const PToken first = tokens.value(1, PToken::make(PToken::Kind::end));
    switch (first.kind) {
    case PToken::Kind::heading:
        return ParagraphType::heading(first.number);
    case PToken::Kind::ordered:
        return ParagraphType::ordered(first.number);
    case PToken::Kind::task:
        return ParagraphType::task();
    case PToken::Kind::doneTask:
        return ParagraphType::doneTask();
    case PToken::Kind::inProgressTask:
        return ParagraphType::inProgressTask();
    case PToken::Kind::cancelledTask:
        return ParagraphType::cancelledTask();
    case PToken::Kind::unordered:
        return ParagraphType::unordered();
    case PToken::Kind::blockQuote:
        return ParagraphType::blockQuote();
    case PToken::Kind::codeBlockFence:
        return ParagraphType::codeBlockFence();
    case PToken::Kind::tableRow:
        return ParagraphType::tableRow();
    case PToken::Kind::horizontalRule:
        return ParagraphType::horizontalRule();
    case PToken::Kind::footnoteDefinition:
        return ParagraphType::footnoteDefinition();
    case PToken::Kind::htmlCommentOpen:
        return ParagraphType::htmlCommentOpen();
    case PToken::Kind::htmlCommentClose:
        return ParagraphType::htmlCommentClose();
    default:
        return line.trimmed().isEmpty() ? ParagraphType::isEmpty() : ParagraphType::undefined();
    }
}

} // namespace

QList<QHCorpus::Line> QHCorpus::lines(const QString &note)
{
    QStringList raw = note.split(u'\n');
    // A closing line feed ends the last line and starts no new one: "a\n" splits into "a" and "",
    // and the "" is dropped. An empty note keeps its single empty line.
    if (raw.size() > 1 && raw.last().isEmpty())
        raw.removeLast();
    QList<Line> lines;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        Line line;
        line.text = raw[i] + (i + 1 < raw.size() || note.endsWith(u'\n') ? QStringLiteral("\n") : QString());
        const QList<PToken> tokens = ParagraphTokenScanner::tokens(raw[i]);
        line.tabLevel = int(tokens.value(0).number);
        line.type = typeOf(tokens, raw[i]);
        lines << line;
    }

    static const QRegularExpression separatorRow(QStringLiteral("^\\s*\\|[\\s:|-]+$"));
    bool inCode = false;
    std::optional<QString> language;
    QHCodeLineState codeState;
    bool inComment = false;
    int tableRow = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Line &line = lines[i];
        const ParagraphType::Case kind = line.type.kind;
        // Counts rows from 0 and falls back to -1 at any other line, so the next table starts with
        // a header again.
        tableRow = kind == ParagraphType::Case::tableRow && !inCode && !inComment ? tableRow + 1 : -1;
        if (kind == ParagraphType::Case::codeBlockFence && !inComment) {
            if (inCode) {
                inCode = false;
                line.context = QHRenderContext::codeBlockFence();
                continue;
            }
            bool paired = false;
            // Without a later fence the block never opens, and the lines below keep their own
            // types instead of all turning into code.
            for (qsizetype j = i + 1; j < lines.size() && !paired; ++j)
                paired = lines[j].type.kind == ParagraphType::Case::codeBlockFence;
            inCode = paired;
            line.context = paired ? QHRenderContext::codeBlockFence() : QHRenderContext::codeBlockFenceUnpaired();
            language = QHCodeHighlighter::languageID(raw[i]);
            codeState = QHCodeLineState::start();
        } else if (inCode) {
            line.context = QHRenderContext::codeBlockContent();
            line.context.codeLanguage = language;
            // The line gets the state left by the line above; only then is the state moved past
            // this line for the next one.
            line.context.codeLineState = codeState;
            codeState = QHCodeHighlighter::endState(raw[i], language, codeState);
        } else if (kind == ParagraphType::Case::htmlCommentOpen || kind == ParagraphType::Case::htmlCommentClose
            || inComment) {
            // A comment closed on its opening line leaves nothing open, but the line itself still
            // gets the comment context, as a closing line does.
            if (kind == ParagraphType::Case::htmlCommentOpen)
                inComment = !line.text.contains(QLatin1String("-->"));
            else if (kind == ParagraphType::Case::htmlCommentClose)
                inComment = false;
            line.context = QHRenderContext::htmlComment();
        } else if (tableRow >= 0) {
            // The second row is a separator only if it looks like one: "| --- | :-: |" is, "| a |
            // b |" is data.
            const TableRole role = tableRow == 0                                      ? TableRole::header
                : tableRow == 1 && separatorRow.match(line.text.trimmed()).hasMatch() ? TableRole::separator
                                                                                      : TableRole::data;
            line.context = QHRenderContext::tableRow(role);
        } else if (kind == ParagraphType::Case::blockQuote) {
            // The level is the number of ">" within the marks, so marks of "> > " give 2; a ">"
            // later in the text does not count.
            const std::optional<QHRange> marks = QHHiddenMarkdown::quoteMarks(line.text, { 0, line.text.size() });
            line.context = QHRenderContext::blockQuote(
                marks ? int(line.text.mid(marks->location, marks->length).count(u'>')) : 1);
        }
    }
    return lines;
}
