/*
 * Measures list prefixes, sorts lines into numbered items, content and blanks, and finds line
 * edges in a text. Text is fetched through the mutator in pieces of at most kReadLength units, and
 * a scan stops at the first character that settles it. TextLines finds a line by going back to its
 * start and then forward past its terminator, so its results can be handed on to classifyListLine
 * as text and location.
 */
#include "QHCore/DocumentModel/QHTypingKeys.h"

#include "QHCore/Lexer/QHLineSeparators.h"

#include "QHPlatform/QHUnicode.h"

#include <limits>

namespace QHTypingKeys {

namespace {

// How much of the text one read takes while a line's edges are looked for.
constexpr qsizetype kReadLength = 512;

} // namespace

qsizetype decimalDigits(qint64 n)
{
    // A minus sign counts too: -5 gives 2.
    return QString::number(n).size();
}

qsizetype leadingTabs(const QHTextMutator &text, QHRange row)
{
    // The row may reach past the text, so it is cut to the current length before reading.
    const QHRange line = qhRangeWithin(row, text.length());
    qsizetype tabs = 0;
    for (qsizetype from = line.location; from < line.end(); from += kReadLength) {
        const QString chunk = text.substring({ from, std::min(kReadLength, line.end() - from) });
        for (const QChar c : chunk) {
            if (c != u'\t')
                return tabs;
            ++tabs;
        }
    }
    return tabs;
}

std::optional<qsizetype> prefixLength(const Paragraph &row, qsizetype tabs)
{
    using Case = ParagraphType::Case;
    switch (row.type.kind) {
    case Case::ordered:
        // Item 12 gives 2 digits + 2 for the dot and space = 4.
        return decimalDigits(row.type.payload) + 2;
    case Case::unordered:
        return 2;
    case Case::blockQuote:
        return 2 * qsizetype(row.quoteLevel);
    case Case::task:
    case Case::doneTask:
    case Case::inProgressTask:
    case Case::cancelledTask:
        return 6;
    case Case::undefined:
        if (tabs > 0)
            return 0;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

ListLineInfo classifyListLine(const QString &line, qsizetype location)
{
    ListLineInfo info;
    qsizetype tabs = 0;
    while (tabs < line.size() && line.at(tabs) == u'\t')
        ++tabs;
    // The run of numerals after the tabs, by code point.
    qsizetype end = tabs;
    while (end < line.size()) {
        char32_t c = line.at(end).unicode();
        qsizetype width = 1;
        // A numeral outside the basic plane takes two UTF-16 units; testing half a pair would end
        // the run too early.
        if (QChar::isHighSurrogate(c) && end + 1 < line.size() && line.at(end + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(line.at(end), line.at(end + 1));
            width = 2;
        }
        if (!QHUnicode::isNumber(c))
            break;
        end += width;
    }
    // With "\t12. milk" at location 40, tabs is 1 and end is 3, which gives number 12, indent 1
    // and numberRange {41, 2}.
    if (end > tabs && QStringView(line).mid(end).startsWith(u". ")) {
        // Only ASCII digits within the integer range read as a number.
        qint64 number = 0;
        bool reads = true;
        for (qsizetype i = tabs; i < end && reads; ++i) {
            const QChar c = line.at(i);
            if (c < u'0' || c > u'9') {
                reads = false;
                break;
            }
            const int digit = c.unicode() - u'0';
            // Tests before multiplying, as signed overflow is undefined. After 922337203685477580
            // a final 7 still fits exactly, while an 8 makes the line fall through to content.
            if (number > (std::numeric_limits<qint64>::max() - digit) / 10)
                reads = false;
            else
                number = number * 10 + digit;
        }
        if (reads) {
            info.kind = ListLineInfo::Kind::item;
            info.indent = int(tabs);
            info.number = number;
            info.numberRange = { location + tabs, end - tabs };
            return info;
        }
    }
    const bool blank = std::all_of(
        line.cbegin(), line.cend(), [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; });
    info.kind = blank ? ListLineInfo::Kind::blank : ListLineInfo::Kind::content;
    info.indent = blank ? 0 : int(tabs);
    return info;
}

TextLines::TextLines(const QHTextMutator &text)
    : m_text(text)
    , m_length(text.length())
{
}

qsizetype TextLines::lineStart(qsizetype index) const
{
    qsizetype position = index;
    while (position > 0) {
        const qsizetype from = std::max<qsizetype>(0, position - kReadLength);
        const QString chunk = m_text.substring({ from, position - from });
        // Looks just at characters before index, so a terminator standing at index itself does not
        // start a new line.
        for (qsizetype i = chunk.size() - 1; i >= 0; --i) {
            if (QHLineSeparators::isTerminator(chunk.at(i)))
                return from + i + 1;
        }
        position = from;
    }
    return 0;
}

QHRange TextLines::lineAt(qsizetype index) const
{
    if (m_length == 0)
        return {};
    // An index at the end of the text gives the last character's line: in "a\n", index 2 becomes 1
    // and the result is {0, 2}.
    qsizetype at = std::clamp<qsizetype>(index, 0, m_length - 1);
    // The line feed of a carriage return and line feed belongs to the line the pair ends.
    if (at > 0 && m_text.substring({ at - 1, 2 }) == QStringLiteral("\r\n"))
        --at;
    return lineStartingAt(lineStart(at));
}

QHRange TextLines::lineStartingAt(qsizetype start) const
{
    qsizetype position = start;
    while (position < m_length) {
        const QString chunk = m_text.substring({ position, std::min(kReadLength, m_length - position) });
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            const QChar c = chunk.at(i);
            if (!QHLineSeparators::isTerminator(c))
                continue;
            qsizetype end = position + i + 1;
            // The line feed may lie in the next chunk, so it is read from the text and not from
            // this one.
            if (c == u'\r' && end < m_length && m_text.substring({ end, 1 }) == QStringLiteral("\n"))
                ++end;
            return { start, end - start };
        }
        position += chunk.size();
    }
    // The last line has no terminator and runs to the end of the text.
    return { start, m_length - start };
}

std::optional<QHRange> TextLines::lineBefore(qsizetype start) const
{
    if (start <= 0)
        return std::nullopt;
    // The unit before start belongs to the previous line's terminator, so lineAt finds that line
    // from it.
    return lineAt(start - 1);
}

} // namespace QHTypingKeys
