// The Bike Board's rules as tables: columns per grouping, a row's column, the status line and
// empty states, the card budget, due buckets and tones, chips and their flow, the toolbar's
// places, orders of rows and outlines, and the text of a dragged card.

#include "QHCore/BikeBoardRules/QHBikeBoardRules.h"

#include "QHCore/Days/QHDateOnly.h"

#include <gtest/gtest.h>

namespace {

using namespace QHBikeBoard;

// A fixed day keeps the buckets, tones and chip texts below independent of the clock. It is a
// Tuesday, so day(6) falls on the Monday of the next calendar week.
const QDate today(2026, 3, 10);

// Gives the same yyyy-MM-dd text that a row's data-due holds: day(-1) is "2026-03-09" and day(7)
// is "2026-03-17".
QString day(int offset)
{
    return today.addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

// The id doubles as the row's text. File and line matter only to the tests of order and filters,
// so the others leave them at their defaults. The id is set on each row built here, which is why
// the tests may dereference bikeRowID without checking it.
QHBikeTaskEntry row(const QString &id, const QString &status, bool isTask, QMap<QString, QString> attributes = {},
    const QString &file = QStringLiteral("/o/Plan.bike"), qsizetype line = 0)
{
    QHBikeTaskEntry entry;
    entry.fileURL = file;
    entry.bikeRowID = id;
    entry.text = id;
    entry.status = status;
    entry.isTask = isTask;
    entry.attributes = std::move(attributes);
    entry.lineIndex = line;
    return entry;
}

// Folds the undeclared flag into the title as a trailing "!", so that one list comparison checks
// titles, order and flag together.
QStringList titles(const QList<ColumnSpec> &columns)
{
    QStringList list;
    for (const ColumnSpec &column : columns)
        list.append(column.title + (column.isUndeclared ? QStringLiteral("!") : QString()));
    return list;
}

// Each call makes a new id, so two calls agree in name, type and options but not in id. The
// expectations that match a row's data-qh-stage therefore rest on the name. Nine options are
// enough to check a color as far along as the ninth column.
QHPropertyDefinition stage()
{
    QHPropertyDefinition definition;
    definition.id = QUuid::createUuid();
    definition.name = QStringLiteral("Stage");
    definition.type = QHPropertyType::singleSelect;
    definition.options = { "Idea", "Draft", "Review", "Edit", "Proof", "Layout", "Print", "Ship", "Archive" };
    return definition;
}

} // namespace

TEST(BikeBoardRules, ColumnsOfEachGrouping)
{
    // The rows mix known values with ones no fixed column covers: priority 5, flag teal, the
    // statuses waiting and cancelled, and the stage Someday. Row d has an empty status.
    const Rows rows {
        row("a", "todo", true, { { "data-priority", "5" }, { "data-flagged", "teal" } }),
        row("b", "waiting", false, { { "data-priority", "2" } }),
        row("c", "cancelled", false),
        row("d", "", false, { { "data-qh-stage", "Someday" } }),
        row("e", "done", true, { { "data-qh-stage", "Draft" } }),
    };
    // The four fixed columns come first, then the unknown statuses in alphabetical order, not row
    // order: waiting occurs before cancelled in the rows. "cancelled" with two l's is a value of
    // its own and is not merged into Canceled.
    EXPECT_EQ(titles(columnSpecs(GroupBy::of(GroupBy::Kind::status), rows, false, today)),
        QStringList({ "Todo", "Started", "Done", "Canceled", "cancelled", "waiting", "None" }));
    // Priority 2 lands in Medium and adds nothing, while 5 has no fixed column and gets one titled
    // with the bare value.
    EXPECT_EQ(titles(columnSpecs(GroupBy::of(GroupBy::Kind::priority), rows, false, today)),
        QStringList({ "High", "Medium", "Low", "5", "None" }));
    EXPECT_EQ(titles(columnSpecs(GroupBy::of(GroupBy::Kind::flag), rows, false, today)),
        QStringList({ "Orange", "Red", "Purple", "Blue", "Yellow", "Green", "Gray", "teal", "None" }));
    // No row here has a due date, yet all five columns appear: the due columns do not depend on
    // the rows.
    EXPECT_EQ(titles(columnSpecs(GroupBy::of(GroupBy::Kind::due), rows, false, today)),
        QStringList({ "Overdue", "Today", "This Week", "Later", "No Date" }));
    // Extra columns come from the visible rows only.
    EXPECT_EQ(titles(columnSpecs(GroupBy::of(GroupBy::Kind::priority), { rows.at(1) }, false, today)),
        QStringList({ "High", "Medium", "Low", "None" }));

    // Index 4 is the extra column "cancelled", which is gray, unlike the fixed ones checked before
    // it. The closing None column has no value at all, which is different from an empty string.
    const QList<ColumnSpec> status = columnSpecs(GroupBy::of(GroupBy::Kind::status), rows, false, today);
    EXPECT_EQ(status.at(0).color, QHBikeLaneColor::blue);
    EXPECT_EQ(status.at(1).color, QHBikeLaneColor::yellow);
    EXPECT_EQ(status.at(2).color, QHBikeLaneColor::green);
    EXPECT_EQ(status.at(4).color, QHBikeLaneColor::gray);
    EXPECT_EQ(status.last().color, QHBikeLaneColor::tertiaryLabel);
    EXPECT_EQ(status.last().value, std::nullopt);
    const QList<ColumnSpec> due = columnSpecs(GroupBy::of(GroupBy::Kind::due), rows, false, today);
    EXPECT_EQ(due.at(3).color, QHBikeLaneColor::blue); // "Later" as blue as "This Week"

    // Draft from row e is a declared option and adds no column. Someday from row d is not, so it
    // follows the nine options and is marked undeclared.
    const QList<ColumnSpec> property = columnSpecs(GroupBy::ofProperty(stage()), rows, false, today);
    EXPECT_EQ(titles(property),
        QStringList({ "Idea", "Draft", "Review", "Edit", "Proof", "Layout", "Print", "Ship", "Archive", "Someday!" }));
    // Index 8 is Archive, the ninth option, index 1 is Draft, and index 9 is the undeclared
    // Someday.
    EXPECT_EQ(property.at(8).color, QHBikeLaneColor::blue);
    EXPECT_EQ(property.at(1).color, QHBikeLaneColor::orange);
    EXPECT_EQ(property.at(9).color, QHBikeLaneColor::gray);
    // With the third argument true an Unset column is added, and it comes after even the
    // undeclared values.
    EXPECT_EQ(titles(columnSpecs(GroupBy::ofProperty(stage()), rows, true, today)).last(), QStringLiteral("Unset"));
}

TEST(BikeBoardRules, ColumnValueOfARow)
{
    const QHBikeTaskEntry a = row("a", "", false,
        { { "data-priority", "" }, { "data-flagged", "red" }, { "data-due", day(6) }, { "data-qh-stage", "Draft" } });
    // An empty status counts as no value, whereas the empty priority attribute checked next is a
    // value and yields an empty string.
    EXPECT_EQ(columnValue(a, GroupBy::of(GroupBy::Kind::status), today), std::nullopt);
    EXPECT_EQ(columnValue(a, GroupBy::of(GroupBy::Kind::priority), today), QString()); // empty is a value
    EXPECT_EQ(columnValue(a, GroupBy::of(GroupBy::Kind::flag), today), QStringLiteral("red"));
    EXPECT_EQ(columnValue(a, GroupBy::of(GroupBy::Kind::due), today), QStringLiteral("week"));
    EXPECT_EQ(columnValue(a, GroupBy::ofProperty(stage()), today), QStringLiteral("Draft"));
    // Only the name changes here. The row still carries data-qh-stage, but the lookup goes by the
    // definition's name and so finds nothing.
    QHPropertyDefinition unnamed = stage();
    unnamed.name = QStringLiteral("2nd");
    EXPECT_EQ(columnValue(a, GroupBy::ofProperty(unnamed), today), std::nullopt);
}

TEST(BikeBoardRules, DueBucketsTonesAndPriorityLabels)
{
    // Both edges of each range are pinned: before today is overdue, 1 to 6 days ahead is week, and
    // from 7 days on it is later. Text that is no date gets no bucket, just like a missing date.
    const struct {
        std::optional<QString> due;
        std::optional<QString> bucket;
    } buckets[] = {
        { day(-1), "overdue" },
        { day(0), "today" },
        { day(1), "week" },
        { day(6), "week" },
        { day(7), "later" },
        { QStringLiteral("soon"), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto &c : buckets)
        EXPECT_EQ(dueBucket(c.due, today), c.bucket) << c.due.value_or("none").toStdString();

    using T = QHTaskCardText::Tone;
    // Being done outranks being late: the same date three days back is gray on a done row and red
    // on an open one.
    EXPECT_EQ(dueTone(row("x", "done", true, { { "data-due", day(-3) } }), today), T::gray);
    EXPECT_EQ(dueTone(row("x", "todo", true, { { "data-due", day(-3) } }), today), T::red);
    // The tone is finer than the bucket: 1 and 3 days ahead both fall in "week", but one is yellow
    // and the other blue.
    EXPECT_EQ(dueTone(row("x", "todo", true, { { "data-due", day(1) } }), today), T::yellow);
    EXPECT_EQ(dueTone(row("x", "todo", true, { { "data-due", day(3) } }), today), T::blue);
    EXPECT_EQ(dueTone(row("x", "todo", true), today), T::gray);

    EXPECT_EQ(priorityLabel("1"), std::pair(QStringLiteral("High"), T::red));
    EXPECT_EQ(priorityLabel("2"), std::pair(QStringLiteral("Medium"), T::yellow));
    EXPECT_EQ(priorityLabel("3"), std::pair(QStringLiteral("Low"), T::blue));
    // An unknown priority is labeled with a P in front, though its column title is the value
    // alone.
    EXPECT_EQ(priorityLabel("7"), std::pair(QStringLiteral("P7"), T::gray));

    EXPECT_EQ(statusSymbol("Todo"), (StatusSymbol { "minus.circle", T::gray }));
    EXPECT_EQ(statusSymbol("started"), (StatusSymbol { "circle.lefthalf.filled", T::yellow }));
    EXPECT_EQ(statusSymbol("done"), (StatusSymbol { "checkmark.circle.fill", T::green }));

    EXPECT_EQ(nextStatus("canceled"), QStringLiteral("todo"));
    EXPECT_EQ(nextStatus("done"), QStringLiteral("canceled"));
    EXPECT_EQ(nextStatus("waiting"), std::nullopt);

    EXPECT_EQ(QHBikeLaneColors::color("Green"), QHBikeLaneColor::green);
    // A color name that is unknown or empty falls back to gray.
    EXPECT_EQ(QHBikeLaneColors::color("teal"), QHBikeLaneColor::gray);
    EXPECT_EQ(QHBikeLaneColors::color(""), QHBikeLaneColor::gray);
}

TEST(BikeBoardRules, StatusLineAndEmptyStates)
{
    // The values are positional: total rows, visible rows, outlines, the outline filter, not
    // downloaded, unreadable. A count of zero in the last two leaves its part out of the line.
    EXPECT_EQ(
        statusLine({ 12, 12, 3, std::nullopt, 2, 0 }), QStringLiteral("12 rows in 3 outlines · 2 not downloaded"));
    EXPECT_EQ(statusLine({ 1, 1, 1, std::nullopt, 0, 1 }), QStringLiteral("1 row in 1 outline · 1 unreadable"));
    EXPECT_EQ(statusLine({ 0, 0, 0, std::nullopt, 0, 0 }), QStringLiteral("0 rows in 0 outlines"));
    // With a filter of one outline its name replaces the outline count, so the 2 never appears,
    // and the total of 40 is added at the end.
    EXPECT_EQ(statusLine({ 40, 1, 2, QSet<QString> { "/o/Garden.bike" }, 0, 0 }),
        QStringLiteral("1 row in Garden — 40 total"));
    // An empty filter set means that no outline is chosen, so the line says 0 outlines although 2
    // are passed in. Only nullopt means no filter.
    EXPECT_EQ(statusLine({ 40, 0, 2, QSet<QString> {}, 0, 0 }), QStringLiteral("0 rows in 0 outlines — 40 total"));
    EXPECT_EQ(hiddenCardNote(200), QStringLiteral(" · 200 not shown"));
    // Nothing hidden gives an empty string, so the note can be appended without a check.
    EXPECT_EQ(hiddenCardNote(0), QString());
    EXPECT_EQ(hiddenCardsNotice(3), QStringLiteral("+ 3 more — use the filters above to narrow the board"));

    const GroupBy status = GroupBy::of(GroupBy::Kind::status);
    // The property grouping is decided before the two closing flags: with the same flags, the
    // status grouping below reports external files as switched off.
    EXPECT_TRUE(emptyStateText({ GroupBy::ofProperty(stage()), false, std::nullopt, false, false })
                    .startsWith(QStringLiteral("No rows carry “Stage” yet.\nSet it on a row from its attributes "
                                               "popover (Ctrl+Alt+A), ")));
    // An empty selection outranks the filter message. The next case differs only in having no
    // outline filter and gets the other text.
    EXPECT_EQ(
        emptyStateText({ status, false, QSet<QString> {}, true, true }), QStringLiteral("No outlines are selected."));
    EXPECT_EQ(emptyStateText({ status, false, std::nullopt, true, true }),
        QStringLiteral("Nothing matches the current filters."));
    EXPECT_TRUE(emptyStateText({ status, false, std::nullopt, false, true }).startsWith("No Bike outlines found.\n\n"));
    EXPECT_TRUE(emptyStateText({ status, false, std::nullopt, false, false })
                    .startsWith("External files are switched off.\n\n"));
    EXPECT_EQ(outlineFilterTitle(std::nullopt), QStringLiteral("All Outlines"));
    EXPECT_EQ(outlineFilterTitle(QSet<QString> {}), QStringLiteral("No Outlines"));
    EXPECT_EQ(outlineFilterTitle(QSet<QString> { "/o/Garden.bike" }), QStringLiteral("Garden"));
    EXPECT_EQ(outlineFilterTitle(QSet<QString> { "/o/a.bike", "/o/b.bike" }), QStringLiteral("2 Outlines"));
}

TEST(BikeBoardRules, CardBudgetBoundsColumnsAndRebuilds)
{
    // A column shows at most 200 cards and a rebuild at most 1000. Of 250 asked for, 200 are
    // granted, 50 are counted as hidden, and 800 remain for later columns.
    CardBudget one;
    EXPECT_EQ(one.take(250), 200);
    EXPECT_EQ(one.hidden, 50);
    EXPECT_EQ(one.remaining, 800);

    // The budget is shared across calls, so the order of columns matters: five columns of 200 use
    // up the 1000, and the sixth gets none, with all its 200 cards counted as hidden.
    CardBudget six;
    QList<int> shown;
    for (int i = 0; i < 6; ++i)
        shown.append(six.take(200));
    EXPECT_EQ(shown, QList<int>({ 200, 200, 200, 200, 200, 0 }));
    EXPECT_EQ(six.hidden, 200);
    EXPECT_EQ(hiddenCardNote(six.hidden), QStringLiteral(" · 200 not shown"));
}

TEST(BikeBoardRules, ChipsFlowIntoTwoRowsWithAnOverflowChip)
{
    // Two chips of 100 with a gap of 8 take 208 of the 264 points, and a third would need 316.
    // Each row thus holds two, and two rows leave one of the five over.
    const QList<int> five(5, 100);
    // "+1" fits in the 48 points left of the second row.
    const ChipRows fits = chitRows(five, 2, 264, [](int) { return 40; });
    // The rows hold indexes into the list of widths, not the widths themselves.
    EXPECT_EQ(fits.rows, (QList<QList<int>> { { 0, 1 }, { 2, 3 } }));
    EXPECT_EQ(fits.overflow, 1);
    // It does not: the fourth chip makes way and the chip reads "+2".
    const ChipRows shortened = chitRows(five, 2, 264, [](int) { return 50; });
    // Without the fourth chip the second row needs 100 + 8 + 50 = 158 points, which fits. The
    // width comes from a callback on the count because the count may change while chips make way.
    EXPECT_EQ(shortened.rows, (QList<QList<int>> { { 0, 1 }, { 2 } }));
    EXPECT_EQ(shortened.overflow, 2);
    // When everything fits, overflow is nullopt rather than 0, and no empty second row is added.
    EXPECT_EQ(chitRows({ 100, 100 }, 2, 264, [](int) { return 40; }), (ChipRows { { { 0, 1 } }, std::nullopt }));
    EXPECT_EQ(chitRows({}, 2, 264, [](int) { return 40; }), (ChipRows {}));
}

TEST(BikeBoardRules, CardChipsInOrder)
{
    QHBikeTaskEntry plain = row("n", "waiting", false,
        { { "data-due", day(0) }, { "data-priority", "1" }, { "data-estimate", "PT1H30M" },
            { "data-qh-done", "2026-01-02T10:00:00Z" }, { "data-created", "2026-01-01" }, { "data-color", "teal" },
            { "data-empty", "" } });
    QStringList texts;
    for (const Chip &chip : cardChips(plain, today, {}, {}))
        texts.append(chip.text);
    // The order is set by the rules, not by the map, whose sorted keys would put data-color first.
    // The done stamp is cut to its date, the estimate is shortened, an attribute without special
    // handling shows its key without "data-", and the created stamp and the empty attribute give
    // no chip.
    EXPECT_EQ(texts, QStringList({ day(0), "High", "1h30m", "waiting", "✓ 2026-01-02", "color: teal" }));
    // A task never shows a status chip; a hidden done stamp is left out.
    plain.isTask = true;
    texts.clear();
    for (const Chip &chip : cardChips(plain, today, {}, { "data-qh-done" }))
        texts.append(chip.text);
    EXPECT_FALSE(texts.contains("waiting"));
    EXPECT_FALSE(texts.contains("✓ 2026-01-02"));
    // A property names its chip.
    const QList<Chip> property
        = attributeChips(row("s", "todo", true, { { "data-qh-stage", "Draft" } }), { stage() }, {});
    // This must be an ASSERT, since first() on an empty list is undefined.
    ASSERT_EQ(property.size(), 1);
    EXPECT_EQ(property.first().text, QStringLiteral("Stage: Draft"));
    // The Draft chip is pink while the Draft column above is orange: chip and column colors are
    // separate and must not be swapped.
    EXPECT_EQ(property.first().color, QHBikeLaneColor::pink);
}

TEST(BikeBoardRules, ToolbarPlaces)
{
    // Places start at 12, and each next one adds the width and the gap that follows: 12 + 100 + 8
    // = 120, then 120 + 80 + 8 = 208.
    EXPECT_EQ(toolbarPlaces({ { false, 100, 0, 8 }, { false, 80, 0, 8 }, { false, 60, 0, 0 } }),
        (QList<std::optional<ToolbarPlace>> {
            ToolbarPlace { 12, 100 }, ToolbarPlace { 120, 80 }, ToolbarPlace { 208, 60 } }));
    // A hidden item takes neither width nor gap, so the third moves up to 120. Its nullopt stays
    // in the list to keep the places in step with the items.
    EXPECT_EQ(toolbarPlaces({ { false, 100, 0, 8 }, { true, 80, 0, 8 }, { false, 60, 0, 0 } }),
        (QList<std::optional<ToolbarPlace>> { ToolbarPlace { 12, 100 }, std::nullopt, ToolbarPlace { 120, 60 } }));
    // Without a given width the measured one is used, rounded up to a whole point so that the
    // content is not cut off.
    EXPECT_EQ(toolbarPlaces({ { false, std::nullopt, 57.3, 0 } }).first()->width, 58);
}

TEST(BikeBoardRules, OrdersOfRowsAndOutlines)
{
    Rows entries { row("x", "todo", true, {}, "/u/a.bike", 3), row("y", "todo", true, {}, "/u/a.bike", 1) };
    replaceEntries(entries, { row("z", "todo", true, {}, "/u/B.bike", 9) }, "/u/B.bike");
    QStringList ids;
    for (const QHBikeTaskEntry &entry : entries)
        ids.append(*entry.bikeRowID);
    EXPECT_EQ(ids, QStringList({ "z", "y", "x" })); // upper case first, then by line

    Rows due { row("a", "todo", true, { { "data-due", "2025-03-01" } }), row("b", "todo", true),
        row("c", "todo", true, { { "data-due", "2025-02-10" } }), row("d", "todo", true) };
    // Rows without a date come first and keep their order, b before d. The dated ones follow,
    // earliest first.
    sortByDue(due);
    ids.clear();
    for (const QHBikeTaskEntry &entry : due)
        ids.append(*entry.bikeRowID);
    EXPECT_EQ(ids, QStringList({ "b", "d", "c", "a" }));

    const QList<OutlineChoice> choices = outlineChoices({ row("1", "todo", true, {}, "/o/beta.bike"),
        row("2", "todo", true, {}, "/o/Alpha.bike"), row("3", "todo", true, {}, "/o/gamma.html") });
    QStringList names;
    for (const OutlineChoice &choice : choices)
        names.append(choice.name);
    EXPECT_EQ(names, QStringList({ "Alpha", "beta", "gamma" }));
    // When the only chosen outline is gone, the filter becomes an empty set and not nullopt, so
    // the board does not suddenly show every outline.
    EXPECT_EQ(prunedFilter(QSet<QString> { "/o/gone.bike" }, choices), QSet<QString> {});
    EXPECT_EQ(prunedFilter(std::nullopt, choices), std::nullopt);

    // Both files are called Plan, so the sections are told apart and ordered by full path, which
    // puts .bike before .html.
    EXPECT_EQ(sectionOrder({ row("1", "todo", true, {}, "/o/Plan.html"), row("2", "todo", true, {}, "/o/Plan.bike") }),
        QStringList({ "/o/Plan.bike", "/o/Plan.html" }));
}

TEST(BikeBoardRules, VisibleRowsFollowTheFilters)
{
    const Rows entries { row("t", "todo", true, {}, "/o/a.bike"), row("n", "waiting", false, {}, "/o/b.bike") };
    EXPECT_EQ(visibleEntries(entries, {}).size(), 2);
    EXPECT_EQ(visibleEntries(entries, { std::nullopt, false, true }).size(), 1);
    EXPECT_EQ(visibleEntries(entries, { QSet<QString> { "/o/b.bike" }, true, true }).first().bikeRowID, "n");
    // An empty set lets no row through, while the default filter above, which has no set, shows
    // both.
    EXPECT_TRUE(visibleEntries(entries, { QSet<QString> {}, true, true }).isEmpty());
}

TEST(BikeBoardRules, DraggedCardText)
{
    // Only the first two line breaks separate fields, so "/a/odd\nname.bike" stays one path. The
    // status may be empty, but a missing path or an empty id makes the whole text invalid.
    const struct {
        QString text;
        std::optional<CardDragPayload> payload;
    } cases[] = {
        { "r7\nopen\n/Users/a/Plan.bike", CardDragPayload { "r7", "open", "/Users/a/Plan.bike" } },
        { "r7\n\n/a/Plan.bike", CardDragPayload { "r7", "", "/a/Plan.bike" } },
        { "r7\ntodo\n/a/odd\nname.bike", CardDragPayload { "r7", "todo", "/a/odd\nname.bike" } },
        { "r7\ntodo", std::nullopt },
        { "\ntodo\n/a/Plan.bike", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CardDragPayload::decode(c.text), c.payload) << c.text.toStdString();
    const CardDragPayload payload { "r7", "todo", "/a/Plan.bike" };
    EXPECT_EQ(CardDragPayload::decode(payload.text()), payload);
}

TEST(BikeBoardRules, TheOutlineFilterList)
{
    QList<OutlineChoice> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append({ QStringLiteral("Outline %1").arg(i), QStringLiteral("/o/%1.bike").arg(i) });
    OutlineFilterList list(twelve, std::nullopt);
    EXPECT_EQ(list.countText(), QStringLiteral("All 12"));
    // A click with everything ticked leaves that outline alone.
    ASSERT_TRUE(list.toggle(3));
    // From the unfiltered state a click selects just the clicked outline, not the other eleven.
    EXPECT_EQ(list.selection(), QSet<QString> { "/o/3.bike" });
    EXPECT_EQ(list.countText(), QStringLiteral("1 of 12"));
    EXPECT_TRUE(list.isTicked(twelve.at(3)));
    EXPECT_FALSE(list.isTicked(twelve.at(4)));
    // Unticking the last gives an empty set; ticking all returns to no filter.
    list.toggle(3);
    EXPECT_EQ(list.selection(), QSet<QString> {});
    EXPECT_EQ(list.countText(), QStringLiteral("None"));
    // Starting from the empty set, each click adds one outline. The twelfth completes the list,
    // and the full set collapses to nullopt.
    for (int i = 0; i < 12; ++i)
        list.toggle(i);
    EXPECT_EQ(list.selection(), std::nullopt);
    EXPECT_EQ(list.countText(), QStringLiteral("All 12"));
    // Index 12 is one past the end. An index outside the list is refused with false on either
    // side.
    EXPECT_FALSE(list.toggle(12));
    EXPECT_FALSE(list.toggle(-1));

    // With a single outline, choosing it alone is the same as choosing all, so the click leaves
    // the list unfiltered.
    OutlineFilterList one({ twelve.first() }, std::nullopt);
    one.toggle(0);
    EXPECT_EQ(one.selection(), std::nullopt);
    EXPECT_EQ(one.countText(), QStringLiteral("All 1"));

    // The search trims its text and ignores case and accents. It looks at names only: Garden lies
    // in a folder called plan and still does not match.
    OutlineFilterList names({ { "Project Plan", "/a/Project Plan.bike" }, { "PLAN b", "/a/PLAN b.bike" },
                                { "Garden", "/plan/Garden.bike" }, { "Plán c", "/a/Plán c.bike" } },
        std::nullopt);
    names.search(QStringLiteral(" plan "));
    QStringList shown;
    for (const OutlineChoice &choice : names.shown())
        shown.append(choice.name);
    EXPECT_EQ(shown, QStringList({ "Project Plan", "PLAN b", "Plán c" }));
    // "None" and "All" act on every outline, the hidden ones too.
    names.selectNone();
    EXPECT_EQ(names.selection(), QSet<QString> {});
    EXPECT_EQ(names.countText(), QStringLiteral("None"));
    names.selectAll();
    // The search is still active and shows three outlines, but the count covers all four.
    EXPECT_EQ(names.countText(), QStringLiteral("All 4"));
    names.search(QString());
    EXPECT_EQ(names.shown().size(), 4);
}
