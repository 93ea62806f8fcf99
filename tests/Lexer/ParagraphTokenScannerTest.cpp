/*
 * Checks the token streams ParagraphTokenScanner makes of paragraph text, in two ways. Tables pair
 * short inputs with the full stream expected, and a slow second scanner, written here from the
 * rules, is the reference for lines that retry and for random texts. Both compare joined debug
 * strings, so a wrong, extra or absent token shows in the failure message. The reference is a
 * state machine over one position and three line flags: tab level first, then the comment test,
 * then line-start markers, then the rest of the line. A change to the rules has to be made in the
 * reference too.
 */
#include "QHCore/Lexer/ParagraphTokenScanner.h"

#include "QHPlatform/QHUnicode.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <charconv>
#include <ostream>
#include <random>
#include <string>

using Kind = PToken::Kind;

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of PToken, outside the anonymous one below. Without it a failed token comparison would not print
// the debug string.
void PrintTo(const PToken &token, std::ostream *os)
{
    *os << token.debugString().toStdString();
}

namespace {

struct StreamCase {
    // The text ends at the first NUL byte, so a case cannot hold U+0000.
    const char *input; // UTF-8
    const char *expected; // the tokens' debug strings, separated by spaces
};

std::string describe(const QList<PToken> &tokens)
{
    QStringList parts;
    for (const PToken &token : tokens)
        parts << token.debugString();
    return parts.join(QLatin1Char(' ')).toStdString();
}

std::string describe(const QString &text)
{
    return describe(ParagraphTokenScanner::tokens(text));
}

// The input is streamed into the message because a failure is reported at the line in this helper,
// which is the same for all tables. EXPECT rather than ASSERT lets the remaining cases run after a
// failure.
void expectStreams(std::initializer_list<StreamCase> cases)
{
    for (const StreamCase &c : cases) {
        const QString input = QString::fromUtf8(c.input);
        EXPECT_EQ(describe(input), c.expected) << "input: " << c.input;
    }
}

// The scanner's rules read as plainly as possible: the comment test searches the line afresh and
// the ordered test walks and reads the digit run afresh every time they run. It is quadratic on
// long lines, so it only serves to check that the real scanner's shortcuts change no token.
class PlainScanner {
public:
    // Positions count Unicode scalars from here on, so stepping i by one can never split a
    // surrogate pair.
    explicit PlainScanner(const QString &text)
        : s(QHUnicode::toScalars(text))
    {
    }

    // The end token is part of the result. The loop terminates because a call that does not return
    // end either moves i forward or, for a line with no indentation, sets tabScanned.
    QList<PToken> drain()
    {
        QList<PToken> out;
        do
            out << next();
        while (out.last().kind != Kind::end);
        return out;
    }

private:
    std::u32string s;
    size_t i = 0;
    // True while the line-start tests still apply at i. A marker that leaves it set, such as a
    // quote or a dropped digit, lets the next call test the following character as if the line
    // began there.
    bool startLine = true;
    // Keeps the tab level to one token per line; cleared only when a newline is consumed.
    bool tabScanned = false;
    // Whether the line began with a space or tab. It holds for the whole line, so the comment test
    // stays off after later tokens too.
    bool indented = false;

    bool atEnd(size_t p) const { return p >= s.size(); }
    // Reading past the end gives 0, so look-ahead needs no bounds check. A NUL scalar in the text
    // looks the same, which is why the tests that must tell the end apart call atEnd.
    char32_t at(size_t p) const { return p < s.size() ? s[p] : 0; }
    static bool blank(char32_t c) { return c == U' ' || c == U'\t'; }
    static PToken make(Kind k) { return PToken::make(k); }

    PToken next()
    {
        if (atEnd(i))
            return make(Kind::end);
        if (!tabScanned) {
            tabScanned = true;
            long tabs = 0, spaces = 0;
            indented = blank(at(i));
            for (; blank(at(i)); ++i)
                (s[i] == U'\t' ? tabs : spaces)++;
            // Spaces alone round up to steps of four: 5 give (5 + 3) / 4 = 2. Beside tabs they
            // round down but count as at least one level: a tab and 2 spaces give 1 + 4 / 4 = 2, a
            // tab and 8 spaces give 1 + 8 / 4 = 3. The order of tabs and spaces does not matter.
            long level = spaces == 0 ? tabs : tabs == 0 ? (spaces + 3) / 4 : tabs + std::max(spaces, 4L) / 4;
            return PToken::withNumber(Kind::tabLevel, std::min(level, 22L));
        }
        // The comment test looks at the whole rest of the line, so it has to run before dispatch
        // consumes a marker. When neither finds a token, startLine is cleared and the rest of the
        // line is plain text.
        if (startLine) {
            if (!indented) {
                if (auto t = comment())
                    return *t;
            }
            if (auto t = dispatch())
                return *t;
            startLine = false;
        }
        size_t count = 0;
        for (; !atEnd(i) && !QHUnicode::isNewline(s[i]); ++i)
            ++count;
        // Steps back onto the last character so that the next call counts 1 and returns eol. For
        // "abc", i goes to 3 and back to 2, giving ignore, then eol. Without the step back, text
        // with no final newline would go straight to end.
        if (count >= 2) {
            --i;
            return make(Kind::ignore);
        }
        // Only a real newline starts a new line. At the end of the text the flags stay as they are
        // and the next call returns end, so a final newline is not followed by another tabLevel.
        if (!atEnd(i)) {
            startLine = true;
            tabScanned = false;
            ++i;
        }
        return make(Kind::eol);
    }

    size_t lineEnd() const
    {
        size_t p = i;
        while (!atEnd(p) && !QHUnicode::isNewline(s[p]))
            ++p;
        return p;
    }

    // Searches from i up to end but returns a position in the whole text, so results can be
    // compared with i and with each other. What lies before i no longer counts.
    std::optional<size_t> find(const std::u32string &needle, size_t end) const
    {
        const size_t p = s.substr(i, end - i).find(needle);
        return p == std::u32string::npos ? std::nullopt : std::optional(i + p);
    }

    // An opening marker counts only at i itself and only if no closing one follows on the line; a
    // closing one counts anywhere, provided no opening one comes before it. In "<!-->" the closing
    // marker is found at 2, after the opening one at 0, so neither applies. A match consumes the
    // line up to its newline, which the next call turns into eol.
    std::optional<PToken> comment()
    {
        const size_t end = lineEnd();
        const auto open = find(U"<!--", end);
        const auto close = find(U"-->", end);
        std::optional<PToken> result;
        if (open == i && !close)
            result = make(Kind::htmlCommentOpen);
        else if (!open && close)
            result = make(Kind::htmlCommentClose);
        else if (open && close && *close < *open)
            result = make(Kind::htmlCommentClose);
        if (result) {
            i = end;
            startLine = false;
        }
        return result;
    }

    // Returns nothing, with i unmoved, when no marker starts here. The order matters: an asterisk
    // with a space is a bullet and must be taken before the rule test sees it.
    std::optional<PToken> dispatch()
    {
        const char32_t c = at(i), n = at(i + 1);
        if (c == U'#')
            return heading();
        if (c == U'*' && n == U' ') {
            i += 2;
            startLine = false;
            return make(Kind::unordered);
        }
        if (c == U'*' || c == U'_')
            return rule(c);
        if (c == U'-')
            return dash();
        if (c >= U'0' && c <= U'9')
            return ordered();
        if (c == U'>')
            return quote();
        if (c == U'[' && n == U'^')
            return footnote();
        // The character before must not be a blank, which rules out a fence after indentation and
        // also after "> ". A dropped digit does not: in "1111```" the fence is still found at
        // position 4.
        if (c == U'`' && n == U'`' && (i == 0 || !blank(s[i - 1]))) {
            i += 2;
            startLine = false;
            if (at(i) != U'`')
                return make(Kind::ignore);
            ++i;
            return make(Kind::codeBlockFence);
        }
        if (c == U'|') {
            ++i;
            startLine = false;
            return make(Kind::tableRow);
        }
        return std::nullopt;
    }

    // Unless the line is indented or the result is a level 1 heading, startLine stays set, so
    // leftover marks are tested again. A heading token leaves i on the space after the marks, and
    // that space becomes part of the text that follows.
    PToken heading()
    {
        if (indented) {
            startLine = false;
            ++i;
            return make(Kind::ignore);
        }
        // A mark that is the last character of the text yields end directly, with neither ignore
        // nor eol before it. This is why "###" gives ignore, then end.
        if (atEnd(i + 1)) {
            ++i;
            return make(Kind::end);
        }
        if (s[i + 1] == U' ') {
            ++i;
            // Only a line feed or the end of the text makes the heading empty. Other newline
            // scalars do not, so "# " before a carriage return is still heading(1).
            if (atEnd(i + 1) || s[i + 1] == U'\n')
                return make(Kind::ignore);
            startLine = false;
            return PToken::withNumber(Kind::heading, 1);
        }
        if (s[i + 1] == U'#') {
            int k = 1;
            // Stops on the last mark counted, not after it. With seven marks and a space, k
            // reaches 6 at position 5 and the next character is another mark, so ignore is
            // returned; the next call starts at position 5, counts two marks and returns
            // heading(2).
            while (k < 6 && at(i + 1) == U'#') {
                ++i;
                ++k;
            }
            if (at(i + 1) == U' ') {
                ++i;
                startLine = true;
                return PToken::withNumber(Kind::heading, k);
            }
            return make(Kind::ignore);
        }
        ++i;
        return make(Kind::ignore);
    }

    // Expects p just past the third mark. It accepts more of the same mark, then spaces, then a
    // newline or the end. State changes only on success, so a caller can go on with its other
    // tests from the old i.
    bool ruleFrom(size_t p, char32_t c)
    {
        while (at(p) == c)
            ++p;
        while (at(p) == U' ')
            ++p;
        if (!atEnd(p) && !QHUnicode::isNewline(s[p]))
            return false;
        i = p;
        startLine = false;
        return true;
    }

    PToken rule(char32_t c)
    {
        if (at(i + 1) == c && at(i + 2) == c && ruleFrom(i + 3, c))
            return make(Kind::horizontalRule);
        // Unlike a dropped digit, a failed mark ends the line-start tests, so "**bold**" gives one
        // ignore for the first asterisk and one for all the rest.
        startLine = false;
        ++i;
        return make(Kind::ignore);
    }

    PToken dash()
    {
        const size_t first = i;
        if (at(i + 1) == U'-' && at(i + 2) == U'-' && ruleFrom(i + 3, U'-'))
            return make(Kind::horizontalRule);
        if (at(i + 1) == U' ') {
            // A bracket after "- " has to form a valid task box; otherwise the line is not a
            // bullet either, and "- [link](target)" falls through to ignore.
            if (at(i + 2) != U'[') {
                i += 2;
                startLine = false;
                return make(Kind::unordered);
            }
            const char32_t box = at(i + 3);
            // For "- [x] a" with i at 0, the box character is at 3, the closing bracket at 4 and
            // after is 5. A space, a newline or the end must stand there, so "- [x]a" is no task.
            const size_t after = i + 5;
            const bool boxOk
                = !atEnd(i + 3) && (box == U' ' || box == U'x' || box == U'X' || box == U'/' || box == U'-');
            if (boxOk && at(i + 4) == U']' && (atEnd(after) || s[after] == U' ' || QHUnicode::isNewline(s[after]))) {
                // Consumes one space at most and never the newline, which is left to produce eol.
                i = at(after) == U' ' ? after + 1 : after;
                startLine = false;
                return make(box == U' ' ? Kind::task
                        : box == U'/'   ? Kind::inProgressTask
                        : box == U'-'   ? Kind::cancelledTask
                                        : Kind::doneTask);
            }
        }
        i = first + 1;
        startLine = false;
        return make(Kind::ignore);
    }

    // Takes a digit run followed by a dot and a space as a numbered item. Otherwise it drops a
    // single digit and leaves startLine set, so the next call tries the shorter run: "12x" gives
    // ignore for 1, ignore for 2, then eol.
    PToken ordered()
    {
        const size_t first = i;
        size_t p = i;
        while (!atEnd(p + 1) && QHUnicode::isDecimalDigit(s[p + 1]))
            ++p;
        // Moves from the last digit to the character after it. If the digits reach the end of the
        // text, p stays on a digit, so s[p] remains in range and the dot test fails.
        if (!atEnd(p + 1))
            ++p;
        if (s[p] == U'.' && at(p + 1) == U' ') {
            std::string ascii;
            bool plain = true;
            for (size_t q = first; q < p; ++q) {
                // The run may hold digits of other scripts, and the cast to char would mangle
                // them. The flag rejects such a run whatever the parse returns.
                plain = plain && s[q] >= U'0' && s[q] <= U'9';
                ascii.push_back(char(s[q]));
            }
            qint64 value = 0;
            const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
            // A value beyond qint64 is reported through ec, so the run is rejected rather than
            // wrapped or clamped. Leading zeros do no harm: "007" reads as 7.
            if (plain && ec == std::errc() && ptr == ascii.data() + ascii.size()) {
                i = p + 1;
                startLine = false;
                return PToken::withNumber(Kind::ordered, value);
            }
        }
        i = first + 1;
        return make(Kind::ignore);
    }

    // The first mark needs a space, another mark, a newline or the end after it; later marks in
    // the run do not, so ">>text" is a quote and ">text" is not. The whole run gives one token,
    // and startLine stays set so that a task or heading inside the quote is recognised.
    std::optional<PToken> quote()
    {
        const char32_t n = at(i + 1);
        if (!atEnd(i + 1) && n != U' ' && n != U'>' && !QHUnicode::isNewline(n))
            return std::nullopt;
        ++i;
        if (at(i) == U' ')
            ++i;
        while (at(i) == U'>') {
            ++i;
            if (at(i) == U' ')
                ++i;
        }
        return make(Kind::blockQuote);
    }

    // The label must be non-empty and close on the same line, with a colon straight after the
    // bracket. i moves only once all this holds, so a failed attempt leaves the line to be read as
    // plain text.
    std::optional<PToken> footnote()
    {
        size_t p = i + 2;
        while (!atEnd(p) && s[p] != U']') {
            if (QHUnicode::isNewline(s[p]))
                return std::nullopt;
            ++p;
        }
        if (atEnd(p) || p == i + 2 || at(p + 1) != U':')
            return std::nullopt;
        i = p + 2;
        if (at(i) == U' ')
            ++i;
        startLine = false;
        return make(Kind::footnoteDefinition);
    }
};

void expectSameAsPlainReading(const QString &text)
{
    // The message shows only the first 80 UTF-16 units, since some inputs run to thousands of
    // characters.
    EXPECT_EQ(describe(ParagraphTokenScanner::tokens(text)), describe(PlainScanner(text).drain()))
        << "input: " << text.left(80).toStdString();
}

} // namespace

TEST(ParagraphTokenScanner, TokenEqualityComparesNumbersOnlyOfNumberedKinds)
{
    EXPECT_EQ(PToken::withNumber(Kind::tabLevel, 2), PToken::withNumber(Kind::tabLevel, 2));
    EXPECT_NE(PToken::withNumber(Kind::tabLevel, 1), PToken::withNumber(Kind::tabLevel, 2));
    EXPECT_NE(PToken::withNumber(Kind::heading, 1), PToken::withNumber(Kind::heading, 2));
    EXPECT_NE(PToken::withNumber(Kind::ordered, 3), PToken::withNumber(Kind::ordered, 4));
    EXPECT_NE(PToken::withNumber(Kind::heading, 1), PToken::withNumber(Kind::ordered, 1));
    // The number given to a kind that carries none must not affect equality.
    EXPECT_EQ(PToken::make(Kind::eol), PToken::withNumber(Kind::eol, 5));
    EXPECT_NE(PToken::make(Kind::task), PToken::make(Kind::doneTask));
    EXPECT_EQ(PToken::withNumber(Kind::ordered, -1).debugString(), QStringLiteral("ordered(-1)"));
    EXPECT_EQ(PToken::make(Kind::htmlCommentClose).debugString(), QStringLiteral("htmlCommentClose"));
}

TEST(ParagraphTokenScanner, PlainLinesAndLineEnds)
{
    expectStreams({
        { "", "end" },
        { "a", "tabLevel(0) eol end" },
        { "abc", "tabLevel(0) ignore eol end" },
        { "\n", "tabLevel(0) eol end" },
        { "a\n\nbc\n", "tabLevel(0) eol tabLevel(0) eol tabLevel(0) ignore eol end" },
        // Every newline scalar ends a line, so CR LF ends two.
        { "a\r\nb", "tabLevel(0) eol tabLevel(0) eol tabLevel(0) eol end" },
        { "a\u2028b\u0085c\vd", "tabLevel(0) eol tabLevel(0) eol tabLevel(0) eol tabLevel(0) eol end" },
        // Counts are in scalars: one emoji is one scalar, though two UTF-16 units.
        { "😀", "tabLevel(0) eol end" },
        { "😀😀", "tabLevel(0) ignore eol end" },
        { "+ item", "tabLevel(0) ignore eol end" },
        { "\\# not a heading", "tabLevel(0) ignore eol end" },
    });
}

TEST(ParagraphTokenScanner, EndRepeatsOnceReached)
{
    // A lone mark reaches end through the heading rule as well as by running out of text, so this
    // also checks that the scanner stays at the end after that path.
    ParagraphTokenScanner scanner(QStringLiteral("#"));
    EXPECT_EQ(scanner.nextToken(), PToken::withNumber(Kind::tabLevel, 0));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scanner.nextToken(), PToken::make(Kind::end));
}

TEST(ParagraphTokenScanner, Indentation)
{
    expectStreams({
        { "\t\t- item", "tabLevel(2) unordered ignore eol end" },
        { "  - item", "tabLevel(1) unordered ignore eol end" },
        { "    x", "tabLevel(1) eol end" },
        { "     x", "tabLevel(2) eol end" },
        { "\t  - item", "tabLevel(2) unordered ignore eol end" },
        { " \t       x", "tabLevel(3) eol end" },
        { "\t\t", "tabLevel(2) end" },
        // Indented lines never take the heading, fence or comment tests.
        { "\t# x", "tabLevel(1) ignore ignore eol end" },
        { "  ```js", "tabLevel(1) ignore eol end" },
        { "\t<!--", "tabLevel(1) ignore eol end" },
    });
    EXPECT_EQ(
        describe(QString(100, QLatin1Char('\t')) + QStringLiteral("- item")), "tabLevel(22) unordered ignore eol end");
}

TEST(ParagraphTokenScanner, Headings)
{
    expectStreams({
        { "# Title", "tabLevel(0) heading(1) ignore eol end" },
        { "#", "tabLevel(0) end" },
        { "#tag", "tabLevel(0) ignore ignore eol end" },
        { "# \n", "tabLevel(0) ignore eol end" },
        { "# ", "tabLevel(0) ignore eol end" },
        { "# \rx", "tabLevel(0) heading(1) eol tabLevel(0) eol end" },
        { "## \n", "tabLevel(0) heading(2) eol end" },
        { "###### x", "tabLevel(0) heading(6) ignore eol end" },
        { "####### x", "tabLevel(0) ignore heading(2) ignore eol end" },
        { "##x", "tabLevel(0) ignore ignore eol end" },
        { "###", "tabLevel(0) ignore end" },
        // The comment test runs before the heading test, so a closing marker decides the line.
        { "## Title -->", "tabLevel(0) htmlCommentClose end" },
        { "# Title -->", "tabLevel(0) htmlCommentClose end" },
        { "## ## x", "tabLevel(0) heading(2) ignore eol end" },
    });
}

TEST(ParagraphTokenScanner, BulletsAndTaskBoxes)
{
    expectStreams({
        { "- [ ] a", "tabLevel(0) task eol end" },
        { "- [x]", "tabLevel(0) doneTask end" },
        { "- [X] a", "tabLevel(0) doneTask eol end" },
        { "- [/] a", "tabLevel(0) inProgressTask eol end" },
        { "- [-] a", "tabLevel(0) cancelledTask eol end" },
        { "- [ ]\nb", "tabLevel(0) task eol tabLevel(0) eol end" },
        { "- [x]a", "tabLevel(0) ignore ignore eol end" },
        { "- [link](target)", "tabLevel(0) ignore ignore eol end" },
        { "- [?] a", "tabLevel(0) ignore ignore eol end" },
        { "- item", "tabLevel(0) unordered ignore eol end" },
        { "- ", "tabLevel(0) unordered end" },
        { "-x", "tabLevel(0) ignore eol end" },
        { "* [ ] a", "tabLevel(0) unordered ignore eol end" },
    });
}

TEST(ParagraphTokenScanner, HorizontalRules)
{
    expectStreams({
        { "---", "tabLevel(0) horizontalRule end" },
        { "--- \n", "tabLevel(0) horizontalRule eol end" },
        { "-----  \nx", "tabLevel(0) horizontalRule eol tabLevel(0) eol end" },
        { "- - -", "tabLevel(0) unordered ignore eol end" },
        { "--- x", "tabLevel(0) ignore ignore eol end" },
        { "**bold**", "tabLevel(0) ignore ignore eol end" },
        { "***", "tabLevel(0) horizontalRule end" },
        { "___", "tabLevel(0) horizontalRule end" },
        { "_x", "tabLevel(0) ignore eol end" },
    });
}

TEST(ParagraphTokenScanner, OrderedItems)
{
    expectStreams({
        { "1. First", "tabLevel(0) ordered(1) ignore eol end" },
        { "007. x", "tabLevel(0) ordered(7) ignore eol end" },
        { "0. x", "tabLevel(0) ordered(0) ignore eol end" },
        { "1.", "tabLevel(0) ignore eol end" },
        { "12x", "tabLevel(0) ignore ignore eol end" },
        { "1", "tabLevel(0) ignore end" },
        { "111. x", "tabLevel(0) ordered(111) ignore eol end" },
        { "1a", "tabLevel(0) ignore eol end" },
        { "1.x", "tabLevel(0) ignore ignore eol end" },
        { "9223372036854775807. x", "tabLevel(0) ordered(9223372036854775807) ignore eol end" },
        // Beyond 64 bits: the first digit is dropped and the rest is tested again.
        { "9223372036854775808. x", "tabLevel(0) ignore ordered(223372036854775808) ignore eol end" },
        // Digits of other scripts extend the run but cannot be read as its number.
        { "1٣. x", "tabLevel(0) ignore ignore eol end" },
        { "٣. x", "tabLevel(0) ignore eol end" },
    });
}

TEST(ParagraphTokenScanner, QuotesFencesTablesAndFootnotes)
{
    expectStreams({
        { "> quote", "tabLevel(0) blockQuote ignore eol end" },
        { "> > x", "tabLevel(0) blockQuote eol end" },
        { ">>text", "tabLevel(0) blockQuote ignore eol end" },
        { ">text", "tabLevel(0) ignore eol end" },
        { ">", "tabLevel(0) blockQuote end" },
        { "> - [ ] x", "tabLevel(0) blockQuote task eol end" },
        { "> ## T", "tabLevel(0) blockQuote heading(2) ignore eol end" },
        { "```js", "tabLevel(0) codeBlockFence ignore eol end" },
        { "```", "tabLevel(0) codeBlockFence end" },
        { "``x", "tabLevel(0) ignore eol end" },
        { "> ```", "tabLevel(0) blockQuote ignore eol end" },
        { "|a|b|", "tabLevel(0) tableRow ignore eol end" },
        { "[^1]: text", "tabLevel(0) footnoteDefinition ignore eol end" },
        { "[^note]:x", "tabLevel(0) footnoteDefinition eol end" },
        { "[^]: x", "tabLevel(0) ignore eol end" },
        { "[^1] text", "tabLevel(0) ignore eol end" },
        { "[^a\n]: x", "tabLevel(0) ignore eol tabLevel(0) ignore eol end" },
        { "[link]", "tabLevel(0) ignore eol end" },
    });
}

TEST(ParagraphTokenScanner, CommentBlockMarkers)
{
    expectStreams({
        { "<!-- note", "tabLevel(0) htmlCommentOpen end" },
        { "<!-- note\nx", "tabLevel(0) htmlCommentOpen eol tabLevel(0) eol end" },
        { "text -->", "tabLevel(0) htmlCommentClose end" },
        { "--> <!--", "tabLevel(0) htmlCommentClose end" },
        { "<!-- a -->", "tabLevel(0) ignore eol end" },
        { "<!-->", "tabLevel(0) ignore eol end" },
        { "a <!-- b", "tabLevel(0) ignore eol end" },
        // The markers are looked for on the current line only.
        { "a\n-->", "tabLevel(0) eol tabLevel(0) htmlCommentClose end" },
        { "<!--\n-->", "tabLevel(0) htmlCommentOpen eol tabLevel(0) htmlCommentClose end" },
    });
}

// The scanner works out what the line-start tests read of a line once per line instead of on
// every retry; these lines retry a lot and must come out exactly as the plain rules say.
TEST(ParagraphTokenScanner, RetriedLineStartsMatchThePlainRules)
{
    // "> 1> 1> 1> <!-- x" shows why the comment test has to follow the position: the opening
    // marker counts only once four quotes and three dropped digits have brought the scanner to it.
    // In "11٣11. x" the two leading digits are dropped one by one, and the rest is plain text
    // because ٣ cannot start an item.
    const char *lines[] = {
        "111. x",
        "1a",
        "## ## x -->",
        "1111111111111111111111. x",
        "0000000000000000000000000000001. x",
        "000000000000000000000099999999999999999999. x",
        "00000000000000000000000000000000000000. x",
        "1٣1. x",
        "11٣11. x",
        "#########",
        "######### x -->",
        "> 1> 1> 1> <!-- x",
        "1 <!-- x",
        "1 -->",
        "1-->",
        "12 --> <!--",
        "1<!-- -->",
        "## <!--",
        "## -->\n## <!--\n1111. x",
        "1111```",
        ">>> 12. - [x] -->",
    };
    for (const char *line : lines)
        expectSameAsPlainReading(QString::fromUtf8(line));

    // The zeros with 40 nines check that length alone does not decide overflow. Nineteen nines
    // exceed the 64-bit limit, so 2022 digits are dropped before the last 18 nines make an item.
    const QString longLines[] = {
        QString(3000, QLatin1Char('1')) + QStringLiteral(". x"),
        QString(3000, QLatin1Char('1')) + QStringLiteral("x -->"),
        QString(2000, QLatin1Char('0')) + QString(40, QLatin1Char('9')) + QStringLiteral(". x"),
        QString(3000, QLatin1Char('#')) + QStringLiteral(" x"),
        QStringLiteral("> 1").repeated(1000) + QStringLiteral(" --> <!--"),
        QStringLiteral("## ").repeated(1000) + QStringLiteral("-->"),
    };
    for (const QString &line : longLines)
        expectSameAsPlainReading(line);

    // A long run still ends in the item its last 19 digits make.
    const QList<PToken> tokens = ParagraphTokenScanner::tokens(QString(3000, QLatin1Char('1')) + QStringLiteral(". x"));
    // One tabLevel, 2981 dropped digits, then ordered, ignore, eol and end. Twenty ones overflow
    // 64 bits and nineteen fit. ASSERT stops here on a wrong size, so the index below cannot run
    // out of range.
    ASSERT_EQ(tokens.size(), 1 + (3000 - 19) + 4);
    EXPECT_EQ(tokens[tokens.size() - 4], PToken::withNumber(Kind::ordered, 1111111111111111111));
}

TEST(ParagraphTokenScanner, RandomTextsMatchThePlainRules)
{
    // Whole markers stand beside their single characters, so that short random texts often form
    // valid markers as well as near misses.
    const char *pieces[] = { "#", "##", "1", "0", "9", "٣", ".", ". ", " ", "\t", "-", "- ", "[", "]", "^", ":", "x",
        "/", "<!--", "-->", ">", "> ", "`", "```", "|", "*", "_", "\n", "\r", "\u2028", "a", "😀" };
    // The fixed seed makes a failing text come up again on the next run with the same standard
    // library.
    std::mt19937 random(20240611);
    // Both bounds are inclusive, hence the size minus one.
    std::uniform_int_distribution<int> pick(0, int(std::size(pieces)) - 1);
    std::uniform_int_distribution<int> length(1, 14);
    for (int round = 0; round < 4000; ++round) {
        QString text;
        for (int n = length(random); n > 0; --n)
            text += QString::fromUtf8(pieces[pick(random)]);
        expectSameAsPlainReading(text);
        // EXPECT inside the helper does not leave this loop, so the failure state has to be
        // checked here.
        if (HasFailure())
            return; // one counterexample is enough to read
    }
}
