/*
 * Checks how a note's rows become Markdown that can be traced back to them. markerIndex finds the
 * spot in a row where a marker may stand without changing how the line reads, and page joins the
 * rows with those markers, the row ids and a map of task lines. A separate set of checks covers
 * the single anchor that inject places in a note's plain text after cutting it to a length.
 */
#include "QHCore/Rendering/QHPreviewRows.h"

#include "QHRenderTestSupport.h"

#include <gtest/gtest.h>

namespace {

using T = ParagraphType;

// All flags default to false, so a case names just the one it sets.
struct RowFlags {
    bool inCodeBlock = false;
    bool inTable = false;
    bool inComment = false;
    bool folded = false;
};

// Without text the row gets an empty range and keeps its text unset, which page treats differently
// from a blank line.
Paragraph row(const std::optional<QString> &text, ParagraphType type, RowFlags flags = {})
{
    Paragraph p(QHRange { 0, text ? text->size() : 0 }, std::nullopt);
    p.text = text;
    p.type = type;
    p.inCodeBlock = flags.inCodeBlock;
    p.inTable = flags.inTable;
    p.inComment = flags.inComment;
    p.childrenAreFolded = flags.folded;
    return p;
}

} // namespace

TEST(QHPreviewRows, MarkerPositions)
{
    const struct {
        QString text;
        ParagraphType type;
        // The index counts from the start of the raw text, past the indentation, the Markdown
        // prefix and all spaces after it. For "- [x]  done" that is 2 for the dash and space, 3
        // for the box and 2 for the spaces, which makes 7. Empty means that the row takes no
        // marker, as with four leading spaces, which Markdown can read as code, or a link
        // definition, which a span in front would break.
        std::optional<qsizetype> expected;
        RowFlags flags = {};
    } cases[] = {
        { "## Title\n", T::heading(2), 3 },
        { "#  Two spaces\n", T::heading(1), 3 },
        { "   # Indented\n", T::heading(1), 5 },
        { "#Title\n", T::heading(1), std::nullopt },
        { "\t# Tabbed\n", T::heading(1), std::nullopt },
        { "    # Four\n", T::heading(1), std::nullopt },
        { "- item\n", T::unordered(), 2 },
        { "\t*   deep\n", T::unordered(), 5 },
        { "-item\n", T::unordered(), std::nullopt },
        { "- ", T::unordered(), 2 },
        { "- [ ] task\n", T::task(), 6 },
        { "- [x]  done\n", T::doneTask(), 7 },
        { "- [/] doing\n", T::inProgressTask(), 6 },
        { "- [ ]", T::task(), std::nullopt },
        { "- [ ]x\n", T::task(), std::nullopt },
        { "12. twelve\n", T::ordered(12), 4 },
        { "3) three\n", T::ordered(3), 3 },
        { "3.\n", T::ordered(3), std::nullopt },
        { "3.", T::ordered(3), std::nullopt },
        { "Plain text\n", T::undefined(), 0 },
        { "   Three in\n", T::undefined(), 3 },
        { "\t\tTabs\n", T::undefined(), 2 },
        { "    Four in\n", T::undefined(), std::nullopt },
        { " \tmixed\n", T::undefined(), std::nullopt },
        { "   \n", T::undefined(), std::nullopt },
        { "<div>\n", T::undefined(), std::nullopt },
        { "| a | b |\n", T::undefined(), std::nullopt },
        { "![p](x.png)\n", T::undefined(), std::nullopt },
        { "~~~\n", T::undefined(), std::nullopt },
        { "$$\n", T::undefined(), std::nullopt },
        { "[label]: https://example.com\n", T::undefined(), std::nullopt },
        { "[label] and text\n", T::undefined(), 0 },
        { "[unclosed\n", T::undefined(), 0 },
        { "[end]", T::undefined(), 0 },
        { "> quote\n", T::blockQuote(), std::nullopt },
        { "---\n", T::horizontalRule(), std::nullopt },
        { "\n", T::isEmpty(), std::nullopt },
        { "code\n", T::undefined(), std::nullopt, { .inCodeBlock = true } },
        { "cell\n", T::undefined(), std::nullopt, { .inTable = true } },
        { "hidden\n", T::undefined(), std::nullopt, { .inComment = true } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Paragraph r = row(c.text, c.type, c.flags);
        EXPECT_EQ(QHPreviewRows::markerIndex(c.text, r), c.expected);
        // The yes-or-no answer must agree with the index for each case, or a row could be counted
        // as marked while no marker is written for it.
        EXPECT_EQ(QHPreviewRows::carriesMarker(r), c.expected.has_value());
    }
}

TEST(QHPreviewRows, PageWithMarkersTasksAndFoldedRows)
{
    QHAttributedString attributed(QStringLiteral("From attributes\n"));
    // With no text of its own, this row must take its characters from the attributed string set on
    // the next line.
    Paragraph fromAttributes = row(std::nullopt, T::undefined());
    fromAttributes.attrText = std::make_shared<const QHAttributedString>(attributed);
    const QList<Paragraph> rows {
        row("# Plan\n", T::heading(1)),
        row(std::nullopt, T::undefined()),
        fromAttributes,
        row("```swift\n", T::codeBlockFence(), { .folded = true }),
        row("- [ ] first\n", T::task()),
        row("<!--\n", T::htmlCommentOpen(), { .folded = true }),
        row("# Hidden heading\n", T::heading(1)),
        row("- [ ] after\n", T::task()),
        row("<!--\n", T::htmlCommentOpen(), { .folded = true }),
        row("- [ ] inside\n", T::task(), { .inComment = true }),
        row("-->\n", T::htmlCommentClose()),
        row("  ```\n", T::codeBlockFence(), { .folded = true }),
    };
    // Row 1 has neither text nor attributes and adds no line, yet the markers keep counting rows,
    // so the third row is marked 2. The folded comment opener in row 5 is closed on the spot,
    // which keeps the heading after it visible. The one in row 8 stays open because its contents
    // and closing row follow.
    const QHPreviewRows::Page page = QHPreviewRows::page(rows);
    EXPECT_EQ(page.markdown,
        "# <span data-qh-line=\"0\"></span> Plan\n"
        "<span data-qh-line=\"2\"></span> From attributes\n"
        "<pre class=\"qh-folded\">\u2026</pre>\n"
        "- [ ] <span data-qh-line=\"4\"></span> first\n"
        "<!-- -->\n"
        "# <span data-qh-line=\"6\"></span> Hidden heading\n"
        "- [ ] <span data-qh-line=\"7\"></span> after\n"
        "<!--\n"
        "- [ ] inside\n"
        "-->\n"
        "  <pre class=\"qh-folded\">\u2026</pre>\n");
    // The sizes must match before the loop below indexes one list by the other's length. Rows that
    // add no line still keep their id here.
    ASSERT_EQ(page.rowIDs.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(page.rowIDs[i], rows[i].id);
    const QHash<int, QUuid> tasks { { 3, rows[4].id }, { 6, rows[7].id } };
    EXPECT_EQ(page.taskIDsByLine, tasks);
}

TEST(QHPreviewRows, AnchorInjection)
{
    const QString note = QStringLiteral("# Title\nText\n- [ ] task\n  * item\n");
    const QString anchor = QStringLiteral("<span id=\"qh-preview-anchor\"></span>");
    EXPECT_EQ(QHPreviewAnchor::inject(note, 0, 1000), "# " + anchor + "Title\nText\n- [ ] task\n  * item\n");
    EXPECT_EQ(QHPreviewAnchor::inject(note, 1, 1000), "# Title\n" + anchor + "Text\n- [ ] task\n  * item\n");
    EXPECT_EQ(QHPreviewAnchor::inject(note, 2, 1000), "# Title\nText\n- [ ] " + anchor + "task\n  * item\n");
    EXPECT_EQ(QHPreviewAnchor::inject(note, 3, 1000), "# Title\nText\n- [ ] task\n  * " + anchor + "item\n");
    EXPECT_EQ(QHPreviewAnchor::inject(note, 4, 1000), "# Title\nText\n- [ ] task\n  * item\n" + anchor);
    EXPECT_EQ(QHPreviewAnchor::inject(note, 5, 1000), note);
    EXPECT_EQ(QHPreviewAnchor::inject(note, std::nullopt, 1000), note);
    EXPECT_EQ(QHPreviewAnchor::inject(note, -1, 1000), note);
    // The cut counts characters as the user sees them and comes first.
    EXPECT_EQ(QHPreviewAnchor::inject(note, 2, 10), "# Title\nTe");
    // Each accented letter is two code units but one visible character, so a limit of 1 keeps two
    // units and does not split the pair.
    EXPECT_EQ(QHPreviewAnchor::inject(QStringLiteral("e\u0301e\u0301x"), std::nullopt, 1), QStringLiteral("e\u0301"));
    // The script must look for the same id that inject writes, or the anchor is never found.
    EXPECT_TRUE(QHPreviewAnchor::revealScript().contains("getElementById('qh-preview-anchor')"));
}
