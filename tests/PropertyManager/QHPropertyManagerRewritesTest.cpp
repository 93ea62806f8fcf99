// The sentences and choices the manager offers before it changes notes: what else a rename or
// delete reaches, which properties a merge may go into and why not, the delete confirmations,
// and the merge sheet's plan for a chosen target.

#include "Quillhive/PropertyManager/QHPropertyManagerRewrites.h"
#include "Quillhive/PropertyManager/QHPropertyMergeSheet.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

namespace R = QHPropertyManagerRewrites;
using QHPropertyRewriter::NoteUse;

// The id is new on every call, so two definitions with the same name are still different
// properties. What isn't passed keeps its default, and a derived property gets its expression from
// the test afterwards.
QHPropertyDefinition property(const QString &name, QHPropertyType type, QStringList options = {})
{
    QHPropertyDefinition definition;
    definition.id = QUuid::createUuid();
    definition.name = name;
    definition.type = type;
    definition.options = std::move(options);
    return definition;
}

// The order of the input is kept, so comparing the result with a list checks the ranking of the
// properties and not just which ones are there.
QStringList names(const QList<QHPropertyDefinition> &definitions)
{
    QStringList list;
    for (const QHPropertyDefinition &definition : definitions)
        list.append(definition.name);
    return list;
}

// Each call makes a new id and so a new note. To put one note under two properties, a test has to
// copy the NoteUse, which keeps the id, and then change the value of the copy.
NoteUse use(const QString &title, const QString &value)
{
    NoteUse made;
    made.id = QUuid::createUuid();
    made.title = title;
    made.value = value;
    return made;
}

} // namespace

TEST(PropertyManagerRewrites, TheUsedByClauseJoinsWhatItFinds)
{
    // An expected value of nullopt means that nothing uses the property, so the caller has no
    // clause to show, which is different from an empty text.
    struct Case {
        QStringList views;
        QStringList formulas;
        bool bikeRows;
        std::optional<QString> expected;
    };
    // Views are counted and listed in brackets, formulas are quoted, and the parts are joined with
    // commas and a last "and". Two views, one formula and the Bike rows make three parts, so the
    // last case has one comma between parts and one "and".
    const QList<Case> cases {
        { {}, {}, false, std::nullopt },
        { { "Name" }, {}, false, "1 Database View (Name)" },
        { {}, { "A", "B" }, false, "the formulas of “A”, “B”" },
        { { "Name" }, { "A", "B" }, false, "1 Database View (Name) and the formulas of “A”, “B”" },
        { {}, {}, true, "the Bike rows that use it" },
        { { "Reading", "Tasks" }, { "Score" }, true,
            "2 Database Views (Reading, Tasks), the formula of “Score” and the Bike rows that use it" },
    };
    // The expected text is printed with a failure, since the cases have no names to tell them
    // apart.
    for (const Case &c : cases)
        EXPECT_EQ(R::usedByDescription(c.views, c.formulas, c.bikeRows), c.expected)
            << c.expected.value_or("none").toStdString();
}

TEST(PropertyManagerRewrites, FormulaUsersAreTheDerivedPropertiesNamingIt)
{
    using Expr = QHComputedExpression;
    QHPropertyDefinition half = property("Half", QHPropertyType::derived);
    half.expression = Expr(Expr::PropertyMath { "Estimate", Expr::MathOp::divide, 2 });
    QHPropertyDefinition other = property("Other", QHPropertyType::derived);
    // "Estimates" begins with "Estimate", so a search for the name as a piece of text would
    // wrongly count this formula too. The names have to be equal as a whole.
    other.expression = Expr(Expr::PropertyMath { "Estimates", Expr::MathOp::add, 1 });
    const QList<QHPropertyDefinition> definitions { property("Estimate", QHPropertyType::number), half, other };
    EXPECT_EQ(R::formulaUsers(definitions, "Estimate"), QStringList { "Half" });
    EXPECT_TRUE(R::formulaUsers(definitions, "Cost").isEmpty());
}

TEST(PropertyManagerRewrites, MergeTargetsFollowTheTypesAndPutLookAlikesFirst)
{
    const QHPropertyDefinition status = property("Status", QHPropertyType::singleSelect);
    const QHPropertyDefinition stage = property("Stage", QHPropertyType::singleSelect);
    const QHPropertyDefinition labels = property("Labels", QHPropertyType::multiSelect);
    const QHPropertyDefinition statuses = property("Statuses", QHPropertyType::multiSelect);
    const QHPropertyDefinition count = property("Count", QHPropertyType::number);
    const QHPropertyDefinition note = property("Note", QHPropertyType::text);
    // A derived property can't take values, so it must be missing from each list of targets below,
    // even where the values would fit everywhere.
    QHPropertyDefinition derived = property("Derived", QHPropertyType::derived);
    const QList<QHPropertyDefinition> all { status, stage, labels, statuses, count, note, derived };

    // A single select goes into single and multi selects, those named like it first.
    EXPECT_EQ(names(R::mergeTargets(all, "Status", status, {})), (QStringList { "Statuses", "Labels", "Stage" }));
    // The single selects are left out here, as a note may hold several labels and they take one
    // value. Going from single to multi works, going back doesn't.
    EXPECT_EQ(names(R::mergeTargets(all, "Labels", labels, {})), QStringList { "Statuses" });
    // Count is the one number property, and a property is no target for itself, so nothing
    // remains.
    EXPECT_TRUE(R::mergeTargets(all, "Count", count, {}).isEmpty());
    // A key without a definition goes where every value it has fits.
    const QStringList words = names(R::mergeTargets(all, "Amount", std::nullopt, { "3", "abc" }));
    EXPECT_TRUE(words.contains("Note"));
    // One value that doesn't fit is enough to rule a target out: "3" is a number, but "abc" isn't.
    EXPECT_FALSE(words.contains("Count"));
    // A blank value doesn't count against a type, so "3" alone decides and the number property is
    // offered.
    EXPECT_TRUE(names(R::mergeTargets(all, "Amount", std::nullopt, { "3", " " })).contains("Count"));
    // With nothing but blank values there is nothing that could fail to fit: seven definitions
    // less the derived one make six.
    EXPECT_EQ(R::mergeTargets(all, "Blank", std::nullopt, { "", "  " }).size(), 6);
}

TEST(PropertyManagerRewrites, NothingToMergeAndRefusalsNameTheType)
{
    const QHPropertyDefinition count = property("Count", QHPropertyType::number);
    QHAlert alert = R::nothingToMerge("Count", count);
    EXPECT_EQ(alert.messageText, "Nothing to merge “Count” into");
    EXPECT_EQ(alert.informativeText,
        "Merge moves values only between properties of the same type, and there's no other Number property.");
    // A single select may go into two types, so the sentence has to name both of them, unlike the
    // one for a number.
    EXPECT_TRUE(R::nothingToMerge("Status", property("Status", QHPropertyType::singleSelect))
                    .informativeText.endsWith("no other Single Select or Multi Select property."));
    // Without a definition there is no type to name, so the text speaks of the values and offers
    // adding the key to the list.
    EXPECT_EQ(R::nothingToMerge("amount", std::nullopt).informativeText,
        "Its values don't fit the type of any property. Add it to the list instead, or keep it.");

    EXPECT_EQ(R::mergeRefusal(property("Due", QHPropertyType::date)),
        "Merge moves values only between properties of the same type, and “Due” is a Date property.");
    // The article follows the type's name: "an Email" but "a Date".
    EXPECT_TRUE(R::mergeRefusal(property("Mail", QHPropertyType::email)).endsWith("“Mail” is an Email property."));
    // A derived property is refused for another reason than a wrong type: it has no values of its
    // own to merge into.
    EXPECT_EQ(R::mergeRefusal(property("Half", QHPropertyType::derived)),
        "“Half” is worked out from other properties, so nothing can be merged into it.");
}

TEST(PropertyManagerRewrites, TheDeleteConfirmationDependsOnTheNotesWithAValue)
{
    // With no note holding a value there is nothing to clean up, so a single delete button is
    // enough and the style stays informational.
    const QHAlert none = R::deleteAlert("Status", 0, QString("1 Database View (Name)"));
    EXPECT_EQ(none.messageText, "Delete \"Status\"?");
    EXPECT_EQ(none.style, QHAlert::Style::informational);
    EXPECT_EQ(none.informativeText,
        "This property definition will be removed from the collection schema.\n\n"
        "It is used by 1 Database View (Name), which show nothing for it.");
    EXPECT_EQ(none.buttons, (QStringList { "Delete", "Cancel" }));

    const QHAlert one = R::deleteAlert("Status", 1, std::nullopt);
    EXPECT_EQ(one.style, QHAlert::Style::warning);
    EXPECT_TRUE(one.informativeText.startsWith("This property is used by 1 note.\n\n"))
        << one.informativeText.toStdString();
    // As soon as one note has a value, the user must choose what happens to it, so the one delete
    // button becomes two.
    EXPECT_EQ(one.buttons, (QStringList { "Delete and Clean Up", "Delete Definition Only", "Cancel" }));

    const QHAlert three = R::deleteAlert("Status", 3, QString("the formulas of “A”, “B”"));
    EXPECT_TRUE(three.informativeText.startsWith("This property is used by 3 notes."))
        << three.informativeText.toStdString();
    // The used-by sentence differs from the one for zero notes: it has to say what the formulas
    // show after either of the two deletes.
    EXPECT_TRUE(three.informativeText.endsWith(
        "\n\nIt is also used by the formulas of “A”, “B”. \"Delete Definition Only\" "
        "leaves them the values they show; with \"Delete and Clean Up\" they show nothing for it."))
        << three.informativeText.toStdString();
}

TEST(PropertyManagerRewrites, TheMergeSheetShowsSixConflictsAndCountsTheRest)
{
    QHPropertyRewriter::NotesByProperty notes;
    for (int n = 0; n < 8; ++n) {
        notes["Stage"].append(use(QString("Note %1").arg(n), "Draft"));
        // The copy keeps the note's id, which is how the sheet can tell that one note has both
        // properties. Two separate calls of use() would give two notes and no conflict.
        notes["Status"].append(notes["Stage"].last());
        notes["Status"].last().value = "Done";
    }
    // This ninth note has no Status, so it is merged without a conflict. That is why the summary
    // says 9 notes but 8 with a different value.
    notes["Stage"].append(use("Alone", "Idea"));
    const QHPropertyDefinition status = property("Status", QHPropertyType::singleSelect, { "Done" });
    // The flag after the name says that the source is in the list. The footnote then promises that
    // it leaves it; the next test passes false and gets the shorter footnote.
    QHPropertyMergeSheet sheet("Stage", true, { status }, std::nullopt, notes, std::nullopt, {});
    EXPECT_EQ(
        sheet.summaryLabel()->text(), "9 notes have “Stage”. 8 of them have “Status” too, with a different value:");
    const QList<QStringList> rows = sheet.conflictRows();
    // One header, six conflicts and one closing row make eight rows; 8 conflicts less the 6 shown
    // give the "2 more".
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows.first(), (QStringList { "Note", "Stage", "Status" }));
    // The title is cut off, so the check is on the two values and their columns, source before
    // target.
    EXPECT_EQ(rows[1].mid(1), (QStringList { "Draft", "Done" }));
    EXPECT_EQ(rows.last(), QStringList { "and 2 more" });
    // The sheet isn't shown in this test, so isVisible() would be false for its children anyway.
    // isHidden() tells whether one was hidden on purpose.
    EXPECT_FALSE(sheet.keepTarget()->isHidden());
    EXPECT_TRUE(sheet.keepTarget()->isChecked());
    EXPECT_EQ(sheet.keepSource()->text(), "Keep the value of “Stage”");
    // "Draft" is in eight notes but is named once, and "Done" is missing because it is the
    // target's value and an option already.
    EXPECT_EQ(sheet.addOptions()->toolTip(), "Add “Draft”, “Idea” as options of “Status”");
    EXPECT_EQ(sheet.footnote()->text(), "Then “Stage” leaves the list. While it runs, Cancel puts every note back.");
    EXPECT_EQ(sheet.mergeButton()->text(), "Merge 9 Notes");
    // No clause about other users was passed in, so there is nothing for this label to say.
    EXPECT_TRUE(sheet.alsoUpdatesLabel()->isHidden());
}

TEST(PropertyManagerRewrites, TheMergeSheetFollowsTheChosenTargetAndReportsTheChoice)
{
    QHPropertyRewriter::NotesByProperty notes;
    // In a multi select the comma separates items, so these three values hold five items, a to e.
    notes["tag"] = { use("One", "a, b"), use("Two", "c"), use("Three", "d, e") };
    notes["Labels"] = { notes["tag"].first() };
    notes["Labels"].first().value = "z";
    const QHPropertyDefinition labels = property("Labels", QHPropertyType::multiSelect);
    const QHPropertyDefinition note = property("Note", QHPropertyType::text);
    // Stays empty until the sheet calls back, so the test can tell a missing call from one with an
    // empty list of options.
    std::optional<std::tuple<QString, QHPropertyRewriter::MergeKeep, QStringList>> chosen;
    QHPropertyMergeSheet sheet("tag", false, { note, labels }, QString("Labels"), notes,
        QString("the Bike rows that use it"),
        [&](const QHPropertyDefinition &target, QHPropertyRewriter::MergeKeep keep, const QStringList &options) {
            chosen = { target.name, keep, options };
        });
    // The preselected name wins over the order of the targets, in which Note comes first.
    EXPECT_EQ(sheet.targetPopup()->currentText(), "Labels");
    // A multi select keeps the items of both: no conflicts, the remark instead.
    EXPECT_TRUE(sheet.conflictRows().isEmpty());
    EXPECT_TRUE(sheet.keepTarget()->isHidden());
    EXPECT_FALSE(sheet.multiSelectNote()->isHidden());
    // Five new items: three are named and the other two counted.
    EXPECT_EQ(sheet.addOptions()->toolTip(), "Add “a”, “b”, “c” and 2 more as options of “Labels”");
    EXPECT_EQ(sheet.footnote()->text(), "While it runs, Cancel puts every note back.");
    EXPECT_EQ(sheet.alsoUpdatesLabel()->text(), "Also updates it in the Bike rows that use it.");

    sheet.addOptions()->setChecked(false);
    sheet.mergeClicked();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(std::get<0>(*chosen), "Labels");
    // The buttons for the choice are hidden for a multi select, yet a value must still be passed
    // on, and it is the default.
    EXPECT_EQ(std::get<1>(*chosen), QHPropertyRewriter::MergeKeep::target);
    // Unticking the box hands over no options, though five could have been added.
    EXPECT_TRUE(std::get<2>(*chosen).isEmpty());

    // Index 0 is Note, a text property that no note here has. The sheet must work out its plan
    // again: no conflicts, no remark, and all 3 notes are merged.
    sheet.targetPopup()->setCurrentIndex(0);
    EXPECT_TRUE(sheet.multiSelectNote()->isHidden());
    EXPECT_EQ(sheet.summaryLabel()->text(), "3 notes have “tag”.");
    EXPECT_EQ(sheet.mergeButton()->text(), "Merge 3 Notes");
}
