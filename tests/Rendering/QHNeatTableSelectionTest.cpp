// The rules that make a Markdown table drawn as a grid behave as one object in the editor.

#include "QHCore/Rendering/QHNeatTableSelection.h"

#include <gtest/gtest.h>

namespace S = QHNeatTableSelection;

namespace {

// "intro\n|a|b|\n|-|-|\n|1|2|\n\nafter": the table runs from 6 to 24, its line feed included.
const QString kMiddle = QStringLiteral("intro\n|a|b|\n|-|-|\n|1|2|\n\nafter");
constexpr QHRange kMiddleTable { 6, 18 };

// A proposed selection and the one the rules give instead.
struct Move {
    const char *name;
    QHRange from;
    QHRange to;
    QHRange expected;
};

S::TableLookup lookupFor(QHRange table)
{
    return [table](qsizetype index) -> std::optional<QHRange> {
        if (table.contains(index))
            return table;
        return std::nullopt;
    };
}

} // namespace

TEST(QHNeatTableSelection, WholeClipsAndLeavesOutTrailingLineBreaks)
{
    const QString text = QStringLiteral("|a|\n\n");
    EXPECT_EQ(S::whole({ 0, 5 }, text), (QHRange { 0, 3 }));
    // Past the text's end.
    EXPECT_EQ(S::whole({ 0, 40 }, QStringLiteral("|a|")), (QHRange { 0, 3 }));
    // Nothing but line breaks.
    EXPECT_EQ(S::whole({ 3, 2 }, text), (QHRange { 3, 0 }));
    EXPECT_TRUE(S::isWhole({ 0, 3 }, { 0, 5 }, text));
    EXPECT_TRUE(S::isWhole({ 0, 5 }, { 0, 5 }, text));
    EXPECT_FALSE(S::isWhole({ 0, 4 }, { 0, 5 }, text));
}

TEST(QHNeatTableSelection, DeletionLeavesNoEmptyLineBehind)
{
    struct Case {
        QString text;
        QHRange table;
        QHRange expected;
    };
    const Case cases[] = {
        // Two trailing line feeds go with the table.
        { QStringLiteral("x\n|a|\n\ny"), { 2, 5 }, { 2, 5 } },
        // At the end after a line feed: the line feed before it goes too.
        { QStringLiteral("x\n|a|"), { 2, 3 }, { 1, 4 } },
        // Starting the note without a trailing line break: only the table.
        { QStringLiteral("|a|"), { 0, 3 }, { 0, 3 } },
        // A range past the text's end is clipped.
        { QStringLiteral("x\n|a|\n"), { 2, 30 }, { 2, 4 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(S::deletion(c.table, c.text), c.expected) << c.text.toStdString();
}

TEST(QHNeatTableSelection, CaretRules)
{
    const S::TableLookup lookup = lookupFor(kMiddleTable);
    const QHRange whole { 6, 17 };
    const Move cases[] = {
        { "caret inside selects the table", { 0, 0 }, { 10, 0 }, whole },
        { "caret outside stays", { 0, 0 }, { 2, 0 }, { 2, 0 } },
        { "selected, caret to first character: end of the line before", whole, { 6, 0 }, { 5, 0 } },
        { "selected, caret to end of last row: after its line break", whole, { 23, 0 }, { 24, 0 } },
        { "table range selected counts as whole", kMiddleTable, { 6, 0 }, { 5, 0 } },
        { "not selected, caret at its start selects it", { 0, 0 }, { 6, 0 }, whole },
    };
    for (const Move &c : cases)
        EXPECT_EQ(S::adjust(c.from, c.to, kMiddle, lookup), c.expected) << c.name;
}

TEST(QHNeatTableSelection, RangeRules)
{
    const S::TableLookup lookup = lookupFor(kMiddleTable);
    const Move cases[] = {
        { "inside one table selects it", { 8, 0 }, { 8, 4 }, { 6, 17 } },
        { "extending left into the table takes it in", { 24, 5 }, { 12, 17 }, { 6, 23 } },
        { "shrinking from the left leaves it out", { 2, 27 }, { 12, 17 }, { 24, 5 } },
        { "extending right into the table takes it in", { 0, 3 }, { 0, 10 }, { 0, 23 } },
        { "shrinking from the right leaves it out", { 0, 28 }, { 0, 10 }, { 0, 6 } },
    };
    for (const Move &c : cases)
        EXPECT_EQ(S::adjust(c.from, c.to, kMiddle, lookup), c.expected) << c.name;
    // A table whose range holds both line feeds after it: an end between them stays.
    EXPECT_EQ(S::adjust({ 0, 3 }, { 0, 24 }, kMiddle, lookupFor({ 6, 19 })), (QHRange { 0, 24 }));
}

TEST(QHNeatTableSelection, TablesAtTheEdgesOfTheNote)
{
    // A caret at the very end of a final row belongs to that table.
    const QString last = QStringLiteral("x\n|a|b|");
    const S::TableLookup atEnd = lookupFor({ 2, 5 });
    EXPECT_EQ(S::adjust({ 0, 0 }, { 7, 0 }, last, atEnd), (QHRange { 2, 5 }));
    // Selected, the caret at the end of the note keeps the table and asks for room below.
    EXPECT_EQ(S::adjust({ 2, 5 }, { 7, 0 }, last, atEnd), (QHRange { 2, 5 }));
    EXPECT_EQ(S::roomNeeded({ 2, 5 }, { 7, 0 }, last, atEnd), S::Room::below);
    EXPECT_EQ(S::roomNeeded({ 0, 0 }, { 7, 0 }, last, atEnd), std::nullopt);
    // After a final line feed there is a place already.
    EXPECT_EQ(S::roomNeeded({ 2, 5 }, { 8, 0 }, last + u'\n', lookupFor({ 2, 6 })), std::nullopt);

    const QString first = QStringLiteral("|a|\nx");
    const S::TableLookup atStart = lookupFor({ 0, 4 });
    EXPECT_EQ(S::adjust({ 0, 3 }, { 0, 0 }, first, atStart), (QHRange { 0, 3 }));
    EXPECT_EQ(S::roomNeeded({ 0, 3 }, { 0, 0 }, first, atStart), S::Room::above);
    EXPECT_EQ(S::roomNeeded({ 0, 3 }, { 0, 1 }, first, atStart), std::nullopt);
    EXPECT_EQ(S::roomNeeded({ 0, 0 }, { 0, 0 }, QString(), atStart), std::nullopt);

    EXPECT_TRUE(S::startsNote({ 0, 3 }));
    EXPECT_TRUE(S::endsNote({ 2, 5 }, last));
    EXPECT_FALSE(S::endsNote({ 0, 4 }, first));
    EXPECT_EQ(S::roomNeededFromFoldedTableLine({ 0, 4 }, true, first), S::Room::above);
    EXPECT_EQ(S::roomNeededFromFoldedTableLine({ 0, 4 }, false, first), std::nullopt);
    EXPECT_EQ(S::roomNeededFromFoldedTableLine({ 2, 5 }, false, last), S::Room::below);
    EXPECT_EQ(S::roomNeededFromFoldedTableLine({ 2, 5 }, true, last), std::nullopt);

    EXPECT_EQ(S::edit(S::Room::above, first), (S::Edit { 0, QStringLiteral("\n"), 0 }));
    EXPECT_EQ(S::edit(S::Room::below, QString(120, u'x')), (S::Edit { 120, QStringLiteral("\n\n"), 122 }));
}
