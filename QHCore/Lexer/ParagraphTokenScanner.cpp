#include "QHCore/Lexer/ParagraphTokenScanner.h"

#include "QHCore/Lexer/QHTabLevel.h"

#include "QHPlatform/QHUnicode.h"

#include <algorithm>
#include <limits>

using Kind = PToken::Kind;

namespace {

// The most significant digits a signed 64-bit number can have.
constexpr qsizetype kMaxInt64Digits = 19;

bool isTabOrSpace(char32_t c)
{
    return c == U'\t' || c == U' ';
}

bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// The first position in an ascending list at or after from, or -1.
qsizetype firstAtOrAfter(const std::vector<qsizetype> &positions, qsizetype from)
{
    const auto it = std::lower_bound(positions.begin(), positions.end(), from);
    return it == positions.end() ? -1 : *it;
}

} // namespace

const char *toString(PToken::Kind kind)
{
    switch (kind) {
    case Kind::tabLevel:
        return "tabLevel";
    case Kind::heading:
        return "heading";
    case Kind::ordered:
        return "ordered";
    case Kind::task:
        return "task";
    case Kind::doneTask:
        return "doneTask";
    case Kind::inProgressTask:
        return "inProgressTask";
    case Kind::cancelledTask:
        return "cancelledTask";
    case Kind::unordered:
        return "unordered";
    case Kind::eol:
        return "eol";
    case Kind::end:
        return "end";
    case Kind::ignore:
        return "ignore";
    case Kind::blockQuote:
        return "blockQuote";
    case Kind::codeBlockFence:
        return "codeBlockFence";
    case Kind::tableRow:
        return "tableRow";
    case Kind::horizontalRule:
        return "horizontalRule";
    case Kind::footnoteDefinition:
        return "footnoteDefinition";
    case Kind::htmlCommentOpen:
        return "htmlCommentOpen";
    case Kind::htmlCommentClose:
        return "htmlCommentClose";
    }
    return "?";
}

QString PToken::debugString() const
{
    const QString name = QString::fromLatin1(toString(kind));
    return hasNumber(kind) ? QStringLiteral("%1(%2)").arg(name).arg(number) : name;
}

ParagraphTokenScanner::ParagraphTokenScanner(const QString &input)
    : m_input(QHUnicode::toScalars(input))
    , m_size(static_cast<Pos>(m_input.size()))
{
}

QList<PToken> ParagraphTokenScanner::tokens(const QString &text)
{
    ParagraphTokenScanner scanner(text);
    QList<PToken> result;
    for (;;) {
        const PToken token = scanner.nextToken();
        result.append(token);
        if (token.kind == Kind::end)
            return result;
    }
}

PToken ParagraphTokenScanner::nextToken()
{
    // A line-start token may consume the text to its end; end then follows with no eol.
    if (atEnd(m_index))
        return PToken::make(Kind::end);

    if (!m_tabScanned) {
        m_tabScanned = true;
        const qint64 level = tabLevelScan();
        scanLine();
        return PToken::withNumber(Kind::tabLevel, level);
    }

    if (m_startLine) {
        if (!m_isIndented) {
            if (auto token = htmlCommentTest())
                return *token;
        }
        if (auto token = lineStartDispatch())
            return *token;
        m_startLine = false;
    }

    // The rest of the line is one ignore, but its last scalar is passed by the call that
    // returns the line end.
    if (m_lineEnd - m_index >= 2) {
        m_index = m_lineEnd - 1;
        return PToken::make(Kind::ignore);
    }
    m_index = m_lineEnd;
    if (!atEnd(m_index)) {
        m_startLine = true;
        m_tabScanned = false;
        ++m_index;
    }
    return PToken::make(Kind::eol);
}

qint64 ParagraphTokenScanner::tabLevelScan()
{
    m_isIndented = isTabOrSpace(at(m_index));
    if (!m_isIndented)
        return 0;
    qint64 tabs = 0;
    qint64 spaces = 0;
    for (; isTabOrSpace(at(m_index)); ++m_index) {
        if (at(m_index) == U'\t')
            ++tabs;
        else
            ++spaces;
    }
    return QHTabLevel::level(tabs, spaces);
}

void ParagraphTokenScanner::scanLine()
{
    m_commentOpens.clear();
    m_commentCloses.clear();
    Pos p = m_index;
    for (; !atEnd(p) && !QHUnicode::isNewline(at(p)); ++p) {
        if (m_isIndented)
            continue; // indented lines never take the comment test
        // at() reads past the line as a newline or nothing, so a match never crosses it.
        if (at(p) == U'<' && at(p + 1) == U'!' && at(p + 2) == U'-' && at(p + 3) == U'-')
            m_commentOpens.push_back(p);
        else if (at(p) == U'-' && at(p + 1) == U'-' && at(p + 2) == U'>')
            m_commentCloses.push_back(p);
    }
    m_lineEnd = p;
}

std::optional<PToken> ParagraphTokenScanner::htmlCommentTest()
{
    const Pos open = firstAtOrAfter(m_commentOpens, m_index);
    const Pos close = firstAtOrAfter(m_commentCloses, m_index);
    Kind kind;
    if (close >= 0 && (open < 0 || close < open))
        kind = Kind::htmlCommentClose;
    else if (open == m_index && close < 0)
        kind = Kind::htmlCommentOpen;
    else
        return std::nullopt; // no marker, or a comment that opens and closes on this line
    m_index = m_lineEnd;
    m_startLine = false;
    return PToken::make(kind);
}

std::optional<PToken> ParagraphTokenScanner::lineStartDispatch()
{
    const char32_t c = at(m_index);
    const char32_t next = at(m_index + 1);
    switch (c) {
    case U'#':
        return headingTest();
    case U'*':
        if (next == U' ') {
            // A star bullet never carries a task box.
            m_index += 2;
            m_startLine = false;
            return PToken::make(Kind::unordered);
        }
        return ruleTest(U'*');
    case U'-':
        return dashTest();
    case U'>':
        return quoteTest();
    case U'[':
        if (next == U'^')
            return footnoteDefinitionTest();
        return std::nullopt;
    case U'_':
        return ruleTest(U'_');
    case U'`':
        // Backticks after indentation are text, not a fence.
        if (next == U'`' && (m_index == 0 || !isTabOrSpace(at(m_index - 1))))
            return fenceTest();
        return std::nullopt;
    case U'|':
        ++m_index;
        m_startLine = false;
        return PToken::make(Kind::tableRow);
    default:
        if (isAsciiDigit(c))
            return orderedTest();
        return std::nullopt;
    }
}

PToken ParagraphTokenScanner::headingTest()
{
    if (m_isIndented) {
        m_startLine = false;
        ++m_index;
        return PToken::make(Kind::ignore);
    }
    const Pos first = m_index;
    if (atEnd(first + 1)) {
        ++m_index;
        return PToken::make(Kind::end);
    }
    const char32_t next = at(first + 1);
    if (next == U' ') {
        if (atEnd(first + 2) || at(first + 2) == U'\n') {
            ++m_index;
            return PToken::make(Kind::ignore);
        }
        ++m_index;
        m_startLine = false;
        return PToken::withNumber(Kind::heading, 1);
    }
    if (next == U'#') {
        Pos last = first + 1;
        while (last - first + 1 < 6 && at(last + 1) == U'#')
            ++last;
        m_index = last;
        if (at(last + 1) == U' ') {
            ++m_index;
            // Deeper headings keep the line start open, so a marker after them still counts.
            m_startLine = true;
            return PToken::withNumber(Kind::heading, last - first + 1);
        }
        return PToken::make(Kind::ignore);
    }
    ++m_index;
    return PToken::make(Kind::ignore);
}

PToken ParagraphTokenScanner::dashTest()
{
    const Pos first = m_index;
    if (at(first + 1) == U'-' && at(first + 2) == U'-') {
        Pos p = first + 3;
        while (at(p) == U'-')
            ++p;
        while (at(p) == U' ')
            ++p;
        if (atEnd(p) || QHUnicode::isNewline(at(p))) {
            m_index = p;
            m_startLine = false;
            return PToken::make(Kind::horizontalRule);
        }
    }
    if (at(first + 1) == U' ') {
        if (at(first + 2) != U'[') {
            m_index = first + 2;
            m_startLine = false;
            return PToken::make(Kind::unordered);
        }
        m_index = first + 1;
        if (auto token = taskBoxTest())
            return *token;
        m_index = first;
    }
    // "- [link](target)" and the like: neither a task nor a bullet.
    m_startLine = false;
    m_index = first + 1;
    return PToken::make(Kind::ignore);
}

std::optional<PToken> ParagraphTokenScanner::taskBoxTest()
{
    const Pos box = m_index + 2;
    if (atEnd(box))
        return std::nullopt;
    Kind kind;
    switch (at(box)) {
    case U' ':
        kind = Kind::task;
        break;
    case U'x':
    case U'X':
        kind = Kind::doneTask;
        break;
    case U'/':
        kind = Kind::inProgressTask;
        break;
    case U'-':
        kind = Kind::cancelledTask;
        break;
    default:
        return std::nullopt;
    }
    if (at(box + 1) != U']')
        return std::nullopt;
    Pos after = box + 2;
    if (!atEnd(after) && at(after) != U' ' && !QHUnicode::isNewline(at(after)))
        return std::nullopt;
    if (at(after) == U' ')
        ++after;
    m_index = after;
    m_startLine = false;
    return PToken::make(kind);
}

PToken ParagraphTokenScanner::orderedTest()
{
    const Pos first = m_index;
    const Pos runEnd = digitRunEnd(first);
    if (at(runEnd) == U'.' && at(runEnd + 1) == U' ') {
        if (const auto number = digitRunValue(first, runEnd)) {
            m_index = runEnd + 1;
            m_startLine = false;
            return PToken::withNumber(Kind::ordered, *number);
        }
    }
    // Not a number here, but perhaps from the next digit on: the line start stays open.
    m_index = first + 1;
    return PToken::make(Kind::ignore);
}

ParagraphTokenScanner::Pos ParagraphTokenScanner::digitRunEnd(Pos first)
{
    // A failed item is tested again one digit further on; every such test shares the end of
    // the run it started in.
    if (first >= m_runStart && first < m_runEnd)
        return m_runEnd;
    m_runStart = first;
    m_runLastNonAscii = -1;
    m_runNonZero = -1;
    Pos p = first + 1;
    for (; !atEnd(p) && QHUnicode::isDecimalDigit(at(p)); ++p) {
        if (!isAsciiDigit(at(p)))
            m_runLastNonAscii = p;
    }
    m_runEnd = p;
    return p;
}

std::optional<qint64> ParagraphTokenScanner::digitRunValue(Pos first, Pos runEnd)
{
    // Digits of other scripts count for the run but not for its number.
    if (m_runLastNonAscii >= first)
        return std::nullopt;
    // Leading zeros never overflow; they are skipped once per run however often it is retried.
    if (m_runNonZero < first) {
        m_runNonZero = first;
        while (m_runNonZero < runEnd && at(m_runNonZero) == U'0')
            ++m_runNonZero;
    }
    if (runEnd - m_runNonZero > kMaxInt64Digits)
        return std::nullopt;
    qint64 value = 0;
    for (Pos p = m_runNonZero; p < runEnd; ++p) {
        const qint64 digit = at(p) - U'0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<PToken> ParagraphTokenScanner::quoteTest()
{
    const char32_t next = at(m_index + 1);
    if (!atEnd(m_index + 1) && next != U' ' && next != U'>' && !QHUnicode::isNewline(next))
        return std::nullopt;
    while (at(m_index) == U'>') {
        ++m_index;
        if (at(m_index) == U' ')
            ++m_index;
    }
    // What follows the markers is tested as a line start of its own ("> - [ ] task").
    return PToken::make(Kind::blockQuote);
}

PToken ParagraphTokenScanner::ruleTest(char32_t c)
{
    const Pos first = m_index;
    if (at(first + 1) == c && at(first + 2) == c) {
        Pos p = first + 3;
        while (at(p) == c)
            ++p;
        while (at(p) == U' ')
            ++p;
        if (atEnd(p) || QHUnicode::isNewline(at(p))) {
            m_index = p;
            m_startLine = false;
            return PToken::make(Kind::horizontalRule);
        }
    }
    m_startLine = false;
    m_index = first + 1;
    return PToken::make(Kind::ignore);
}

PToken ParagraphTokenScanner::fenceTest()
{
    m_index += 2;
    m_startLine = false;
    if (at(m_index) != U'`')
        return PToken::make(Kind::ignore);
    // The info string after the fence is passed over as the rest of the line.
    ++m_index;
    return PToken::make(Kind::codeBlockFence);
}

std::optional<PToken> ParagraphTokenScanner::footnoteDefinitionTest()
{
    const Pos labelStart = m_index + 2;
    Pos close = labelStart;
    while (close < m_lineEnd && at(close) != U']')
        ++close;
    if (close >= m_lineEnd || close == labelStart || at(close + 1) != U':')
        return std::nullopt;
    m_index = close + 2;
    if (at(m_index) == U' ')
        ++m_index;
    m_startLine = false;
    return PToken::make(Kind::footnoteDefinition);
}
