/*
 * Turns a text into a flat list of tokens in one forward pass over its Unicode scalars. nextToken
 * drives it: a line opens with its tab level, then come the rules that need a line start, then the
 * inline rules, and plainRun takes what is left. Where a rule fails, its scalars come out as plain
 * text. The rules share the current index, the line-start and task flags and the list of open
 * delimiters; nextToken resets the flags and the list at a line break. Searches for closing marks
 * go through a table of the current line, rebuilt when the line changes.
 */
#include "Lexer.h"

#include "QHCore/Lexer/QHLineSeparators.h"
#include "QHCore/Lexer/QHTabLevel.h"
#include "QHPlatform/QHUnicode.h"

#include <QLoggingCategory>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>
#include <vector>

Q_LOGGING_CATEGORY(qhLexLog, "com.quillhive.qhcore.lexAndRender", QtInfoMsg)

using Pos = qsizetype;
using Kind = LToken::Kind;

namespace {

// Filled at compile time. A delimiter added here also ends plain runs and is walked over by the
// opening and closing tests, and it needs its own case in scanSpecial, or it falls to the default
// branch there.
constexpr std::array<bool, 128> makeSpecialTable()
{
    std::array<bool, 128> table{};
    for (char c : std::string_view("`~*:[#(!=@"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}

constexpr auto kSpecial = makeSpecialTable();

// The scalars that may begin a construct inside a line.
bool isSpecial(char32_t c)
{
    // The range test must come first, since the table has 128 entries and a larger scalar would
    // index past it.
    return c < 128 && kSpecial[c];
}

// Scalars for which nextToken tries lineStart before the inline rules. Zero is left out of the
// digits, so "0. a" is plain text while "10. a" is an ordered item.
bool isLineStartScalar(char32_t c)
{
    switch (c) {
    case U'`':
    case U'>':
    case U'-':
    case U'*':
    case U'#':
    case U'+':
    case U'|':
        return true;
    default:
        return c >= U'1' && c <= U'9';
    }
}

bool isTagStop(char32_t c)
{
    switch (c) {
    case U'`':
    case U'~':
    case U'*':
    case U'@':
    case U'[':
    case U']':
    case U'#':
    case U'(':
    case U')':
    case U'_':
    case U':':
    case U'=':
        return true;
    default:
        return false;
    }
}

// What may follow the "#" or "@" in one word: "#a/b-1" is a single word, while "." or "_" ends it.
bool isWordScalar(char32_t c)
{
    return c == U'-' || c == U'/' || QHUnicode::isLetter(c) || QHUnicode::isDecimalDigit(c);
}

// The platform's punctuation without "*": the star is a delimiter, never a boundary.
bool isPunctuationSet(char32_t c)
{
    return c != U'*' && QHUnicode::isPunctuation(c);
}

// Marks a position from which a closer search meets neither opener nor closer. The depths stored
// beside it are at most 1, so the two cannot be confused.
constexpr int kNoCloser = INT_MAX / 4;

// Counts user-perceived characters, not UTF-16 units, and looks only at the first scalar of each,
// so a combining mark after a digit does no harm. "12345678" passes; a ninth character or a letter
// stops the walk at once.
bool isEightNumbers(const QString &text)
{
    // Eight characters need at least eight UTF-16 units, so a shorter text is refused without
    // setting up the boundary finder.
    if (text.size() < 8)
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    int count = 0;
    for (qsizetype to = finder.toNextBoundary(); to != -1; to = finder.toNextBoundary()) {
        const char16_t unit = text[from].unicode();
        // A number outside the basic plane is stored as a surrogate pair and must be joined before
        // it can be classified.
        const char32_t first = QChar::isHighSurrogate(unit) && from + 1 < text.size()
            ? QChar::surrogateToUcs4(unit, text[from + 1].unicode())
            : unit;
        if (++count > 8 || !QHUnicode::isNumber(first))
            return false;
        from = to;
    }
    return count == 8;
}

} // namespace

// What the lexer needs to know about the line it is on, computed once per line and only when
// asked: where the line ends, where given scalars stand on it, and the answers of the delimiter
// closer searches for every starting point. A closer search read scalar by scalar costs the
// length of the line each time, and a line can hold thousands of delimiters; answered from here,
// the whole line costs about linear time whatever it holds.
class QHLineTable {
public:
    // The end is the index of the line break, or the text size on the last line; the break itself
    // is not part of the line.
    QHLineTable(const Lexer &lexer, Pos lineStart)
        : m_lexer(lexer)
        , m_start(lineStart)
    {
        Pos end = lineStart;
        while (end < lexer.m_size && !QHUnicode::isNewline(lexer.m_input[static_cast<size_t>(end)]))
            ++end;
        m_end = end;
    }

    Pos start() const { return m_start; }
    Pos end() const { return m_end; }

    // First position at or after from where the pattern (one to three scalars) stands wholly on
    // the line; -1 when none.
    Pos find(Pos from, std::u32string_view pattern)
    {
        const std::vector<Pos> &list = positions(pattern);
        const auto it = std::lower_bound(list.begin(), list.end(), from);
        return it == list.end() ? -1 : *it;
    }
    Pos find(Pos from, char32_t c) { return find(from, std::u32string_view(&c, 1)); }

    // Last position after `after` and before `before` holding c; -1 when none.
    Pos findLastBetween(Pos after, Pos before, char32_t c)
    {
        // The list is in ascending order, so the entry just before the first one at or past
        // "before" is the nearest candidate; it counts only if it also lies past "after".
        const std::vector<Pos> &list = positions(std::u32string_view(&c, 1));
        auto it = std::lower_bound(list.begin(), list.end(), before);
        if (it == list.begin())
            return -1;
        --it;
        return *it > after ? *it : -1;
    }

    // Tells whether the delimiter at p may open. After white space, punctuation or nothing but
    // delimiters, it is enough that no white space follows. After a letter or digit, the
    // delimiters that follow are walked: "ab*:c" opens, since the walk passes ":" and reaches "c",
    // but "ab*.c" does not, since "." is punctuation and no delimiter.
    bool canOpen(Pos p)
    {
        if (!isSpecial(m_lexer.at(p)))
            return false;
        ensureBackTable();
        const Pos found = m_lastNonSpecial[static_cast<size_t>(p - m_start)];
        // The walk back over delimiters that reaches the first position of the text, or a line
        // end, finds the line start, whatever stands there.
        bool permissive = true;
        // Index 0 counts as the line start even when a letter stands there, so the first scalar of
        // the text never makes the test strict.
        if (found > 0) {
            const char32_t b = m_lexer.at(found);
            permissive = isPunctuationSet(b) || QHUnicode::isWhitespace(b) || QHUnicode::isNewline(b);
        }
        // A delimiter is never a line break, so p lies before the line end and m is at most the
        // line end, for which the forward table has an entry.
        const Pos m = p + 1;
        if (permissive)
            return permissiveAnswer(m);
        ensureForwardTable();
        return m_forward[static_cast<size_t>(m - m_start)];
    }

    // Tells whether the delimiter at p may close: the nearest scalar before it that is no
    // delimiter must not be white space. In "a *" the star cannot close, in "a*" and "a:*" it can.
    // The callers also require a matching opener, so a yes here is not enough by itself.
    bool canClose(Pos p)
    {
        ensureBackTable();
        const Pos found = m_lastNonSpecial[static_cast<size_t>(p - m_start)];
        if (found >= 0)
            return !QHUnicode::isWhitespace(m_lexer.at(found));
        // Only delimiters before it on the line: at the start of the text the walk examines
        // the first scalar; after a line end it finds the line end itself.
        if (m_start > 0)
            return false;
        const char32_t first = m_lexer.at(0);
        return !QHUnicode::isWhitespace(first) && !QHUnicode::isNewline(first);
    }

    // True when an emphasis opened just before from is closed on this line, with nested openers
    // balanced out. A negative entry means that closers outnumber openers at some point.
    bool hasEmphasisCloser(Pos from)
    {
        if (from >= m_lexer.m_size || from >= m_end)
            return false;
        ensureSearch(0, U'*');
        return m_search[0][static_cast<size_t>(from - m_start)] < 0;
    }

    // The same question for the two-scalar markers; from is the position after the opening pair.
    bool hasDoubleCloser(Pos from, char32_t marker)
    {
        if (from >= m_lexer.m_size || from >= m_end)
            return false;
        const int slot = slotOf(marker);
        ensureSearch(slot, marker);
        return m_search[slot][static_cast<size_t>(from - m_start)] < 0;
    }

private:
    // Collects the places of a pattern on first request and keeps them for the life of the line,
    // so repeated searches cost a binary search. The returned reference holds only until another
    // new pattern is added, because the outer vector may then move its entries.
    const std::vector<Pos> &positions(std::u32string_view pattern)
    {
        for (const auto &entry : m_positions) {
            if (entry.first == pattern)
                return entry.second;
        }
        std::vector<Pos> list;
        const char32_t *text = m_lexer.m_input.data();
        const char32_t first = pattern.front();
        // Starts that would let the pattern run over the line end are left out, which also keeps
        // the comparison below inside the text.
        const Pos last = m_end - static_cast<Pos>(pattern.size() - 1);
        for (Pos i = m_start; i < last; ++i) {
            if (text[i] == first && std::equal(pattern.begin() + 1, pattern.end(), text + i + 1))
                list.push_back(i);
        }
        m_positions.emplace_back(std::u32string(pattern), std::move(list));
        return m_positions.back().second;
    }

    // Slot 0 belongs to the single star; the doubled markers take 1 to 4, the last being the
    // colon. A further marker needs a slot of its own and a larger m_search, or it would share the
    // answers for the colon.
    static int slotOf(char32_t marker)
    {
        switch (marker) {
        case U'*':
            return 1;
        case U'~':
            return 2;
        case U'=':
            return 3;
        default:
            return 4;
        }
    }

    // At the end of the text the answer is yes, before a line break or white space no. The last
    // entry of the forward table follows the same rule.
    bool permissiveAnswer(Pos m) const
    {
        if (m >= m_lexer.m_size)
            return true;
        const char32_t c = m_lexer.at(m);
        if (QHUnicode::isWhitespace(c) || QHUnicode::isNewline(c))
            return false;
        return true;
    }

    // For each position on the line, the last scalar before it (on the line) that is not a
    // delimiter scalar, or -1.
    void ensureBackTable()
    {
        // A filled table has at least one entry, even for an empty line, so empty means not yet
        // computed. The forward and search tables use the same test.
        if (!m_lastNonSpecial.empty())
            return;
        m_lastNonSpecial.resize(static_cast<size_t>(m_end - m_start + 1));
        Pos last = -1;
        for (Pos i = m_start; i <= m_end; ++i) {
            // The entry is written before last is updated, so a position never counts itself.
            m_lastNonSpecial[static_cast<size_t>(i - m_start)] = last;
            if (i < m_end && !isSpecial(m_lexer.at(i)))
                last = i;
        }
    }

    // The opening test after a letter or digit: a run of punctuating delimiters is walked until
    // something decides; computed from the line end backwards.
    void ensureForwardTable()
    {
        if (!m_forward.empty())
            return;
        m_forward.assign(static_cast<size_t>(m_end - m_start + 1), false);
        // The entry for the line end is true only where the text ends too, since a line break
        // after a delimiter keeps it from opening.
        m_forward[static_cast<size_t>(m_end - m_start)] = m_end >= m_lexer.m_size;
        // Going backwards lets a punctuating delimiter take over the answer of the position after
        // it, so a long run of them is not walked again for each start.
        for (Pos i = m_end - 1; i >= m_start; --i) {
            const char32_t c = m_lexer.at(i);
            bool answer;
            if (QHUnicode::isWhitespace(c))
                answer = false;
            else if (isPunctuationSet(c))
                answer = isSpecial(c) && m_forward[static_cast<size_t>(i + 1 - m_start)];
            else
                answer = true;
            m_forward[static_cast<size_t>(i - m_start)] = answer;
        }
    }

    // Where a closer search goes on after a link, image, wiki link or code span that starts at q,
    // so that delimiters inside them are never taken for closers; q itself when nothing is skipped.
    Pos skipConstruct(Pos q)
    {
        const char32_t c = m_lexer.at(q);
        if (c == U'[' && m_lexer.at(q + 1) == U'[') {
            // This and the other branches return the closing scalar itself, not the position after
            // it; ensureSearch steps past it. The first "]" is enough here, although wikiLinkTest
            // asks for "]]".
            const Pos close = find(q + 2, U']');
            return close < 0 ? q : close;
        }
        if (c == U'[') {
            const Pos close = find(q + 1, U')');
            if (close < 0)
                return q;
            // The target is taken from the last "(" before the first ")". Only a target that
            // passes as a web address hides its delimiters from the search.
            const Pos paren = findLastBetween(q, close, U'(');
            // Without a "(" the target would begin with "[", which no web address does.
            if (paren < 0)
                return q;
            return isWebAddress(paren + 1, close) ? close : q;
        }
        if (c == U'`') {
            const Pos close = find(q + 1, U'`');
            return close < 0 ? q : close;
        }
        if (c == U'!' && m_lexer.at(q + 1) == U'[') {
            const Pos bracket = find(q + 2, U"](");
            if (bracket < 0)
                return q;
            const Pos close = find(bracket + 2, U')');
            return close < 0 ? q : close;
        }
        return q;
    }

    // The start alone serves as the key: the end passed in is the first ")" after that "(", so one
    // start always comes with the same end.
    bool isWebAddress(Pos from, Pos to)
    {
        auto it = std::find_if(m_addressAnswers.begin(), m_addressAnswers.end(), [from](const auto &e) { return e.first == from; });
        if (it != m_addressAnswers.end())
            return it->second;
        const bool answer = QHLinkText::isValidURL(m_lexer.slice(from, to));
        m_addressAnswers.emplace_back(from, answer);
        return answer;
    }

    // The closer search from every start on the line at once. Each step of a search moves from
    // one position to a later one that depends only on the position, and meets an opener (+1), a
    // closer (-1) or neither; a search succeeds when its running depth goes below zero. So the
    // lowest running depth from each position, computed from the line end backwards, answers
    // every search.
    void ensureSearch(int slot, char32_t marker)
    {
        // Entry q holds the lowest depth reached from q to the line end. In "*a *b* c" the star at
        // 5 closes, giving -1 at 5 and 4; the star at 3 opens, giving min(1, 1 - 1) = 0 at 3, and
        // so 0 at 1. The outer star therefore has no closer and becomes text, while the inner one,
        // asking from 4, finds -1 and opens.
        std::vector<int> &table = m_search[slot];
        if (!table.empty())
            return;
        const bool emphasis = slot == 0;
        table.assign(static_cast<size_t>(m_end - m_start + 1), kNoCloser);
        for (Pos q = m_end - 1; q >= m_start; --q) {
            Pos r = q;
            const char32_t c = m_lexer.at(q);
            // Only these scalars are passed to skipConstruct; a construct added there must have
            // its first scalar listed here.
            if (c == U'!' || c == U'(' || c == U'[' || c == U'`')
                r = skipConstruct(q);
            int event = 0;
            Pos next = r + 1;
            if (emphasis) {
                if (m_lexer.at(r) == U'*' && m_lexer.at(r + 1) == U'*') {
                    next = r + 2; // bold pairs never count for emphasis
                } else if (m_lexer.at(r) == U'*') {
                    // Closing is tried before opening, in the same order as starRule and pairRule,
                    // so that the search counts a delimiter the way the lexer will later use it.
                    event = canClose(r) ? -1 : (canOpen(r) ? 1 : 0);
                }
            } else if (m_lexer.at(r) == marker && m_lexer.at(r + 1) == marker) {
                event = canClose(r) ? -1 : (canOpen(r) ? 1 : 0);
            }
            // The sentinel is kept out of the sum below; with nothing to follow, the event alone
            // is the depth.
            const int after = next >= m_end ? kNoCloser : table[static_cast<size_t>(next - m_start)];
            table[static_cast<size_t>(q - m_start)] = after == kNoCloser ? event : std::min(event, event + after);
            if (event == 0 && after == kNoCloser)
                table[static_cast<size_t>(q - m_start)] = kNoCloser;
        }
    }

    const Lexer &m_lexer;
    Pos m_start;
    Pos m_end;
    std::vector<std::pair<std::u32string, std::vector<Pos>>> m_positions;
    std::vector<Pos> m_lastNonSpecial;
    std::vector<bool> m_forward;
    std::array<std::vector<int>, 5> m_search;
    std::vector<std::pair<Pos, bool>> m_addressAnswers;
};

Lexer::Lexer(const QString &string)
    : Lexer(string, QHProjectTerms::shared().snapshot())
{
}

// Works on scalars, so positions here are not QString indices once the text holds characters
// outside the basic plane. m_size is computed from m_input, so the class must declare m_input
// first.
Lexer::Lexer(const QString &string, const QHProjectTermsSnapshot &projectTerms)
    : m_input(QHUnicode::toScalars(string))
    , m_size(static_cast<Pos>(m_input.size()))
    , m_projectTerms(projectTerms)
{
}

// Defined after QHLineTable, because destroying the table that m_table owns needs the complete
// type.
Lexer::~Lexer() = default;

QList<LToken> Lexer::tokens(const QString &text)
{
    Lexer lexer(text);
    return lexer.lex();
}

QString Lexer::describe(const QList<LToken> &tokens)
{
    QString out;
    for (const LToken &token : tokens)
        token.appendDescription(out);
    return out;
}

// The list closes with the end token. An empty text gives that token alone, and a text that ends
// in a line break gives eol and then end, with no tab level for the empty last line.
QList<LToken> Lexer::lex()
{
    QList<LToken> out;
    out.reserve(std::max<qsizetype>(8, m_size / 8));
    for (;;) {
        LToken token = nextToken();
        const bool done = token.kind == Kind::end;
        out.append(std::move(token));
        if (done)
            return out;
    }
}

void Lexer::advance(Pos count)
{
    if (m_currentIndex + count > m_size) {
        // Never reached by the rules; were it ever, stopping at the end keeps the program alive.
        qCWarning(qhLexLog) << "Error: Lex - advance function trying to move beyond endIndex";
        // Stops a debug build here; a normal release build leaves the assertion out and goes on to
        // the clamp below.
        Q_ASSERT_X(false, "Lexer::advance", "Cant Advance beyond end of text");
        m_currentIndex = m_size;
        return;
    }
    m_currentIndex += count;
}

// Takes from inclusive and to exclusive. Both are clamped to the text and to is never below from,
// so a reversed or outlying range gives an empty string.
QString Lexer::slice(Pos from, Pos to) const
{
    from = std::clamp<Pos>(from, 0, m_size);
    to = std::clamp<Pos>(to, from, m_size);
    return QHUnicode::fromScalars(std::u32string_view(m_input).substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

// The table is valid for one line only and is recognised by its start, so m_lineStart must be
// moved whenever the current index passes a line break; nextToken does this.
QHLineTable &Lexer::lineTable()
{
    if (!m_table || m_table->start() != m_lineStart)
        m_table = std::make_unique<QHLineTable>(*this, m_lineStart);
    return *m_table;
}

Pos Lexer::findOnLine(Pos from, char32_t c)
{
    return lineTable().find(from, c);
}

bool Lexer::canOpen(Pos p)
{
    return lineTable().canOpen(p);
}

bool Lexer::canClose(Pos p)
{
    return lineTable().canClose(p);
}

bool Lexer::hasEmphasisCloser(Pos from)
{
    return lineTable().hasEmphasisCloser(from);
}

bool Lexer::hasDoubleCloser(Pos from, char32_t marker)
{
    return lineTable().hasDoubleCloser(from, marker);
}

// A space or a line break counts as the boundary but a tab does not, so a task key straight after
// a tab is not recognised.
bool Lexer::isWordStart(Pos p) const
{
    if (p == 0)
        return true;
    const char32_t prev = at(p - 1);
    return prev == U' ' || QHUnicode::isNewline(prev);
}

// Returns the next token and moves past its text. The tab level comes first on a line and may
// consume nothing; m_tabScanned then keeps the next call from returning it again. Once the end is
// reached, each further call returns end.
LToken Lexer::nextToken()
{
    if (atEnd(m_currentIndex))
        return LToken::make(Kind::end);
    if (!m_tabScanned)
        return tabLevelScan();

    LToken token = LToken::make(Kind::ignore);
    bool decided = false;
    if (m_startLine && isLineStartScalar(at(m_currentIndex))) {
        // An empty result means that the scalar starts no line construct after all, as with the
        // star in "*a*", and the inline rules below get their turn.
        if (auto result = lineStart()) {
            token = std::move(*result);
            decided = true;
        }
    }
    if (!decided) {
        const char32_t c = at(m_currentIndex);
        if (QHUnicode::isNewline(c)) {
            m_startLine = true;
            m_tabScanned = false;
            m_currentLineIsTask = false;
            // Delimiters pair within one line, so whatever is still open is dropped at the break.
            m_leftDelimiters.clear();
            advance();
            // Must follow the advance: the new line starts after the break, and the line table is
            // keyed by this value.
            m_lineStart = m_currentIndex;
            return LToken::make(Kind::eol);
        }
        std::optional<LToken> tested;
        if (c == U'<')
            tested = inlineComment();
        else if (isSpecial(c))
            tested = scanSpecial();
        else if (m_currentLineIsTask && isWordStart(m_currentIndex)
            && (c == U'c' || c == U'd' || c == U'p' || c == U'r' || c == U's'
                || m_projectTerms.keywordFirstScalars.find(c) != std::u32string::npos))
            tested = taskMetaTest();
        // An empty result goes to plainRun, while an ignore token goes on to the single-scalar
        // step below. For "<!-- a" without a closer, plainRun stops again right after "<", which
        // then stands as text of its own.
        token = tested ? std::move(*tested) : plainRun();
    }
    if (token.kind == Kind::ignore) {
        // Every call makes progress: a scalar that begins no construct is text of its own.
        token = LToken::withText(Kind::string, slice(m_currentIndex, m_currentIndex + 1));
        advance();
    }
    return token;
}

// Counts tabs and other white space separately and leaves the level to QHTabLevel. A line without
// indentation gives level 0 and consumes nothing. m_isIndented is kept for lineStart, which reads
// an indented "#" as a possible tag instead of a heading.
LToken Lexer::tabLevelScan()
{
    m_tabScanned = true;
    const char32_t first = at(m_currentIndex);
    if (atEnd(m_currentIndex) || (first != U'\t' && first != U' ')) {
        m_isIndented = false;
        return LToken::withNumber(Kind::tabLevel, 0);
    }
    m_isIndented = true;
    qint64 tabs = 0;
    qint64 spaces = 0;
    while (!atEnd(m_currentIndex) && QHUnicode::isWhitespace(at(m_currentIndex))) {
        if (at(m_currentIndex) == U'\t')
            ++tabs;
        else
            ++spaces;
        advance();
    }
    return LToken::withNumber(Kind::tabLevel, QHTabLevel::level(tabs, spaces));
}

// Tries the constructs that are valid only at the start of a line, after any indentation. An empty
// result leaves the index where it was, so the caller can go on with the inline rules from the
// same scalar.
std::optional<LToken> Lexer::lineStart()
{
    const char32_t c = at(m_currentIndex);
    switch (c) {
    case U'#':
        if (m_isIndented) {
            m_startLine = false;
            return tagRule();
        }
        return headingRule();
    case U'*':
        // Without the space the star may open emphasis or bold, which starRule decides.
        if (at(m_currentIndex + 1) == U' ') {
            advance(2);
            m_startLine = false;
            return LToken::withText(Kind::unordered, QStringLiteral("*"));
        }
        return std::nullopt;
    case U'-':
        return dashRule();
    case U'>':
        m_startLine = false;
        return quoteRule();
    case U'`':
        // Two backticks are enough to enter fenceRule, which looks for the third itself. After a
        // tab they are left to the inline rules, so a fence indented by tabs is not recognised
        // while one indented by spaces is.
        if (at(m_currentIndex + 1) == U'`' && (m_currentIndex == 0 || at(m_currentIndex - 1) != U'\t'))
            return fenceRule();
        return std::nullopt;
    case U'|':
        m_startLine = false;
        advance();
        return LToken::withText(Kind::string, QStringLiteral("|"));
    case U'+':
        // A plus sign is no bullet here; it falls through to plain text, and clearing the flag
        // ends the line start.
        m_startLine = false;
        return std::nullopt;
    default:
        return orderedRule();
    }
}

// Needs one to six "#", a space and some content. In "## a" k reaches 2, three scalars are
// consumed and the level is 2. A "#" run with only a space after it is plain text. With seven, k
// stops at 6, the next scalar is no space, and the run becomes text as well.
LToken Lexer::headingRule()
{
    const Pos p = m_currentIndex;
    const char32_t next = at(p + 1);
    const auto lineFeedOrEnd = [this](Pos q) { return atEnd(q) || at(q) == U'\n'; };
    if (lineFeedOrEnd(p + 1)) {
        advance();
        return LToken::withText(Kind::string, QStringLiteral("#"));
    }
    if (next == U' ') {
        if (lineFeedOrEnd(p + 2))
            return plainRun(2);
        advance(2);
        m_startLine = false;
        return LToken::withNumber(Kind::heading, 1);
    }
    if (next == U'#') {
        Pos k = 1;
        while (k < 6 && at(p + k) == U'#')
            ++k;
        if (at(p + k) == U' ') {
            if (!lineFeedOrEnd(p + k + 1)) {
                advance(k + 1);
                m_startLine = false;
                return LToken::withNumber(Kind::heading, k);
            }
            return plainRun(k + 1);
        }
        return plainRun(k);
    }
    return tagRule();
}

LToken Lexer::tagRule()
{
    if (QHUnicode::isLetter(at(m_currentIndex + 1)))
        return tagScan();
    return plainRun(1);
}

// Walks the word that follows the "#" or "@" at the current position and moves past it. The
// word may stand as a tag or date reference unless another word scalar-run follows straight on
// ("#tag." inside a sentence); then it is plain text.
std::pair<QString, bool> Lexer::walkWord()
{
    // p stays on the "#" or "@", so the returned text includes that mark. The word may be empty,
    // in which case the text is the mark alone.
    const Pos p = m_currentIndex;
    Pos j = p;
    while (j + 1 < m_size && isWordScalar(at(j + 1)) && !isTagStop(at(j + 1)))
        ++j;
    m_startLine = false;
    advance(j + 1 - p);
    const char32_t c = at(m_currentIndex);
    // A word followed by just one last scalar still stands alone: the text "#tag." gives the tag
    // "#tag" and then ".", whereas in "#tag. More" the "#tag" is plain text.
    const bool standsAlone = atEnd(m_currentIndex) || QHUnicode::isWhitespaceOrNewline(c) || isSpecial(c)
        || m_currentIndex + 1 >= m_size;
    return {slice(p, m_currentIndex), standsAlone};
}

LToken Lexer::tagScan()
{
    const auto [text, standsAlone] = walkWord();
    return LToken::withText(standsAlone ? Kind::tag : Kind::string, text);
}

LToken Lexer::wordAfterAt()
{
    const auto [text, standsAlone] = walkWord();
    // A date reference is "@" and eight user-perceived characters that are all numbers.
    const bool isDate = standsAlone && isEightNumbers(text.mid(1));
    return LToken::withText(isDate ? Kind::dateRef : Kind::string, text);
}

// Reads "-" as text, "- " as a bullet and "- [ ]" and its variants as a task. The token covers the
// dash, the space and the box, plus one space after the box when there is one.
LToken Lexer::dashRule()
{
    m_startLine = false;
    const Pos dash = m_currentIndex;
    advance();
    if (at(m_currentIndex) != U' ' || atEnd(m_currentIndex))
        return LToken::withText(Kind::string, QStringLiteral("-"));
    advance();
    if (at(m_currentIndex) != U'[' || atEnd(m_currentIndex))
        return LToken::withText(Kind::unordered, QStringLiteral("-"));
    const Pos box = m_currentIndex + 1;
    const char32_t mark = at(box);
    // The box holds exactly one of the known marks and must be followed by a space, a line break
    // or the end of the text, so "- [x](a)" is not taken for a finished task.
    const bool boxFits = !atEnd(box) && (mark == U' ' || mark == U'x' || mark == U'X' || mark == U'/' || mark == U'-')
        && at(box + 1) == U']' && !atEnd(box + 1)
        && (atEnd(box + 2) || at(box + 2) == U' ' || QHUnicode::isNewline(at(box + 2)));
    if (!boxFits) {
        // Goes back to just after the dash, so the next calls read the space and the bracket again
        // and a link there is still found.
        m_currentIndex = dash;
        advance();
        return LToken::withText(Kind::string, QStringLiteral("-"));
    }
    m_currentIndex = box + 2;
    if (!atEnd(m_currentIndex) && at(m_currentIndex) == U' ')
        advance();
    // Switches on the search for keys such as "due:" until the next line break; on other lines
    // these words stay ordinary text.
    m_currentLineIsTask = true;
    switch (mark) {
    case U' ':
        return LToken::make(Kind::task);
    case U'/':
        return LToken::make(Kind::inProgressTask);
    case U'-':
        return LToken::make(Kind::cancelledTask);
    default:
        return LToken::make(Kind::doneTask);
    }
}

// Needs digits, a dot and a space: "12. a" gives the number 12 and leaves the index on "a". A
// number too large for 64 bits, or one with digits outside ASCII, makes the conversion fail and
// the text stays plain.
LToken Lexer::orderedRule()
{
    const Pos first = m_currentIndex;
    Pos last = first;
    while (last + 1 < m_size && QHUnicode::isDecimalDigit(at(last + 1)))
        ++last;
    const Pos after = last + 1;
    if (!atEnd(after) && at(after) == U'.' && !atEnd(after + 1) && at(after + 1) == U' ') {
        bool ascii = true;
        for (Pos i = first; i <= last && ascii; ++i)
            ascii = at(i) >= U'0' && at(i) <= U'9';
        bool ok = false;
        const qint64 number = ascii ? slice(first, after).toLongLong(&ok) : 0;
        if (ok) {
            m_currentIndex = after + 2;
            m_startLine = false;
            return LToken::withNumber(Kind::ordered, number);
        }
    }
    m_currentIndex = first;
    return plainRun();
}

// Gathers nested markers with the single spaces between them, so "> > a" gives "> >". The scalar
// after the last marker decides: a space, a line break or the end of the text makes it a quote,
// anything else makes the markers plain text.
LToken Lexer::quoteRule()
{
    QString markers = QStringLiteral(">");
    advance();
    for (;;) {
        if (!atEnd(m_currentIndex) && at(m_currentIndex) == U'>') {
            markers += u'>';
            advance();
        } else if (!atEnd(m_currentIndex + 1) && at(m_currentIndex) == U' ' && at(m_currentIndex + 1) == U'>') {
            markers += QLatin1String(" >");
            advance(2);
        } else {
            break;
        }
    }
    const char32_t c = at(m_currentIndex);
    if (!atEnd(m_currentIndex) && c != U' ' && !QHUnicode::isNewline(c))
        return LToken::withText(Kind::string, markers);
    if (!atEnd(m_currentIndex) && c == U' ') {
        const Pos space = m_currentIndex;
        advance();
        if (at(m_currentIndex) == U'[' && at(m_currentIndex + 1) == U'!' && !atEnd(m_currentIndex + 1)) {
            Pos i = m_currentIndex + 2;
            while (!atEnd(i) && at(i) != U']' && !QHUnicode::isNewline(at(i)))
                ++i;
            if (!atEnd(i) && at(i) == U']') {
                // Upper-casing lets "[!note]" match. An unknown type leaves an ordinary quote, and
                // its bracket is read by later calls.
                const QString type = slice(m_currentIndex + 2, i).toUpper();
                static const QStringList kCallouts = {QStringLiteral("NOTE"), QStringLiteral("TIP"),
                    QStringLiteral("IMPORTANT"), QStringLiteral("WARNING"), QStringLiteral("CAUTION")};
                if (kCallouts.contains(type)) {
                    m_currentIndex = i + 1;
                    return LToken::withPair(Kind::admonition, markers, type);
                }
            }
        }
        // The space after the markers is not part of a quote token, so it is given back and starts
        // the text that follows.
        m_currentIndex = space;
    }
    return LToken::withText(Kind::blockQuote, markers);
}

// With a third backtick the rest of the line becomes the token's text and the line break is left
// for eol. No state for an open fence is kept, so the lines after it are lexed like any others, up
// to and including the closing fence. With only two, the backticks start a plain run.
LToken Lexer::fenceRule()
{
    const Pos first = m_currentIndex;
    advance(2);
    if (!atEnd(m_currentIndex) && at(m_currentIndex) == U'`') {
        advance();
        const Pos restStart = m_currentIndex;
        while (!atEnd(m_currentIndex) && !QHUnicode::isNewline(at(m_currentIndex)))
            advance();
        if (atEnd(m_currentIndex))
            m_endOfText = true;
        m_startLine = false;
        return LToken::withText(Kind::codeBlockFence, slice(restStart, m_currentIndex));
    }
    m_currentIndex = first;
    return plainRun(2);
}

std::optional<LToken> Lexer::inlineComment()
{
    const Pos p = m_currentIndex;
    if (at(p + 1) != U'!' || at(p + 2) != U'-' || at(p + 3) != U'-' || atEnd(p + 3))
        return std::nullopt;
    // The closer is sought after the whole opener and on this line only: "<!-->" is no comment,
    // while "<!---->" is one with empty text.
    const Pos end = lineTable().find(p + 4, U"-->");
    if (end < 0)
        return std::nullopt;
    m_currentIndex = end + 3;
    m_startLine = false;
    return LToken::withText(Kind::htmlComment, slice(p + 4, end));
}

LToken Lexer::scanSpecial()
{
    const char32_t c = at(m_currentIndex);
    switch (c) {
    case U'!':
        if (at(m_currentIndex + 1) == U'[') {
            if (auto image = imageTest())
                return *image;
        }
        return LToken::make(Kind::ignore);
    case U'#':
        return hashSpecial();
    case U'(':
        // imageTest and linkTextTest stop on the "(", so a target is read by the call after them,
        // and the "]" before it is the only link between the two tokens.
        if (m_currentIndex > 0 && at(m_currentIndex - 1) == U']') {
            if (auto target = linkTargetTest())
                return *target;
        }
        return LToken::make(Kind::ignore);
    case U'*':
        return starRule();
    case U'~':
    case U'=':
    case U':':
        return pairRule(c);
    case U'@':
        return atSpecial();
    case U'[':
        return bracketSpecial();
    case U'`':
        return backtickSpecial();
    default:
        qCInfo(qhLexLog) << "Lex.scanSpecial illegal Charater";
        return LToken::make(Kind::ignore);
    }
}

// The first place on a line needs no boundary before it. Elsewhere white space must precede, or,
// with afterSpecial, a delimiter: in "x *#b" the "#" may begin a tag, but in "x *@b" the "@"
// begins nothing, and in "a#b" neither rule applies.
bool Lexer::beginsWord(Pos p, bool afterSpecial) const
{
    // A "#" or "@" begins a tag or date reference only where a word may begin, and only when a
    // word follows it.
    const bool nextIsSpace = !atEnd(p + 1) && QHUnicode::isWhitespaceOrNewline(at(p + 1));
    if (m_startLine)
        return !nextIsSpace;
    if (p == 0 || nextIsSpace)
        return false;
    const char32_t prev = at(p - 1);
    return QHUnicode::isWhitespaceOrNewline(prev) || (afterSpecial && isSpecial(prev));
}

LToken Lexer::hashSpecial()
{
    const Pos p = m_currentIndex;
    const char32_t next = at(p + 1);
    if (!beginsWord(p, true))
        return plainRun(1);
    if (atEnd(p + 1)) {
        advance();
        return LToken::withText(Kind::string, QStringLiteral("#"));
    }
    if (next != U'#' && QHUnicode::isLetter(next))
        return tagScan();
    return plainRun(1);
}

LToken Lexer::atSpecial()
{
    const Pos p = m_currentIndex;
    if (!beginsWord(p, false))
        return plainRun(1);
    if (atEnd(p + 1)) {
        advance();
        return LToken::withText(Kind::string, QStringLiteral("@"));
    }
    return wordAfterAt();
}

LToken Lexer::bracketSpecial()
{
    const Pos p = m_currentIndex;
    // Must come before the link test, since "[^1](x)" would otherwise be read as a link with the
    // text "^1".
    if (at(p + 1) == U'^') {
        if (auto footnote = footnoteTest())
            return *footnote;
        m_currentIndex = p;
    }
    std::optional<LToken> result = at(p + 1) == U'[' ? wikiLinkTest() : linkTextTest();
    if (result)
        return *result;
    return LToken::make(Kind::ignore);
}

LToken Lexer::backtickSpecial()
{
    const Pos p = m_currentIndex;
    if (atEnd(p + 1) || at(p + 1) == U'\n') {
        advance();
        m_startLine = false;
        return LToken::withText(Kind::string, QStringLiteral("`"));
    }
    // Both backticks are taken together, so that the second is not tried as the opener of a code
    // span.
    if (at(p + 1) == U'`') {
        advance(2);
        m_startLine = false;
        return LToken::withText(Kind::string, QStringLiteral("``"));
    }
    if (auto code = codeSpanTest())
        return *code;
    return LToken::make(Kind::ignore);
}

// Returns the first closer at or after textStart on this line, or -1. With bracketFails a "["
// before the closer also gives -1: in "[[a [[b]]" the outer pair fails and becomes text, and the
// later "[[b]]" is found as a wiki link.
Lexer::Pos Lexer::closerOnLine(Pos textStart, std::u32string_view closer, bool bracketFails)
{
    const Pos close = lineTable().find(textStart, closer);
    if (close < 0)
        return -1;
    if (bracketFails) {
        const Pos open = findOnLine(textStart, U'[');
        if (open >= 0 && open < close)
            return -1;
    }
    return close;
}

std::optional<LToken> Lexer::imageTest()
{
    const Pos p = m_currentIndex;
    const Pos close = closerOnLine(p + 2, U"](");
    // The first "]" must be the one in "](", so the alternative text cannot contain a "]". It may
    // be empty, unlike the text of a link.
    if (close < 0 || findOnLine(p + 2, U']') != close)
        return std::nullopt;
    // Stays on the "(" so that scanSpecial reads the target next. Whether a ")" follows is not
    // checked here; without one the "(" becomes text.
    m_currentIndex = close + 1;
    return LToken::withText(Kind::image, slice(p + 2, close));
}

std::optional<LToken> Lexer::linkTextTest()
{
    const Pos p = m_currentIndex;
    const Pos close = closerOnLine(p + 1, U"](");
    // Covers both a missing closer, which is -1, and an empty text.
    if (close <= p + 1 || findOnLine(p + 1, U']') != close)
        return std::nullopt;
    m_currentIndex = close + 1;
    return LToken::withText(Kind::bracket, slice(p + 1, close));
}

std::optional<LToken> Lexer::linkTargetTest()
{
    return enclosedToken(Kind::url, 1, U")", false);
}

std::optional<LToken> Lexer::wikiLinkTest()
{
    return enclosedToken(Kind::backLink, 2, U"]]", true);
}

std::optional<LToken> Lexer::footnoteTest()
{
    auto token = enclosedToken(Kind::footnoteRef, 2, U"]", true);
    if (token)
        m_startLine = false;
    return token;
}

std::optional<LToken> Lexer::codeSpanTest()
{
    return enclosedToken(Kind::inlineCode, 1, U"`", false);
}

// Shared by the constructs that have a fixed opener, some text and a closer. On failure or with
// empty text the index is not moved, so the caller can try another rule at the same place.
std::optional<LToken> Lexer::enclosedToken(Kind kind, Pos openerWidth, std::u32string_view closer, bool bracketFails)
{
    const Pos textStart = m_currentIndex + openerWidth;
    const Pos close = closerOnLine(textStart, closer, bracketFails);
    if (close <= textStart)
        return std::nullopt;
    m_currentIndex = close + static_cast<Pos>(closer.size());
    return LToken::withText(kind, slice(textStart, close));
}

// Reads a key and its value on a task line. For "due:12 a" the key length is 4 and the value runs
// from 4 to 6, giving "due" and "12"; the space is left for the next token. The built-in keys are
// tried before the project's own, and among those the first match wins.
std::optional<LToken> Lexer::taskMetaTest()
{
    const Pos p = m_currentIndex;
    const auto matches = [this, p](std::u32string_view key) {
        for (size_t i = 0; i < key.size(); ++i) {
            if (atEnd(p + static_cast<Pos>(i)) || at(p + static_cast<Pos>(i)) != key[i])
                return false;
        }
        return true;
    };
    QString key;
    Pos keyLength = 0;
    const char32_t c = at(p);
    const char32_t next = at(p + 1);
    // A new built-in key also needs its first letter in nextToken and its first two letters in
    // plainRun, or it is not tried, or not found in the middle of a line.
    std::u32string_view builtIn[2];
    if (c == U'c' && next == U'o') {
        builtIn[0] = U"contexts:";
        builtIn[1] = U"context:";
    } else if (c == U'd' && next == U'u') {
        builtIn[0] = U"due:";
    } else if (c == U'd' && next == U'o') {
        builtIn[0] = U"done:";
    } else if (c == U'p') {
        builtIn[0] = U"priority:";
    } else if (c == U'r' && next == U'e') {
        builtIn[0] = U"repeat:";
    } else if (c == U's' && next == U'c') {
        builtIn[0] = U"scheduled:";
    }
    for (std::u32string_view candidate : builtIn) {
        if (!candidate.empty() && matches(candidate)) {
            keyLength = static_cast<Pos>(candidate.size());
            // The built-in keys are compared with their colon, which is cut off for the token.
            key = QHUnicode::fromScalars(candidate.substr(0, candidate.size() - 1));
            break;
        }
    }
    if (keyLength == 0) {
        for (const auto &entry : m_projectTerms.keywordScalars) {
            if (!entry.scalars.empty() && entry.scalars[0] == c && matches(entry.scalars)) {
                keyLength = static_cast<Pos>(entry.scalars.size());
                key = entry.keyword;
                break;
            }
        }
    }
    if (keyLength == 0)
        return std::nullopt;
    const Pos valueStart = p + keyLength;
    Pos valueEnd = valueStart;
    while (!atEnd(valueEnd) && !QHUnicode::isWhitespaceOrNewline(at(valueEnd)))
        ++valueEnd;
    // A key without a value, as in "due: a", is no metadata, and the words stay text.
    if (valueEnd == valueStart)
        return std::nullopt;
    m_currentIndex = valueEnd;
    m_startLine = false;
    return LToken::withPair(Kind::taskMeta, key, slice(valueStart, valueEnd));
}

// Takes the first takeFirst scalars whatever they are, then goes on until something might begin a
// construct. Rules that give up on a delimiter pass its width here, so the delimiter joins the
// text after it and is not tested again.
LToken Lexer::plainRun(Pos takeFirst)
{
    const Pos start = m_currentIndex;
    Pos i = std::min(start + takeFirst, m_size);
    while (i < m_size) {
        const char32_t c = m_input[static_cast<size_t>(i)];
        if (isSpecial(c) || QHUnicode::isNewline(c))
            break;
        // Leaves a possible comment for nextToken, which tries inlineComment only when "<" is the
        // first scalar of a token.
        if (c == U'<' && at(i + 1) == U'!' && at(i + 2) == U'-')
            break;
        // A key is likewise tested only at the start of a token, so the run stops before each word
        // that might be one. The pair check is coarse: the word "double" stops it too, so
        // neighbouring string tokens are normal.
        if (m_currentLineIsTask && isWordStart(i) && i + 1 < m_size) {
            static constexpr std::array<std::pair<char32_t, char32_t>, 6> kKeyStarts = {
                {{U'c', U'o'}, {U'd', U'o'}, {U'd', U'u'}, {U'p', U'r'}, {U'r', U'e'}, {U's', U'c'}}};
            const std::pair<char32_t, char32_t> pair{c, at(i + 1)};
            if (std::find(kKeyStarts.begin(), kKeyStarts.end(), pair) != kKeyStarts.end()
                || m_projectTerms.breaksTextRun(pair.first, pair.second))
                break;
        }
        ++i;
    }
    if (i >= m_size)
        m_endOfText = true;
    m_startLine = false;
    m_currentIndex = i;
    // nextToken turns this ignore into a single scalar of text, so a run that takes nothing cannot
    // stall the lexer.
    if (i == start)
        return LToken::make(Kind::ignore);
    return LToken::withText(Kind::string, slice(start, i));
}

bool Lexer::hasOpen(Kind opening) const
{
    return std::any_of(m_leftDelimiters.begin(), m_leftDelimiters.end(), [opening](const LToken &t) { return t.kind == opening; });
}

// Removes only the first entry of that kind and leaves the others open, so families may overlap
// instead of nesting strictly.
void Lexer::removeOpen(Kind opening)
{
    const auto it = std::find_if(m_leftDelimiters.begin(), m_leftDelimiters.end(), [opening](const LToken &t) { return t.kind == opening; });
    if (it != m_leftDelimiters.end())
        m_leftDelimiters.erase(it);
}

// Chooses between bold and emphasis by the length of the star run, trying to close before it
// opens. "***a***" gives left emphasis, left bold, "a", right bold and right emphasis: the first
// star opens alone, the next two then form a pair, and at the end the pair closes before the
// single star does.
LToken Lexer::starRule()
{
    m_startLine = false;
    const Pos p = m_currentIndex;
    const bool second = at(p + 1) == U'*' && !atEnd(p + 1);
    const bool third = second && at(p + 2) == U'*' && !atEnd(p + 2);
    const auto close = [this](Kind opening, Kind closing, Pos width) {
        removeOpen(opening);
        advance(width);
        return LToken::make(closing);
    };
    const auto open = [this](Kind opening, Pos width) {
        m_leftDelimiters.append(LToken::make(opening));
        advance(width);
        return LToken::make(opening);
    };
    if (third) {
        if (hasOpen(Kind::leftBold) && canClose(p))
            return close(Kind::leftBold, Kind::rightBold, 2);
        if (hasOpen(Kind::leftEmphasis) && canClose(p))
            return close(Kind::leftEmphasis, Kind::rightEmphasis, 1);
        // The search starts after all three stars, so the other two of the opening run are not
        // counted as openers or closers.
        if (canOpen(p) && hasEmphasisCloser(p + 3))
            return open(Kind::leftEmphasis, 1);
        return plainRun(1);
    }
    if (second) {
        if (hasOpen(Kind::leftBold) && canClose(p))
            return close(Kind::leftBold, Kind::rightBold, 2);
        if (canOpen(p) && hasDoubleCloser(p + 2, U'*'))
            return open(Kind::leftBold, 2);
        return plainRun(1);
    }
    if (hasOpen(Kind::leftEmphasis) && canClose(p))
        return close(Kind::leftEmphasis, Kind::rightEmphasis, 1);
    if (canOpen(p) && hasEmphasisCloser(p + 1))
        return open(Kind::leftEmphasis, 1);
    return plainRun(1);
}

// Handles the markers that count only when doubled; a single one is text. As in starRule, a pair
// closes if its family is open and it may close, and otherwise opens only if a closer follows on
// the line, so "a == b" stays plain.
LToken Lexer::pairRule(char32_t c)
{
    m_startLine = false;
    const Pos p = m_currentIndex;
    Kind opening;
    Kind closing;
    switch (c) {
    case U'~':
        opening = Kind::leftStrikethrough;
        closing = Kind::rightStrikethrough;
        break;
    case U'=':
        opening = Kind::leftHighlight;
        closing = Kind::rightHighlight;
        break;
    default:
        opening = Kind::legacyLeftHighlight;
        closing = Kind::legacyRightHighlight;
        break;
    }
    if (at(p + 1) == c && !atEnd(p + 1)) {
        if (hasOpen(opening) && canClose(p)) {
            removeOpen(opening);
            advance(2);
            return LToken::make(closing);
        }
        if (canOpen(p) && hasDoubleCloser(p + 2, c)) {
            m_leftDelimiters.append(LToken::make(opening));
            advance(2);
            return LToken::make(opening);
        }
    }
    return plainRun(1);
}
