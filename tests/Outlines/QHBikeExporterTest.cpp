// Markdown written as an outline: how headings, indentation and fenced blocks nest into rows, the
// filler rows that hold a list, task statuses, what plain and identified writing keep, and rows
// whose HTML is not XML (raw "<br>", "&nbsp;", an unclosed tag) written so that the file reads.

#include "QHOutlineTestSupport.h"

#include "QHCore/Outlines/QHBikeDocument.h"
#include "QHCore/Outlines/QHBikeExporter.h"

#include <gtest/gtest.h>

namespace {

struct Written {
    QString xml;
    // The rows alone: what stands between the root list's start tag line and its end tag.
    QString rows;
};

// A rowID callback, even one that returns nothing, selects the identified way of writing. The
// empty one put in when the test gave none keeps ids out of the expected text; a callback from the
// test is left alone.
Written write(const QString &markdown, bool identified, const QHBikeExporter::RowData &given = {})
{
    QHBikeExporter::RowData rows = given;
    if (identified && !rows.rowID)
        rows.rowID = [](const Paragraph &) { return std::nullopt; };
    QHBikeExporter::Frame frame;
    frame.rootID = QStringLiteral("root");
    const QString xml = QHBikeExporter::bikeXHTML(
        QHBikeDocument::typedParagraphs(markdown), QHMarkdownToHTML::SharingOptions::preview(), frame, rows);
    // The + 2 steps over the '>' of the root list's start tag and the newline behind it. With no
    // rows the end tag begins right there, so start equals end and the cut is empty.
    const qsizetype start = xml.indexOf(u'>', xml.indexOf(QStringLiteral("<ul"))) + 2;
    // Searched from the back and together with the body's end tag, because nested lists close with
    // the same list end tag.
    const qsizetype end = xml.lastIndexOf(QStringLiteral("</ul>\n</body>"));
    return { xml, xml.mid(start, end - start) };
}

TEST(BikeWriter, WritesTheFrameAroundNoRows)
{
    const Written empty = write(QString(), true);
    EXPECT_EQ(empty.xml.toStdString(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
        "<head><meta charset=\"utf-8\"/></head>\n<body>\n<ul id=\"root\">\n</ul>\n</body>\n</html>\n");
}

TEST(BikeWriter, NestsRowsByHeadingsAndIndentation)
{
    struct Case {
        const char *name;
        const char *markdown;
        const char *rows;
    };
    // Line breaks are part of what is compared: a heading puts its list on a new line and writes
    // it even when empty, as C does, while "top" opens its list right behind the paragraph. Extra
    // tabs do not add levels: three tabs below a row without any still nest once. A tab right
    // under a heading has no row to hang on, so an empty body row becomes its parent.
    const Case cases[] = {
        { "headings hold their sections by level", "# A\none\n## B\ntwo\n# C",
            "<li data-type=\"heading\"><p>A</p>\n<ul>\n<li data-type=\"body\"><p>one</p></li>\n"
            "<li data-type=\"heading\"><p>B</p>\n<ul>\n<li data-type=\"body\"><p>two</p></li>\n</ul>\n</li>\n</ul>\n</li>\n"
            "<li data-type=\"heading\"><p>C</p>\n<ul>\n</ul>\n</li>\n" },
        { "a line three tabs in goes one level deeper", "top\n\t\t\tdeep",
            "<li data-type=\"body\"><p>top</p><ul>\n<li data-type=\"body\"><p>deep</p></li>\n</ul>\n</li>\n" },
        { "an indented first line under a heading gets a filler parent", "# H\n\tin",
            "<li data-type=\"heading\"><p>H</p>\n<ul>\n<li data-type=\"body\"><p></p>\n<ul>\n"
            "<li data-type=\"body\"><p>in</p></li>\n</ul>\n</li>\n</ul>\n</li>\n" },
        { "list, quote and rule rows take their types", "1. one\n- two\n> three\n***",
            "<li data-type=\"ordered\"><p>one</p></li>\n<li data-type=\"unordered\"><p>two</p></li>\n"
            "<li data-type=\"quote\"><p>three</p></li>\n<li data-type=\"hr\"><p></p></li>\n" },
        { "a fenced block is one code row, escaped", "```abc more\nif a < b\n```",
            "<li data-type=\"code\" data-qh-code-language=\"abc\"><p>if a &lt; b</p></li>\n" },
        { "an unterminated block with lines is still written", "x\n```\ncode",
            "<li data-type=\"body\"><p>x</p></li>\n<li data-type=\"code\"><p>code</p></li>\n" },
        { "an unterminated block without lines is dropped", "x\n```", "<li data-type=\"body\"><p>x</p></li>\n" },
        { "an empty bullet writes no row", "a\n- \nb",
            "<li data-type=\"body\"><p>a</p></li>\n<li data-type=\"body\"><p>b</p></li>\n" },
        { "runs of spaces and comments go", "a   b <!-- gone --> c",
            "<li data-type=\"body\"><p>a b c</p></li>\n" },
        { "a wiki link becomes a link by title", "see [[My Note]]",
            "<li data-type=\"body\"><p>see <a href=\"quillhive://open?title=My%20Note\">My Note</a></p></li>\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Written written = write(QString::fromUtf8(c.markdown), false);
        EXPECT_EQ(written.rows.toStdString(), c.rows);
        EXPECT_EQ(QHOutlineTest::xmllintComplaint(written.xml.toUtf8(), QStringLiteral("writer-case.bike")), QString());
    }
}

TEST(BikeWriter, TaskRowsCarryTheirStatusOrDoneTimestamp)
{
    QHBikeExporter::RowData rows;
    // Only the row that holds "stamped" has a timestamp, so the two checked tasks show both forms:
    // data-done with one, data-status done without.
    rows.doneTimestamp = [](const Paragraph &p) -> std::optional<QString> {
        if (p.text->contains(u"stamped"))
            return QStringLiteral("2025-01-01T10:00:00Z");
        return std::nullopt;
    };
    rows.extraAttributes = [](const Paragraph &) {
        return QHBikeExporter::Attributes { { "data-status", "todo" }, { "data-x", "a\"b" } };
    };
    const Written identified = write(QStringLiteral("- [x] stamped\n- [x] plain\n- [-] c\n- [/] p\n- [ ] o\nbody"), true, rows);
    EXPECT_EQ(identified.rows.toStdString(),
        "<li data-type=\"task\" data-done=\"2025-01-01T10:00:00Z\" data-status=\"todo\" data-x=\"a&quot;b\"><p>stamped</p></li>\n"
        "<li data-type=\"task\" data-status=\"done\" data-x=\"a&quot;b\"><p>plain</p></li>\n"
        "<li data-type=\"task\" data-status=\"canceled\" data-x=\"a&quot;b\"><p>c</p></li>\n"
        "<li data-type=\"task\" data-status=\"started\" data-x=\"a&quot;b\"><p>p</p></li>\n"
        "<li data-type=\"task\" data-status=\"todo\" data-x=\"a&quot;b\"><p>o</p></li>\n"
        "<li data-type=\"body\" data-status=\"todo\" data-x=\"a&quot;b\"><p>body</p></li>\n");
    // Plain writing has no timestamps and names the paragraph of each task.
    const Written plain = write(QStringLiteral("- [x] stamped"), false, rows);
    // Only the start is compared, since the value of the id is no part of the expectation.
    EXPECT_TRUE(plain.rows.startsWith(QStringLiteral("<li data-type=\"task\" data-status=\"done\" data-qh-id=\"")));
}

TEST(BikeWriter, EmptyLinesAndImagesDependOnTheWayOfWriting)
{
    QHBikeExporter::RowData rows;
    // The key is the reference as the Markdown has it, with a bare ampersand; only the src
    // attribute is escaped.
    rows.attachmentModes = [](const Paragraph &) { return QMap<QString, QString> { { "a&b.png", "thumbnail" } }; };
    const QString markdown = QStringLiteral("![pic](a&b.png)\n\nafter");
    // The plain way drops the image but keeps its row, and skips the blank line: two rows. The
    // identified way writes the image in a span with its mode and gives the blank line an empty
    // row: three rows for three lines.
    EXPECT_EQ(write(markdown, false, rows).rows.toStdString(), "<li data-type=\"body\"><p></p></li>\n"
                                                               "<li data-type=\"body\"><p>after</p></li>\n");
    EXPECT_EQ(write(markdown, true, rows).rows.toStdString(),
        "<li data-type=\"body\"><p><span mode=\"thumbnail\"><img src=\"a&amp;b.png\" alt=\"pic\" /></span></p></li>\n"
        "<li data-type=\"body\"><p></p></li>\n<li data-type=\"body\"><p>after</p></li>\n");
}

TEST(BikeWriter, RowsWhoseHTMLIsNoXMLAreWrittenEscapedAndReadBack)
{
    struct Case {
        const char *markdown;
        const char *content;
    };
    // An unclosed tag is escaped and reads as text, while the closed bold passes. List tags are
    // escaped even when balanced, or they would add rows to the outline. The name nbsp is not
    // defined in plain XML, so the character itself is written. XML 1.0 has no way to hold U+0001,
    // not even as a reference, so U+FFFD takes its place, in UTF-8 the bytes EF BF BD.
    const Case cases[] = {
        { "one<br>two", "one&lt;br&gt;two" },
        { "a&nbsp;b", "a\u00a0b" },
        { "bold <b>open", "bold &lt;b&gt;open" },
        { "fine <b>closed</b>", "fine <b>closed</b>" },
        { "raw </li></ul> rows", "raw &lt;/li&gt;&lt;/ul&gt; rows" },
        { "nested <ul><li>x</li></ul>", "nested &lt;ul&gt;&lt;li&gt;x&lt;/li&gt;&lt;/ul&gt;" },
        { "control \x01 char", "control \xef\xbf\xbd char" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markdown);
        const Written written = write(QString::fromUtf8(c.markdown), true);
        EXPECT_EQ(written.rows.toStdString(), "<li data-type=\"body\"><p>" + std::string(c.content) + "</p></li>\n");
        EXPECT_EQ(QHOutlineTest::xmllintComplaint(written.xml.toUtf8(), QStringLiteral("raw-html-row.bike")), QString());
        // Being well-formed is not enough: the importer has to accept what was written, or a saved
        // outline could not be opened again.
        EXPECT_NO_THROW(QHBikeDocument::load(written.xml.toUtf8(), false));
    }
}

} // namespace
