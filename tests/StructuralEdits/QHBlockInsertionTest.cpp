// Where a ready-made block lands at the caret and what is written around it, on the rows a note's
// document core builds; and one undo step removing a written block.

#include "QHCore/DocumentModel/QHHeadlessTextMutator.h"
#include "QHCore/StructuralEdits/QHBlockInsertion.h"

#include <gtest/gtest.h>

namespace {

// The note with the placement applied, or "refused".
QString placed(QHHeadlessTextMutator &note, qsizetype caret, const QString &block)
{
    const QString text = note.string();
    const QHBlockInsertion::Placement placement
        = QHBlockInsertion::placement(block, caret, text, note.core().paragraphs().toList());
    if (std::holds_alternative<QHBlockInsertion::Refusal>(placement))
        return QStringLiteral("refused");
    const auto &insert = std::get<QHBlockInsertion::Insert>(placement);
    return QString(text).replace(insert.range.location, insert.range.length, insert.text);
}

TEST(BlockInsertion, PlacesABlockAfterWhatHoldsTheCaret)
{
    struct Case {
        QString before;
        QString block;
        QString after;
    };
    const QList<Case> cases {
        // The caret is "^". A blank line on each side between two plain lines.
        { "one^ two\nthree", "X", "one two\n\nX\n\nthree" },
        // At the start of a line the block goes after the row before it.
        { "a\n^b", "X", "a\n\nX\n\nb" },
        { "text^", "X", "text\n\nX\n\n" },
        { "^", "X", "X\n\n" },
        { "a^\n- item", "X", "a\n\nX\n- item" },
        { "^| a | b |\n|---|---|\n| 1| 2 |\nafter", "X", "| a | b |\n|---|---|\n| 1| 2 |\n\nX\n\nafter" },
        { "```\nco^de\n```\nafter", "X", "```\ncode\n```\n\nX\n\nafter" },
        { "```^", "X", "```\n\nX\n\n" },
        // A blank line's white space is replaced and lends the block its indentation.
        { "a\n\t^\nb", "X\n\nY", "a\n\n\tX\n\n\tY\n\nb" },
        // Blank lines already there are not doubled.
        { "a\n\n^", "X", "a\n\nX\n\n" },
        { "a^\n\n\nb", "X", "a\n\nX\n\nb" },
        { "a^\n\n", "X", "a\n\nX\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before.toStdString());
        QString text = c.before;
        const qsizetype caret = text.indexOf(u'^');
        text.remove(caret, 1);
        QHHeadlessTextMutator note(text);
        EXPECT_EQ(placed(note, caret, c.block), c.after);
    }
}

TEST(BlockInsertion, RefusesAFoldedRow)
{
    QHHeadlessTextMutator note(QStringLiteral("# A\nunder\n# B\nlast"));
    note.core().fold(0);
    ASSERT_EQ(note.string(), QStringLiteral("# A\n# B\nlast"));
    // On the folded heading, and at the start of the line below it.
    EXPECT_EQ(placed(note, 1, QStringLiteral("X")), QStringLiteral("refused"));
    EXPECT_EQ(placed(note, 4, QStringLiteral("X")), QStringLiteral("refused"));
    // A blank line is never refused; a caret past the end counts as the end.
    EXPECT_EQ(placed(note, 99, QStringLiteral("X")), QStringLiteral("# A\n# B\nlast\n\nX\n\n"));
}

TEST(BlockInsertion, CaretAfterAnInsertion)
{
    EXPECT_EQ(QHBlockInsertion::caret(QStringLiteral("X"), 0, QStringLiteral("X\nb")), 2);
    EXPECT_EQ(QHBlockInsertion::caret(QStringLiteral("X\n"), 0, QStringLiteral("X\nb")), 2);
    EXPECT_EQ(QHBlockInsertion::caret(QStringLiteral("X"), 0, QStringLiteral("Xb")), 1);
    EXPECT_EQ(QHBlockInsertion::caret(QStringLiteral("X"), 2, QStringLiteral("abX")), 3);
}

TEST(BlockInsertion, OneUndoStepRemovesTheBlock)
{
    QHHeadlessTextMutator note(QStringLiteral("one\ntwo"));
    const auto insert = std::get<QHBlockInsertion::Insert>(QHBlockInsertion::placement(
        QStringLiteral("| a |\n|---|"), 3, note.string(), note.core().paragraphs().toList()));
    note.core().insertBlock(insert.text, insert.range);
    EXPECT_EQ(note.string(), QStringLiteral("one\n\n| a |\n|---|\n\ntwo"));
    EXPECT_EQ(note.undoManager().undoActionName(), QStringLiteral("Insert Table"));
    note.undoManager().undo();
    EXPECT_EQ(note.string(), QStringLiteral("one\ntwo"));
    EXPECT_FALSE(note.undoManager().canUndo());
}

} // namespace
