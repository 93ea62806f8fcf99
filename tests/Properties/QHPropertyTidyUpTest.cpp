// The findings of a collection's property tidy-up, from its definitions and note uses.

#include "QHCore/Properties/QHPropertyTidyUp.h"

#include <gtest/gtest.h>

namespace {

using namespace QHPropertyTidyUp;
using QHPropertyRewriter::NotesByProperty;
using QHPropertyRewriter::NoteUse;

// The number becomes the last group of the note's id, zero-padded to 12 digits: 7 gives
// 00000000-0000-4000-8000-000000000007. Different numbers therefore stand for different notes.
NoteUse use(int n, const QString &title, const QString &value, bool trashed = false)
{
    return { QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))), title, value, {},
        std::nullopt, trashed, false };
}

// Gives each definition a fresh random id, so findings are compared by name and content in these
// tests.
QHPropertyDefinition property(const QString &name, QHPropertyType type, QStringList options = {})
{
    QHPropertyDefinition made;
    made.id = QUuid::createUuid();
    made.name = name;
    made.type = type;
    made.options = std::move(options);
    return made;
}

// Fixes the locale to C so that the results do not vary with the machine's settings.
QList<Finding> of(
    const QList<QHPropertyDefinition> &definitions, const NotesByProperty &notes, const QSet<QString> &kept = {})
{
    return findings(definitions, notes, kept, QLocale::c());
}

} // namespace

TEST(PropertyTidyUp, KeysWithoutAPropertyGoMostUsedFirstThenByName)
{
    EXPECT_TRUE(of({}, {}).isEmpty());
    // "colour" has five uses and leads; "Area" and "area 2" tie at two and are ordered by name. A
    // key with an empty list of uses gives no finding.
    NotesByProperty notes;
    notes["area 2"] = { use(1, "a", "x"), use(2, "b", "y") };
    notes["colour"] = { use(3, "c", "1"), use(4, "d", "2"), use(5, "e", "3"), use(6, "f", "4"), use(7, "g", "5") };
    notes["Area"] = { use(8, "h", "x"), use(9, "i", "z") };
    notes["empty"] = {};
    QStringList names;
    for (const Finding &finding : of({}, notes))
        names.append(finding.name());
    EXPECT_EQ(names, (QStringList { "colour", "Area", "area 2" }));
}

TEST(PropertyTidyUp, AKeyLikeAPropertyItCanMergeIntoNamesIt)
{
    NotesByProperty notes;
    notes["Satus"] = { use(1, "a", "Open"), use(2, "b", "Open"), use(3, "c", "Done") };
    notes["due date"] = { use(4, "d", "soon") };
    // Status and Due get two uses each under their own names, which keeps them from being reported
    // as little used.
    notes["Status"] = { use(5, "e", "x"), use(6, "f", "y") };
    notes["Due"] = { use(7, "g", "2024-01-01"), use(8, "h", "2024-01-02") };
    const QList<Finding> found
        = of({ property("Status", QHPropertyType::text), property("Due Date", QHPropertyType::date),
                 property("Due", QHPropertyType::date) },
            notes);
    // A lower bound, because the definitions can add findings of their own after these two:
    // nothing is stored under the exact name "Due Date", for instance.
    ASSERT_GE(found.size(), 2);
    // "Satus" is one letter short of "Status", and text can take its three values, so the property
    // is named as the place to merge into.
    EXPECT_EQ(found[0], (Finding { Finding::NotInList { "Satus", 3, QString("Status"), false } }));
    // "soon" is no date: the same name, but nothing it could go into.
    EXPECT_EQ(found[1], (Finding { Finding::NotInList { "due date", 1, std::nullopt, false } }));
}

TEST(PropertyTidyUp, StrayValuesAreCountedOncePerNoteAndComparedExactly)
{
    NotesByProperty notes;
    // " C " is trimmed and joins "C" for a count of 2, while "c" stays apart because case matters.
    // "A" is a listed option and the blank value is ignored.
    notes["Pick"] = { use(1, "a", "C"), use(2, "b", " C "), use(3, "c", "c"), use(4, "d", "A"), use(5, "e", "  ") };
    // The first note holds x twice but counts once; the bracketed list in the second note brings
    // the total to 2.
    notes["Many"] = { use(6, "f", "x, x, a"), use(7, "g", "[x]") };
    const QList<Finding> found = of({ property("Pick", QHPropertyType::singleSelect, { "A", "B" }),
                                        property("Many", QHPropertyType::multiSelect, { "a" }) },
        notes);
    ASSERT_GE(found.size(), 2);
    EXPECT_EQ(found[0], (Finding { Finding::StrayValues { "Pick", { { "C", 2 }, { "c", 1 } } } }));
    EXPECT_EQ(found[1], (Finding { Finding::StrayValues { "Many", { { "x", 2 } } } }));
}

TEST(PropertyTidyUp, RuleBreaksLeaveTheTrashOutAndLittleUseCountsIt)
{
    QHPropertyDefinition summary = property("Summary", QHPropertyType::text);
    summary.maxLength = 3;
    NotesByProperty notes;
    // Both values exceed the limit of 3, but only the note outside the trash is reported. The
    // trashed one still counts as a use, or Summary would also appear as used in one note.
    notes["Summary"] = { use(1, "Long", "abcdef"), use(2, "Trashed", "abcdefgh", true) };
    // The single real use is in a trashed note and is still counted; the blank value is not a use.
    notes["Once"] = { use(3, "Only", "x", true), use(4, "Blank", " ") };
    notes["Blank"] = { use(5, "Blank", "\t") };
    const QList<Finding> found
        = of({ summary, property("Once", QHPropertyType::text), property("Blank", QHPropertyType::text),
                 property("Unused", QHPropertyType::number), QHBuiltInProperties::manuscriptRole() },
            notes);
    QStringList ids;
    for (const Finding &finding : found)
        ids.append(finding.id().replace(QChar(0x1F), u'/'));
    EXPECT_EQ(ids, (QStringList { "brokenRules/Summary", "inOneNote/Once", "inNoNotes/Blank", "inNoNotes/Unused" }));
    const auto *broken = std::get_if<Finding::BrokenRules>(&found[0].kind);
    ASSERT_TRUE(broken);
    ASSERT_EQ(broken->notes.size(), 1);
    EXPECT_EQ(broken->notes[0].title, "Long");
    EXPECT_FALSE(broken->notes[0].issue.isEmpty());
    EXPECT_EQ(std::get<Finding::InOneNote>(found[1].kind).note, "Only");
}

TEST(PropertyTidyUp, AKeptFindingComesBackWhenItsContentChanges)
{
    const QHPropertyDefinition pick = property("Pick", QHPropertyType::singleSelect, { "A" });
    NotesByProperty notes;
    // The second note holds a listed option. It adds no stray value but lifts Pick above a single
    // use, so exactly two findings remain.
    notes["Pick"] = { use(1, "a", "Z"), use(2, "b", "A") };
    notes["loose"] = { use(3, "c", "v") };
    const QList<Finding> first = of({ pick }, notes);
    ASSERT_EQ(first.size(), 2);
    // The key to keep holds the kind, the name and the content: a note count for a loose key,
    // value=count pairs for stray values.
    EXPECT_EQ(first[0].keepKey(), QString("notInList") + QChar(0x1F) + "loose" + QChar(0x1F) + "1");
    EXPECT_EQ(first[1].keepKey(), QString("strayValues") + QChar(0x1F) + "Pick" + QChar(0x1F) + "Z=1");
    QSet<QString> kept;
    for (const Finding &finding : first)
        kept.insert(finding.keepKey());
    EXPECT_TRUE(of({ pick }, notes, kept).isEmpty());
    // The new notes turn "Z=1" into "Z=2" and the loose count from 1 into 2. Neither key is in the
    // kept set any more, so both findings return.
    notes["Pick"].append(use(4, "d", "Z"));
    notes["loose"].append(use(5, "e", "w"));
    EXPECT_EQ(of({ pick }, notes, kept).size(), 2);
}
