// What the cells and rows of a database table show: typed property values, counts, tags, outline
// priorities, states and due dates, group footers with their aggregates, group titles and
// collapsed groups of item views, and the info line.

#include "QHPlatform/QHDateFormatter.h"
#include "Quillhive/DatabaseViews/QHDatabaseCells.h"
#include "Quillhive/DatabaseViews/QHDatabaseTableRows.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/Themes/QHEditorColors.h"

#include <gtest/gtest.h>

namespace {

using Type = QHPropertyType;
using Expr = QHComputedExpression;

// Gives a note with a fresh id and a single user property, everything else left at its default.
// The value is stored as raw text, so the caller passes the property type to propertyCell
// separately.
QHViewNote noteWith(const QString &name, const QString &value)
{
    QHViewNote note;
    note.id = QUuid::createUuid();
    note.userProperties.insert(name, value);
    return note;
}

// The source row id is the same for all items made here, so they differ by item id and file. The
// file matters to itemsInfo, which counts distinct outlines; a nullopt priority stands for a row
// without one and ends up in the Unset group.
QHItem outlineItem(const QString &file, const QString &status, const std::optional<QString> &priority)
{
    QHItem item;
    item.id = QUuid::createUuid().toString();
    item.text = QStringLiteral("row");
    item.status = status;
    item.priority = priority;
    item.source = QHItem::Source::bikeRow(file, QStringLiteral("r1"));
    return item;
}

} // namespace

TEST(QHDatabaseCells, PropertyValuesByType)
{
    const QColor tertiary = QHEditorColors::tertiaryLabel();
    struct Case {
        Type type;
        QString raw;
        QString text;
        bool tertiaryColour;
    };
    // Ratings are held to 0 to 5 stars: "7" fills five, "-2" and the unreadable "lots" fill none,
    // and a rating without filled stars turns tertiary. Empty text and the empty list "[]" both
    // become a dash, while a date that can't be read is shown as stored.
    const QList<Case> cases {
        { Type::rating, "7", "★ ★ ★ ★ ★", false },
        { Type::rating, "3", "★ ★ ★ ☆ ☆", false },
        { Type::rating, "-2", "☆ ☆ ☆ ☆ ☆", true },
        { Type::rating, "lots", "☆ ☆ ☆ ☆ ☆", true },
        { Type::text, "", "—", true },
        { Type::multiSelect, "[]", "—", true },
        { Type::date, "not a date", "not a date", false },
        { Type::number, "12", "12", false },
    };
    for (const Case &c : cases) {
        const QHDatabaseCell cell = QHDatabaseCells::propertyCell("p", c.type, noteWith("p", c.raw));
        // Compared as std::string so that a failure prints readable text; the raw value tells
        // which case failed.
        EXPECT_EQ(cell.text.toStdString(), c.text.toStdString()) << c.raw.toStdString();
        EXPECT_EQ(cell.color == tertiary, c.tertiaryColour) << c.raw.toStdString();
    }
    // The cases above only tell tertiary from other colours, so the colour of filled stars is
    // pinned down here.
    EXPECT_EQ(QHDatabaseCells::propertyCell("p", Type::rating, noteWith("p", "7")).color, QHDatabaseCells::starColor());
    // A property the schema no longer defines still shows its value as text.
    EXPECT_EQ(QHDatabaseCells::propertyCell("p", std::nullopt, noteWith("p", "kept")).text, "kept");
}

TEST(QHDatabaseCells, CheckboxesAreOnlyOnForExactlyTrue)
{
    // The match is case-sensitive, so "True" is off. A stored empty value still gives a checkbox.
    for (const auto &[raw, on] : QList<std::pair<QString, bool>> { { "true", true }, { "True", false },
             { "yes", false }, { "", false } }) {
        const QHDatabaseCell cell = QHDatabaseCells::propertyCell("Done", Type::checkbox, noteWith("Done", raw));
        EXPECT_EQ(cell.kind, QHDatabaseCell::Kind::checkbox) << raw.toStdString();
        EXPECT_EQ(cell.checked, on) << raw.toStdString();
    }
    // A note without the property differs from one with an empty value: the cell becomes a text
    // dash instead of an unticked box.
    QHViewNote without;
    const QHDatabaseCell missing = QHDatabaseCells::propertyCell("Done", Type::checkbox, without);
    EXPECT_EQ(missing.kind, QHDatabaseCell::Kind::text);
    EXPECT_EQ(missing.text, "—");
}

TEST(QHDatabaseCells, TagsSortByPlainComparisonAndShowFiveAtMost)
{
    // Plain comparison goes by character code, which puts "A" before "a" and both before "b".
    const QHDatabaseCell three = QHDatabaseCells::tagsCell({ "b", "A", "a" });
    EXPECT_EQ(three.tags, QStringList({ "A", "a", "b" }));
    EXPECT_EQ(three.moreTags, 0);
    // Sorting comes before the cut to five. The input starts with g, yet a to e are kept, and
    // moreTags is 7 - 5 = 2.
    const QHDatabaseCell seven = QHDatabaseCells::tagsCell({ "g", "f", "e", "d", "c", "b", "a" });
    EXPECT_EQ(seven.tags, QStringList({ "a", "b", "c", "d", "e" }));
    EXPECT_EQ(seven.moreTags, 2);
    EXPECT_EQ(QHDatabaseCells::tagsCell({}).text, "—");
    EXPECT_EQ(QHDatabaseCells::countCell(0).text, "—");
    EXPECT_EQ(QHDatabaseCells::countCell(12).text, "12");
    EXPECT_EQ(QHDatabaseCells::countCell(12).alignment, Qt::AlignRight);
    EXPECT_EQ(QHDatabaseCells::favouriteCell(false).text, "☆");
    EXPECT_EQ(QHDatabaseCells::favouriteCell(false).color, QHEditorColors::tertiaryLabel());
}

TEST(QHDatabaseCells, OutlineFieldsTheirTextsAndColours)
{
    using Tone = QHTaskCardText::Tone;
    // The due dates are derived from the same now that is passed to dueColor, so the expectations
    // hold even if midnight passes during the test.
    const QDateTime now = QDateTime::currentDateTime();
    const QString yesterday = now.date().addDays(-1).toString(Qt::ISODate);
    const QString tomorrow = now.date().addDays(1).toString(Qt::ISODate);
    const QString later = now.date().addDays(2).toString(Qt::ISODate);
    EXPECT_EQ(QHDatabaseCells::dueColor(yesterday, "todo", now), QHTaskCardStyle::toneBaseColor(Tone::red));
    EXPECT_EQ(QHDatabaseCells::dueColor(tomorrow, "todo", now), QHTaskCardStyle::toneBaseColor(Tone::yellow));
    EXPECT_EQ(QHDatabaseCells::dueColor(later, "todo", now), QHTaskCardStyle::toneBaseColor(Tone::blue));
    EXPECT_EQ(QHDatabaseCells::dueColor(yesterday, "done", now), QHTaskCardStyle::toneBaseColor(Tone::gray));
    // Text that is no date gets a plain label colour instead of one of the task tones.
    EXPECT_EQ(QHDatabaseCells::dueColor("soon", "todo", now), QHEditorColors::secondaryLabel());

    // Stored priorities are digits with a label of their own; an unknown one such as "9" is shown
    // as it stands, in gray.
    EXPECT_EQ(QHDatabaseCells::priorityDisplay("2").label, "Medium");
    EXPECT_EQ(QHDatabaseCells::priorityDisplay("9").label, "9");
    EXPECT_EQ(QHDatabaseCells::priorityDisplay("9").color, QHEditorColors::systemGray());

    QHItem item = outlineItem("/o/Home.bike", "todo", std::nullopt);
    // The stored value has a time, but the cell keeps only the date part behind the check mark.
    item.doneDate = QStringLiteral("2024-03-05T10:00");
    const QHDatabaseCell done = QHDatabaseCells::itemFieldCell(QHItemField(QHItemField::BuiltIn::doneDate), item, now);
    EXPECT_EQ(done.text, "✓ 2024-03-05");
    EXPECT_EQ(done.color, QHEditorColors::systemGreen());
    // The item was made without a priority. Its cell stays empty, unlike the dash a note property
    // shows.
    const QHDatabaseCell unset = QHDatabaseCells::itemFieldCell(QHItemField(QHItemField::BuiltIn::priority), item, now);
    EXPECT_EQ(unset.text, "");
    EXPECT_EQ(unset.color, QHEditorColors::tertiaryLabel());
}

TEST(QHDatabaseCells, ColumnWidthsStayWithinTheirBounds)
{
    using B = QHDatabaseColumn::BuiltInColumn;
    // A nullopt for stored asks for the default width of that kind of column; the id plays no part
    // in the result, so a throwaway one will do.
    const auto width = [](QHDatabaseColumn::Kind kind, std::optional<double> stored, bool first) {
        return QHDatabaseCells::columnWidth({ QUuid::createUuid(), kind, stored }, first);
    };
    EXPECT_EQ(width(B::title, std::nullopt, true), 280);
    EXPECT_EQ(width(QHItemField(QHItemField::BuiltIn::text), std::nullopt, true), 340);
    EXPECT_EQ(width(QHDatabaseColumn::UserProperty { "Owner" }, std::nullopt, false), 120);
    // Stored widths are clamped. The leading title column is raised from 100 to 136, a tags column
    // further right from 30 to 50, and 900 is cut to 600.
    EXPECT_EQ(width(B::title, 100.0, true), 136);
    EXPECT_EQ(width(B::tags, 30.0, false), 50);
    EXPECT_EQ(width(B::tags, 900.0, false), 600);
    EXPECT_EQ(QHDatabaseCells::columnSymbolName({ QUuid::createUuid(), QHComputedColumn {}, std::nullopt }), "function");
}

TEST(QHDatabaseTableRows, FootersAggregateEachGroup)
{
    const auto text = [](Expr::AggregateOp op, QList<double> values) {
        return QHDatabaseTableRows::aggregateText(op, values).toStdString();
    };
    // Whole results print without decimals, others with two: (2 + 3) / 2 gives "2.50", (2 + 4) / 2
    // gives "3". With no values there is no average, hence the dash, whereas sum and count are
    // still 0.
    EXPECT_EQ(text(Expr::AggregateOp::average, { 2, 3 }), "2.50");
    EXPECT_EQ(text(Expr::AggregateOp::average, { 2, 4 }), "3");
    EXPECT_EQ(text(Expr::AggregateOp::average, {}), "—");
    EXPECT_EQ(text(Expr::AggregateOp::sum, {}), "0");
    EXPECT_EQ(text(Expr::AggregateOp::count, {}), "0");
    EXPECT_EQ(text(Expr::AggregateOp::min, { 4, -1, 3 }), "-1");

    QHDatabaseView view;
    view.columns = { { QUuid::createUuid(), QHDatabaseColumn::BuiltInColumn::title, std::nullopt },
        { QUuid::createUuid(),
            QHComputedColumn { QUuid::createUuid(), "Avg",
                Expr::Aggregate { Expr::AggregateOp::average, Expr::Operand { Expr::Operand::Property { "Score" } } } },
            std::nullopt } };
    // Group A averages 2 and 3. The note in group B has no Score, so that group has nothing to
    // average and must show a dash, not 0.
    QHDatabaseGroup first { "A", { noteWith("Score", "2"), noteWith("Score", "3") } };
    QHDatabaseGroup second { "B", { noteWith("Other", "1") } };
    const NotesRows rows = QHDatabaseTableRows::notesRows(view, { first, second });
    EXPECT_EQ(rows.totalCount, 3);
    const QList<TableItem> items = QHDatabaseTableRows::tableItems(rows);
    // Group A takes a header, two notes and a footer (rows 0 to 3), group B a header, one note and
    // a footer (rows 4 to 6).
    ASSERT_EQ(items.size(), 7);
    // Footer values are keyed by the id of the view column, not by that of the computed column
    // inside it, written without braces and in upper case. Any other spelling would find nothing
    // and give an empty string.
    const QString key = view.columns[1].id.toString(QUuid::WithoutBraces).toUpper();
    ASSERT_TRUE(items[3].footer());
    EXPECT_EQ(items[3].footer()->values.value(key), "2.50");
    ASSERT_TRUE(items[6].footer());
    EXPECT_EQ(items[6].footer()->values.value(key), "—");
    // The first argument picks the grand total wording, and the number in the label comes from the
    // count passed in, not from the values.
    const QHDatabaseCell total = QHDatabaseCells::footerCell(true, view.columns[0], 1, items[6].footer()->values);
    EXPECT_EQ(total.text, "Total (1 note)");
    const QHDatabaseCell aggregate = QHDatabaseCells::footerCell(false, view.columns[1], 2, items[3].footer()->values);
    EXPECT_EQ(aggregate.text, "2.50");
    EXPECT_EQ(aggregate.alignment, Qt::AlignRight);

    // Without grouping or aggregates: note rows only.
    QHDatabaseView plain;
    // One group with an empty title counts as ungrouped, so two notes give exactly two rows.
    const QList<TableItem> only = QHDatabaseTableRows::tableItems(QHDatabaseTableRows::notesRows(plain, { { "", first.notes } }));
    ASSERT_EQ(only.size(), 2);
    EXPECT_TRUE(only[0].note() && only[1].note());
}

TEST(QHDatabaseTableRows, ItemGroupsTitlesCollapsedGroupsAndTheInfoLine)
{
    QHItemView view;
    // Grouping by priority lets the titles be translated: the raw group values "1", "3" and
    // nullopt appear as High, Low and Unset.
    view.groupKey = QStringLiteral("built:priority");
    QHItemViewResult result;
    result.items = { outlineItem("/o/A.bike", "todo", "1"), outlineItem("/o/B.bike", "done", "3"),
        outlineItem("/o/B.bike", "todo", std::nullopt) };
    result.groups = QList<QHItemGroup> { { "1", { result.items[0] } }, { "3", { result.items[1] } },
        { std::nullopt, { result.items[2] } } };
    // Collapsed groups are named by the title shown, "Low", not by the raw value "3". Such a group
    // keeps its header and count but loses its item rows.
    const QList<TableItem> rows = QHDatabaseTableRows::itemRows(view, result, { "Low" });
    QStringList shown;
    // Turns each row into a short word, so that order, titles, counts and hidden items are checked
    // in one comparison.
    for (const TableItem &row : rows)
        shown.append(row.group() ? row.group()->key + "(" + QString::number(row.group()->count) + ")" : "item");
    EXPECT_EQ(shown, QStringList({ "High(1)", "item", "Low(1)", "Unset(1)", "item" }));

    // Two of the three rows share B.bike, so they come from two outlines. Rows and outlines each
    // have their own singular.
    EXPECT_EQ(QHDatabaseTableRows::itemsInfo(result.items, true), "3 rows in 2 outlines");
    EXPECT_EQ(QHDatabaseTableRows::itemsInfo({ result.items[0] }, true), "1 row in 1 outline");
    // With no rows, the second argument decides between an empty result and a missing folder.
    EXPECT_EQ(QHDatabaseTableRows::itemsInfo({}, true), "No rows in your Bike outlines.");
    EXPECT_EQ(QHDatabaseTableRows::itemsInfo({}, false),
        "No Bike folder is attached — add one in Settings to fill this view.");
    EXPECT_EQ(QHDatabaseTableRows::notesInfo(1), "1 note");
    EXPECT_EQ(QHDatabaseTableRows::notesInfo(0), "0 notes");

    // Group titles are formatted by field: a done date loses its time, and a status gets its
    // capital letter.
    QHItemGroup done { "2024-03-05T10:00", {} };
    EXPECT_EQ(QHDatabaseTableRows::itemGroupTitle(QHItemField(QHItemField::BuiltIn::doneDate), done), "2024-03-05");
    QHItemGroup started { "started", {} };
    EXPECT_EQ(QHDatabaseTableRows::itemGroupTitle(QHItemField(QHItemField::BuiltIn::status), started), "Started");
}
