// The delimiter decisions are answered from a table built once per line. This checks every
// answer against a direct, scalar-by-scalar reading of the rules over many generated lines.

#include "QHCore/Lexer/Lexer.h"
#include "QHCore/Lexer/QHLineSeparators.h"
#include "QHPlatform/QHUnicode.h"

#include <gtest/gtest.h>

#include <random>

// Puts the same delimiter questions to the lexer and to a plain reading of the rules, so that a
// test can compare the answers. The probe holds one text twice, inside the lexer and as an array
// of scalars, and a position means the same scalar in both. The forwarding calls ask the lexer;
// the direct ones walk the array, and the two closer searches build on the single-marker checks
// and on skip. The lexer keeps a line start, so moveToLineOf has to run before it is asked about a
// position on another line.
class LexerDelimiterProbe {
public:
    explicit LexerDelimiterProbe(const QString &text)
        : lexer(text, QHProjectTermsSnapshot::defaultSnapshot())
        , s(QHUnicode::toScalars(text))
    {
    }

    void moveToLineOf(qsizetype p)
    {
        qsizetype start = p;
        while (start > 0 && !QHUnicode::isNewline(s[static_cast<size_t>(start - 1)]))
            --start;
        lexer.m_lineStart = start;
    }
    bool canOpen(qsizetype p) { return lexer.canOpen(p); }
    bool canClose(qsizetype p) { return lexer.canClose(p); }
    bool hasEmphasisCloser(qsizetype p) { return lexer.hasEmphasisCloser(p); }
    bool hasDoubleCloser(qsizetype p, char32_t c) { return lexer.hasDoubleCloser(p, c); }

    // The direct reading.
    qsizetype size() const { return static_cast<qsizetype>(s.size()); }
    char32_t at(qsizetype p) const { return p >= 0 && p < size() ? s[static_cast<size_t>(p)] : 0; }
    static bool special(char32_t c) { return QStringView(u"`~*:[#(!=@").contains(QChar(static_cast<char16_t>(c))); }
    // A star is kept out of punctuation, so in directCanOpen a star after a marker counts as
    // ordinary content: in "**" the first one can open.
    static bool punct(char32_t c) { return c != U'*' && QHUnicode::isPunctuation(c); }

    // Returns -1 for "line start", else the scalar position found by the walk back.
    qsizetype walkBack(qsizetype p) const
    {
        qsizetype i = p;
        while (i > 0) {
            --i;
            if (!special(at(i)))
                return i;
        }
        return 0;
    }

    bool directCanOpen(qsizetype p) const
    {
        const qsizetype i = walkBack(p);
        bool lineStart = p == 0 || i == 0 || QHUnicode::isNewline(at(i));
        const char32_t b = lineStart ? 0 : at(i);
        const bool permissive = lineStart || punct(b) || QHUnicode::isWhitespace(b);
        qsizetype q = p;
        while (q < size()) {
            if (!special(at(q)))
                return false;
            ++q;
            if (q >= size())
                return true;
            const char32_t m = at(q);
            if (QHUnicode::isWhitespace(m))
                return false;
            if (punct(m)) {
                // After ordinary text, punctuation alone does not let a marker open; the loop goes
                // on only if that punctuation is itself a marker. In "xa~.b" the tilde fails at
                // the full stop, while in "xa~[b" it passes the bracket and opens at "b".
                if (permissive)
                    return true;
                continue;
            }
            return !QHUnicode::isNewline(m);
        }
        return false;
    }

    // Looks only at what precedes the run of markers. At position 0 nothing precedes it, so the
    // marker is judged by itself and can close, whereas one right after a newline cannot.
    bool directCanClose(qsizetype p) const
    {
        const char32_t c = at(walkBack(p));
        return !(QHUnicode::isWhitespace(c) || QHUnicode::isNewline(c));
    }

    // Returns the last position of the construct that starts at q, or q itself when there is none
    // before the line ends. Callers go on from there, so stars inside code or link targets are not
    // counted. An opening parenthesis has no branch and comes back unmoved.
    qsizetype skip(qsizetype q) const
    {
        const char32_t c = at(q);
        const auto stop = [this](qsizetype i) { return i >= size() || QHUnicode::isNewline(at(i)); };
        if (c == U'[' && at(q + 1) == U'[') {
            for (qsizetype i = q;; ++i) {
                if (i != q && stop(i))
                    return q;
                if (at(i + 1) == U']')
                    return i + 1;
            }
        }
        if (c == U'[') {
            qsizetype from = q;
            for (qsizetype i = q;; ++i) {
                if (stop(i))
                    return q;
                if (at(i) == U'(')
                    from = i + 1;
                if (at(i + 1) == U')') {
                    QString target;
                    for (qsizetype k = from; k <= i; ++k)
                        target += QHUnicode::fromScalars(std::u32string(1, at(k)));
                    return QHLinkText::isValidURL(target) ? i + 1 : q;
                }
            }
        }
        if (c == U'`') {
            for (qsizetype i = q;; ++i) {
                if (i != q && stop(i))
                    return q;
                if (at(i + 1) == U'`')
                    return i + 1;
            }
        }
        if (c == U'!' && at(q + 1) == U'[') {
            for (qsizetype i = q + 2;; ++i) {
                if (stop(i))
                    return q;
                if (at(i) == U']' && at(i + 1) == U'(') {
                    for (qsizetype k = i + 2;; ++k) {
                        if (stop(k))
                            return q;
                        if (at(k) == U')')
                            return k;
                    }
                }
            }
        }
        return q;
    }

    bool directEmphasisCloser(qsizetype from) const
    {
        int depth = 0;
        if (from >= size())
            return false;
        qsizetype q = from;
        for (;;) {
            if (QHUnicode::isNewline(at(q)))
                return false;
            if (QStringView(u"!([`").contains(QChar(static_cast<char16_t>(at(q)))))
                q = skip(q);
            // Pairs are stepped over whole, so they neither open nor close single emphasis; "***"
            // leaves one star to judge.
            if (at(q) == U'*' && at(q + 1) == U'*') {
                q += 2;
                if (q >= size())
                    return false;
                continue;
            }
            if (at(q) == U'*') {
                // Closing is tried before opening. From 0 in "a *b* c*", the star at 2 raises the
                // depth to 1, the one at 4 lowers it to 0 and the one at 7 is the closer.
                if (directCanClose(q)) {
                    if (depth == 0)
                        return true;
                    --depth;
                } else if (directCanOpen(q)) {
                    ++depth;
                }
            }
            ++q;
            if (q >= size())
                return false;
        }
    }

    bool directDoubleCloser(qsizetype from, char32_t c) const
    {
        int depth = 0;
        // Moves one scalar at a time, so overlapping pairs each count: in "x ~~~b" the pairs at 2
        // and 3 both open, giving depth 2.
        for (qsizetype q = from; q < size(); ++q) {
            if (QHUnicode::isNewline(at(q)))
                return false;
            if (QStringView(u"!([`").contains(QChar(static_cast<char16_t>(at(q)))))
                q = skip(q);
            if (at(q) == c && at(q + 1) == c) {
                if (directCanClose(q)) {
                    if (depth == 0)
                        return true;
                    --depth;
                } else if (directCanOpen(q)) {
                    ++depth;
                }
            }
        }
        return false;
    }

    Lexer lexer;
    std::u32string s;
};

TEST(LexerDelimiterTable, AgreesWithDirectReadingOnGeneratedLines)
{
    const std::u32string alphabet = U"**~~==::[]()`!ab .,\n#@";
    // The fixed seed and plain remainders give the same lines on every run, so a failure can be
    // repeated.
    std::mt19937 rng(20240105);
    int compared = 0;
    for (int round = 0; round < 4000; ++round) {
        const int length = 1 + static_cast<int>(rng() % 24);
        std::u32string scalars;
        for (int i = 0; i < length; ++i)
            scalars.push_back(alphabet[rng() % alphabet.size()]);
        if (rng() % 8 == 0)
            scalars += U"[x](https://example.com/*)";
        const QString text = QHUnicode::fromScalars(scalars);
        LexerDelimiterProbe probe(text);
        for (qsizetype p = 0; p < probe.size(); ++p) {
            const char32_t c = probe.at(p);
            if (QHUnicode::isNewline(c))
                continue;
            probe.moveToLineOf(p);
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(p));
            // The direct reading answers false for anything but a marker, and its own searches ask
            // only at markers, so canOpen is compared just there.
            if (LexerDelimiterProbe::special(c)) {
                ASSERT_EQ(probe.canOpen(p), probe.directCanOpen(p));
            }
            ASSERT_EQ(probe.canClose(p), probe.directCanClose(p));
            ASSERT_EQ(probe.hasEmphasisCloser(p), probe.directEmphasisCloser(p));
            for (char32_t marker : {U'*', U'~', U'=', U':'})
                ASSERT_EQ(probe.hasDoubleCloser(p, marker), probe.directDoubleCloser(p, marker));
            ++compared;
        }
    }
    // Guards against a loop that compares next to nothing; about 60,000 positions are expected.
    EXPECT_GT(compared, 10000);
}

TEST(LexerDelimiterTable, LongDelimiterLinesLexLikeShortOnes)
{
    // Thousands of delimiters in one line: every star but the pairs' own stays text.
    const QString stars(5000, u'*');
    const QList<LToken> tokens = Lexer::tokens(stars);
    EXPECT_EQ(Lexer::describe(tokens), stars);
    const QString words = QStringLiteral("*") + QStringLiteral("a [b] `c` ").repeated(2000) + QStringLiteral("e*");
    const QList<LToken> wordTokens = Lexer::tokens(words);
    EXPECT_EQ(Lexer::describe(wordTokens), words);
    // The opening star's partner is the last of 20,003 characters, beyond 2,000 bracket pairs and
    // 2,000 code spans, and must still be found.
    EXPECT_EQ(wordTokens[1].kind, LToken::Kind::leftEmphasis);
}
