// Markdown tables as grids: splitCells, parse, part, toMarkdown and equality.

#include "QHCore/Lexer/QHTableData.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Alignment = QHTableData::Column::Alignment;
using Column = QHTableData::Column;

// A note text made of lines (each ended by a line feed) and one paragraph per line, with the
// given table roles; the paragraphs keep a text copy when keepText is set.
struct Note {
    // The paragraphs' ranges index into this text, so it must hold the lines in the order of the
    // list.
    QString storage;
    QList<Paragraph> paragraphs;

    Note(const QStringList &lines, const QList<TableRole> &roles, bool keepText)
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The line feed is part of the paragraph's range and text, so parse has to strip it
            // itself.
            const QString line = lines.at(i) + QLatin1Char('\n');
            // The range starts at the current end of storage, which is right only while this line
            // has not been appended yet. For "| k |" and then "|---|" the ranges are {0, 6} and
            // {6, 6}.
            Paragraph p(QHRange{storage.size(), line.size()}, QStringLiteral("Editor"));
            // Lines beyond the given roles count as data, so callers need to list the leading
            // roles only.
            p.tableRole = roles.value(i, TableRole::data);
            p.inTable = p.tableRole != TableRole::none;
            // Without the copy, the range into storage is the one way left to reach the line.
            if (keepText)
                p.text = line;
            paragraphs.append(p);
            storage += line;
        }
    }

    QList<qsizetype> allIndices() const
    {
        // These are positions in paragraphs, not in storage. parse takes them as a separate list,
        // so a test can also pass a choice of its own, in another order.
        QList<qsizetype> indices;
        for (qsizetype i = 0; i < paragraphs.size(); ++i)
            indices.append(i);
        return indices;
    }
};

// Header, separator, then data rows.
std::optional<QHTableData> parseLines(const QStringList &lines, bool keepText = true)
{
    // Two roles are enough for a table of whatever length, since Note makes the remaining lines
    // data rows.
    const Note note(lines, {TableRole::header, TableRole::separator}, keepText);
    return QHTableData::parse(note.paragraphs, note.allIndices(), note.storage);
}

// Rows are taken as given and not fitted to the columns, so a test can build uneven tables on
// purpose.
QHTableData table(QList<Column> columns, QList<QStringList> rows = {})
{
    return QHTableData{std::move(columns), std::move(rows)};
}

} // namespace

// Readable failures.
void PrintTo(const QHTableData &data, std::ostream *out)
{
    *out << "columns [";
    for (const Column &c : data.columns)
        *out << " " << qPrintable(c.name) << ":" << toString(c.alignment);
    *out << " ] rows [";
    // Cells are joined by a broken bar, so an escaped pipe inside a cell is not mistaken for a
    // border between cells.
    for (const QStringList &row : data.rows)
        *out << " {" << qPrintable(row.join(QLatin1String("¦"))) << "}";
    *out << " ]";
}

// ---------------------------------------------------------------------------------------------
// splitCells

TEST(TableData, SplitCells)
{
    struct Row {
        QString line;
        QStringList cells;
    };
    // A line needs a pipe as its first character after white space, or it has no cells at all; the
    // closing pipe is optional. In "| a | b" the second pipe ends "a" and the end of the line ends
    // "b". A line feed after the last pipe is kept as a cell of its own, which is why parse must
    // trim line breaks before it splits.
    const Row rows[] = {
        {QStringLiteral("| a | b |"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("| a | b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("|a|b|"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("|a|b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("  \t| a | b |  "), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("\u00A0\u2003| a |"), {QStringLiteral("a")}},
        // A blank last cell between two pipes stays; two pipes give one empty cell; one pipe none.
        {QStringLiteral("| a |  |"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("||"), {QString()}},
        {QStringLiteral("| | |"), {QString(), QString()}},
        {QStringLiteral("|"), {}},
        {QStringLiteral("   |   "), {}},
        {QString(), {}},
        {QStringLiteral("a | b |"), {}},
        {QStringLiteral("x|y"), {}},
        // Escapes: the backslash stays in the cell; an escaped backslash does not escape the pipe.
        {QStringLiteral("| a \\| b | c |"), {QStringLiteral("a \\| b"), QStringLiteral("c")}},
        {QStringLiteral("| a \\\\| b |"), {QStringLiteral("a \\\\"), QStringLiteral("b")}},
        {QStringLiteral("| a \\"), {QStringLiteral("a \\")}},
        {QStringLiteral("| \\x |"), {QStringLiteral("\\x")}},
        // Backticks mean nothing here.
        {QStringLiteral("| `x|y` |"), {QStringLiteral("`x"), QStringLiteral("y`")}},
        {QStringLiteral("| `x\\|y` |"), {QStringLiteral("`x\\|y`")}},
        // Cells are trimmed of white space, not of line breaks.
        {QStringLiteral("| a |\n"), {QStringLiteral("a"), QStringLiteral("\n")}},
        {QStringLiteral("|\u3000a\u3000|"), {QStringLiteral("a")}},
        // A pipe that carries a combining mark is another character and ends nothing.
        {QStringLiteral("| a |\u0301 b |"), {QStringLiteral("a |\u0301 b")}},
        {QStringLiteral("|\u0301 a |"), {}},
        {QStringLiteral("| caf\u00E9 | \U0001F1EB\U0001F1F7 | \u6F22\u5B57 |"),
            {QStringLiteral("caf\u00E9"), QStringLiteral("\U0001F1EB\U0001F1F7"), QStringLiteral("\u6F22\u5B57")}},
    };
    // QString compares a null and an empty string as equal, so QString() in the table matches an
    // empty cell of either kind.
    for (const Row &row : rows)
        EXPECT_EQ(QHTableData::splitCells(row.line), row.cells) << qPrintable(row.line);
}

// ---------------------------------------------------------------------------------------------
// parse

TEST(TableData, ParseReadsColumnsAndRows)
{
    const auto parsed = parseLines({
        QStringLiteral("| Name | Qty | Note |"),
        QStringLiteral("|:-----|----:|:----:|"),
        QStringLiteral("| apples | 3 | red |"),
        QStringLiteral("| pears \\| figs | 12 |"),
    });
    // Stops the test here, because the dereference below needs a value.
    ASSERT_TRUE(parsed.has_value());
    // The last row has two cells for three columns, so parse fills in an empty one. The escaped
    // pipe neither splits its cell nor loses its backslash.
    const QHTableData expected = table(
        {{QStringLiteral("Name"), Alignment::left}, {QStringLiteral("Qty"), Alignment::right},
            {QStringLiteral("Note"), Alignment::center}},
        {{QStringLiteral("apples"), QStringLiteral("3"), QStringLiteral("red")},
            {QStringLiteral("pears \\| figs"), QStringLiteral("12"), QString()}});
    EXPECT_EQ(*parsed, expected);
}

TEST(TableData, SeparatorCellsGiveTheAlignment)
{
    struct Row {
        QString cell;
        Alignment alignment;
    };
    // The first and the last character decide, and what lies between them is not checked: ":x:" is
    // centred like ":---:". A single ":" is first and last at once, so it is centred too. A colon
    // at the front alone gives left, at the end alone right.
    const Row rows[] = {
        {QStringLiteral(":---:"), Alignment::center},
        {QStringLiteral(":--"), Alignment::left},
        {QStringLiteral("--:"), Alignment::right},
        {QStringLiteral("---"), Alignment::none},
        {QStringLiteral(":"), Alignment::center},
        {QStringLiteral("::"), Alignment::center},
        {QStringLiteral(":x:"), Alignment::center},
        {QStringLiteral(""), Alignment::none},
        {QStringLiteral("-"), Alignment::none},
        // The cell is trimmed of white space before the test (splitCells trims it anyway).
        {QStringLiteral("  :-  "), Alignment::left},
        // A colon that carries a combining mark is not a colon.
        {QStringLiteral("--:\u0301"), Alignment::none},
    };
    for (const Row &row : rows) {
        // The cell goes between bare pipes, so the empty one becomes "||", which is one empty cell
        // and leaves the column without an alignment.
        const auto parsed = parseLines({QStringLiteral("| h |"), QStringLiteral("|") + row.cell + QStringLiteral("|")});
        // Even ":x:" gives a table: the paragraph's role makes it the separator, not its
        // characters.
        ASSERT_TRUE(parsed.has_value()) << qPrintable(row.cell);
        ASSERT_EQ(parsed->columns.size(), 1);
        EXPECT_EQ(parsed->columns.first().alignment, row.alignment) << qPrintable(row.cell);
    }
}

TEST(TableData, ShortSeparatorGivesNoneToTheRestAndRowsFitTheColumns)
{
    // The header alone sets the number of columns. The separator has two cells for three columns,
    // so the third gets no alignment; the row of five cells loses "4" and "5", and the row of one
    // gains two empty cells.
    const auto parsed = parseLines({
        QStringLiteral("| a | b | c |"),
        QStringLiteral("| :-: | --: |"),
        QStringLiteral("| 1 | 2 | 3 | 4 | 5 |"),
        QStringLiteral("| 1 |"),
        QStringLiteral("|"),
        QString(),
        QStringLiteral("  | indented | row |"),
        QStringLiteral("not a row"),
    });
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->columns.size(), 3);
    EXPECT_EQ(parsed->columns.at(0).alignment, Alignment::center);
    EXPECT_EQ(parsed->columns.at(1).alignment, Alignment::right);
    EXPECT_EQ(parsed->columns.at(2).alignment, Alignment::none);
    const QStringList empty{QString(), QString(), QString()};
    // Six data lines give six rows, the unusable ones included, so a row's position still tells
    // which data line it came from. The indented line would give two cells through splitCells,
    // which skips leading white space, but parse is stricter and leaves its row empty.
    const QList<QStringList> expectedRows{
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
        {QStringLiteral("1"), QString(), QString()},
        empty,
        // Empty, and a line that does not begin with a pipe (white space counts): empty cells.
        empty,
        empty,
        empty,
    };
    EXPECT_EQ(parsed->rows, expectedRows);
}

TEST(TableData, ParseReadsStorageWhenAParagraphHasNoTextCopy)
{
    const QStringList lines{QStringLiteral("| k | v |"), QStringLiteral("|---|---|"), QStringLiteral("| x | \u00E9t\u00E9 |")};
    const auto fromText = parseLines(lines, true);
    // These paragraphs carry ranges only, and the line feed that storage holds after each line
    // must not show up as a cell.
    const auto fromStorage = parseLines(lines, false);
    ASSERT_TRUE(fromText.has_value());
    ASSERT_TRUE(fromStorage.has_value());
    EXPECT_EQ(*fromText, *fromStorage);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(fromStorage->rows.first(), (QStringList{QStringLiteral("x"), QStringLiteral("\u00E9t\u00E9")}));

    // A line ended by a carriage return and a line feed, and other line breaks, are trimmed.
    Note note({QStringLiteral("| k |"), QStringLiteral("|---|"), QStringLiteral("| x |")},
        {TableRole::header, TableRole::separator, TableRole::data}, true);
    note.paragraphs[0].text = QStringLiteral("\u2028| k |\r\n");
    note.paragraphs[2].text = QStringLiteral("\n| x |\u0085");
    // Breaks stand on both sides of a line here. A leading one left in place would keep the data
    // row from beginning with a pipe, and a trailing one on the header would add a second column.
    const auto trimmed = QHTableData::parse(note.paragraphs, note.allIndices(), note.storage);
    ASSERT_TRUE(trimmed.has_value());
    EXPECT_EQ(trimmed->columns, (QList<Column>{{QStringLiteral("k"), Alignment::none}}));
    EXPECT_EQ(trimmed->rows, (QList<QStringList>{{QStringLiteral("x")}}));
}

TEST(TableData, ParagraphsBeyondTheStorageReadAsEmpty)
{
    // No text copies are kept, so parse depends on the ranges that are changed below.
    Note note({QStringLiteral("| k |"), QStringLiteral("|---|"), QStringLiteral("| x |")},
        {TableRole::header, TableRole::separator, TableRole::data}, false);
    // The data line lies past the end of the storage: a row of empty cells.
    note.paragraphs[2].range = QHRange{note.storage.size() - 2, 5};
    // The storage is three lines of six characters, 18 in all, so the data range starts inside it
    // at 16 but would end at 21. The row is not dropped: it keeps one empty cell for the column
    // "k".
    auto parsed = QHTableData::parse(note.paragraphs, note.allIndices(), note.storage);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->rows, (QList<QStringList>{{QString()}}));

    // A header past the end has no cells: no table.
    note.paragraphs[0].range = QHRange{note.storage.size() + 1, 1};
    EXPECT_FALSE(QHTableData::parse(note.paragraphs, note.allIndices(), note.storage).has_value());
    // A negative location is handled like one past the end: the header has no cells, so there is
    // no table.
    note.paragraphs[0].range = QHRange{-1, 0};
    EXPECT_FALSE(QHTableData::parse(note.paragraphs, note.allIndices(), note.storage).has_value());
}

TEST(TableData, ParseWalksTheIndicesByRole)
{
    // The header and the separator seen last win, so the columns come from paragraph 3 and the
    // alignments from paragraph 4. Paragraph 2 looks like a table row but adds none, because the
    // role decides and not the text.
    Note note(
        {
            QStringLiteral("| old | header |"),  // 0 header, replaced by 3
            QStringLiteral("|:--|:--|"),          // 1 separator, replaced by 4
            QStringLiteral("| skipped |"),        // 2 role none
            QStringLiteral("| a | b | c |"),      // 3 header
            QStringLiteral("|--:|---|:-:|"),      // 4 separator
            QStringLiteral("| 1 | 2 | 3 |"),      // 5 data
            QStringLiteral("| 4 | 5 | 6 |"),      // 6 data
        },
        {TableRole::header, TableRole::separator, TableRole::none, TableRole::header, TableRole::separator,
            TableRole::data, TableRole::data},
        true);
    // Indices past the end are skipped; data rows come in the order of the indices.
    const auto parsed = QHTableData::parse(note.paragraphs, {0, 1, 2, 3, 4, 6, 99, 5}, note.storage);
    // Of the eight indices, 99 has no paragraph and is passed over without failing the parse.
    ASSERT_TRUE(parsed.has_value());
    // Index 6 stands before 5 in the list, so the row 4, 5, 6 comes first although it is later in
    // the text.
    EXPECT_EQ(*parsed,
        table({{QStringLiteral("a"), Alignment::right}, {QStringLiteral("b"), Alignment::none},
                  {QStringLiteral("c"), Alignment::center}},
            {{QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")},
                {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}}));
}

TEST(TableData, ParseGivesNoneForWhatIsNotATable)
{
    // Paragraph 3 has the header role but no pipe, and paragraph 4 is written like a separator but
    // has the data role. Each can thus fail for one reason while the other looks right.
    const Note note({QStringLiteral("| a |"), QStringLiteral("|---|"), QStringLiteral("| 1 |"), QStringLiteral("no pipe"),
                        QStringLiteral("|---|")},
        {TableRole::header, TableRole::separator, TableRole::data, TableRole::header, TableRole::data}, true);
    struct Row {
        const char *name;
        QList<qsizetype> indices;
    };
    // A table needs a header with at least one cell and a separator, both named by role. Two
    // indices are not enough in themselves: {1, 1} has a separator twice and no header, and {0, 4}
    // has a header and a line that merely looks like a separator.
    const Row rows[] = {
        {"no indices", {}},
        {"one index", {0}},
        {"no separator", {0, 2}},
        {"no header", {1, 2}},
        {"separator only, twice", {1, 1}},
        {"only indices past the end", {10, 11, 12}},
        {"a header without cells", {3, 1, 2}},
        {"a header and data, no separator role", {0, 4}},
    };
    for (const Row &row : rows)
        EXPECT_FALSE(QHTableData::parse(note.paragraphs, row.indices, note.storage).has_value()) << row.name;
    // The same paragraphs read as a table with the right indices.
    EXPECT_TRUE(QHTableData::parse(note.paragraphs, {0, 1}, note.storage).has_value());
    // Data rows are optional; the header and separator alone already passed in the check above.
    EXPECT_TRUE(QHTableData::parse(note.paragraphs, {0, 1, 2}, note.storage).has_value());
}

// ---------------------------------------------------------------------------------------------
// part

TEST(TableData, PartKeepsTheGivenPositionsInOrder)
{
    // The rows are uneven on purpose: the second is two cells short and the third has one cell too
    // many.
    const QHTableData source = table(
        {{QStringLiteral("a"), Alignment::left}, {QStringLiteral("b"), Alignment::none},
            {QStringLiteral("c"), Alignment::right}},
        {{QStringLiteral("a0"), QStringLiteral("b0"), QStringLiteral("c0")}, {QStringLiteral("a1")},
            {QStringLiteral("a2"), QStringLiteral("b2"), QStringLiteral("c2"), QStringLiteral("d2")}});

    struct Row {
        const char *name;
        QList<qsizetype> rows;
        QList<qsizetype> columns;
        QHTableData expected;
    };
    // Positions outside the table are dropped, and the rest keep the order and the repeats of the
    // request. Columns {2, 0, 9} give "c" and then "a"; the second row has no cell at 2, so that
    // place becomes an empty cell. In rows {2, -1, 2, 3} the 3 equals the number of rows and is
    // already outside, which leaves row 2 twice. Without columns the chosen rows remain, each with
    // no cells.
    const Row rows[] = {
        {"columns 2, 0 and 9; a short row gives an empty cell", {0, 1}, {2, 0, 9},
            table({{QStringLiteral("c"), Alignment::right}, {QStringLiteral("a"), Alignment::left}},
                {{QStringLiteral("c0"), QStringLiteral("a0")}, {QString(), QStringLiteral("a1")}})},
        {"duplicates stay, outside positions go", {2, -1, 2, 3}, {1, 1, -4},
            table({{QStringLiteral("b"), Alignment::none}, {QStringLiteral("b"), Alignment::none}},
                {{QStringLiteral("b2"), QStringLiteral("b2")}, {QStringLiteral("b2"), QStringLiteral("b2")}})},
        {"no columns", {0, 1}, {}, table({}, {{}, {}})},
        {"no rows", {}, {0}, table({{QStringLiteral("a"), Alignment::left}})},
        {"nothing", {}, {}, table({})},
    };
    for (const Row &row : rows)
        EXPECT_EQ(source.part(row.rows, row.columns), row.expected) << row.name;
}

// ---------------------------------------------------------------------------------------------
// toMarkdown

TEST(TableData, ToMarkdown)
{
    // A row is left out when its cells are all empty, and cells beyond the last column count in
    // that test although they are not written. So the row holding "ignored but counts" appears as
    // a blank line, while {QString()} and {} vanish.
    struct Row {
        const char *name;
        QHTableData data;
        // A table with columns ends in a line feed after its last line; one without columns gives
        // an empty text, even if it has rows.
        QString markdown;
    };
    // A column is as wide as its longest header or written cell, but at least three, so "a" is
    // padded to "a  ". When centring leaves an odd number of spaces, the extra one goes to the
    // right: "x" in a width of 6 has 5 to spare, 2 before and 3 after, besides the space next to
    // each pipe.
    const Row rows[] = {
        {"no columns", table({}, {{QStringLiteral("x")}}), QString()},
        {"columns a (left) and bb (right), no rows",
            table({{QStringLiteral("a"), Alignment::left}, {QStringLiteral("bb"), Alignment::right}}),
            QStringLiteral("| a   |  bb |\n| :-- | --: |\n")},
        {"centred column of width 6 and a cell of length 1",
            table({{QStringLiteral("middle"), Alignment::center}}, {{QStringLiteral("x")}}),
            QStringLiteral("| middle |\n| :----: |\n|   x    |\n")},
        {"centred column of width 3",
            table({{QStringLiteral("c"), Alignment::center}}, {{QStringLiteral("x")}}),
            QStringLiteral("|  c  |\n| :-: |\n|  x  |\n")},
        {"rows that are all empty are left out",
            table({{QStringLiteral("h"), Alignment::none}}, {{QString()}, {}, {QStringLiteral("")}}),
            QStringLiteral("| h   |\n| --- |\n")},
        {"cells widen their column, empty rows too, cells beyond the last column do not",
            table({{QStringLiteral("h"), Alignment::none}, {QStringLiteral("i"), Alignment::right}},
                {{QStringLiteral("wide cell")}, {QString(), QString(), QStringLiteral("ignored but counts")},
                    {QStringLiteral("q"), QStringLiteral("zz"), QStringLiteral("dropped")}}),
            QStringLiteral("| h         |   i |\n"
                           "| --------- | --: |\n"
                           "| wide cell |     |\n"
                           "|           |     |\n"
                           "| q         |  zz |\n")},
        {"nothing is cut when a text is longer than its column",
            table({{QStringLiteral("long name"), Alignment::center}}, {{QStringLiteral("a")}}),
            QStringLiteral("| long name |\n| :-------: |\n|     a     |\n")},
        {"escapes are written as they are",
            table({{QStringLiteral("x"), Alignment::none}}, {{QStringLiteral("a \\| b")}}),
            QStringLiteral("| x      |\n| ------ |\n| a \\| b |\n")},
        {"lengths are user-perceived characters",
            table({{QStringLiteral("e\u0301t\u00E9"), Alignment::none}, {QStringLiteral("\U0001F1EB\U0001F1F7"), Alignment::right}},
                {{QStringLiteral("\u6F22\u5B57\u6F22\u5B57"), QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")}}),
            QStringLiteral("| e\u0301t\u00E9  |   \U0001F1EB\U0001F1F7 |\n"
                           "| ---- | --: |\n"
                           "| \u6F22\u5B57\u6F22\u5B57 |   \U0001F468\u200D\U0001F469\u200D\U0001F467 |\n")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.data.toMarkdown(), row.markdown) << row.name;
}

TEST(TableData, MarkdownReadsBackAsTheSameTable)
{
    // The round trip holds only for tables like this one, where each row has as many cells as
    // there are columns and none is entirely empty: parse would pad a short row, and toMarkdown
    // would leave an empty one out.
    const QHTableData original = table(
        {{QStringLiteral("Item"), Alignment::left}, {QStringLiteral("Price"), Alignment::right},
            {QStringLiteral("Where"), Alignment::center}, {QStringLiteral("Notes"), Alignment::none}},
        {{QStringLiteral("tea"), QStringLiteral("3.50"), QStringLiteral("caf\u00E9"), QStringLiteral("a \\| b")},
            {QStringLiteral("\u6F22\u5B57"), QString(), QString(), QStringLiteral("trailing \\\\")}});
    // The text ends in a line feed, so a plain split would add an empty last part, which
    // parseLines would read as one more data row of empty cells.
    const QStringList lines = original.toMarkdown().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One header, one separator and the two rows.
    ASSERT_EQ(lines.size(), 4);
    const auto reread = parseLines(lines);
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ(*reread, original);
    // Writing the reread table again gives the same text, so the padding added the first time did
    // not become part of the cells.
    EXPECT_EQ(reread->toMarkdown(), original.toMarkdown());
}

// ---------------------------------------------------------------------------------------------
// Equality

TEST(TableData, Equality)
{
    const Column a{QStringLiteral("a"), Alignment::left};
    EXPECT_EQ(a, (Column{QStringLiteral("a"), Alignment::left}));
    EXPECT_NE(a, (Column{QStringLiteral("a"), Alignment::right}));
    // Names are compared with their letter case.
    EXPECT_NE(a, (Column{QStringLiteral("A"), Alignment::left}));
    EXPECT_EQ(Column{}, (Column{QString(), Alignment::none}));

    const QHTableData t = table({a}, {{QStringLiteral("1")}});
    EXPECT_EQ(t, table({a}, {{QStringLiteral("1")}}));
    // Rows are compared as they are stored, without fitting them to the columns: an extra empty
    // cell makes a difference, although toMarkdown would not write it.
    EXPECT_NE(t, table({a}, {{QStringLiteral("1"), QString()}}));
    EXPECT_NE(t, table({a}, {}));
    EXPECT_NE(t, table({a, a}, {{QStringLiteral("1")}}));
    EXPECT_EQ(QHTableData{}, table({}, {}));
}
