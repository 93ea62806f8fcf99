// The rows of a note's properties block and the preview's table of them.

#include "QHCore/PropertyStores/QHPropertiesBlockHTML.h"
#include "QHCore/PropertyStores/QHPropertiesBlockModel.h"

#include <gtest/gtest.h>

namespace {

using Model = QHPropertiesBlockModel;
using Reason = QHPropertiesBlockModel::ReadOnlyReason;

// Each call makes a new id, so two definitions with the same name and type still differ. The
// creation date is fixed at the epoch.
QHPropertyDefinition defined(const QString &name, QHPropertyType type, QStringList options = {})
{
    // Designated initializers have to follow the order in which the struct declares its fields, so
    // a reordering there has to be repeated here.
    return { .id = QUuid::createUuid(), .name = name, .type = type, .options = std::move(options),
        .createdDate = QDateTime::fromSecsSinceEpoch(0, Qt::UTC) };
}

QStringList keysOf(const QList<Model::Row> &rows)
{
    QStringList keys;
    for (const Model::Row &row : rows)
        keys.append(row.key);
    return keys;
}

QStringList namesOf(const QList<QHPropertyDefinition> &definitions)
{
    QStringList names;
    for (const QHPropertyDefinition &definition : definitions)
        names.append(definition.name);
    return names;
}

// The order matters: rows are expected to follow it, and a test reaches Due as schema[4]. Score is
// derived and title is a reserved name, which keeps both out of the rows and the addable list.
const QList<QHPropertyDefinition> schema {
    defined("status", QHPropertyType::singleSelect, { "open", "done" }),
    defined("Score", QHPropertyType::derived),
    defined("Notes", QHPropertyType::text),
    defined("title", QHPropertyType::text),
    defined("Due", QHPropertyType::date),
};

} // namespace

TEST(PropertiesBlockModel, RowsFollowTheSchemaThenOtherKeysInCodePointOrder)
{
    const Model model(schema,
        { { "b", "1" }, { "Due", "2024-03-05" }, { "A", "1" }, { "Status", "x" }, { "Score", "3" }, { "a", "1" },
            { "Notes", "one\ntwo" } },
        { "Notes", "b" }, true);
    const QList<Model::Row> rows = model.rows();
    // Notes and Due come first because the schema has them in that order, whatever the order of
    // the values. The rest sort by code point: A is 65, S is 83, a is 97 and b is 98, so capitals
    // come before small letters. Score has a value but gets no row.
    EXPECT_EQ(keysOf(rows), QStringList({ "Notes", "Due", "A", "Status", "a", "b" }));
    // Notes is in the schema, yet being kept as written wins: the row is read-only and carries no
    // definition.
    EXPECT_EQ(rows[0].kind, Model::Kind(Reason::keptAsWritten));
    EXPECT_EQ(rows[0].definition(), std::nullopt);
    EXPECT_EQ(rows[1].definition(), schema[4]);
    EXPECT_EQ(rows[3].kind, Model::Kind(Reason::notInManager));
    // The key b is missing from the schema too, but kept as written is the reason given, not that
    // it is unknown.
    EXPECT_EQ(rows[5].kind, Model::Kind(Reason::keptAsWritten));
    // Comparisons are exact: "Status" is not "status", which can still be added; derived and
    // reserved names never can.
    EXPECT_EQ(namesOf(model.addable()), QStringList({ "status" }));
    // With no values, each property that may be added is offered, in schema order.
    EXPECT_EQ(namesOf(Model(schema, {}, {}, false).addable()), QStringList({ "status", "Notes", "Due" }));
    EXPECT_TRUE(Model(schema, {}, {}, false).rows().isEmpty());
}

TEST(PropertiesBlockModel, TheFrontMatterLosesItsReservedKeysAndKeepsOnlyWrittenLinesReadOnly)
{
    // A value over two lines with no list prefix counts as kept as written, whereas the list
    // below, which has an item prefix, stays editable even though its written form is preserved
    // too.
    QHFileFrontMatter::PreservedProperty lines;
    lines.value = QStringLiteral("one\ntwo");
    QHFileFrontMatter::PreservedProperty list;
    list.value = QStringLiteral("[a, b]");
    list.listItemPrefix = QStringLiteral("  - ");
    const Model model = Model::fromFrontMatter(schema,
        { { "id", "x" }, { "title", "T" }, { "qh-tasks", "1" }, { "manuscript-role", "chapter" }, { "Notes", "n" },
            { "Due", "2024-03-05" } },
        { { "Notes", lines }, { "Due", list } }, true);
    // Of the six keys, id, title, qh-tasks and manuscript-role are dropped as reserved.
    EXPECT_EQ(model.values.keys(), QStringList({ "Due", "Notes" }));
    EXPECT_EQ(model.keptAsWritten, QSet<QString>({ "Notes" }));
    EXPECT_TRUE(model.isLocked);
}

TEST(PropertiesBlockModel, SignaturesNameTheEditorAndItsLimits)
{
    const auto signature = [](const QHPropertyDefinition &definition) {
        return Model::Row { QStringLiteral("k"), definition }.signature();
    };
    QHPropertyDefinition number = defined("e", QHPropertyType::number);
    number.isRequired = true;
    number.minValue = 0;
    // The parts are the editor mark, the type, whether it is required, the limits as minimum,
    // maximum and length, and the options. An unset limit is a dash, and 0 is written as 0.0.
    EXPECT_EQ(signature(number), QStringLiteral("e|number|true|0.0,-,-|"));
    number.maxValue = 100;
    number.maxLength = 7;
    number.minValue = -2.5;
    EXPECT_EQ(signature(number), QStringLiteral("e|number|true|-2.5,100.0,7|"));

    // Id, name and description stay out of the signature, so renaming a property keeps it equal.
    // Adding an option changes it.
    QHPropertyDefinition stage = defined("Stage", QHPropertyType::singleSelect, { "a", "b" });
    QHPropertyDefinition renamed = stage;
    renamed.id = QUuid::createUuid();
    renamed.name = QStringLiteral("Phase");
    renamed.description = QStringLiteral("Where it stands");
    EXPECT_EQ(signature(renamed), signature(stage));
    // The options are joined with the control character U+001F, which is unlikely in an option's
    // text, unlike a comma.
    EXPECT_EQ(signature(stage), QStringLiteral("e|singleSelect|false|-,-,-|a\u001fb"));
    renamed.options.append(QStringLiteral("c"));
    EXPECT_NE(signature(renamed), signature(stage));
    EXPECT_EQ((Model::Row { "k", Reason::keptAsWritten }.signature()), QStringLiteral("r|kept"));
    EXPECT_EQ((Model::Row { "k", Reason::notInManager }.signature()), QStringLiteral("r|other"));
    EXPECT_EQ(Model::startingValue(QHPropertyType::checkbox), QStringLiteral("false"));
    EXPECT_EQ(Model::startingValue(QHPropertyType::rating), QString());
}

TEST(PropertiesBlockHTML, TheTableShowsEachKindOfValue)
{
    const QList<QHPropertyDefinition> definitions {
        defined("Done", QHPropertyType::checkbox),
        defined("Maybe", QHPropertyType::checkbox),
        defined("Three", QHPropertyType::rating),
        defined("Nine", QHPropertyType::rating),
        defined("Spaced", QHPropertyType::rating),
        defined("Tags", QHPropertyType::multiSelect),
        defined("None", QHPropertyType::multiSelect),
        defined("Stage", QHPropertyType::singleSelect),
        defined("Cost", QHPropertyType::number),
        defined("Due", QHPropertyType::date),
        defined("Odd", QHPropertyType::date),
        defined("Link", QHPropertyType::url),
        defined("Blank", QHPropertyType::text),
    };
    // The values probe the edges: TRUE in capitals is checked but yes is not, 9 stars stop at
    // five, and a rating with a leading space counts as none. A date that cannot be read is shown
    // as its text, and a chip keeps its leading space.
    const Model model(definitions,
        { { "Done", "TRUE" }, { "Maybe", "yes" }, { "Three", "3" }, { "Nine", "9" }, { "Spaced", " 3" },
            { "Tags", "[a, \"b<c\"]" }, { "None", "[ ]" }, { "Stage", " draft" }, { "Cost", "12345.5" },
            { "Due", "2024-03-05" }, { "Odd", "soon & later" }, { "Link", "https://example.com/?a=1&b='2'" },
            { "Blank", "" }, { "A&<b>", "first\nsecond\nthird" } },
        { "A&<b>" }, true);
    // Rows follow the definitions, with the undefined key last. That key is kept as written, so it
    // shows just its first line, muted. Keys and values are both escaped, and the muted span stays
    // even when, as for nine stars, nothing is left in it.
    const QString expected = QStringLiteral(
        "<table class=\"qh-properties\">\n"
        "<tr><th>Done</th><td>\u2611</td></tr>\n"
        "<tr><th>Maybe</th><td><span class=\"qh-property-muted\">\u2610</span></td></tr>\n"
        "<tr><th>Three</th><td>\u2605\u2605\u2605<span class=\"qh-property-muted\">\u2606\u2606</span></td></tr>\n"
        "<tr><th>Nine</th><td>\u2605\u2605\u2605\u2605\u2605<span class=\"qh-property-muted\"></span></td></tr>\n"
        "<tr><th>Spaced</th><td><span class=\"qh-property-muted\">\u2606\u2606\u2606\u2606\u2606</span></td></tr>\n"
        "<tr><th>Tags</th><td><span class=\"qh-property-chip\">a</span> "
        "<span class=\"qh-property-chip\">b&lt;c</span></td></tr>\n"
        "<tr><th>None</th><td><span class=\"qh-property-muted\">Empty</span></td></tr>\n"
        "<tr><th>Stage</th><td><span class=\"qh-property-chip\"> draft</span></td></tr>\n"
        "<tr><th>Cost</th><td>12,345.5</td></tr>\n"
        "<tr><th>Due</th><td>Tue, Mar 5, 2024</td></tr>\n"
        "<tr><th>Odd</th><td>soon &amp; later</td></tr>\n"
        "<tr><th>Link</th><td>https://example.com/?a=1&amp;b=&#39;2&#39;</td></tr>\n"
        "<tr><th>Blank</th><td><span class=\"qh-property-muted\">Empty</span></td></tr>\n"
        "<tr><th>A&amp;&lt;b&gt;</th><td><span class=\"qh-property-muted\">first</span></td></tr>\n"
        "</table>\n");
    EXPECT_EQ(QHPropertiesBlockHTML::html(model, QLocale(QStringLiteral("en_US"))), expected);
    // Without values the result is an empty string, not a table without rows.
    EXPECT_EQ(QHPropertiesBlockHTML::html(Model(definitions, {}, {}, true), QLocale(QStringLiteral("en_US"))),
        QString());
    // The stored number has a point as its decimal mark in either case; the locale changes just
    // how it is shown, so 12345.5 becomes 12.345,5 in German.
    EXPECT_TRUE(QHPropertiesBlockHTML::html(model, QLocale(QStringLiteral("de_DE")))
                    .contains(QStringLiteral("<td>12.345,5</td>")));
}

TEST(PropertiesBlockHTML, TheStyleSheetIsTheSixRulesOfTheTable)
{
    // Pins the exact length, so an edit to the style sheet has to update this number. Five line
    // breaks and none at the end make six lines.
    EXPECT_EQ(QHPropertiesBlockHTML::css.size(), 780);
    EXPECT_EQ(QHPropertiesBlockHTML::css.count(u'\n'), 5);
    EXPECT_FALSE(QHPropertiesBlockHTML::css.endsWith(u'\n'));
}
