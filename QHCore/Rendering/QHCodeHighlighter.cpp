/*
 * Splits code into coloured tokens, one line at a time. scan() looks up the language, seeds a
 * Scanner with the state in which the line before ended, and lets the language's family choose the
 * scanning method. That method moves a cursor along the line, appends tokens in order and leaves
 * in the state whatever is still open. Lines of a block must therefore be scanned from top to
 * bottom, each starting from the end state of the one above. The colour() overload for text turns
 * the tokens into foreground colours from a light or a dark palette.
 */
#include "QHCodeHighlighter.h"

#include "QHPlatform/QHTextAttributes.h"

#include <array>

using Kind = QHCodeTokenKind;
using Inside = QHCodeLineState::Inside;
using Family = QHCodeLanguage::Family;

namespace {

bool isBlank(char16_t u)
{
    return u == u'\t' || u == u'\n' || u == u'\r' || u == u' ';
}
bool isDigit(char16_t u)
{
    return u >= u'0' && u <= u'9';
}
bool isLetter(char16_t u)
{
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}
bool isHexDigit(char16_t u)
{
    return isDigit(u) || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}
bool isWord(char16_t u)
{
    // Code units from 0x80 up count as word characters, so accented letters and both halves of a
    // surrogate pair stay inside one identifier.
    return isLetter(u) || isDigit(u) || u == u'_' || u >= 0x80;
}
bool isWordStart(char16_t u)
{
    return isWord(u) && !isDigit(u);
}

// One line under scan: its code units, its language, the state (start state in, end state out)
// and the tokens made so far, in order and never overlapping.
struct Scanner {
    // The line and the language are held by reference and must outlive the scanner. The first four
    // members are filled by position in scan(), so their order matters.
    const QString &line;
    const QHCodeLanguage &language;
    QHCodeLineState state;
    QList<QHCodeToken> tokens;
    qsizetype i = 0;
    // Initialised from line, which must stay declared before it.
    const qsizetype n = line.size();

    // Yields 0 outside the line, so looking ahead or behind needs no bounds check: 0 equals none
    // of the characters the scanners compare with.
    char16_t at(qsizetype k) const { return k >= 0 && k < n ? line[k].unicode() : char16_t(0); }
    bool inside(qsizetype k) const { return k >= 0 && k < n; }

    void addToken(qsizetype from, qsizetype to, Kind kind)
    {
        // Takes a half-open span and stores start and length; an empty span makes no token, so
        // callers need not test for one.
        if (from < to)
            tokens.append({ { from, to - from }, kind });
    }
    bool matches(const QString &delimiter, qsizetype k) const
    {
        // An empty delimiter never matches. Without that rule a lookup that found no opener would
        // count a nested comment at each position without moving on.
        return !delimiter.isEmpty() && k >= 0 && k + delimiter.size() <= n
            && QStringView(line).mid(k, delimiter.size()) == delimiter;
    }
    char16_t nextNonBlank(qsizetype from) const
    {
        for (qsizetype k = std::max<qsizetype>(from, 0); k < n; ++k) {
            if (!isBlank(at(k)))
                return at(k);
        }
        return 0;
    }
    QString text(qsizetype from, qsizetype to) const { return line.mid(from, to - from); }
    bool onlyBlanksBefore(qsizetype k) const
    {
        for (qsizetype j = 0; j < k; ++j) {
            if (!isBlank(at(j)))
                return false;
        }
        return true;
    }

    bool scanString(const QString &close, bool escapes)
    {
        // Starts with i behind the opening delimiter, or at 0 on a continued line, and ends behind
        // the closing one. With escapes on, a backslash takes the next character with it, so an
        // escaped quote does not close the string.
        while (i < n) {
            if (escapes && at(i) == u'\\') {
                i += 2;
            } else if (matches(close, i)) {
                i += close.size();
                return true;
            } else {
                ++i;
            }
        }
        // A backslash at the end of the line moves i to n + 1; this brings it back, so tokens end
        // within the line.
        i = n;
        return false;
    }

    int scanBlockComment(const QString &open, const QString &close, int depth)
    {
        // Expects i behind the opener and returns the depth still open, 0 once closed. In a
        // nesting language an opener, a second opener and one closer go 1, 2, 1, and the next line
        // starts with depth 1; without nesting the first closer ends the comment.
        while (i < n) {
            if (language.nestsComments && matches(open, i)) {
                ++depth;
                i += open.size();
            } else if (matches(close, i)) {
                --depth;
                i += close.size();
                if (depth == 0)
                    return 0;
            } else {
                ++i;
            }
        }
        return depth;
    }

    void scanNumber()
    {
        // Call it on a digit, or on a point followed by a digit. "1_000.5e-3f" is taken in four
        // steps: "1_000", ".5", "e-3" and the suffix "f". In "1..5" the point is not followed by a
        // digit, so the number ends after "1".
        const qsizetype s = i;
        const char16_t next = at(s + 1);
        if (at(s) == u'0'
            && (next == u'b' || next == u'B' || next == u'o' || next == u'O' || next == u'x' || next == u'X')) {
            // Hexadecimal digits are accepted after any of the prefixes, binary and octal
            // included.
            i = s + 2;
            while (i < n && (isHexDigit(at(i)) || at(i) == u'_'))
                ++i;
        } else {
            while (i < n && (isDigit(at(i)) || at(i) == u'_'))
                ++i;
            if (at(i) == u'.' && isDigit(at(i + 1))) {
                ++i;
                while (i < n && (isDigit(at(i)) || at(i) == u'_'))
                    ++i;
            }
            // The exponent counts only when a digit follows, directly or after a sign; otherwise
            // the "e" is left to the suffix loop.
            if ((at(i) == u'e' || at(i) == u'E')
                && (isDigit(at(i + 1)) || ((at(i + 1) == u'+' || at(i + 1) == u'-') && isDigit(at(i + 2))))) {
                i += 2;
                while (i < n && isDigit(at(i)))
                    ++i;
            }
        }
        // Takes letters glued to the number, such as a type suffix or a unit, so that they are not
        // scanned as a word of their own.
        while (i < n && isWord(at(i)))
            ++i;
        addToken(s, i, Kind::number);
    }

    // Goes on with what the line before left open.
    void resume()
    {
        switch (state.inside.kind) {
        case Inside::Kind::string: {
            const bool closed = scanString(state.inside.close, state.inside.escapes);
            // The token starts at 0 because the line begins inside the string.
            addToken(0, i, Kind::string);
            if (closed)
                state.inside = Inside::code();
            break;
        }
        case Inside::Kind::comment: {
            // The state stores just the closing delimiter, so the opener, needed to count nested
            // comments, is looked up by it. The closer is copied first because state.inside is
            // replaced below.
            const QString close = state.inside.close;
            QString open;
            for (const auto &pair : language.blockComments) {
                if (pair.second == close) {
                    open = pair.first;
                    break;
                }
            }
            const int depth = scanBlockComment(open, close, state.inside.depth);
            addToken(0, i, Kind::comment);
            state.inside = depth > 0 ? Inside::comment(close, depth) : Inside::code();
            break;
        }
        // An open tag is left for scanMarkup, which continues it without calling resume().
        case Inside::Kind::code:
        case Inside::Kind::tag:
            break;
        }
    }

    // False after resume() means that the open string or comment took the whole line, and the
    // scanner has nothing left to do.
    bool inCode() const { return state.inside.kind == Inside::Kind::code; }

    void scanCode();
    void scanJson();
    void scanMarkup();
    void markupAttributes();
    void scanCss();
    void scanYaml();
    void scanIni();
    void scanDiff();
};

void Scanner::scanCode()
{
    resume();
    if (!inCode())
        return;
    const QHCodeLanguage &l = language;
    // The steps are tried in order at each position; one that takes something restarts the loop,
    // and the others fall through. Comments and strings come before words, so keywords inside them
    // stay uncoloured.
    while (i < n) {
        const char16_t ch = at(i);
        // 1. Blanks.
        if (isBlank(ch)) {
            ++i;
            continue;
        }
        // 2. Make targets at the line start.
        if (l.lineStartTargets && (isLetter(ch) || ch == u'_' || ch == u'.' || ch >= 0x80) && onlyBlanksBefore(i)) {
            // The whole name up to the colon is one token: in "build/app.o: main.c" it is
            // "build/app.o". A colon followed by "=" is an assignment, and the name then goes
            // through the later steps.
            qsizetype e = i;
            while (e < n && (isWord(at(e)) || at(e) == u'-' || at(e) == u'.' || at(e) == u'/'))
                ++e;
            if (at(e) == u':' && e < n && at(e + 1) != u'=') {
                addToken(i, e, Kind::function);
                i = e;
                continue;
            }
        }
        // 3. Block comments.
        bool acted = false;
        for (const auto &[open, close] : l.blockComments) {
            if (!matches(open, i))
                continue;
            const qsizetype s = i;
            i += open.size();
            // Depth starts at 1 because the opener has already been passed.
            const int depth = scanBlockComment(open, close, 1);
            addToken(s, i, Kind::comment);
            if (depth > 0) {
                // The comment has reached the end of the line; depth and closer go to the next
                // one.
                state.inside = Inside::comment(close, depth);
                return;
            }
            acted = true;
            break;
        }
        if (acted)
            continue;
        // 4. Line comments.
        for (const QString &marker : l.lineComments) {
            if (!matches(marker, i))
                continue;
            // In such a language "a#b" holds no comment. The break gives up on line comments at
            // this position and lets the later steps look at the character.
            if (l.hashCommentsAtWordStart && marker == QLatin1String("#") && i > 0 && !isBlank(at(i - 1)))
                break;
            addToken(i, n, Kind::comment);
            i = n;
            return;
        }
        // 5. Strings and character literals.
        for (const QHCodeLanguage::Quote &quote : l.quotes) {
            if (!matches(quote.open, i))
                continue;
            const qsizetype s = i;
            const qsizetype p = s + quote.open.size();
            if (quote.isShort) {
                // A short quote is a character literal only if its closing quote stands where one
                // character would end; otherwise just the quote is skipped. "'a'" is a literal,
                // while "'static" leaves "static" to be read as a word.
                qsizetype candidate = -1;
                if (at(p) == u'\\') {
                    for (qsizetype k = p + 2; k <= s + 12 && k < n; ++k) {
                        if (at(k) == u'\'') {
                            candidate = k;
                            break;
                        }
                    }
                } else {
                    candidate = p + 1;
                }
                if (inside(candidate) && at(candidate) == u'\'') {
                    addToken(s, candidate + 1, Kind::string);
                    i = candidate + 1;
                } else {
                    i = s + 1;
                }
            } else {
                i = p;
                const bool closed = scanString(quote.close, quote.escapes);
                addToken(s, i, Kind::string);
                // An unclosed string colours the rest of the line either way, but only a multiline
                // quote carries over; after any other kind the next line starts as plain code.
                if (!closed && quote.multiline) {
                    state.inside = Inside::string(quote.close, quote.escapes);
                    return;
                }
            }
            acted = true;
            break;
        }
        if (acted)
            continue;
        // 6. Attributes and directives.
        if (ch == u'#') {
            if (l.rustAttributes && (at(i + 1) == u'[' || (at(i + 1) == u'!' && at(i + 2) == u'['))) {
                const qsizetype s = i;
                // Counts brackets, so an attribute with inner brackets ends at its outer one. If
                // that is not on this line, the attribute colours the rest of it and is not
                // continued on the next.
                int depth = 0;
                qsizetype e = n;
                for (qsizetype k = i; k < n; ++k) {
                    if (at(k) == u'[') {
                        ++depth;
                    } else if (at(k) == u']') {
                        --depth;
                        if (depth == 0) {
                            e = k + 1;
                            break;
                        }
                    }
                }
                addToken(s, e, Kind::meta);
                i = e;
                continue;
            }
            if (l.preprocessor && onlyBlanksBefore(i)) {
                const qsizetype s = i;
                // Blanks between the "#" and the directive's name are allowed and belong to the
                // token.
                ++i;
                while (i < n && (at(i) == u'\t' || at(i) == u'\r' || at(i) == u' '))
                    ++i;
                while (i < n && isWord(at(i)))
                    ++i;
                addToken(s, i, Kind::meta);
                while (i < n && (at(i) == u'\t' || at(i) == u'\r' || at(i) == u' '))
                    ++i;
                // Colours an angle-bracketed file name as a string: "#include <vector>" gives the
                // tokens "#include" and "<vector>". A name in quotes is left to the string step on
                // the next round.
                if (at(i) == u'<' && i < n) {
                    const qsizetype close = line.indexOf(u'>', i + 1);
                    if (close >= 0) {
                        addToken(i, close + 1, Kind::string);
                        i = close + 1;
                    } else {
                        i = n;
                    }
                }
                continue;
            }
        }
        // 7. At-words.
        if (l.atWords && ch == u'@' && isWordStart(at(i + 1))) {
            // The language sets the kind of its at-words through atWords. Points are part of the
            // word, so "@app.route" is one token.
            qsizetype e = i + 1;
            while (e < n && (isWord(at(e)) || at(e) == u'.'))
                ++e;
            addToken(i, e, *l.atWords);
            i = e;
            continue;
        }
        // 8. Variables.
        if (l.variablePrefixes.contains(ch) && i + 1 < n) {
            const char16_t next = at(i + 1);
            // The forms tried are "${name}" and "$(name)" up to the first closing bracket or the
            // line's end, "$name", "@@name", and a "$" followed by one special character, as in
            // "$?". If none fits, e stays -1 and the character falls through to the later steps.
            qsizetype e = -1;
            if (next == u'{' || next == u'(') {
                const qsizetype close = line.indexOf(next == u'{' ? u'}' : u')', i + 2);
                e = close >= 0 ? close + 1 : n;
            } else if (isWord(next)) {
                e = i + 1;
                while (e < n && isWord(at(e)))
                    ++e;
            } else if (ch == u'@' && next == u'@' && isWord(at(i + 2))) {
                e = i + 2;
                while (e < n && isWord(at(e)))
                    ++e;
            } else if (ch == u'$' && QStringView(u"?@<^*$!#").contains(QChar(next))) {
                e = i + 2;
            }
            if (e >= 0) {
                addToken(i, e, Kind::variable);
                i = e;
                continue;
            }
        }
        // 9. Numbers; a digit glued to a word is part of it.
        if (isDigit(ch)) {
            if (i > 0 && isWord(at(i - 1)))
                ++i;
            else
                scanNumber();
            continue;
        }
        if (ch == u'.' && isDigit(at(i + 1))) {
            // In "x = .5" the point opens a number; in "t.0" it follows a word, so it is skipped
            // and "0" is scanned by itself.
            if (i == 0 || !isWord(at(i - 1)))
                scanNumber();
            else
                ++i;
            continue;
        }
        // 10. Identifiers.
        if (isWordStart(ch)) {
            qsizetype e = i;
            while (e < n && isWord(at(e)))
                ++e;
            // The "!" belongs to the token, as in "println!", but in "a!=b" it starts a comparison
            // and the word is looked up normally.
            if (l.bangCalls && at(e) == u'!' && e < n && at(e + 1) != u'=') {
                addToken(i, e + 1, Kind::function);
                i = e + 1;
                continue;
            }
            QString word = text(i, e);
            // Only the lookup is lowercased, so the word sets of a language that ignores case must
            // hold lower-case entries. The token's range does not change.
            if (l.ignoresCase)
                word = word.toLower();
            std::optional<Kind> kind;
            // The first match wins: "if (" is a keyword although a parenthesis follows, and a
            // capitalised name before a parenthesis is a class name rather than a function where
            // the language has capitalisedTypes. A word that fits nothing gets no token and keeps
            // the colour the text already has.
            if (l.keywords.contains(word))
                kind = Kind::keyword;
            else if (l.literals.contains(word))
                kind = Kind::literal;
            else if (l.types.contains(word))
                kind = Kind::type;
            else if (l.capitalisedTypes && at(i) >= u'A' && at(i) <= u'Z')
                kind = Kind::className;
            else if (nextNonBlank(e) == u'(')
                kind = Kind::function;
            if (kind)
                addToken(i, e, *kind);
            i = e;
            continue;
        }
        // 11. Anything else.
        ++i;
    }
}

void Scanner::scanJson()
{
    // The only construct this scanner leaves open is a block comment; strings end with their line.
    resume();
    if (!inCode())
        return;
    static const QSet<QString> literals { QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("null") };
    while (i < n) {
        const char16_t ch = at(i);
        if (isBlank(ch)) {
            ++i;
        } else if (ch == u'"') {
            const qsizetype s = i;
            ++i;
            while (i < n) {
                if (at(i) == u'\\') {
                    i += 2;
                } else if (at(i) == u'"') {
                    ++i;
                    break;
                } else {
                    ++i;
                }
            }
            // An escape at the very end of the line steps past it, so the cursor is brought back
            // before the token is made.
            i = std::min(i, n);
            // A string followed by a colon on the same line is a key: in "{"a": "b"}" the first
            // string becomes an attribute and the second stays a string.
            addToken(s, i, nextNonBlank(i) == u':' ? Kind::attribute : Kind::string);
        } else if (isDigit(ch)) {
            scanNumber();
        } else if (ch == u'-' && isDigit(at(i + 1))) {
            const qsizetype s = i;
            ++i;
            scanNumber();
            // scanNumber has just appended a token, since it started on a digit; that token is
            // widened to take in the minus. For "-12" at index 4 the range goes from start 5,
            // length 2 to start 4, length 3.
            tokens.last().range = { s, i - s };
        } else if (ch == u'/' && i + 1 < n) {
            // Comments are coloured too, for JSON dialects that allow them.
            if (at(i + 1) == u'/') {
                addToken(i, n, Kind::comment);
                i = n;
                return;
            }
            if (at(i + 1) == u'*') {
                const qsizetype s = i;
                i += 2;
                const int depth = scanBlockComment(QStringLiteral("/*"), QStringLiteral("*/"), 1);
                addToken(s, i, Kind::comment);
                if (depth > 0) {
                    state.inside = Inside::comment(QStringLiteral("*/"), depth);
                    return;
                }
            } else {
                ++i;
            }
        } else if (isWordStart(ch)) {
            qsizetype e = i;
            while (e < n && isWord(at(e)))
                ++e;
            // Words other than the three literals are passed over without a colour.
            if (literals.contains(text(i, e)))
                addToken(i, e, Kind::literal);
            i = e;
        } else {
            ++i;
        }
    }
}

void Scanner::markupAttributes()
{
    // Runs from behind a tag's name, or from the start of a line inside a tag, up to the closing
    // bracket. There the state returns to code and the caller goes on with the text behind the
    // tag.
    while (i < n) {
        const char16_t ch = at(i);
        if (isBlank(ch)) {
            ++i;
        } else if (ch == u'"' || ch == u'\'') {
            // Attribute values have no escapes, so the next quote of the same kind closes. Without
            // one the value takes the rest of the line, and the next line is read as attributes
            // again.
            const qsizetype close = line.indexOf(QChar(ch), i + 1);
            const qsizetype e = close >= 0 ? close + 1 : n;
            addToken(i, e, Kind::string);
            i = e;
        } else if (ch == u'/' && at(i + 1) == u'>') {
            addToken(i, i + 2, Kind::tag);
            i += 2;
            state.inside = Inside::code();
            return;
        } else if (ch == u'>') {
            addToken(i, i + 1, Kind::tag);
            ++i;
            state.inside = Inside::code();
            return;
        } else if (isLetter(ch) || ch == u'_' || ch == u'@' || ch == u':' || ch >= 0x80) {
            qsizetype e = i;
            while (e < n && (isWord(at(e)) || at(e) == u'-' || at(e) == u'.' || at(e) == u':' || at(e) == u'@'))
                ++e;
            addToken(i, e, Kind::attribute);
            i = e;
        } else {
            ++i;
        }
    }
    // Reached only when the line ends before the tag does; the next line then starts here again
    // through scanMarkup.
    state.inside = Inside::tag();
}

void Scanner::scanMarkup()
{
    static const QString open = QStringLiteral("<!--");
    static const QString close = QStringLiteral("-->");
    // Does the work of resume() itself, because this family can also continue an open tag. The two
    // tests stand in sequence: whatever remains behind a closed comment or tag goes to the loop
    // below, and if the line ended first, the loop does not run.
    if (state.inside.kind == Inside::Kind::comment) {
        const qsizetype end = line.indexOf(state.inside.close);
        if (state.inside.close.isEmpty() || end < 0) {
            addToken(0, n, Kind::comment);
            i = n;
            return;
        }
        i = end + state.inside.close.size();
        state.inside = Inside::code();
        addToken(0, i, Kind::comment);
    }
    if (state.inside.kind == Inside::Kind::tag)
        markupAttributes();
    while (i < n) {
        const char16_t ch = at(i);
        const char16_t next = at(i + 1);
        // Must come before the test for "<!", which would also accept a comment's opener and end
        // it at the first ">".
        if (matches(open, i)) {
            const qsizetype end = line.indexOf(close, i + open.size());
            if (end < 0) {
                addToken(i, n, Kind::comment);
                i = n;
                state.inside = Inside::comment(close, 1);
                return;
            }
            addToken(i, end + close.size(), Kind::comment);
            i = end + close.size();
        } else if (ch == u'<' && i + 1 < n && (next == u'?' || next == u'!')) {
            // Declarations and processing instructions, such as a doctype, run to the first ">" or
            // the end of the line.
            const qsizetype end = line.indexOf(u'>', i + 1);
            const qsizetype e = end >= 0 ? end + 1 : n;
            addToken(i, e, Kind::meta);
            i = e;
        } else if (ch == u'<' && i + 1 < n && (isLetter(next) || next == u'/' || next == u'_' || next >= 0x80)) {
            // The opening bracket, with its slash in an end tag, is one token and the name the
            // next. markupAttributes then takes the rest, closing bracket included, so end tags
            // need no path of their own.
            const qsizetype lead = next == u'/' ? 2 : 1;
            addToken(i, i + lead, Kind::tag);
            i += lead;
            qsizetype e = i;
            while (e < n && (isWord(at(e)) || at(e) == u'-' || at(e) == u'.' || at(e) == u':'))
                ++e;
            addToken(i, e, Kind::tagName);
            i = e;
            markupAttributes();
        } else if (ch == u'&' && i + 1 < n) {
            qsizetype e = i + 1;
            // A character reference has up to nine characters between "&" and ";". For "&amp;" the
            // loop stops at the semicolon after three and the token covers all five characters; a
            // bare "&" is skipped.
            while (e < n && e - i - 1 < 9 && (isLetter(at(e)) || isDigit(at(e)) || at(e) == u'_' || at(e) == u'#'))
                ++e;
            if (e < n && at(e) == u';') {
                addToken(i, e + 1, Kind::number);
                i = e + 1;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
}

void Scanner::scanCss()
{
    resume();
    if (!inCode())
        return;
    static const QSet<QString> atRules = [] {
        QSet<QString> set;
        for (const char *word : { "media", "import", "font-face", "keyframes", "supports", "page", "charset",
                 "namespace", "layer", "container", "mixin", "include", "extend", "use", "forward", "if", "else",
                 "each", "for", "function", "return", "while" })
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    // Tells selectors from declarations. Up to the line's last "{" words are read as selectors,
    // even inside an outer block, so a nested rule's "&:hover {" is not taken for a property.
    // Behind it, and with at least one brace open, they are read as declarations.
    const qsizetype lastBrace = line.lastIndexOf(u'{');
    // Set again by ";" and "{", and at the start of each line; cleared by a property, so a later
    // word before a colon in the same declaration is not taken for another one.
    bool propertyMayCome = true;
    const auto runOfWordOrDash = [&](qsizetype from) {
        while (from < n && (isWord(at(from)) || at(from) == u'-'))
            ++from;
        return from;
    };
    while (i < n) {
        const char16_t ch = at(i);
        const char16_t next = at(i + 1);
        if (isBlank(ch)) {
            ++i;
        } else if (ch == u'/' && next == u'*') {
            const qsizetype s = i;
            i += 2;
            const int depth = scanBlockComment(QStringLiteral("/*"), QStringLiteral("*/"), 1);
            addToken(s, i, Kind::comment);
            if (depth > 0) {
                state.inside = Inside::comment(QStringLiteral("*/"), depth);
                return;
            }
        } else if (language.id != QLatin1String("css") && ch == u'/' && next == u'/') {
            // Plain CSS has no line comments; the other languages of this family do.
            addToken(i, n, Kind::comment);
            i = n;
            return;
        } else if (ch == u';') {
            propertyMayCome = true;
            ++i;
        } else if (ch == u'{') {
            // The count lives in the state, so lines below know that they stand inside a block.
            ++state.braces;
            propertyMayCome = true;
            ++i;
        } else if (ch == u'}') {
            // Kept at 0 or above, so a stray closing brace does not spoil the count for the blocks
            // that follow.
            state.braces = std::max(0, state.braces - 1);
            ++i;
        } else if (ch == u'@' && isWordStart(next)) {
            const qsizetype e = runOfWordOrDash(i + 1);
            // The known rules, such as "@media", are keywords; any other at-word is taken for a
            // variable.
            addToken(i, e, atRules.contains(text(i + 1, e)) ? Kind::keyword : Kind::variable);
            i = e;
        } else if (ch == u'!' && QStringView(line).mid(i, 10).compare(u"!important", Qt::CaseInsensitive) == 0) {
            addToken(i, i + 10, Kind::keyword);
            i += 10;
        } else if (ch == u'"' || ch == u'\'') {
            const qsizetype s = i;
            ++i;
            while (i < n) {
                if (at(i) == u'\\') {
                    i += 2;
                } else if (at(i) == ch) {
                    ++i;
                    break;
                } else {
                    ++i;
                }
            }
            i = std::min(i, n);
            addToken(s, i, Kind::string);
        } else if (ch == u'$' && isWordStart(next)) {
            const qsizetype e = runOfWordOrDash(i + 1);
            addToken(i, e, Kind::variable);
            i = e;
        } else if (i > lastBrace && state.braces > 0) {
            // Colours are recognised only here. In a selector the same "#" introduces an id, which
            // the last branch handles.
            if (ch == u'#' && isHexDigit(next)) {
                qsizetype e = i + 1;
                while (e < n && isHexDigit(at(e)))
                    ++e;
                addToken(i, e, Kind::number);
                i = e;
            } else if (isDigit(ch) || ((ch == u'-' || ch == u'.') && isDigit(next))) {
                // Digits and points come first, then the unit: "-0.5em" and "50%" are one token
                // each.
                qsizetype e = isDigit(ch) ? i : i + 1;
                while (e < n && (isDigit(at(e)) || at(e) == u'.'))
                    ++e;
                while (e < n && (isLetter(at(e)) || at(e) == u'_' || at(e) == u'%' || at(e) >= 0x80))
                    ++e;
                addToken(i, e, Kind::number);
                i = e;
            } else if (isLetter(ch) || ch == u'_' || ch == u'-' || ch >= 0x80) {
                const qsizetype e = runOfWordOrDash(i);
                // In "color: red" the first word is the property because a colon follows; "red"
                // gets no token. A word directly before a parenthesis, such as "rgb(", is a
                // function.
                if (propertyMayCome && nextNonBlank(e) == u':') {
                    addToken(i, e, Kind::property);
                    propertyMayCome = false;
                } else if (at(e) == u'(' && e < n) {
                    addToken(i, e, Kind::function);
                }
                i = e;
            } else {
                ++i;
            }
        } else {
            if ((ch == u'#' || ch == u'.') && (isLetter(next) || next == u'_' || next == u'-' || next >= 0x80)) {
                const qsizetype e = runOfWordOrDash(i + 1);
                addToken(i, e, Kind::function);
                i = e;
            } else if (ch == u':') {
                // Steps over a pseudo-class or pseudo-element as a whole; otherwise "hover" in
                // "a:hover" would be coloured as a tag name.
                ++i;
                while (i < n && (isWord(at(i)) || at(i) == u':' || at(i) == u'-'))
                    ++i;
            } else if (isWordStart(ch)) {
                const qsizetype e = runOfWordOrDash(i);
                addToken(i, e, Kind::tagName);
                i = e;
            } else {
                ++i;
            }
        }
    }
}

void Scanner::scanYaml()
{
    static const QSet<QString> literals { QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("yes"),
        QStringLiteral("no"), QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("null"),
        QStringLiteral("~") };
    // Keeps numbers and literals from matching the start of a longer plain value: "10px" gets no
    // number token, while "10" and the "true" in "[true, 1]" are coloured.
    const auto endsValue
        = [&](qsizetype e) { return e >= n || isBlank(at(e)) || at(e) == u',' || at(e) == u']' || at(e) == u'}'; };
    // Reads each line for itself and leaves the state untouched. The fixed parts at the front come
    // first, in order: document marker, list dash, key. The loop further down then scans the
    // value.
    while (i < n && isBlank(at(i)))
        ++i;
    // Document markers count only in the first column.
    if (n > 0 && !isBlank(at(0)) && (line.startsWith(u"---") || line.startsWith(u"..."))) {
        addToken(0, 3, Kind::meta);
        i = 3;
    }
    if (at(i) == u'-' && i + 1 < n && isBlank(at(i + 1))) {
        i += 1;
        while (i < n && isBlank(at(i)))
            ++i;
    }
    // The key of a mapping entry.
    const qsizetype k = i;
    qsizetype keyEnd = -1;
    if ((at(k) == u'"' || at(k) == u'\'') && k < n) {
        // A quoted key may contain colons, so it is measured up to its closing quote instead of
        // the first colon.
        const qsizetype close = line.indexOf(QChar(at(k)), k + 1);
        if (close >= 0)
            keyEnd = close + 1;
    }
    if (keyEnd < 0) {
        keyEnd = k;
        while (
            keyEnd < n && at(keyEnd) != u':' && at(keyEnd) != u'#' && !(at(keyEnd) == u' ' && at(keyEnd + 1) == u'#'))
            ++keyEnd;
        // Remembers where the search ended, to notice below whether blanks were cut off before
        // that point.
        const qsizetype stop = keyEnd;
        while (keyEnd > k && isBlank(at(keyEnd - 1)))
            --keyEnd;
        // A blank between the key and its colon means no key.
        if (keyEnd != stop)
            keyEnd = -1;
    }
    if (keyEnd > k && at(keyEnd) == u':' && keyEnd < n && (keyEnd + 1 == n || isBlank(at(keyEnd + 1)))) {
        addToken(k, keyEnd, Kind::attribute);
        i = keyEnd + 1;
    }
    while (i < n) {
        const char16_t ch = at(i);
        const char16_t next = at(i + 1);
        if (isBlank(ch)) {
            ++i;
        } else if (ch == u'!' && next == u'!') {
            qsizetype e = i + 2;
            while (e < n && isWord(at(e)))
                ++e;
            addToken(i, e, Kind::type);
            i = e;
        } else if (ch == u'"' || ch == u'\'') {
            const qsizetype s = i;
            ++i;
            // Double quotes know backslash escapes, single quotes do not. The result is ignored
            // because a string is not carried to the next line here.
            scanString(QString(QChar(ch)), ch == u'"');
            addToken(s, i, Kind::string);
        } else if (ch == u'#' && (i == 0 || isBlank(at(i - 1)))) {
            addToken(i, n, Kind::comment);
            i = n;
            return;
        } else if ((ch == u'&' || ch == u'*') && i + 1 < n && isWord(next)) {
            // Anchors and aliases, as in "&base" and "*base".
            qsizetype e = i + 1;
            while (e < n && (isWord(at(e)) || at(e) == u'-'))
                ++e;
            addToken(i, e, Kind::variable);
            i = e;
        } else if (isDigit(ch) || (ch == u'-' && isDigit(next))) {
            qsizetype e = i + 1;
            while (e < n && (isDigit(at(e)) || at(e) == u'.' || at(e) == u'_'))
                ++e;
            if (endsValue(e))
                addToken(i, e, Kind::number);
            i = e;
        } else if (isLetter(ch) || ch == u'_' || ch == u'~' || ch >= 0x80) {
            qsizetype e = i;
            while (e < n && (isWord(at(e)) || at(e) == u'~'))
                ++e;
            // Compared in lower case, so "True" and "NULL" count as literals too.
            if (literals.contains(text(i, e).toLower()) && endsValue(e))
                addToken(i, e, Kind::literal);
            i = e;
        } else {
            ++i;
        }
    }
}

void Scanner::scanIni()
{
    // Takes up a triple-quoted string left open by an earlier line.
    resume();
    if (!inCode())
        return;
    static const QSet<QString> literals { QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("on"),
        QStringLiteral("off"), QStringLiteral("yes"), QStringLiteral("no") };
    while (i < n && isBlank(at(i)))
        ++i;
    if (i >= n)
        return;
    const qsizetype g = i;
    // At the start of a line either sign makes the whole line a comment; further on, the loop
    // below asks for a blank before it.
    if (at(g) == u'#' || at(g) == u';') {
        addToken(g, n, Kind::comment);
        i = n;
        return;
    }
    if (at(g) == u'[') {
        qsizetype e = line.indexOf(u']', g);
        if (e < 0) {
            e = n;
        } else {
            // Takes repeated closing brackets along, so "[[item]]" is one token.
            while (e < n && at(e) == u']')
                ++e;
        }
        addToken(g, e, Kind::section);
        i = e;
    } else {
        // The key reaches to the first ":" or "=". A line without either has no key, and i stays
        // at its start, so all of it is scanned as a value.
        qsizetype p = g;
        while (p < n && at(p) != u':' && at(p) != u'=')
            ++p;
        if (p < n) {
            if (p > g) {
                qsizetype e = p;
                // Blanks before the separator are left out of the key: "name = x" gives "name".
                while (e > g && isBlank(at(e - 1)))
                    --e;
                addToken(g, e, Kind::attribute);
            }
            i = p + 1;
        }
    }
    while (i < n) {
        const char16_t ch = at(i);
        const char16_t next = at(i + 1);
        if (isBlank(ch)) {
            ++i;
        } else if ((ch == u'#' || ch == u';') && i > 0 && isBlank(at(i - 1))) {
            addToken(i, n, Kind::comment);
            i = n;
            return;
        } else if ((ch == u'"' || ch == u'\'') && next == ch && at(i + 2) == ch) {
            // Tested before the single quote, which would read the first two of three quotes as an
            // empty string. Only this form continues on the next line, and the double-quoted one
            // knows escapes.
            const qsizetype s = i;
            const QString close(3, QChar(ch));
            i += 3;
            const bool closed = scanString(close, ch == u'"');
            addToken(s, i, Kind::string);
            if (!closed) {
                state.inside = Inside::string(close, ch == u'"');
                return;
            }
        } else if (ch == u'"' || ch == u'\'') {
            const qsizetype s = i;
            ++i;
            scanString(QString(QChar(ch)), ch == u'"');
            addToken(s, i, Kind::string);
        } else if (isDigit(ch) || ((ch == u'+' || ch == u'-') && isDigit(next))) {
            // A sign is stepped over and left uncoloured; the number token starts at its first
            // digit.
            if (!isDigit(ch))
                ++i;
            scanNumber();
        } else if (isWordStart(ch)) {
            qsizetype e = i;
            while (e < n && isWord(at(e)))
                ++e;
            if (literals.contains(text(i, e).toLower()))
                addToken(i, e, Kind::literal);
            i = e;
        } else {
            ++i;
        }
    }
}

void Scanner::scanDiff()
{
    qsizetype e = n;
    // Line-break characters are left out of the token. A line with nothing else ends here, so
    // rest[0] below has a character to read.
    while (e > 0 && (at(e - 1) == u'\r' || at(e - 1) == u'\n'))
        --e;
    if (e == 0)
        return;
    const QStringView rest = QStringView(line).left(e);
    std::optional<Kind> kind;
    // File and hunk headers are tested first; otherwise "+++ b/main.c" would count as an added
    // line and "--- a/main.c" as a deleted one.
    for (const char16_t *prefix : { u"+++", u"---", u"@@", u"diff ", u"index " }) {
        if (rest.startsWith(QStringView(prefix))) {
            kind = Kind::meta;
            break;
        }
    }
    // ">" and "<" mark added and removed lines in the plain diff format.
    if (!kind && (rest[0] == u'+' || rest[0] == u'>'))
        kind = Kind::addition;
    else if (!kind && (rest[0] == u'-' || rest[0] == u'<'))
        kind = Kind::deletion;
    if (kind)
        addToken(0, e, *kind);
    i = n;
}

using Palette = std::array<QColor, qhAllCodeTokenKinds.size()>;

QColor fromHex(const char *hex)
{
    bool ok = false;
    const QString digits = QString::fromLatin1(hex).mid(1);
    const uint value = digits.toUInt(&ok, 16);
    // Text without readable digits, the empty string included, gives mid grey.
    const uint rgb = ok && !digits.isEmpty() ? value : 0x808080;
    return QColor::fromRgbF(
        float(((rgb >> 16) & 0xff) / 255.0), float(((rgb >> 8) & 0xff) / 255.0), float((rgb & 0xff) / 255.0), 1.0f);
}

Palette makePalette(const std::array<const char *, qhAllCodeTokenKinds.size()> &hex)
{
    Palette palette;
    for (size_t k = 0; k < hex.size(); ++k)
        palette[k] = fromHex(hex[k]);
    return palette;
}

} // namespace

namespace QHCodeHighlighter {

ScanResult scan(const QString &text, const std::optional<QString> &languageID, const QHCodeLineState &start)
{
    // Without a known language the line gets no tokens and the start state goes back as it came,
    // so a chain of lines stays intact.
    if (!languageID)
        return { {}, start };
    const auto &table = QHCodeLanguage::table();
    const auto found = table.constFind(*languageID);
    if (found == table.constEnd())
        return { {}, start };
    // The scanner refers to the caller's text and the table's entry, both of which outlast this
    // call; the start state is copied and changed in place.
    Scanner scanner { text, *found, start, {} };
    switch (found->family) {
    case Family::code:
        scanner.scanCode();
        break;
    case Family::json:
        scanner.scanJson();
        break;
    case Family::markup:
        scanner.scanMarkup();
        break;
    case Family::css:
        scanner.scanCss();
        break;
    case Family::yaml:
        scanner.scanYaml();
        break;
    case Family::ini:
        scanner.scanIni();
        break;
    case Family::diff:
        scanner.scanDiff();
        break;
    }
    return { std::move(scanner.tokens), std::move(scanner.state) };
}

QHCodeLineState endState(const QString &text, const std::optional<QString> &languageID, const QHCodeLineState &start)
{
    // A full scan whose tokens are dropped, for callers that only need to know how the next line
    // begins.
    return scan(text, languageID, start).end;
}

void colour(
    QHMutableAttributedString &text, const std::optional<QString> &languageID, const QHCodeLineState &start, bool dark)
{
    if (!languageID)
        return;
    const qsizetype length = text.length();
    for (const QHCodeToken &token : scan(text.string(), languageID, start).tokens) {
        // Adds nothing but the foreground colour, so fonts and other attributes of the text
        // remain; a token reaching past the text is left out.
        if (token.range.end() <= length)
            text.addAttribute(QHTextAttributes::foregroundColor(), colour(token.kind, dark), token.range);
    }
}

QColor colour(QHCodeTokenKind kind, bool dark)
{
    // In the order of the kinds.
    static const Palette light
        = makePalette({ "#ad3da4", "#5c2699", "#ad3da4", "#1c00cf", "#c41a16", "#707f8c", "#326d74", "#3f6e74",
            "#3f6e74", "#836c28", "#643820", "#3f6e74", "#326d74", "#ad3da4", "#1e7b34", "#c41a16", "#326d74" });
    static const Palette night
        = makePalette({ "#ff7ab2", "#dabaff", "#ff7ab2", "#d0bf69", "#ff8170", "#7f8c98", "#78c2b3", "#acf2e4",
            "#acf2e4", "#d0bf69", "#ffa14f", "#acf2e4", "#78c2b3", "#ff7ab2", "#acf2e4", "#ff8170", "#78c2b3" });
    // The kind's numeric value is the index into both palettes, so a kind that is added or moved
    // needs the same change in each table. A value outside them gives grey.
    const size_t index = static_cast<size_t>(kind);
    if (index >= light.size())
        return fromHex("");
    return dark ? night[index] : light[index];
}

const QHCodeLanguage *language(const QString &name)
{
    // Names are compared in lower case. An alias is followed once, so it must lead directly to an
    // id of the table.
    QString id = name.toLower();
    const auto &aliases = QHCodeLanguage::aliases();
    if (const auto alias = aliases.constFind(id); alias != aliases.constEnd())
        id = *alias;
    const auto &table = QHCodeLanguage::table();
    const auto found = table.constFind(id);
    // Points to the table's own entry, or is null for a name that is neither an id nor an alias.
    return found == table.constEnd() ? nullptr : &*found;
}

std::optional<QString> languageID(const QString &fenceLine)
{
    qsizetype k = 0;
    const qsizetype n = fenceLine.size();
    while (k < n && (fenceLine[k] == u' ' || fenceLine[k] == u'\t'))
        ++k;
    // A line that does not begin with a fence character after its blanks names no language.
    if (k >= n || (fenceLine[k] != u'`' && fenceLine[k] != u'~'))
        return std::nullopt;
    const QChar fence = fenceLine[k];
    while (k < n && fenceLine[k] == fence)
        ++k;
    while (k < n && (fenceLine[k] == u' ' || fenceLine[k] == u'\t'))
        ++k;
    qsizetype e = k;
    // The name ends at white space, "{" or ",": "~~~ js,numbered" yields "js". What follows it is
    // ignored.
    while (e < n && !fenceLine[e].isSpace() && fenceLine[e] != u'{' && fenceLine[e] != u',')
        ++e;
    const QString word = fenceLine.mid(k, e - k).toLower();
    if (word.isEmpty())
        return std::nullopt;
    // Returns the table's id instead of the word as written, so an alias and its language give the
    // same result.
    if (const QHCodeLanguage *found = language(word))
        return found->id;
    return std::nullopt;
}

} // namespace QHCodeHighlighter
