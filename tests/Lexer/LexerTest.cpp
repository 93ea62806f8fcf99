/*
 * Pins down how the lexer splits text by comparing its tokens, printed as one string, with a
 * string written out by hand. The tables hold pairs of input and expected output; a shared loop
 * lexes each input, prints the tokens and compares, so where a piece of plain text is cut counts
 * as much as which constructs are found. The tests after the tables look at what a printed list
 * can't show: how tokens compare with each other, what text they turn back into, and how the
 * project terms affect task metadata.
 */
#include "QHCore/Lexer/Lexer.h"

#include <gtest/gtest.h>

namespace {

// Comparing printed text is needed because == on tokens is no test of content: two string tokens
// with the same text are unequal, and two tabLevel tokens with different numbers are equal. The
// printed form keeps both text and number.
QString dump(const QList<LToken> &tokens)
{
    QStringList parts;
    for (const LToken &token : tokens)
        parts.append(token.debugString());
    return parts.join(QLatin1String(", "));
}

// The input is read as UTF-8. The expected text must match the debugString form to the letter,
// with a comma and a space between tokens.
struct LexCase {
    const char *input;
    const char *expected;
};

void expectTokens(const LexCase *begin, const LexCase *end)
{
    // The range is half open, so end is not read. A mismatch doesn't stop the loop; the input is
    // added to the message because the line reported is the same for each row.
    for (const LexCase *c = begin; c != end; ++c) {
        const QString input = QString::fromUtf8(c->input);
        // A new lexer for each row keeps any state of one input from reaching the next.
        Lexer lexer(input, QHProjectTermsSnapshot::defaultSnapshot());
        EXPECT_EQ(dump(lexer.lex()).toStdString(), std::string(c->expected)) << "input: " << c->input;
    }
}

} // namespace

// A line that holds something starts with a tabLevel token, even at level 0. Empty input gives end
// alone, and a closing line break, as in "# \n", adds no tabLevel after its eol.
TEST(Lexer, LineStructure)
{
    // Two spaces count as one tab, so "\t  - item" is level 2. A heading takes at most six hashes;
    // with seven the line is text, cut after the sixth. A number of 0, or one too large for 64
    // bits, makes no ordered item. "\r\n" counts as two line ends with an empty line between them,
    // hence the extra tabLevel(0) and eol.
    static const LexCase cases[] = {
        {"", "end"},
        {"a", "tabLevel(0), string(a), end"},
        {"# Title", "tabLevel(0), heading(1), string(Title), end"},
        {"#tag", "tabLevel(0), tag(#tag), end"},
        {"# \n", "tabLevel(0), string(# ), eol, end"},
        {"#", "tabLevel(0), string(#), end"},
        {"## Two", "tabLevel(0), heading(2), string(Two), end"},
        {"###### x", "tabLevel(0), heading(6), string(x), end"},
        {"####### x", "tabLevel(0), string(######), string(# x), end"},
        {"\t\t- item", "tabLevel(2), unordered(-), string(item), end"},
        {"  - item", "tabLevel(1), unordered(-), string(item), end"},
        {"\t  - item", "tabLevel(2), unordered(-), string(item), end"},
        {"* star", "tabLevel(0), unordered(*), string(star), end"},
        {"+ item", "tabLevel(0), string(+ item), end"},
        {"1. First", "tabLevel(0), ordered(1), string(First), end"},
        {"0. x", "tabLevel(0), string(0. x), end"},
        {"12.5", "tabLevel(0), string(12.5), end"},
        {"99999999999999999999. x", "tabLevel(0), string(99999999999999999999. x), end"},
        {"> quote", "tabLevel(0), blockQuote(>), string( quote), end"},
        {"> [!note] Title", "tabLevel(0), admonition(>, NOTE), string( Title), end"},
        {"> > [!Warning]", "tabLevel(0), admonition(> >, WARNING), end"},
        {"> [!idea]", "tabLevel(0), blockQuote(>), string( ), string([), string(!), string(idea]), end"},
        {">>", "tabLevel(0), blockQuote(>>), end"},
        {">>quote", "tabLevel(0), string(>>), string(quote), end"},
        {"```js", "tabLevel(0), codeBlockFence(js), end"},
        {"```\ncode", "tabLevel(0), codeBlockFence(), eol, tabLevel(0), string(code), end"},
        {"  ```js", "tabLevel(1), codeBlockFence(js), end"},
        {"\t```js", "tabLevel(1), string(``), string(`), string(js), end"},
        {"|a|b|", "tabLevel(0), string(|), string(a|b|), end"},
        {"a\r\nb", "tabLevel(0), string(a), eol, tabLevel(0), eol, tabLevel(0), string(b), end"},
        {"a\u2028b", "tabLevel(0), string(a), eol, tabLevel(0), string(b), end"},
    };
    expectTokens(std::begin(cases), std::end(cases));
}

// A task box needs a blank or the end of the input after it, so "- [X]" is a task and "- [x]a" is
// text. Metadata is read on task lines alone, and a line break ends that: in "- [ ] a\ndue:x" the
// second line is plain text.
TEST(Lexer, TaskBoxesAndMetadata)
{
    // Text that begins like a keyword but isn't metadata comes out in pieces, such as string(d),
    // string(one) for "done". A blank right after the colon also rules metadata out.
    static const LexCase cases[] = {
        {"- [ ] a", "tabLevel(0), task, string(a), end"},
        {"- [x] later", "tabLevel(0), doneTask, string(later), end"},
        {"- [x] done", "tabLevel(0), doneTask, string(d), string(one), end"},
        {"- [X]", "tabLevel(0), doneTask, end"},
        {"- [/] a", "tabLevel(0), inProgressTask, string(a), end"},
        {"- [-] a", "tabLevel(0), cancelledTask, string(a), end"},
        {"- [x]a", "tabLevel(0), string(-), string( ), string([), string(x]a), end"},
        {"- [link](target)", "tabLevel(0), string(-), string( ), bracket(link), url(target), end"},
        {"- [ ] call due:2024-01-31 priority:high",
            "tabLevel(0), task, string(call ), taskMeta(due, 2024-01-31), string( ), taskMeta(priority, high), end"},
        {"- [ ] x project:Home", "tabLevel(0), task, string(x ), taskMeta(project, Home), end"},
        {"- [ ] r repeat:weekly scheduled:2024-02-01 contexts:a,b context:c done:2024-01-01",
            "tabLevel(0), task, string(r ), taskMeta(repeat, weekly), string( ), taskMeta(scheduled, 2024-02-01), "
            "string( ), taskMeta(contexts, a,b), string( ), taskMeta(context, c), string( ), taskMeta(done, 2024-01-01), end"},
        {"- [ ] due: 2024-01-01", "tabLevel(0), task, string(d), string(ue), string(: 2024-01-01), end"},
        {"due:2024-01-31", "tabLevel(0), string(due), string(:2024-01-31), end"},
        {"- [ ] do the dishes", "tabLevel(0), task, string(d), string(o the dishes), end"},
        {"- [ ] a\ndue:x", "tabLevel(0), task, string(a), eol, tabLevel(0), string(due), string(:x), end"},
    };
    expectTokens(std::begin(cases), std::end(cases));
}

// These rows cover constructs inside a line and the near misses that must stay text.
TEST(Lexer, InlineConstructs)
{
    // A date needs exactly eight digits and no letter before the @. A tag may be followed by a
    // blank, a full stop or the end, but a comma or an underscore turns it into text. An image may
    // have an empty alt text, while an empty target or an empty back link is not accepted. A
    // backslash escapes nothing: it stays in the text and the star after it still counts.
    static const LexCase cases[] = {
        {"see [[Other note]]", "tabLevel(0), string(see ), backLink(Other note), end"},
        {"[[a[b]]", "tabLevel(0), string([), string([), string(a), string([), string(b]]), end"},
        {"[[]]", "tabLevel(0), string([), string([), string(]]), end"},
        {"![](pic.png)", "tabLevel(0), image(), url(pic.png), end"},
        {"![alt](a b)", "tabLevel(0), image(alt), url(a b), end"},
        {"x [t](u) y", "tabLevel(0), string(x ), bracket(t), url(u), string( y), end"},
        {"[t]()", "tabLevel(0), bracket(t), string((), string()), end"},
        {"a `code` b", "tabLevel(0), string(a ), inlineCode(code), string( b), end"},
        {"a ``b", "tabLevel(0), string(a ), string(``), string(b), end"},
        {"a `", "tabLevel(0), string(a ), string(`), end"},
        {"note[^1] here", "tabLevel(0), string(note), footnoteRef(1), string( here), end"},
        {"[^1]: def", "tabLevel(0), footnoteRef(1), string(: def), end"},
        {"[^]: x", "tabLevel(0), string([), string(^]), string(: x), end"},
        {"x #tag, y", "tabLevel(0), string(x ), string(#tag), string(, y), end"},
        {"x #tag y", "tabLevel(0), string(x ), tag(#tag), string( y), end"},
        {"x #tag.", "tabLevel(0), string(x ), tag(#tag), string(.), end"},
        {"x #my_tag", "tabLevel(0), string(x ), string(#my), string(_tag), end"},
        {"x #projects/Acme-1", "tabLevel(0), string(x ), tag(#projects/Acme-1), end"},
        {"a#b", "tabLevel(0), string(a), string(#b), end"},
        {"on @20240105", "tabLevel(0), string(on ), dateRef(@20240105), end"},
        {"on @2024010", "tabLevel(0), string(on ), string(@2024010), end"},
        {"on @202401051", "tabLevel(0), string(on ), string(@202401051), end"},
        {"a@20240105", "tabLevel(0), string(a), string(@20240105), end"},
        {"@20240105", "tabLevel(0), dateRef(@20240105), end"},
        {"a <!-- note --> b", "tabLevel(0), string(a ), htmlComment( note ), string( b), end"},
        {"<!---->", "tabLevel(0), htmlComment(), end"},
        {"<!-- open", "tabLevel(0), string(<), string(!), string(-- open), end"},
        {"a \\*b\\*", "tabLevel(0), string(a \\), leftEmphasis, string(b\\), rightEmphasis, end"},
    };
    expectTokens(std::begin(cases), std::end(cases));
}

// An opener without a partner on its own line falls back to text, as "*a\nb*" shows.
TEST(Lexer, DelimiterMatching)
{
    // A star with a blank before it doesn't close, so "a *b *c" has no emphasis. Stars inside
    // inline code or a back link are not matched with those outside. Pairs may cross: in "*a **b*
    // c**" the emphasis ends while the bold is still open, so a reader of the tokens can't count
    // on proper nesting.
    static const LexCase cases[] = {
        {"**bold**", "tabLevel(0), leftBold, string(bold), rightBold, end"},
        {"*it*", "tabLevel(0), leftEmphasis, string(it), rightEmphasis, end"},
        {"**no closer", "tabLevel(0), string(*), string(*no closer), end"},
        {"a * b * c", "tabLevel(0), string(a ), string(* b ), string(* c), end"},
        {"a *b *c", "tabLevel(0), string(a ), string(*b ), string(*c), end"},
        {"~~gone~~", "tabLevel(0), leftStrikethrough, string(gone), rightStrikethrough, end"},
        {"==marked==", "tabLevel(0), leftHighlight, string(marked), rightHighlight, end"},
        {"::old::", "tabLevel(0), legacyLeftHighlight, string(old), legacyRightHighlight, end"},
        {"~one~", "tabLevel(0), string(~one), string(~), end"},
        {"=x=", "tabLevel(0), string(=x), string(=), end"},
        {"*a [b*](https://example.com)", "tabLevel(0), string(*a ), bracket(b*), url(https://example.com), end"},
        {"*a [b*](note)", "tabLevel(0), leftEmphasis, string(a ), bracket(b*), url(note), end"},
        {"*a `x*` b*", "tabLevel(0), leftEmphasis, string(a ), inlineCode(x*), string( b), rightEmphasis, end"},
        {"***both***", "tabLevel(0), leftEmphasis, leftBold, string(both), rightBold, rightEmphasis, end"},
        {"*a\nb*", "tabLevel(0), string(*a), eol, tabLevel(0), string(b), string(*), end"},
        {"*a **b* c**", "tabLevel(0), leftEmphasis, string(a ), leftBold, string(b), rightEmphasis, string( c), rightBold, end"},
        {"*a [[b*]] c*", "tabLevel(0), leftEmphasis, string(a ), backLink(b*), string( c), rightEmphasis, end"},
        {"x: y:: z", "tabLevel(0), string(x), string(: y), string(:), string(: z), end"},
    };
    expectTokens(std::begin(cases), std::end(cases));
}

// Equality ignores payload and side, and several kinds are unequal even to themselves. Searching a
// token list with == or contains therefore can't find a string, an eol or a task.
TEST(Lexer, TokenEqualityComparesKinds)
{
    const auto make = [](LToken::Kind kind) { return LToken::make(kind); };
    using K = LToken::Kind;
    EXPECT_TRUE(make(K::leftBold) == make(K::rightBold));
    EXPECT_TRUE(make(K::rightStrikethrough) == make(K::leftStrikethrough));
    EXPECT_TRUE(LToken::withNumber(K::tabLevel, 1) == LToken::withNumber(K::tabLevel, 3));
    EXPECT_TRUE(make(K::end) == make(K::end));
    EXPECT_TRUE(make(K::ignore) == make(K::ignore));
    EXPECT_FALSE(LToken::withText(K::string, "a") == LToken::withText(K::string, "a"));
    EXPECT_FALSE(make(K::eol) == make(K::eol));
    EXPECT_FALSE(make(K::task) == make(K::task));
    EXPECT_FALSE(make(K::leftBold) == make(K::leftEmphasis));
    EXPECT_FALSE(make(K::end) == make(K::ignore));
}

// Turning tokens back into text restores the input except for two spellings: the box [X] becomes
// [x], and the admonition name tip becomes TIP. Leading zeros, as in 007, survive.
TEST(Lexer, TextFormsRebuildTheText)
{
    const QString text = QStringLiteral("# T\n\t- [X] a due:2024-01-01 #t\n007. x\n> [!tip] **b** ==h== ~~s~~ ::l::\n"
                                        "```js\n![i](p.png) [l](u) [[w]] `c` [^1] <!--c--> @20240101");
    const QString expected = QStringLiteral("# T\n\t- [x] a due:2024-01-01 #t\n007. x\n> [!TIP] **b** ==h== ~~s~~ ::l::\n"
                                            "```js\n![i](p.png) [l](u) [[w]] `c` [^1] <!--c--> @20240101");
    EXPECT_EQ(Lexer::describe(Lexer::tokens(text)), expected);
}

// Swapping the terms adds area and x as metadata keys on a task line, while project stays one
// although these terms don't name it.
TEST(Lexer, ProjectTermsDecideTheKeyword)
{
    const QHProjectTermsSnapshot terms(QStringLiteral("Area"), QStringLiteral("Areas"), {QStringLiteral("x")});
    Lexer lexer(QStringLiteral("- [ ] a area:Home x:y project:P"), terms);
    EXPECT_EQ(dump(lexer.lex()),
        QStringLiteral("tabLevel(0), task, string(a ), taskMeta(area, Home), string( ), taskMeta(x, y), string( ), "
                       "taskMeta(project, P), end"));
}
