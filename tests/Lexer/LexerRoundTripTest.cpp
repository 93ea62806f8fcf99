// Joining the text forms of the inline lexer's tokens must give the text back, up to the few
// forms the tokens canonicalise; and the paragraph token scanner must give every line exactly
// one indentation level. Both are checked over a generated collection and over a fixture that
// packs every construct of the dialect, edge forms included, into one note.

#include "QHCore/Lexer/Lexer.h"
#include "QHCore/Lexer/ParagraphTokenScanner.h"
#include "bench/corpus/QHCorpusGenerator.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

constexpr quint64 kCorpusSeed = 20240105;
constexpr int kCorpusNotes = 200;

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Lines as the lexers cut them: every newline scalar ends one, so CR LF ends two. A text that
// ends with a newline has an empty last element.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNewline(text[i])) {
            lines << text.mid(start, i - start);
            start = i + 1;
        }
    }
    lines << text.mid(start);
    return lines;
}

// The indentation of a line written as tabs only. Spaces count four to a tab, rounded up when
// there are no tabs; beside tabs, up to seven spaces add one tab. Once the run has begun with a
// tab or a space, other space separators count as spaces. Nothing is deeper than 22.
int tabLevel(const QString &line, qsizetype *runEnd)
{
    qsizetype i = 0;
    int tabs = 0;
    int spaces = 0;
    if (!line.isEmpty() && (line[0] == u'\t' || line[0] == u' ')) {
        for (; i < line.size(); ++i) {
            if (line[i] == u'\t')
                ++tabs;
            else if (line[i].category() == QChar::Separator_Space)
                ++spaces;
            else
                break;
        }
    }
    *runEnd = i;
    int level = tabs;
    if (tabs == 0)
        level = (spaces + 3) / 4;
    else if (spaces > 0)
        level = tabs + std::max(spaces, 4) / 4;
    return std::min(level, 22);
}

// The text the tokens of `text` join to: the original except that
// - the leading tabs and spaces of a line become that many tabs as the indentation level says;
// - a task box at the start of a line comes back with a lower-case "x" and exactly one space
//   after it;
// - a callout type comes back in capitals;
// - every line end becomes a line feed.
// Item numbers also come back without leading zeros, but an ordered item of this dialect begins
// with "1" to "9", so that never changes the text: "007. x" is no item and stays as it is.
QString normalised(const QString &text)
{
    static const QRegularExpression taskBox(QStringLiteral("^- \\[([ xX/-])\\]( |$)"));
    static const QRegularExpression callout(QStringLiteral("^(>(?:>| >)*) \\[!([^\\]]*)\\]"));
    static const QSet<QString> calloutTypes { "NOTE", "TIP", "IMPORTANT", "WARNING", "CAUTION" };

    QStringList lines = splitLines(text);
    for (QString &line : lines) {
        qsizetype runEnd = 0;
        const int level = tabLevel(line, &runEnd);
        QString rest = line.mid(runEnd);
        if (const QRegularExpressionMatch box = taskBox.match(rest); box.hasMatch()) {
            rest = QStringLiteral("- [") + box.captured(1).toLower() + QStringLiteral("] ")
                + rest.mid(box.capturedLength(0));
        } else if (const QRegularExpressionMatch c = callout.match(rest);
                   c.hasMatch() && calloutTypes.contains(c.captured(2).toUpper())) {
            rest.replace(c.capturedStart(2), c.capturedLength(2), c.captured(2).toUpper());
        }
        line = QString(level, u'\t') + rest;
    }
    return lines.join(u'\n');
}

QString joinedDescriptions(const QList<LToken> &tokens)
{
    QString out;
    for (const LToken &token : tokens)
        out += token.description();
    return out;
}

QString visible(const QString &line)
{
    QString out = line;
    out.replace(u'\t', QStringLiteral("\\t"))
        .replace(u'\r', QStringLiteral("\\r"))
        .replace(QChar(0x2028), QStringLiteral("\\u2028"));
    return u'"' + out + u'"';
}

// Empty when the lexer gives the normalised text back; otherwise the first line where they part,
// with the original line and that line's tokens lexed on its own.
std::string roundTripFailure(const QString &text)
{
    const QList<LToken> tokens = Lexer::tokens(text);
    if (tokens.isEmpty() || tokens.last().kind != LToken::Kind::end)
        return "the token list does not end with end";
    for (const LToken &token : tokens) {
        if (token.kind == LToken::Kind::ignore)
            return "an ignore token reached the list";
    }
    const QString expected = normalised(text);
    const QString actual = joinedDescriptions(tokens);
    if (actual == expected)
        return {};

    const QStringList original = splitLines(text);
    const QStringList want = splitLines(expected);
    const QStringList got = splitLines(actual);
    qsizetype n = 0;
    while (n < want.size() && n < got.size() && want[n] == got[n])
        ++n;
    QString report = QStringLiteral("line %1 of %2\n  original: %3\n  expected: %4\n  joined:   %5")
                         .arg(n + 1)
                         .arg(original.size())
                         .arg(visible(original.value(n)), visible(want.value(n)), visible(got.value(n)));
    QStringList lineTokens;
    for (const LToken &token : Lexer::tokens(original.value(n)))
        lineTokens << token.debugString();
    report += QStringLiteral("\n  tokens of the line alone: ") + lineTokens.join(u' ');
    return report.toStdString();
}

// Empty when every line of the scanner's stream has exactly one tabLevel, first, at the level the
// indentation reads as, and the stream ends with end (and stays there); otherwise what is wrong.
std::string scannerLineFailure(const QString &text)
{
    QStringList lines = splitLines(text);
    // A line end at the very end of the text opens no further line.
    if (lines.last().isEmpty())
        lines.removeLast();

    ParagraphTokenScanner scanner(text);
    const qsizetype bound = 4 * (text.size() + 2);
    QList<PToken> stream;
    while (stream.isEmpty() || stream.last().kind != PToken::Kind::end) {
        if (stream.size() > bound)
            return "no end within " + std::to_string(bound) + " tokens";
        stream << scanner.nextToken();
    }
    if (scanner.nextToken().kind != PToken::Kind::end)
        return "a token after end";

    qsizetype line = 0;
    bool lineOpen = false;
    for (const PToken &token : std::as_const(stream)) {
        const QString where = QStringLiteral("line %1 %2: ").arg(line + 1).arg(visible(lines.value(line)));
        if (token.kind == PToken::Kind::tabLevel) {
            if (lineOpen)
                return (where + QStringLiteral("a second tabLevel")).toStdString();
            if (line >= lines.size())
                return (where + QStringLiteral("a tabLevel past the last line")).toStdString();
            qsizetype runEnd = 0;
            const int level = tabLevel(lines[line], &runEnd);
            if (token.number != level)
                return (where + QStringLiteral("tabLevel(%1), expected %2").arg(token.number).arg(level)).toStdString();
            lineOpen = true;
        } else if (!lineOpen && token.kind != PToken::Kind::end) {
            return (where + QStringLiteral("%1 before the tabLevel").arg(token.debugString())).toStdString();
        }
        if (token.kind == PToken::Kind::eol || token.kind == PToken::Kind::end) {
            if (lineOpen)
                ++line;
            lineOpen = false;
        }
    }
    if (line != lines.size())
        return QStringLiteral("%1 lines with a tabLevel, the text has %2").arg(line).arg(lines.size()).toStdString();
    return {};
}

const QList<QHCorpus::Note> &corpus()
{
    static const QList<QHCorpus::Note> notes = QHCorpus::generate({ kCorpusNotes, kCorpusSeed });
    return notes;
}

QString fixture()
{
    return QHTest::readFixture(QStringLiteral("Lexer/mixed-dialect.md"));
}

TEST(LexerRoundTrip, FixtureKeepsItsLineSeparators)
{
    // Editors and checkouts like to normalise these away; without them the fixture tests less.
    const QString text = fixture();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("a\r\nb")));
    EXPECT_TRUE(text.contains(QChar(0x2028)));
    EXPECT_TRUE(text.contains(QStringLiteral("\n  ```\n")));
    EXPECT_FALSE(text.endsWith(u'\n'));
}

TEST(LexerRoundTrip, NormalisationReadsTheRulesAsIntended)
{
    // The normalisation is the test's oracle; a few hand-checked lines keep it honest.
    const struct {
        const char *input;
        const char *expected;
    } cases[] = {
        { "  - two spaces", "\t- two spaces" },
        { "     five spaces", "\t\tfive spaces" },
        { "\t  - a tab and two spaces", "\t\t- a tab and two spaces" },
        { "\t     a tab and five spaces", "\t\ta tab and five spaces" },
        { "\t        a tab and eight spaces", "\t\t\ta tab and eight spaces" },
        { "- [X] done", "- [x] done" },
        { "- [x]", "- [x] " },
        { "- [ ]  two", "- [ ]  two" },
        { "- [x]a", "- [x]a" },
        { "> [!tip] Title", "> [!TIP] Title" },
        { "> > [!Warning]", "> > [!WARNING]" },
        { "> [!idea]", "> [!idea]" },
        { "007. x", "007. x" },
        { "a\r\nb\u2028c", "a\n\nb\nc" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalised(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
    EXPECT_EQ(normalised(QString(30, u'\t') + u'x'), QString(22, u'\t') + u'x');
}

TEST(LexerRoundTrip, FixtureJoinsBackToItsNormalisedText)
{
    const QString text = fixture();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(roundTripFailure(text), "");
}

TEST(LexerRoundTrip, FixtureLinesEachJoinBackAlone)
{
    // Lexed one paragraph at a time, as the renderers do, each line must come back on its own.
    for (const QString &line : splitLines(fixture()))
        EXPECT_EQ(roundTripFailure(line), "") << visible(line).toStdString();
}

TEST(LexerRoundTrip, CorpusJoinsBackToItsNormalisedText)
{
    int failures = 0;
    for (const QHCorpus::Note &note : corpus()) {
        const std::string failure = roundTripFailure(note.text);
        if (!failure.empty() && ++failures <= 10)
            ADD_FAILURE() << note.fileName.toStdString() << ": " << failure;
    }
    EXPECT_EQ(failures, 0) << "notes that do not join back, of " << corpus().size();
}

TEST(ParagraphTokenScannerLines, FixtureHasOneTabLevelPerLine)
{
    const QString text = fixture();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(scannerLineFailure(text), "");
}

TEST(ParagraphTokenScannerLines, CorpusHasOneTabLevelPerLine)
{
    int failures = 0;
    for (const QHCorpus::Note &note : corpus()) {
        const std::string failure = scannerLineFailure(note.text);
        if (!failure.empty() && ++failures <= 10)
            ADD_FAILURE() << note.fileName.toStdString() << ": " << failure;
    }
    EXPECT_EQ(failures, 0) << "notes with a wrong line stream, of " << corpus().size();
}

TEST(CorpusGenerator, SameSeedGivesTheSameNotes)
{
    const QList<QHCorpus::Note> again = QHCorpus::generate({ kCorpusNotes, kCorpusSeed });
    ASSERT_EQ(again.size(), corpus().size());
    for (qsizetype i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].fileName, corpus()[i].fileName) << i;
        EXPECT_EQ(again[i].text, corpus()[i].text) << i;
    }
    const QHCorpus::Note single = QHCorpus::generateNote(kCorpusSeed, 17);
    EXPECT_EQ(single.text, corpus()[17].text);
}

TEST(CorpusGenerator, DifferentSeedsGiveDifferentNotes)
{
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(QHCorpus::generateNote(kCorpusSeed + 1, i).text, corpus()[i].text) << i;
}

TEST(CorpusGenerator, FileNamesAreUniqueAndPlain)
{
    QSet<QString> names;
    for (const QHCorpus::Note &note : corpus()) {
        EXPECT_TRUE(note.fileName.endsWith(QStringLiteral(".md"))) << note.fileName.toStdString();
        EXPECT_FALSE(note.fileName.contains(QRegularExpression(QStringLiteral("[/:\\\\?*\"<>|#\\x00-\\x1F]"))))
            << note.fileName.toStdString();
        names.insert(note.fileName);
    }
    EXPECT_EQ(names.size(), corpus().size());
}

TEST(CorpusGenerator, CorpusCoversTheDialect)
{
    // The round trip over the corpus only means something if the corpus holds these.
    QString all;
    for (const QHCorpus::Note &note : corpus())
        all += note.text + u'\n';
    const char *patterns[] = { "^---\\nid: [0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\n"
                               "created: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\n",
        "\\nqh-[a-z]+: ", "\\n#{6} ", "\\n\\t\\t- ", "\\n\\d+\\. ", "\\n- \\[ \\] ", "\\n- \\[x\\] ", "\\n- \\[/\\] ",
        "\\n- \\[-\\] ", "due:\\d{4}-\\d\\d-\\d\\d", "priority:high", "repeat:every-week", "project:Acme",
        "context:home", "\\n> > ", "\\n> \\[!NOTE\\]", "\\n\\| :---: ", "\\n```[a-z]+\\n", "\\n(---|\\*\\*\\*|___)\\n",
        "\\[\\^\\d+\\]", "\\n\\[\\^\\d+\\]: ", "<!-- ", " \\*[a-z]", "\\*\\*[a-z]", "==[a-z]", "~~[a-z]", "`[a-z]",
        "\\]\\(https://example\\.com/", "\\[\\[", " #[a-z]", "#projects/", "@20\\d{6}", "é", "東京", "🚀" };
    for (const char *pattern : patterns) {
        const QRegularExpression re(QString::fromUtf8(pattern), QRegularExpression::MultilineOption);
        EXPECT_TRUE(all.contains(re)) << pattern;
    }
    qsizetype smallest = corpus().first().text.toUtf8().size();
    qsizetype largest = smallest;
    for (const QHCorpus::Note &note : corpus()) {
        smallest = std::min(smallest, note.text.toUtf8().size());
        largest = std::max(largest, note.text.toUtf8().size());
    }
    EXPECT_LT(smallest, 1000);
    EXPECT_GT(largest, 10000);
}

} // namespace
