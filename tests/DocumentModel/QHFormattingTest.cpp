// The formatting commands of the document core on marked notes: inline styles toggled at the
// caret or over a selection, formatting cleared and headings set. Each row of a table is a note
// with its caret ("|") or selection ("«»"), the command, the note and selection after it and the
// name of its undo step; each row is then undone in one step.

#include "QHDocumentModelTestSupport.h"
#include "QHFormattingTestSupport.h"
#include "QHMarkedText.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace QHDocumentModelTest;

struct CommandCase {
    QString before;
    std::function<void(QHDocumentCore &, QHRange)> command;
    // Without a caret or selection marked: a command that leaves the selection to the editor.
    QString after;
    // Empty: the command changes nothing and leaves no undo step.
    QString undoName;
};

void runCases(const QList<CommandCase> &cases)
{
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.before.toStdString());
        const Marked before = parse(c.before);
        Editor editor(before.text);
        markStyles(editor);
        editor.mutator.setSelectedRange(before.selection);
        c.command(editor.core(), before.selection);
        if (c.after.contains(u'|') || c.after.contains(u'«'))
            EXPECT_EQ(show(editor.text(), editor.mutator.selectedRange()), c.after);
        else
            EXPECT_EQ(editor.text(), c.after);
        EXPECT_EQ(editor.difference(), QString());
        if (c.undoName.isEmpty()) {
            EXPECT_FALSE(editor.mutator.undoManager().canUndo());
            continue;
        }
        EXPECT_EQ(editor.mutator.undoManager().undoActionName(), c.undoName);
        editor.undo();
        EXPECT_EQ(editor.text(), before.text);
        EXPECT_FALSE(editor.mutator.undoManager().canUndo());
        EXPECT_EQ(editor.difference(), QString());
    }
}

auto toggle(TextStyle style)
{
    return [style](QHDocumentCore &core, QHRange range) { core.toggleStyle(style, range); };
}

auto heading(int level)
{
    return [level](QHDocumentCore &core, QHRange range) { core.setHeadingLevel(level, range); };
}

void clearAll(QHDocumentCore &core, QHRange range)
{
    core.clearAllFormatting(range);
}

const QString kBold = QStringLiteral("Toggle **");
const QString kItalic = QStringLiteral("Toggle *");

TEST(Formatting, ToggleStyleAtTheCaret)
{
    runCases({
        { "wo|rd", toggle(TextStyle::bold), "**word|**", kBold },
        { "word|", toggle(TextStyle::italic), "word*|*", kItalic },
        { "|word", toggle(TextStyle::italic), "*|*word", kItalic },
        { "a | b", toggle(TextStyle::strikethrough), "a ~~|~~ b", "Toggle ~~" },
        { "- it|em", toggle(TextStyle::highlight), "- ==item|==", "Toggle ==" },
        // The number of an ordered item is no word.
        { "1|0. item", toggle(TextStyle::bold), "1**|**0. item", kBold },
        { "# Ti|tle", toggle(TextStyle::bold), "# Ti|tle", {} },
        { "# Ti|tle", toggle(TextStyle::italic), "# *Title|*", kItalic },
        // Right after a closing delimiter the span's delimiters go.
        { "x **word**| y", toggle(TextStyle::bold), "x word y", kBold },
        { "x **|word** y", toggle(TextStyle::bold), "x word y", kBold },
        { "**word**|", toggle(TextStyle::bold), "word", kBold },
        { "**a**\n|b", toggle(TextStyle::bold), "**a**\n**|**b", kBold },
        { "```\nco|de\n```", toggle(TextStyle::bold), "```\nco|de\n```", {} },
        { "---|", toggle(TextStyle::bold), "---|", {} },
        { "> [!NOTE]|", toggle(TextStyle::bold), "> [!NOTE]|", {} },
    });
}

TEST(Formatting, ToggleStyleOverASelection)
{
    runCases({
        { "«one two»", toggle(TextStyle::bold), "**«one two»**", kBold },
        { "o«ne tw»o", toggle(TextStyle::italic), "*«one two»*", kItalic },
        { "« one »", toggle(TextStyle::bold), " **«one»** ", kBold },
        // A rule in the middle: a pair on each side of it.
        { "«one\n---\nthree»", toggle(TextStyle::bold), "**«one**\n---\n**three»**", kBold },
        // Links and tags are styled around; no delimiter goes right against one (a link's
        // address ends right before its closing parenthesis).
        { "«see #tag now»", toggle(TextStyle::bold), "**«see** #tag **now»**", kBold },
        { "«see [a](http://x.org) now»", toggle(TextStyle::bold), "**«see»** [a](http://x.org) now", kBold },
        { "«[a](http://x.org) now»", toggle(TextStyle::bold), "«[a](http://x.org) now»", {} },
        // Task metadata stays unstyled.
        { "- [ ] «buy milk due:2026-01-01»", toggle(TextStyle::bold), "- [ ] **«buy milk»** due:2026-01-01", kBold },
        // Starting inside a span removes that span only.
        { "**a«b** c»", toggle(TextStyle::bold), "ab c", kBold },
        // Bold inside goes first, then the whole selection is wrapped once.
        { "«a **b** c» d", toggle(TextStyle::bold), "**«a b c»** d", kBold },
        { "«# Title»", toggle(TextStyle::bold), "«# Title»", {} },
        // Nesting with the delimiters already there; a code span alone is never styled.
        { "«**word**»", toggle(TextStyle::italic), "***word***", kItalic },
        { "«*word*»", toggle(TextStyle::bold), "***word***", kBold },
        { "a «`code`» b", toggle(TextStyle::bold), "a «`code`» b", {} },
        // Each line's content after its marker.
        { "«1. one\n2. two»", toggle(TextStyle::strikethrough), "1. ~~one~~\n2. ~~two~~", "Toggle ~~" },
    });
}

TEST(Formatting, ClearAllFormatting)
{
    runCases({
        { "«***word***»", clearAll, "word", "Clear Formatting" },
        // Links, tags and code spans keep their text.
        { "«a ~~b~~ [l](http://x.org) #t `c`»", clearAll, "a b [l](http://x.org) #t `c`", "Clear Formatting" },
        { "«plain»", clearAll, "«plain»", {} },
    });
}

TEST(Formatting, SetHeadingLevel)
{
    runCases({
        { "\t- it|em", heading(2), "## it|em", "Heading 2" },
        { "# |T", heading(0), "|T", "Remove Heading" },
        { "## Ti|tle", heading(1), "# Ti|tle", "Heading 1" },
        { "- [ ] ta|sk", heading(3), "### ta|sk", "Heading 3" },
        { "> quo|te", heading(1), "# quo|te", "Heading 1" },
        { "|plain", heading(1), "# |plain", "Heading 1" },
        { "# T|", heading(7), "# T|", {} },
        { "# T|", heading(-1), "# T|", {} },
        { "```\nco|de\n```", heading(1), "```\nco|de\n```", {} },
        { "1. a\n2. b|\n3. c", heading(1), "1. a\n# b|\n1. c", "Heading 1" },
    });
}

TEST(Formatting, StyleMeasuresOfRows)
{
    Editor editor(QStringLiteral("\t10. item\n> [!NOTE]\n> [!NOTE] Title\n- [ ] buy due:2026-01-01\n- [ ] plain"));
    EXPECT_EQ(QHDocumentCore::styleableOffset(editor.rows().at(0)), 5);
    EXPECT_TRUE(editor.core().isCalloutHeader(editor.rows().at(1)));
    EXPECT_FALSE(editor.core().isCalloutHeader(editor.rows().at(2)));
    EXPECT_FALSE(editor.core().canStyleParagraph(1));
    EXPECT_TRUE(editor.core().canStyleParagraph(2));
    EXPECT_FALSE(editor.core().canStyleParagraph(-1));
    EXPECT_FALSE(editor.core().canStyleParagraph(5));
    const Paragraph task = editor.rows().at(3);
    EXPECT_EQ(editor.core().taskMetadataLocation(task), task.range.location + 10);
    EXPECT_EQ(editor.core().taskMetadataLocation(editor.rows().at(4)), std::nullopt);
    EXPECT_EQ(editor.core().taskMetadataLocation(editor.rows().at(0)), std::nullopt);
}

} // namespace
