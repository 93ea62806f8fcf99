// Changes of note properties, the plans made before them, and which notes hold a property,
// grouped: pure rules in tables, and the reads of a real index store holding the fixture.

#include "QHCore/PropertyStores/QHPropertyRewriterIndex.h"
#include "tests/PropertyStores/QHPropertyFixture.h"

#include <gtest/gtest.h>

using namespace QHPropertyRewriter;
using Plain = NoteGroup::Plain;

namespace {

// Every call draws a fresh UUID, so a test that needs the same definition twice has to keep the
// returned value. The creation date is fixed and in UTC.
QHPropertyDefinition definition(const QString &name, QHPropertyType type, const QStringList &options = {})
{
    return { .id = QUuid::createUuid(), .name = name, .type = type, .options = options,
        .createdDate = QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC) };
}

// The number fills the last twelve digits of the id, padded with zeros: 2 gives
// 00000000-0000-4000-8000-000000000002. Two calls with the same number therefore stand for the
// same note, which is how the merge test puts one note under two properties.
NoteUse use(int n, const QString &title, const QString &value, bool trashed = false)
{
    return { QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))), title, value, {},
        std::nullopt, trashed, false };
}

QStringList titles(const QList<NoteUse> &uses)
{
    QStringList list;
    for (const NoteUse &u : uses)
        list.append(u.title);
    return list;
}

// "Title: n" per group, in order.
QStringList summary(const QList<NoteGroup> &groups)
{
    QStringList list;
    // A group without notes still gives an entry, such as "B: ", so a table can tell an empty
    // group from one that is not there.
    for (const NoteGroup &group : groups)
        list.append(group.title() + QStringLiteral(": ") + titles(group.notes).join(u','));
    return list;
}

} // namespace

// Each row compares the whole map after the change, so a key that should have stayed as it was is
// checked along with the one that changes.
TEST(PropertyRewriter, ApplyChangesOneNotesMapByTheRule)
{
    const Properties both { { "status", "Done" }, { "state", "Old" } };
    struct Case {
        const char *what;
        Change change;
        Properties before;
        Properties after;
    };
    // In the multi-select rows, renaming a to b in "[a, b]" leaves "[b]", because the two items
    // become one. A merge starts from the side that is kept and appends what only the other side
    // has: "[b, a]" as target gains c and keeps its brackets, while "a, c" as source gains b and
    // stays without them.
    const QList<Case> cases {
        { "rename replaces the target's value", RenameProperty { "status", "state" }, both, { { "state", "Done" } } },
        { "rename to itself", RenameProperty { "status", "status" }, both, both },
        { "rename of a missing key", RenameProperty { "gone", "state" }, both, both },
        { "removal", RemoveProperty { "state" }, both, { { "status", "Done" } } },
        { "single-select rename, trimmed", ChangeOptions { "s", false, { { "Done", "Finished" } }, {} },
            { { "s", " Done " } }, { { "s", "Finished" } } },
        { "single-select clear keeps the key", ChangeOptions { "s", false, {}, { "Done" } }, { { "s", " Done " } },
            { { "s", "" } } },
        { "multi-select rename merges items", ChangeOptions { "m", true, { { "a", "b" } }, {} }, { { "m", "[a, b]" } },
            { { "m", "[b]" } } },
        { "multi-select clear of every item", ChangeOptions { "m", true, {}, { "a", "b" } }, { { "m", "[a, b]" } },
            { { "m", "" } } },
        { "multi-select untouched stays as written", ChangeOptions { "m", true, { { "x", "y" } }, { "z" } },
            { { "m", "a,  a ,b" } }, { { "m", "a,  a ,b" } } },
        { "merge into a missing key moves the value", MergeProperty { "from", "into", MergeKeep::target, false },
            { { "from", "v" } }, { { "into", "v" } } },
        { "merge of an empty source keeps the target", MergeProperty { "from", "into", MergeKeep::source, false },
            { { "from", " " }, { "into", "t" } }, { { "into", "t" } } },
        { "multi-select merge keeping the target", MergeProperty { "from", "into", MergeKeep::target, true },
            { { "from", "a, c" }, { "into", "[b, a]" } }, { { "into", "[b, a, c]" } } },
        { "multi-select merge keeping the source", MergeProperty { "from", "into", MergeKeep::source, true },
            { { "from", "a, c" }, { "into", "[b, a]" } }, { { "into", "a, c, b" } } },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(apply(c.change, c.before), c.after) << c.what;
        // touches() has to agree with what apply() does. A rename to itself or of a missing key
        // leaves the map equal, so false is expected, as it is for the list "a,  a ,b", whose
        // spacing and repeated item stay when no option in it changes.
        EXPECT_EQ(touches(c.change, c.before), c.before != c.after) << c.what;
    }
    // The stored value is compared trimmed, so "Done " counts, but the key has to match in case: s
    // does not find S. With the multi-select flag set, one item of the list is enough.
    EXPECT_TRUE(holds("Done", "s", false, { { "s", "Done " } }));
    EXPECT_FALSE(holds("Done", "s", false, { { "S", "Done" } }));
    EXPECT_TRUE(holds("b", "m", true, { { "m", "[a, b]" } }));
}

// A row pairs an option as it was with its text now, and a row without a former option is new. A
// removal pairs an option with the one its notes should move to. The plan holds the options that
// result, the renames to carry out in notes, and the options to clear from them.
TEST(PropertyRewriter, OptionPlansTurnRowsIntoRenamesAndRemovals)
{
    struct Case {
        const char *what;
        QList<OptionRow> rows;
        QList<OptionRemoval> removals;
        OptionPlan plan;
    };
    // Blue renamed to "red" beside Red matches by key, so Red stays in the list once, in its own
    // spelling, and Blue's notes are renamed to it. In the last row Later should move to Now, but
    // Now becomes Soon in the same edit, so Later has no target left and is cleared instead.
    const QList<Case> cases {
        { "an emptied row keeps its option", { { "Red", "  " } }, {}, { { "Red" }, {}, {} } },
        { "a blank new row is ignored", { { "Red", "Red" }, { std::nullopt, " " } }, {}, { { "Red" }, {}, {} } },
        { "a new row that matches by key adds nothing", { { "Ready", "Ready" }, { std::nullopt, "ready" } }, {},
            { { "Ready" }, {}, {} } },
        { "a renamed row", { { "Red", "Crimson" }, { "Blue", "Blue" } }, {},
            { { "Crimson", "Blue" }, { { "Red", "Crimson" } }, {} } },
        { "a rename onto another option's key merges them", { { "Red", "Red" }, { "Blue", "red" } }, {},
            { { "Red" }, { { "Blue", "Red" } }, {} } },
        { "a removal moved to an option kept", { { "Now", "Now" } }, { { "Later", "Now" } },
            { { "Now" }, { { "Later", "Now" } }, {} } },
        { "a removal moved to an option that is itself gone", { { "Now", "Soon" } }, { { "Later", "Now" } },
            { { "Soon" }, { { "Now", "Soon" } }, { "Later" } } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(optionPlan(c.rows, c.removals), c.plan) << c.what;
}

// The first argument is the source's definition. Without one, the values found under the key
// decide whether they fit the target's type.
TEST(PropertyRewriter, CanMergeByTypeAndByTheValuesOfAnUndefinedKey)
{
    const QHPropertyDefinition single = definition("One", QHPropertyType::singleSelect);
    const QHPropertyDefinition multi = definition("Many", QHPropertyType::multiSelect);
    const QHPropertyDefinition rating = definition("Stars", QHPropertyType::rating);
    // Several values cannot be squeezed into one, while a single value fits a list, so the answer
    // depends on the direction.
    EXPECT_FALSE(canMerge(multi, {}, single));
    EXPECT_TRUE(canMerge(single, {}, multi));
    // An empty value does not stand in the way of a merge; 7 does, being no valid rating.
    EXPECT_TRUE(canMerge(std::nullopt, { "3", "" }, rating));
    EXPECT_FALSE(canMerge(std::nullopt, { "7" }, rating));
    EXPECT_FALSE(canMerge(std::nullopt, { "3" }, QHBuiltInProperties::manuscriptRole()));
    // A derived target is refused even with no values at all, so here the type alone decides.
    EXPECT_FALSE(canMerge(std::nullopt, {}, definition("F", QHPropertyType::derived)));
    EXPECT_TRUE(canMerge(std::nullopt, { "+44 (0) 20.7" }, definition("P", QHPropertyType::phone)));
    EXPECT_FALSE(canMerge(std::nullopt, { "call me" }, definition("P", QHPropertyType::phone)));
    // Case and surrounding spaces do not matter for a checkbox value. A comma is not taken as a
    // decimal sign for a number in the next check.
    EXPECT_TRUE(canMerge(std::nullopt, { "TRUE", " false " }, definition("C", QHPropertyType::checkbox)));
    EXPECT_FALSE(canMerge(std::nullopt, { "1,5" }, definition("N", QHPropertyType::number)));
    EXPECT_TRUE(canMerge(std::nullopt, { "WWW.x.org", "ftp://y" }, definition("U", QHPropertyType::url)));
}

TEST(PropertyRewriter, MergePlansCountConflictsAndValuesThatAreNotOptions)
{
    NotesByProperty notes;
    // Note 1 differs only by a space, note 2 by case, note 3 has no value under the target, and
    // note 4 has an empty one there.
    notes["old"] = { use(1, "A", "a"), use(2, "B", "A"), use(3, "C", "x, y"), use(4, "D", "b") };
    notes["Target"] = { use(1, "A", " a"), use(2, "B", "a"), use(4, "D", "") };
    const MergePlan text = mergePlan("old", definition("Target", QHPropertyType::text), notes);
    EXPECT_EQ(text.notes, 4);
    // Notes 1, 2 and 4 appear under both names, and note 4 counts although its target value is
    // empty. Only note 2 is a conflict: " a" equals "a" once trimmed, and an empty value has
    // nothing to lose.
    EXPECT_EQ(text.notesWithBoth, 3);
    ASSERT_EQ(text.conflicts.size(), 1);
    // use() serves here only to rebuild the id of note 2. The source's value comes before the
    // target's.
    EXPECT_EQ(text.conflicts[0], (MergePlan::Conflict { use(2, "", "").id, "B", "A", "a" }));
    EXPECT_TRUE(text.valuesNotOptions.isEmpty());
    // Lists are joined, so nothing conflicts. "x, y" is split and y is an option, which leaves x;
    // "A" is reported because options are matched by case.
    const MergePlan multi = mergePlan("old", definition("Target", QHPropertyType::multiSelect, { "a", "y" }), notes);
    EXPECT_TRUE(multi.conflicts.isEmpty());
    EXPECT_EQ(multi.valuesNotOptions, (QStringList { "A", "x", "b" }));
    // For a single select "x, y" is one value and is reported whole.
    const MergePlan single = mergePlan("old", definition("Target", QHPropertyType::singleSelect, { "a" }), notes);
    EXPECT_EQ(single.valuesNotOptions, (QStringList { "A", "x, y", "b" }));
}

TEST(PropertyRewriter, NoteGroupsFollowTheType)
{
    // The locale is passed in, so neither the sort order nor the message text depends on the
    // machine running the test.
    const QLocale english(QLocale::English);
    struct Case {
        const char *what;
        QHPropertyDefinition definition;
        QList<NoteUse> uses;
        QStringList groups;
    };
    QHPropertyDefinition capped = definition("N", QHPropertyType::number);
    capped.maxValue = 10;
    // A multi-select note can stand in several groups: "A, C" puts it under A and also under the
    // values not in the list, while "[]" counts as no value. In the last row 2 comes before 10,
    // which a plain character comparison would reverse.
    const QList<Case> cases {
        { "single select: every option, then the others", definition("S", QHPropertyType::singleSelect, { "A", "B" }),
            { use(1, "one", "A"), use(2, "two", "C"), use(3, "three", " ") },
            { "A: one", "B: ", "Not in the list: two", "No value: three" } },
        { "multi select: under each option held", definition("M", QHPropertyType::multiSelect, { "A", "B" }),
            { use(1, "one", "A, C"), use(2, "two", "[]") },
            { "A: one", "B: ", "Not in the list: one", "No value: two" } },
        { "checkbox", definition("C", QHPropertyType::checkbox),
            { use(1, "one", "TRUE"), use(2, "two", " false "), use(3, "three", "yes") },
            { "Ticked: one", "Not ticked: two", "Other values: three" } },
        { "rule breaks first, the trashed one only in its group", capped,
            { use(1, "b", "12"), use(2, "a", "2"), use(3, "c", "99", true) },
            { "Breaks the rules: b", "With a value: a,b,c" } },
        { "values in localized standard order", definition("T", QHPropertyType::text),
            { use(1, "ten", "10"), use(2, "two", "2") }, { "With a value: two,ten" } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(summary(noteGroups(c.uses, c.definition, english)), c.groups) << c.what;
    // The same value of 99 breaks the cap of 10 in both calls, but a trashed note is not reported.
    EXPECT_FALSE(ruleIssue(use(1, "t", "99", true), capped, english));
    EXPECT_EQ(ruleIssue(use(1, "t", "99"), capped, english), QStringLiteral("At most 10"));
}

TEST(PropertyRewriter, NotesByPropertyReadsTheIndexAndTheOpenNotes)
{
    QHPropertyFixture::ActiveFixture fixture;
    const QUuid openWithOther = QHPropertyFixture::noteID("Someday");
    const QUuid openEmpty = QHPropertyFixture::noteID("Task 1");
    NotesByProperty notes;
    {
        // The context lives only in this block; the result is declared outside it so that the
        // checks can run after the context is gone.
        auto context = fixture.context();
        notes = notesByProperty({ { openWithOther, { { "Status", "Todo" } } }, { openEmpty, {} } }, *context);
    }
    // The open notes' maps win; an empty one takes the note out.
    EXPECT_EQ(titles(notes.value("Status")),
        (QStringList { "Blank status", "Doing 1", "Doing 2", "Doing 3", "Everything", "Finished 1", "Finished 2",
            "Someday", "Spaces status", "Task 2", "Task 3", "Task 4", "Trashed todo" }));
    const auto someday = std::find_if(notes["Status"].cbegin(), notes["Status"].cend(),
        [&](const NoteUse &u) { return u.id == openWithOther; });
    EXPECT_EQ(someday->value, QStringLiteral("Todo"));
    // Two spellings, two lists.
    EXPECT_EQ(titles(notes.value("status")), (QStringList { "Lower key 1", "Lower key 2" }));
    // Titles: extension dropped, a UUID or nothing reads Untitled; numbers by value.
    EXPECT_EQ(titles(notes.value("Due Date")), (QStringList { "Plan", "Untitled", "Untitled" }));
    // Only slices of the list are compared, so the rest of the fixture's notes under Priority need
    // not be named here.
    EXPECT_EQ(titles(notes.value("Priority")).mid(0, 3), (QStringList { "Doing 1", "Doing 2", "Doing 3" }));
    EXPECT_EQ(titles(notes.value("Priority")).mid(3, 2), (QStringList { "Note 2", "Note 10" }));
    const NoteUse trashed = notes.value("Priority").at(int(titles(notes.value("Priority")).indexOf("Trashed urgent")));
    EXPECT_TRUE(trashed.isTrashed);
    const NoteUse archived = notes.value("Tags").at(int(titles(notes.value("Tags")).indexOf("Archived tagged")));
    EXPECT_TRUE(archived.isArchived);
    EXPECT_EQ(archived.url, fixture.path(QStringLiteral("Archived tagged.md")));
    EXPECT_EQ(archived.modified, QDateTime(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC));
    EXPECT_FALSE(notes.contains(QString()));
}

TEST(PropertyRewriter, NotesHoldingCountsTheIndexRowsNotSkipped)
{
    QHPropertyFixture::ActiveFixture fixture;
    auto context = fixture.context();
    EXPECT_EQ(notesHolding("Done", "Status", false, {}, *context), 2);
    // Finished 1 is one of the two notes counted above, so skipping its id leaves one.
    EXPECT_EQ(notesHolding("Done", "Status", false, { QHPropertyFixture::noteID("Finished 1") }, *context), 1);
    // With the multi-select flag set, Work is looked for among the items of each list.
    EXPECT_EQ(notesHolding("Work", "Tags", true, {}, *context), 3);
    EXPECT_EQ(notesHolding("Nobody", "Status", false, {}, *context), 0);
}
