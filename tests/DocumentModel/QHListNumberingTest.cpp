// Ordered lists number themselves: which lines are items, where a list starts and ends, the pass
// over one list and the pass over the whole note (which agree), and the record of every number a
// renumbering rewrites.

#include "QHDocumentModelTestSupport.h"

#include "QHCore/DocumentModel/QHTypingKeys.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

using namespace QHDocumentModelTest;
using QHTypingKeys::ListLineInfo;

// Puts notes with wrong list numbers through the document core and compares the text that comes
// out. Each Editor holds one note; a test runs either the whole-note pass
// (renumberAllOrderedLists) or the pass over one list (adjustList by row, renumberOrderedList by
// text location) and reads the text back, and both have to end in the same text. The line
// classifier is checked by itself. RecordingCore opens the base core's recorder members to the
// tests; it has to be set as the mutator's core before its records can be compared with the note's
// rows.
class RecordingCore : public OpenCore {
public:
    using QHDocumentCore::listNumberRecorder;
    using QHDocumentCore::setListNumberRecorder;
};

TEST(ListNumbering, ItemLinesAreTabsNumeralsADotAndASpace)
{
    struct LineCase {
        QString line;
        ListLineInfo::Kind kind;
        int indent;
        qint64 number;
        QHRange numberRange;
    };
    using Kind = ListLineInfo::Kind;
    // An item needs its digits right after the tabs, then a dot and a space, so "1." without a
    // space and " 1. a" with a leading space are content. Content still reports its tabs, as "\t-
    // a" does with 1. The long number has 20 digits, more than a qint64 can hold.
    const QList<LineCase> cases {
        { "1. a\n", Kind::item, 0, 1, { 10, 1 } },
        { "\t\t12. \n", Kind::item, 2, 12, { 12, 2 } },
        { "007. a", Kind::item, 0, 7, { 10, 3 } },
        { "1) a", Kind::content, 0, 0, {} },
        { "1.a", Kind::content, 0, 0, {} },
        { "1.", Kind::content, 0, 0, {} },
        { " 1. a", Kind::content, 0, 0, {} },
        { "\t- a", Kind::content, 1, 0, {} },
        // Numerals that are not ASCII digits, or a number too long to read, make no item.
        { QString::fromUtf8("\u0661. a"), Kind::content, 0, 0, {} },
        { "99999999999999999999. a", Kind::content, 0, 0, {} },
        { " \t \r\n", Kind::blank, 0, 0, {} },
        { "", Kind::blank, 0, 0, {} },
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The second argument is where the line starts in the note, and numberRange counts from
        // there: in "\t\t12. " the digits follow two tabs, so they sit at 10 + 2 = 12 with length
        // 2.
        const ListLineInfo info = QHTypingKeys::classifyListLine(c.line, 10);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.indent, c.indent);
        EXPECT_EQ(info.number, c.number);
        EXPECT_EQ(info.numberRange, c.numberRange);
    }
}

TEST(ListNumbering, EveryListReadsOneTwoThree)
{
    struct ListCase {
        const char *name;
        QString before;
        QString after;
    };
    // A number is judged by its value: "02." in second place reads as 2 and stays, while "005." in
    // third place is 5 and becomes "3.". In the last case "1." grows to "10." and "100." shrinks
    // to "11.", so a rewrite can change a line's length and move the text below it.
    const QList<ListCase> cases {
        { "wrong numbers", "5. a\n9. b\n2. c\n", "1. a\n2. b\n3. c\n" },
        { "a blank line does not end a list", "1. a\n\n5. b\n \t\n7. c", "1. a\n\n2. b\n \t\n3. c" },
        { "plain text ends a list", "1. a\ntext\n5. b\n6. c\n", "1. a\ntext\n1. b\n2. c\n" },
        { "deeper text does not", "1. a\n\tmore\n5. b\n", "1. a\n\tmore\n2. b\n" },
        { "nested lists count on their own", "1. a\n\t4. x\n\t5. y\n2. b\n\t9. z\n",
            "1. a\n\t1. x\n\t2. y\n2. b\n\t1. z\n" },
        { "a shallower item ends a nested list", "1. a\n\t3. x\n2. b\n\t3. y\n", "1. a\n\t1. x\n2. b\n\t1. y\n" },
        { "parentheses and missing spaces make no items", "1) a\n2.b\n3. c\n", "1) a\n2.b\n1. c\n" },
        { "leading zeros go when rewritten, right numbers keep theirs", "007. a\n02. b\n005. c\n",
            "1. a\n02. b\n3. c\n" },
        { "carriage returns end lines", "3. a\r\n4. b\r\n", "1. a\r\n2. b\r\n" },
        { "wider numbers", "1. a\n2. b\n3. c\n4. d\n5. e\n6. f\n7. g\n8. h\n9. i\n1. j\n100. k",
            "1. a\n2. b\n3. c\n4. d\n5. e\n6. f\n7. g\n8. h\n9. i\n10. j\n11. k" },
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        Editor whole(c.before);
        whole.core().renumberAllOrderedLists();
        EXPECT_EQ(whole.text(), c.after);
        EXPECT_EQ(whole.difference(), QString());
        // The single-list pass at any item of each list gives the same text.
        Editor single(c.before);
        // Rewriting changes digits and no line ends, so the row indices stay good through the
        // loop. Rows that are not items are passed in too. This loop runs upwards and the random
        // test below runs downwards, so the result must not depend on the order.
        for (qsizetype i = single.rows().size() - 1; i >= 0; --i)
            single.core().adjustList(i);
        EXPECT_EQ(single.text(), c.after);
        EXPECT_EQ(single.difference(), QString());
    }
}

TEST(ListNumbering, RightNumbersAreNotRewritten)
{
    Editor editor(QStringLiteral("1. a\n2. b\n\t1. c\n"));
    editor.core().renumberAllOrderedLists();
    editor.core().renumberOrderedList(0);
    // Row indices outside the note, here -1 and 99 with three rows, have to be ignored.
    editor.core().adjustList(-1);
    editor.core().adjustList(99);
    // The text alone would not show a number overwritten with itself; an undo step or an edit
    // round would.
    EXPECT_FALSE(editor.mutator.undoManager().canUndo());
    EXPECT_EQ(editor.mutator.characterEditRounds(), 0);

    Editor empty(QString {});
    empty.core().renumberAllOrderedLists();
    empty.core().renumberOrderedList(5);
    EXPECT_EQ(empty.text(), QString());
}

TEST(ListNumbering, ALocationPastTheEndTakesTheLastLine)
{
    Editor editor(QStringLiteral("text\n4. a\n7. b"));
    // The note is 14 long, so 999 is taken as the line "7. b". Its list is then numbered from its
    // first item, "4. a", not from the line that was hit.
    editor.core().renumberOrderedList(999);
    EXPECT_EQ(editor.text(), QStringLiteral("text\n1. a\n2. b"));
}

TEST(ListNumbering, TheListsAtBothEndsOfADropAreRenumbered)
{
    Editor editor(QStringLiteral("3. a\n4. b\ntext\n7. c\n8. d\n"));
    // Read as location and length, the range runs from the start of "4. b" at 5 to 17, inside "7.
    // c", so its two ends touch two different lists.
    editor.core().adjustListAfterDrop({ 5, 12 });
    EXPECT_EQ(editor.text(), QStringLiteral("1. a\n2. b\ntext\n1. c\n2. d\n"));
}

TEST(ListNumbering, TheRecorderListsEveryRewriteFromTheLastLineUp)
{
    Editor editor(QStringLiteral("x\n\t3. a\n\t4. b\n\t5. c\n"));
    auto core = std::make_unique<RecordingCore>();
    RecordingCore &recording = *core;
    // The mutator takes ownership here, which is why the reference was taken first. The ids are
    // read after this, once the new core is in place.
    editor.mutator.setCore(std::move(core));
    const QList<QUuid> ids { editor.idOf(QStringLiteral("\t3. a")), editor.idOf(QStringLiteral("\t4. b")),
        editor.idOf(QStringLiteral("\t5. c")) };
    auto changes = std::make_shared<ListNumberChanges>();
    recording.setListNumberRecorder(changes);
    // Location 4 is the dot of "\t3. a", a line that starts at 2.
    recording.renumberOrderedList(4);
    EXPECT_EQ(editor.text(), QStringLiteral("x\n\t1. a\n\t2. b\n\t3. c\n"));
    ASSERT_EQ(changes->changes.size(), 3);
    const QList<std::pair<QString, QString>> numbers { { "5", "3" }, { "4", "2" }, { "3", "1" } };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ListNumberChange &change = changes->changes.at(i);
        // The first record belongs to the last line, so record 0 goes with id 2 and says 5 became
        // 3. The offset counts within the line: 1, behind the single tab.
        EXPECT_EQ(change.lineID, ids.at(2 - i));
        EXPECT_EQ(change.offset, 1);
        EXPECT_EQ(change.oldNumber, numbers.at(i).first);
        EXPECT_EQ(change.newNumber, numbers.at(i).second);
    }
    // The whole-note pass never records.
    changes->changes.clear();
    // Puts a wrong digit into the first item again; with nothing to rewrite, an empty record would
    // prove nothing.
    editor.mutator.edit({ 3, 1 }, QStringLiteral("8"));
    recording.renumberAllOrderedLists();
    EXPECT_EQ(editor.text(), QStringLiteral("x\n\t1. a\n\t2. b\n\t3. c\n"));
    EXPECT_TRUE(changes->changes.isEmpty());
}

// Random notes of items, nested items, text and blank lines.
QString randomListText(QRandomGenerator &random)
{
    QString text;
    const int lines = random.bounded(1, 30);
    for (int i = 0; i < lines; ++i) {
        const QString tabs(random.bounded(3), u'\t');
        // Three of the six outcomes give items, numbered 0 to 119. "1) x" looks like an item but
        // is content, so it ends lists as text does.
        switch (random.bounded(6)) {
        case 0:
            text += tabs + QStringLiteral("text");
            break;
        case 1:
            text += QString();
            break;
        case 2:
            text += tabs + QStringLiteral("1) x");
            break;
        default:
            text += tabs + QString::number(random.bounded(0, 120)) + QStringLiteral(". item");
            break;
        }
        if (i + 1 < lines || random.bounded(2) == 0)
            text += u'\n';
    }
    return text;
}

TEST(ListNumbering, SingleListAndWholeNotePassesAgree)
{
    // The fixed seed gives the same notes on each run, so a failure can be repeated.
    QRandomGenerator random(27);
    for (int round = 0; round < 200; ++round) {
        const QString text = randomListText(random);
        SCOPED_TRACE(text.toStdString());
        Editor whole(text);
        whole.core().renumberAllOrderedLists();
        Editor single(text);
        for (qsizetype i = 0; i < single.rows().size(); ++i)
            single.core().adjustList(i);
        ASSERT_EQ(single.text(), whole.text());
        // Renumbered once, every list is right.
        whole.mutator.undoManager().removeAllActions();
        // The first pass's undo steps were dropped just above, so a step found now can only come
        // from this second pass.
        whole.core().renumberAllOrderedLists();
        EXPECT_FALSE(whole.mutator.undoManager().canUndo());
    }
}

} // namespace
