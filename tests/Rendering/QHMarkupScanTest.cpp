// The note-HTML passes' scanners against the patterns they stand in for: each finds the same
// matches with the same groups, on the edge cases those patterns have (lazy runs that look past a
// first candidate, values holding ">", Unicode spaces, marks and letters outside the basic plane,
// backtracking over "-" before "-->") and on a seeded mix of the markup's pieces.

#include "QHCore/Rendering/QHHTMLPasses.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"
#include "QHCore/Rendering/QHMarkupScan.h"
#include "QHPlatform/QHRegex.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>

namespace {

using QHHTMLPasses::Finder;
using QHMarkupScan::Value;

// One row of the comparison. The pattern and options go to QHRegex, which gives the expected
// matches; make gives the finder under test. The name is used only in failure messages.
struct Scanner {
    const char *name;
    QString pattern;
    int options;
    // A fresh finder per text: some remember their closing searches within one text.
    std::function<Finder()> make;
};

// Converts a scanner that needs nothing but the text and a start offset into a Finder. Scanners
// that take more arguments or keep state are wrapped in lambdas in the table instead.
Finder plain(std::optional<QHRegex::Match> (*finder)(QStringView, qsizetype))
{
    return finder;
}

// The table is built once and kept, but it holds factories rather than finders, so no search state
// is kept in it. A scanner's groups must line up with the capture groups of its pattern, the whole
// match first, because they are compared by position.
const QList<Scanner> &scanners()
{
    static const QList<Scanner> list {
        { "picture source", "<img\\s([^>]*?)src=\"([^\"]+)\"([^>]*)>", 0,
            [] {
                // The lambda fixes what the pattern spells out: the attribute with its opening
                // quote, which values fit, and, as the last argument, whether the match must run
                // on to the tag's closing ">".
                return Finder([](QStringView t, qsizetype f) {
                    return QHMarkupScan::pictureAttribute(t, f, QLatin1StringView("src=\""), Value::nonEmpty, true);
                });
            } },
        { "picture alt", "<img\\s([^>]*?)alt=\"([^\"]*)\"([^>]*)>", 0,
            [] {
                return Finder([](QStringView t, qsizetype f) {
                    return QHMarkupScan::pictureAttribute(t, f, QLatin1StringView("alt=\""), Value::any, true);
                });
            } },
        { "alt value", "(<img\\s[^>]*?alt=\")([^\"]*)(\")", 0,
            [] {
                // False here because the pattern stops at the closing quote. In a tag cut off
                // right after alt="q" it still matches, while the "picture alt" row needs a ">"
                // and does not.
                return Finder([](QStringView t, qsizetype f) {
                    return QHMarkupScan::pictureAttribute(t, f, QLatin1StringView("alt=\""), Value::any, false);
                });
            } },
        { "web picture", "<img\\s[^>]*?src=\"(https?://[^\"]*)\"[^>]*>", 0,
            [] {
                return Finder([](QStringView t, qsizetype f) {
                    auto m = QHMarkupScan::pictureAttribute(t, f, QLatin1StringView("src=\""), Value::web, true);
                    // The shared scanner reports the whole match, the text before the attribute,
                    // the value and the text after it. This pattern captures only the address, so
                    // groups 0 and 2 are kept.
                    if (m)
                        m->groups = { m->groups[0], m->groups[2] };
                    return m;
                });
            } },
        { "table cell", "<(td|th)\\b[^>]*>[\\s\\S]*?</\\1>", 0,
            [] {
                // The state has to outlive this call and be the same one in every copy of the
                // Finder, hence the shared pointer captured by value. A new one is made on each
                // call to make, so nothing remembered about one text reaches the next.
                auto cells = std::make_shared<QHMarkupScan::TableCells>();
                return Finder([cells](QStringView t, qsizetype f) { return cells->next(t, f); });
            } },
        { "attachment link",
            "<p>\\s*(<a\\s+href=\"([^\"]+)\"[^>]*>(.*?)</a>)\\s*</p>|<a\\s+href=\"([^\"]+)\"[^>]*>(.*?)</a>",
            QHRegex::DotMatchesLineSeparators,
            [] {
                // Shared for the same reason as the table cells. The pattern has two alternatives:
                // groups 1 to 3 belong to the paragraph form and 4 and 5 to the bare link, so each
                // match leaves some groups unset.
                auto links = std::make_shared<QHMarkupScan::AttachmentLinks>();
                return Finder([links](QStringView t, qsizetype f) { return links->next(t, f); });
            } },
        { "lone picture", "<p>\\s*(<img\\s[^>]*?>)\\s*</p>", 0, [] { return plain(QHMarkupScan::lonePicture); } },
        { "liftable checkbox", "<li>\\n<p>(<input type=\"checkbox\"[^>]*class=\"qh-(?:inprogress|cancelled)\"[^>]*>) ?",
            0, [] { return plain(QHMarkupScan::liftableCheckbox); } },
        { "checkbox id", "<input type=\"checkbox\"([^>]*)>(\\s*(?:<p>\\s*)?)<!--qhid:([0-9A-Fa-f-]+)-->", 0,
            [] { return plain(QHMarkupScan::checkboxWithID); } },
        { "wiki link", "\\[\\[([^\\]]+)\\]\\]", 0, [] { return plain(QHMarkupScan::wikiLink); } },
        { "footnote reference", "\\[\\^([^\\]]+)\\]", 0, [] { return plain(QHMarkupScan::footnoteReference); } },
        { "tag", "(?<=\\s|^)#([a-zA-Z][\\w/\\-]*)", 0, [] { return plain(QHMarkupScan::tag); } },
        { "date reference", "(?<=\\s|^)@(\\d{8})", 0, [] { return plain(QHMarkupScan::dateReference); } },
        { "task field", "(?<=\\s)(due|done|priority|id):(\\S+)", 0, [] { return plain(QHMarkupScan::taskField); } },
        { "highlight", "={2}([^=]+)={2}", 0,
            [] { return Finder([](QStringView t, qsizetype f) { return QHMarkupScan::highlight(t, f, u'='); }); } },
        { "legacy highlight", ":{2}([^:]+):{2}", 0,
            [] { return Finder([](QStringView t, qsizetype f) { return QHMarkupScan::highlight(t, f, u':'); }); } },
        { "task marker", "^(\\s*-\\s+)\\[([ xX/\\-])\\]\\s", 0,
            [] {
                // The pattern is anchored with "^" and has no multiline option, so it can match
                // only at offset 0. taskMarker takes no offset, and without this check it would
                // find the same marker again on each later call.
                return Finder([](QStringView t, qsizetype f) -> std::optional<QHRegex::Match> {
                    return f == 0 ? QHMarkupScan::taskMarker(t) : std::nullopt;
                });
            } },
    };
    return list;
}

// Flattens the matches into one list that a single EXPECT_EQ can compare and print. Groups that
// took no part become QHNotFoundRange, whichever negative location they carried. The { -2, 0 }
// after each match keeps the borders visible: one match with two groups and two matches with one
// group each give different lists.
QList<QHRange> rangesOf(const QList<QHRegex::Match> &matches)
{
    QList<QHRange> out;
    for (const QHRegex::Match &m : matches) {
        for (QHRange group : m.groups)
            out.append(group.location < 0 ? QHNotFoundRange : group);
        out.append(QHRange { -2, 0 });
    }
    return out;
}

// Walks the text as allMatches does, starting each search where the last match ended. The finder
// is made here, once per text, because it may remember searches within that text.
QList<QHRegex::Match> scanned(const Scanner &scanner, const QString &text)
{
    const Finder finder = scanner.make();
    QList<QHRegex::Match> out;
    // The patterns match at least one character, so a text of three characters has at most three
    // matches. The size check lets a finder that does not advance add one too many and then stop,
    // which shows up as a difference instead of an endless loop.
    for (auto m = finder(text, 0); m && out.size() <= text.size(); m = finder(text, m->range().end()))
        out.append(*m);
    return out;
}

// The pattern is the judge: the scanner must find exactly its matches and groups.
void expectSameAsPattern(const QString &text)
{
    // EXPECT_EQ does not end the loop, so one text reports each scanner that differs.
    for (const Scanner &scanner : scanners()) {
        const QList<QHRegex::Match> expected = QHRegex(scanner.pattern, scanner.options).allMatches(text);
        EXPECT_EQ(rangesOf(scanned(scanner, text)), rangesOf(expected))
            << scanner.name << " in \"" << text.toStdString() << '"';
    }
    // escapeUnsafeTags returns changed text instead of matches, so it is compared with a
    // replacement. Only the "<" changes and the name keeps its case: "</STYLE>" becomes
    // "&lt;/STYLE>". The "\b" leaves "<framesetx>" alone.
    static const QHRegex unsafe(
        QStringLiteral("<(/?)(title|head|body|html|script|style|meta|link|iframe|base|frame|frameset)\\b"),
        QHRegex::CaseInsensitive);
    EXPECT_EQ(QHMarkdownToHTML::escapeUnsafeTags(text), unsafe.replace(text, QStringLiteral("&lt;$1$2")))
        << "unsafe tags in \"" << text.toStdString() << '"';
}

} // namespace

TEST(QHMarkupScan, EdgeCasesOfThePatterns)
{
    // Each text goes through the whole table, so a case written for one scanner also checks that
    // the others agree with their patterns on it. In the first, the empty src cannot fill "[^"]+",
    // so the lazy run moves on to the second src and its "a.png#300". In "<!--qhid:AB--->" the id
    // first takes "AB---" and then gives back two hyphens for "-->", leaving "AB-".
    const QStringList cases {
        // Lazy runs: the first attribute with a value that fits, inside the tag's first ">".
        "<img src=\"\" src=\"a.png#300\" alt=\"x\">", "<img alt=\"x\"> src=\"a.png\">", "<img src=\"a>b\" alt=\"c\">",
        "<imgsrc=\"a\">", "<img\u00a0src=\"a\">", "<img\u2028alt=\"\">", "<img src=\"a\"", "<img src=\"ftp://x\" src=\"https://y\">",
        "<img alt=\"a\" <img alt=\"b\">", "<img alt=\"q", "<img src=\"x.png\" alt=\"y\" /><img\tsrc=\"z\">",
        // Cells: the boundary after the name, marks and joiners, nesting, one unclosed name.
        "<td>a</td><tdx>b</td><th>c</th>", "<td\u0301>a</td>", "<td\u200d>a</td>", "<td>a<td>b</td></td>",
        "<td>open <th>x</th> <td>y</td>", "<td", "<th>x</td>",
        // Attachment links: the paragraph form runs to the first "</a>" that ends a paragraph.
        "<p><a href=\"a.pdf\">x</a> y</p><p><a href=\"b\">c</a></p>", "<p>\n<a\nhref=\"a.pdf\">x</a>\n</p>",
        "<a href=\"\">x</a><a href=\"b.pdf\">y</a>", "<p><a href=\"a.pdf\">x</p>", "<ahref=\"x\">y</a>", "<a  href=\"x\">",
        // Lone pictures, checkboxes and their ids.
        "<p> <img src=\"a\" alt=\"b\" /> </p>", "<p><img></p>", "<p><img\n></p><p>x</p>",
        "<li>\n<p><input type=\"checkbox\" disabled class=\"qh-cancelled\"> x", "<li>\n<p><input type=\"checkbox\"> class=\"qh-inprogress\">",
        "<input type=\"checkbox\" disabled=\"\" /> <p> <!--qhid:AB-CD-->", "<input type=\"checkbox\"><!--qhid:AB--->",
        "<input type=\"checkbox\"><!--qhid:--->", "<input type=\"checkbox\"><!--qhid:AB->",
        "<input type=\"checkbox\"><!--qhid:ABCD>", "<input type=\"checkbox\"><p><!--x--><!--qhid:A-->",
        // Line syntax: doubled closings, lookbehinds, Unicode classes.
        "[[[a]]", "[[]] [[a]b]] [[c]]", "[^] [^1] [^a]b]", "#a x#b \u00a0#c #1d #e\u0301f #g\U0001D400h #i/j-k_l",
        "@12345678 @1234567 x@12345678 @\U0001D7CE\U0001D7CF345678", "due:x a due: b done:2024 id:\u00a0 priority:high\u2003x",
        "===a== ==b= ==c==", "::a:: :::b::", "- [ ] a", "-[ ] a", "\u00a0-\u2003[x]\u00a0a", "- [/]", "  - [-]\tb",
        // Unsafe tags, also where case folding reads other letters as ASCII ones.
        "<script> </STYLE> <frameset> <framesetx> <scripts> <int> <\u017fcript> <title\u0301> <Meta/>", "< script",
    };
    for (const QString &text : cases)
        expectSameAsPattern(text);
}

TEST(QHMarkupScan, AMixOfMarkupPieces)
{
    // Openings, closings and values are separate pieces, so random joins give unclosed tags, stray
    // quotes and nested starts as well as whole matches.
    const QStringList pieces { "<img", " ", "src=\"", "\"", ">", "#300", "alt=\"", "<td>", "</td>", "<th", "</th>",
        "<p>", "</p>", "<a href=\"x.pdf\">", "</a>", "[[", "]]", "]", "[^", "#", "@", "12345678", "==", "::", "due:",
        "id:", "x", "\n", "\u00a0", "\u0301", "\U0001D7CE", "\U0001D400", "<li>\n<p><input type=\"checkbox\"",
        " class=\"qh-inprogress\"", "<!--qhid:", "AB-", "-->", "- ", "[ ] ", "<script", "<\u017ftyle", "</" };
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(20240105);
    for (int i = 0; i < 1500; ++i) {
        QString text;
        // Draws between 1 and 30 pieces; the count is taken once, before the loop runs down.
        for (int n = 1 + random.bounded(30); n > 0; --n)
            text += pieces[random.bounded(int(pieces.size()))];
        expectSameAsPattern(text);
        // Stops at the first text that fails, after its scanners have all been compared, to keep
        // the output readable.
        if (HasFailure())
            break;
    }
}

TEST(QHMarkupScan, LiteralSearch)
{
    // The "<" at 1 starts like the literal but breaks off at the next "<", which must itself be
    // tried as a start. The match is at 3.
    EXPECT_EQ(QHMarkupScan::indexOf(u"a<i<img", QLatin1StringView("<img")), 3);
    EXPECT_EQ(QHMarkupScan::indexOf(u"<im", QLatin1StringView("<img")), -1);
    // The search starts at 1 and passes over the match at 0, yet the result counts from the start
    // of the text: 4, not 3.
    EXPECT_EQ(QHMarkupScan::indexOf(u"<img<img", QLatin1StringView("<img"), 1), 4);
    EXPECT_EQ(QHMarkupScan::indexOf(u"", QLatin1StringView("<")), -1);
}
