// The code highlighter: tokens and end states per scanner family, the language and alias
// tables, fence lines, palettes, and that carrying the state line by line agrees with scanning
// a block whole.

#include "QHCore/Rendering/QHCodeHighlighter.h"
#include "QHPlatform/QHTextAttributes.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using Kind = QHCodeTokenKind;
using Inside = QHCodeLineState::Inside;

// The enum's integer value is the index here, so the names must stand in the order the kinds are
// declared, one for each. A kind added in the middle of the enum has to be added at the same place
// in this list, or the names after it shift. An index past the last name reads outside the array.
const char *kindName(Kind kind)
{
    static const char *names[] = { "keyword", "type", "literal", "number", "string", "comment", "function", "className",
        "variable", "attribute", "meta", "tag", "tagName", "section", "addition", "deletion", "property" };
    return names[static_cast<int>(kind)];
}

// "kind«text» kind«text» …"
QString tokens(const QString &line, const QString &language, const QHCodeLineState &start = {})
{
    // Only coloured text shows up in the result; whatever the scanner leaves plain is missing from
    // it. The bash line "x=1 # tail" becomes number«1» comment«# tail», so an empty result means
    // that nothing was coloured.
    QStringList parts;
    for (const QHCodeToken &token : QHCodeHighlighter::scan(line, language, start).tokens)
        parts << QString::fromLatin1(kindName(token.kind)) + QStringLiteral("«")
                + line.mid(token.range.location, token.range.length) + QStringLiteral("»");
    return parts.join(u' ');
}

// The state of a line that begins inside a comment: close is the text that ends it and depth the
// number of closings still due. The trailing 0 is the count of open braces, which the CSS cases
// set to 1 for a line inside a rule.
QHCodeLineState inComment(const QString &close, int depth)
{
    return { Inside::comment(close, depth), 0 };
}
// The state of a line that begins inside a string ended by close. The cases below expect escapes
// to be true for Python's triple quotes and JavaScript's backtick, and false for C#'s @"…" and
// Swift's #"""…, where a backslash is ordinary text.
QHCodeLineState inString(const QString &close, bool escapes)
{
    return { Inside::string(close, escapes), 0 };
}
// The state after a start tag's name while its ">" is still to come, so that the next line begins
// with attributes and not with text.
QHCodeLineState inTag()
{
    return { Inside::tag(), 0 };
}

// One line of source with the tokens it must give. The line is scanned alone, so a construct that
// spans lines is tested in halves: one case ends in a state and another starts from it.
struct Case {
    const char *language;
    QString line;
    QString expected;
    QHCodeLineState start = {};
    // Left out, the end state is not checked at all. An explicit QHCodeLineState {} is a real
    // demand: the line must leave nothing open.
    std::optional<QHCodeLineState> end = {};
};

// Uses expectations that do not stop the test, so one run reports each failing case together with
// its language and line.
void check(const QList<Case> &cases)
{
    for (const Case &c : cases) {
        const QString language = QString::fromLatin1(c.language);
        EXPECT_EQ(tokens(c.line, language, c.start).toStdString(), c.expected.toStdString())
            << c.language << ": " << c.line.toStdString();
        if (c.end) {
            // endState is a separate entry point from the scan behind tokens(), so it gets the
            // same line and the same start state.
            EXPECT_TRUE(QHCodeHighlighter::endState(c.line, language, c.start) == *c.end)
                << c.language << ": " << c.line.toStdString();
        }
    }
}

} // namespace

TEST(QHCodeHighlighter, CodeFamilyTokensAndStates)
{
    // Python closes a triple-quoted string with the same text that opens it, so this serves as the
    // closing text of the carried state.
    const QString q3 = QStringLiteral("\"\"\"");
    check({
        { "swift", u""_qs, u""_qs, inComment(u"*/"_qs, 2), inComment(u"*/"_qs, 2) },
        { "swift", u"/* a /* b */"_qs, u"comment«/* a /* b */»"_qs, {}, inComment(u"*/"_qs, 1) },
        { "swift", u"c */ let x"_qs, u"comment«c */» keyword«let»"_qs, inComment(u"*/"_qs, 1), QHCodeLineState {} },
        { "python", u"s = \"\"\"doc"_qs, u"string«\"\"\"doc»"_qs, {}, inString(q3, true) },
        { "python", u"end\"\"\" + x"_qs, u"string«end\"\"\"»"_qs, inString(q3, true), QHCodeLineState {} },
        { "javascript", u"x = \"abc"_qs, u"string«\"abc»"_qs, {}, QHCodeLineState {} },
        { "javascript", u"const s = `a"_qs, u"keyword«const» string«`a»"_qs, {}, inString(u"`"_qs, true) },
        { "bash", u"a#b"_qs, u""_qs },
        { "bash", u"echo $# ${HOME} $(pwd)"_qs, u"type«echo» variable«$#» variable«${HOME}» variable«$(pwd)»"_qs },
        { "bash", u"# note"_qs, u"comment«# note»"_qs },
        { "bash", u"x=1 # tail"_qs, u"number«1» comment«# tail»"_qs },
        { "makefile", u"all: build"_qs, u"function«all»"_qs },
        { "makefile", u"CC := cc"_qs, u""_qs },
        { "makefile", u"x:=1"_qs, u"number«1»"_qs },
        { "rust", u"'a' '\\n'"_qs, u"string«'a'» string«'\\n'»"_qs },
        { "rust", u"&'a str"_qs, u"type«str»"_qs },
        { "rust", u"println!(\"{}\", x != y)"_qs, u"function«println!» string«\"{}\"»"_qs },
        { "rust", u"#[derive(Debug)] struct"_qs, u"meta«#[derive(Debug)]» keyword«struct»"_qs },
        { "c", u"#include <stdio.h>"_qs, u"meta«#include» string«<stdio.h>»"_qs },
        { "c", u"  #  define X"_qs, u"meta«#  define»"_qs },
        { "c", u"x = 1; # define"_qs, u"number«1»"_qs },
        { "cpp", u"auto v = nullptr;"_qs, u"keyword«auto» literal«nullptr»"_qs },
        { "csharp", u"Console.WriteLine(\"hi\");"_qs, u"className«Console» className«WriteLine» string«\"hi\"»"_qs },
        { "csharp", u"var p = @\"C:\\dir"_qs, u"keyword«var» string«@\"C:\\dir»"_qs, {}, inString(u"\""_qs, false) },
        { "c", u"0x1FUL 1_000 3.14e-2f .5"_qs, u"number«0x1FUL» number«1_000» number«3.14e-2f» number«.5»"_qs },
        { "c", u"a.5 abc123"_qs, u"number«5»"_qs },
        { "lua", u"--[[ open"_qs, u"comment«--[[ open»"_qs, {}, inComment(u"]]"_qs, 1) },
        { "lua", u"still ]] local x -- note"_qs, u"comment«still ]]» keyword«local» comment«-- note»"_qs,
            inComment(u"]]"_qs, 1), QHCodeLineState {} },
        { "ruby", u"@count @@total $stdout save!"_qs,
            u"variable«@count» variable«@@total» variable«$stdout» function«save!»"_qs },
        { "swift", u"@MainActor let raw = #\"\"\"x"_qs, u"attribute«@MainActor» keyword«let» string«#\"\"\"x»"_qs, {},
            inString(u"\"\"\"#"_qs, false) },
        { "kotlin", u"/* a /* b */ c */ fun"_qs, u"comment«/* a /* b */ c */» keyword«fun»"_qs },
        { "java", u"/* a /* b */ c"_qs, u"comment«/* a /* b */»"_qs },
        { "sql", u"SELECT Select select TRUE"_qs, u"keyword«SELECT» keyword«Select» keyword«select» literal«TRUE»"_qs },
        { "php", u"$x = TRUE; # c"_qs, u"variable«$x» literal«TRUE» comment«# c»"_qs },
        { "go", u"func main() {"_qs, u"keyword«func» function«main»"_qs },
        { "objectivec", u"@interface Foo : NSObject"_qs, u"keyword«@interface» className«Foo» className«NSObject»"_qs },
        { "perl", u"my %h = @a;"_qs, u"keyword«my» variable«%h» variable«@a»"_qs },
        { "r", u"x <- TRUE"_qs, u"literal«TRUE»"_qs },
    });
}

TEST(QHCodeHighlighter, DataAndMarkupFamilies)
{
    // The ini family carries triple-quoted strings over line ends too, so two of its cases need
    // this closing text.
    const QString q3 = QStringLiteral("\"\"\"");
    // In CSS the brace count decides what a word is: "p {" ends with a count of 1, and from there
    // "width" is a property, where outside braces it would be read as a tag name. The count stops
    // at zero, so "} }" started at 1 still ends in the start state. A JSON string is an attribute
    // when a colon follows, even after a blank. "//" opens a comment in scss and less but not in
    // css. In a diff the "\r" of a Windows line end stays outside the token.
    check({
        { "json", u"{\"a\": -1.5e3, \"b\" : true, \"c\": null, \"d\": True}"_qs,
            u"attribute«\"a\"» number«-1.5e3» attribute«\"b\"» literal«true» attribute«\"c\"» literal«null» attribute«\"d\"»"_qs },
        { "json", u"[1, /* open"_qs, u"number«1» comment«/* open»"_qs, {}, inComment(u"*/"_qs, 1) },
        { "json", u"still */ 2"_qs, u"comment«still */» number«2»"_qs, inComment(u"*/"_qs, 1), QHCodeLineState {} },
        { "xml", u"<div class=\"x\" data-id='7'>"_qs,
            u"tag«<» tagName«div» attribute«class» string«\"x\"» attribute«data-id» string«'7'» tag«>»"_qs, {},
            QHCodeLineState {} },
        { "xml", u"<img src=\"a\""_qs, u"tag«<» tagName«img» attribute«src» string«\"a\"»"_qs, {}, inTag() },
        { "xml", u"  alt=\"b\" />text"_qs, u"attribute«alt» string«\"b\"» tag«/>»"_qs, inTag(), QHCodeLineState {} },
        { "xml", u"<!-- a"_qs, u"comment«<!-- a»"_qs, {}, inComment(u"-->"_qs, 1) },
        { "xml", u"b --> <p>"_qs, u"comment«b -->» tag«<» tagName«p» tag«>»"_qs, inComment(u"-->"_qs, 1),
            QHCodeLineState {} },
        { "xml", u"still inside"_qs, u"comment«still inside»"_qs, inComment(u"-->"_qs, 1), inComment(u"-->"_qs, 1) },
        { "xml", u"&amp; &#x27; & &abcdefghij;"_qs, u"number«&amp;» number«&#x27;»"_qs },
        { "xml", u"<?xml version=\"1.0\"?></a>"_qs, u"meta«<?xml version=\"1.0\"?>» tag«</» tagName«a» tag«>»"_qs },
        { "css", u"a:hover { color: #fff; margin: -2px 0 }"_qs,
            u"tagName«a» property«color» number«#fff» property«margin» number«-2px» number«0»"_qs, {},
            QHCodeLineState {} },
        { "css", u".btn #main @media @brand !IMPORTANT"_qs,
            u"function«.btn» function«#main» keyword«@media» variable«@brand» keyword«!IMPORTANT»"_qs },
        { "css", u"a // c"_qs, u"tagName«a» tagName«c»"_qs },
        { "scss", u"a // c"_qs, u"tagName«a» comment«// c»"_qs },
        { "less", u"$x: 1; // c"_qs, u"variable«$x» comment«// c»"_qs },
        { "css", u".a { .b { color: red } }"_qs, u"function«.a» function«.b» property«color»"_qs },
        { "css", u"p {"_qs, u"tagName«p»"_qs, {}, QHCodeLineState { {}, 1 } },
        { "css", u"  width: calc(1px + 2em);"_qs, u"property«width» function«calc» number«1px» number«2em»"_qs,
            QHCodeLineState { {}, 1 }, QHCodeLineState { {}, 1 } },
        { "css", u"}"_qs, u""_qs, QHCodeLineState { {}, 1 }, QHCodeLineState {} },
        { "css", u"} }"_qs, u""_qs, QHCodeLineState { {}, 1 }, QHCodeLineState {} },
        { "yaml", u"- name: x"_qs, u"attribute«name»"_qs },
        { "yaml", u"\"a b\": 1"_qs, u"attribute«\"a b\"» number«1»"_qs },
        { "yaml", u"key : v"_qs, u""_qs },
        { "yaml", u"a#b"_qs, u""_qs },
        { "yaml", u"x: 123abc"_qs, u"attribute«x»"_qs },
        { "yaml", u"on: yes"_qs, u"attribute«on» literal«yes»"_qs },
        { "yaml", u"--- !!map &anchor *ref # c"_qs,
            u"meta«---» type«!!map» variable«&anchor» variable«*ref» comment«# c»"_qs },
        { "yaml", u"list: [1, ~, 'it''s']"_qs, u"attribute«list» number«1» literal«~» string«'it'» string«'s'»"_qs },
        { "ini", u"[[servers]]"_qs, u"section«[[servers]]»"_qs },
        { "ini", u"x = +5"_qs, u"attribute«x» number«5»"_qs },
        { "ini", u"flag = TRUE ; c"_qs, u"attribute«flag» literal«TRUE» comment«; c»"_qs },
        { "ini", u"s = \"\"\""_qs, u"attribute«s» string«\"\"\"»"_qs, {}, inString(q3, true) },
        { "ini", u"text \"\"\" n = 1"_qs, u"string«text \"\"\"» attribute«n» number«1»"_qs, inString(q3, true),
            QHCodeLineState {} },
        { "ini", u"   "_qs, u""_qs },
        { "diff", u"@@ -1 +1 @@"_qs, u"meta«@@ -1 +1 @@»"_qs },
        { "diff", u"--- a/f"_qs, u"meta«--- a/f»"_qs },
        { "diff", u"index 1..2"_qs, u"meta«index 1..2»"_qs },
        { "diff", u"+x\r"_qs, u"addition«+x»"_qs },
        { "diff", u"> x"_qs, u"addition«> x»"_qs },
        { "diff", u"-x"_qs, u"deletion«-x»"_qs },
        { "diff", u"< x"_qs, u"deletion«< x»"_qs },
        { "diff", u" x"_qs, u""_qs },
    });
}

TEST(QHCodeHighlighter, UnknownLanguagesColourNothing)
{
    // An open comment is passed in so that the end state can be told apart from a fresh one.
    const QHCodeLineState open = inComment(u"*/"_qs, 1);
    // No id, an alias and an id in the wrong case. scan() takes only the exact ids of the table;
    // turning "py" or "Python" into "python" is the work of languageID() and language().
    for (const std::optional<QString> &id :
        { std::optional<QString>(), std::optional<QString>(u"py"_qs), std::optional<QString>(u"Python"_qs) }) {
        const auto result = QHCodeHighlighter::scan(u"def x(): pass"_qs, id, open);
        EXPECT_TRUE(result.tokens.isEmpty());
        // With no scanner to read the line, the state comes out exactly as it went in.
        EXPECT_TRUE(result.end == open);
    }
    // The whole text starts in one grey run, so any colour set on part of it would split the run
    // and raise the count.
    QHMutableAttributedString text(u"def x"_qs, { { QHTextAttributes::foregroundColor(), QColor(Qt::gray) } });
    QHCodeHighlighter::colour(text, std::nullopt, {}, false);
    EXPECT_EQ(text.runCount(), 1);
    // Now "def" at 0 to 2 takes the keyword colour, while the "x" at 4 belongs to no token and
    // must keep the grey it had.
    QHCodeHighlighter::colour(text, u"python"_qs, {}, true);
    EXPECT_EQ(text.attribute(QHTextAttributes::foregroundColor(), 0).value<QColor>(),
        QHCodeHighlighter::colour(Kind::keyword, true));
    EXPECT_EQ(text.attribute(QHTextAttributes::foregroundColor(), 4).value<QColor>(), QColor(Qt::gray));
}

TEST(QHCodeHighlighter, LanguageTableAndAliases)
{
    const auto &table = QHCodeLanguage::table();
    // Both sizes are fixed on purpose: whoever adds or removes a language or an alias has to
    // change them here as well.
    EXPECT_EQ(table.size(), 28);
    EXPECT_EQ(QHCodeLanguage::aliases().size(), 68);
    // An alias must lead straight to an id of the table and must not be an id itself. One lookup
    // then settles a name, and no name can mean two languages.
    for (auto alias = QHCodeLanguage::aliases().cbegin(); alias != QHCodeLanguage::aliases().cend(); ++alias) {
        EXPECT_TRUE(table.contains(alias.value())) << alias.key().toStdString();
        EXPECT_FALSE(table.contains(alias.key())) << alias.key().toStdString();
        EXPECT_EQ(QHCodeHighlighter::languageID(u"```"_qs + alias.key()), alias.value());
    }
    // The ids are written in capitals, after tildes and a blank, to show that neither the case,
    // the fence character nor the gap matters.
    for (const QString &id : table.keys())
        EXPECT_EQ(QHCodeHighlighter::languageID(u"~~~ "_qs + id.toUpper()), id);

    // The language is the first word after the fence marks, and a blank or a comma ends it: "~~~
    // py {.numberLines}" gives python and "```c++,linenos" gives cpp. Indentation and extra
    // backticks are accepted. A fence without a word, an unknown word, or text before the marks
    // gives no id.
    const struct {
        QString fence;
        std::optional<QString> id;
    } fences[] = {
        { u"```Swift"_qs, u"swift"_qs },
        { u"~~~ py {.numberLines}"_qs, u"python"_qs },
        { u"```c++,linenos"_qs, u"cpp"_qs },
        { u"   ```objective-c"_qs, u"objectivec"_qs },
        { u"````` html"_qs, u"xml"_qs },
        { u"```yml"_qs, u"yaml"_qs },
        { u"```JSONC"_qs, u"json"_qs },
        { u"```console"_qs, u"bash"_qs },
        { u"```jsp"_qs, u"java"_qs },
        { u"```"_qs, std::nullopt },
        { u"```foo"_qs, std::nullopt },
        { u"x```swift"_qs, std::nullopt },
        { u""_qs, std::nullopt },
    };
    for (const auto &c : fences)
        EXPECT_EQ(QHCodeHighlighter::languageID(c.fence), c.id) << c.fence.toStdString();

    // language() takes a bare name, without fence marks, and returns null for one it does not
    // know. This stops the test before the next line would follow a null pointer.
    ASSERT_NE(QHCodeHighlighter::language(u"PY"_qs), nullptr);
    EXPECT_EQ(QHCodeHighlighter::language(u"PY"_qs)->id, u"python"_qs);
    EXPECT_EQ(QHCodeHighlighter::language(u"Python3"_qs)->id, u"python"_qs);
    EXPECT_EQ(QHCodeHighlighter::language(u"nope"_qs), nullptr);

    // Longer openers are tried first; equal lengths keep their order.
    const auto opens = [&](const char *id) {
        QStringList list;
        for (const auto &quote : table.value(QString::fromLatin1(id)).quotes)
            list << quote.open;
        return list.join(u' ');
    };
    // If the single quote were tried first, the opening """ would be read as an empty string
    // followed by another quote. Among openers of equal length, such as " and ' in Python, the
    // order of the table stands.
    EXPECT_EQ(opens("swift"), u"#\"\"\" \"\"\" \""_qs);
    EXPECT_EQ(opens("csharp"), u"@\" \" '"_qs);
    EXPECT_EQ(opens("lua"), u"[[ \" '"_qs);
    EXPECT_EQ(opens("python"), u"\"\"\" ''' \" '"_qs);

    // Word counts as the table gives them.
    const struct {
        const char *id;
        int keywords, types, literals;
    } counts[] = { { "swift", 80, 30, 3 }, { "python", 34, 19, 5 }, { "javascript", 42, 21, 6 },
        { "typescript", 61, 31, 6 }, { "bash", 33, 10, 2 }, { "makefile", 13, 0, 0 }, { "c", 32, 27, 3 },
        { "cpp", 85, 35, 4 }, { "objectivec", 51, 36, 7 }, { "csharp", 72, 19, 3 }, { "java", 47, 11, 3 },
        { "kotlin", 63, 16, 4 }, { "go", 25, 22, 4 }, { "rust", 38, 26, 6 }, { "ruby", 49, 0, 6 }, { "php", 69, 11, 3 },
        { "perl", 48, 0, 0 }, { "r", 13, 0, 11 }, { "lua", 19, 0, 4 }, { "sql", 79, 27, 3 } };
    // Only the languages listed above have their words counted. A word added to or dropped from
    // one of their lists must be matched in its row.
    for (const auto &c : counts) {
        const QHCodeLanguage language = table.value(QString::fromLatin1(c.id));
        EXPECT_EQ(language.keywords.size(), c.keywords) << c.id;
        EXPECT_EQ(language.types.size(), c.types) << c.id;
        EXPECT_EQ(language.literals.size(), c.literals) << c.id;
    }
}

TEST(QHCodeHighlighter, PalettesGiveEveryKindAnOpaqueColour)
{
    // A few colours are spelled out, two from each palette, so that swapped palettes or shifted
    // entries show up.
    EXPECT_EQ(QHCodeHighlighter::colour(Kind::keyword, false), QColor(0xad, 0x3d, 0xa4));
    EXPECT_EQ(QHCodeHighlighter::colour(Kind::keyword, true), QColor(0xff, 0x7a, 0xb2));
    EXPECT_EQ(QHCodeHighlighter::colour(Kind::addition, false), QColor(0x1e, 0x7b, 0x34));
    EXPECT_EQ(QHCodeHighlighter::colour(Kind::property, true), QColor(0x78, 0xc2, 0xb3));
    // Walks the list of all kinds, so a new kind is tested once it is in that list. Full alpha
    // comes back as exactly 1.0, which makes a plain comparison of floats right here.
    for (Kind kind : qhAllCodeTokenKinds) {
        EXPECT_EQ(QHCodeHighlighter::colour(kind, false).alphaF(), 1.0f);
        EXPECT_EQ(QHCodeHighlighter::colour(kind, true).alphaF(), 1.0f);
    }
}

namespace {

// Scans a block whole: its lines joined, the state carried over each line end inside the
// scanner's own loop is what the line-by-line walk must reproduce, so a block scanned whole is
// the lines scanned one after the other with the end state handed on.
struct BlockColours {
    // One entry for each line, with token ranges counted from the start of that line and not of
    // the block.
    QList<QList<QHCodeToken>> perLine;
    // The entry at k is the state after line k, which is also the state line k + 1 starts from.
    QList<QHCodeLineState> ends;
};

// Each line gets the end state of the line before it, and the first gets the start state, so the
// lines must be passed in order and without gaps.
BlockColours lineByLine(const QStringList &lines, const QString &id)
{
    BlockColours colours;
    QHCodeLineState state = QHCodeLineState::start();
    for (const QString &line : lines) {
        auto result = QHCodeHighlighter::scan(line, id, state);
        colours.perLine.append(result.tokens);
        colours.ends.append(result.end);
        state = result.end;
    }
    return colours;
}

} // namespace

// Seed samples of real code for each family, scanned line by line from the start state and
// then again from each line's recorded start state alone: recolouring after an edit begins at
// an arbitrary line with the stored state and must give the same colours as the first pass.
TEST(QHCodeHighlighter, LineByLineAgreesWithRescanningFromStoredStates)
{
    const QDir samples(QHTest::fixturePath(QStringLiteral("code-samples")));
    const QStringList files = samples.entryList(QDir::Files);
    // Without this, a missing or nearly empty samples folder would let the loop below pass without
    // testing anything.
    ASSERT_GE(files.size(), 10);
    for (const QString &file : files) {
        QFile f(samples.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The text after the last dot of the file name picks the language. It must be an id or an
        // alias, since the pointer is followed at once: a sample with any other ending would crash
        // the test.
        const QString id = QHCodeHighlighter::language(file.section(u'.', -1))->id;
        // A file that ends with a line break yields an empty last line, which is scanned like the
        // others and gives the last end state.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        const BlockColours first = lineByLine(lines, id);
        int coloured = 0;
        QHCodeLineState start = QHCodeLineState::start();
        for (qsizetype k = 0; k < lines.size(); ++k) {
            // scan() gets nothing but the line, the id and a start state, so agreement with the
            // first pass shows that no other memory of earlier lines affects the colours.
            const auto again = QHCodeHighlighter::scan(lines[k], id, start);
            EXPECT_EQ(again.tokens, first.perLine[k]) << file.toStdString() << ":" << k + 1;
            EXPECT_TRUE(again.end == first.ends[k]) << file.toStdString() << ":" << k + 1;
            // The ranges are positions in the line's text, so one that began before it or ran past
            // its end could not be applied to it.
            for (const QHCodeToken &token : again.tokens) {
                EXPECT_GE(token.range.location, 0);
                EXPECT_LE(token.range.end(), lines[k].size());
            }
            coloured += int(again.tokens.size());
            // Hands on this pass's own end state, which has just been compared with the one
            // recorded in the first pass.
            start = again.end;
        }
        // Two passes that both colour nothing would agree as well, so a sample has to yield at
        // least one token. It also has to end outside any comment, string, tag or brace, which
        // matters when adding a sample.
        EXPECT_GT(coloured, 0) << file.toStdString();
        // Every block closes what it opened.
        EXPECT_TRUE(first.ends.last() == QHCodeLineState::start()) << file.toStdString();
    }
}

// Markup continues comments and start tags over line ends, and a line end is a blank to it, so a
// markup block scanned whole and cut at its line ends gives the tokens of the line-by-line walk.
TEST(QHCodeHighlighter, MarkupLineByLineAgreesWithTheWholeBlockCutAtLineEnds)
{
    QFile f(QHTest::fixturePath(QStringLiteral("code-samples/sample.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString block = QString::fromUtf8(f.readAll());
    const QStringList lines = block.split(u'\n');

    // One list for each line, filled with the pieces of the block's tokens and shifted to
    // positions within that line.
    QList<QList<QHCodeToken>> cut(lines.size());
    // Where the current line begins in the block. It moves only forward together with the line
    // index, so the tokens must come in ascending order.
    qsizetype lineStart = 0;
    qsizetype line = 0;
    for (const QHCodeToken &token : QHCodeHighlighter::scan(block, u"xml"_qs, {}).tokens) {
        qsizetype from = token.range.location;
        const qsizetype to = token.range.end();
        while (from < to) {
            // The 1 stands for the line break that split() removed. A position on the break itself
            // still counts as part of the line it ends.
            while (from >= lineStart + lines[line].size() + 1) {
                lineStart += lines[line].size() + 1;
                ++line;
            }
            const qsizetype pieceEnd = std::min(to, lineStart + lines[line].size());
            // A blank line inside a comment leaves a piece of no length. The line-by-line scan
            // gives no token for an empty line, so none is recorded here.
            if (pieceEnd > from)
                cut[line].append({ { from - lineStart, pieceEnd - from }, token.kind });
            // Steps over the line break when the token goes on after it. Without that step, from
            // would stay at the end of the line and the loop would never finish.
            from = std::max(pieceEnd, from) + (pieceEnd < to ? 1 : 0);
        }
    }
    const BlockColours walked = lineByLine(lines, u"xml"_qs);
    // Compares the lists in order, so both ways must agree on the positions, the kinds and the
    // sequence of the tokens in a line.
    for (qsizetype k = 0; k < lines.size(); ++k)
        EXPECT_EQ(walked.perLine[k], cut[k]) << "line " << k + 1 << ": " << lines[k].toStdString();
}
