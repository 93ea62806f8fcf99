// The editors of the database window on their own, offscreen, over a property schema in a
// temporary collection folder: the computed column builder, the note column chooser, the item
// column chooser and the item filter editor.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "Quillhive/DatabaseViews/QHComputedColumnBuilderViewController.h"
#include "Quillhive/DatabaseViews/QHDatabaseColumnsViewController.h"
#include "Quillhive/DatabaseViews/QHEditorMenus.h"
#include "Quillhive/DatabaseViews/QHItemColumnsViewController.h"
#include "Quillhive/DatabaseViews/QHItemFilterViewController.h"
#include "tests/DatabaseViews/QHEditorTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Expr = QHComputedExpression;
using Builder = QHComputedColumnBuilderViewController;

// Gives each test an empty property schema in its own temporary documents folder. The schema store
// is shared by the whole process and keeps a cache, so the folder override and the cache have to
// be changed together, or one test would see the properties of another.
class DatabaseEditors : public ::testing::Test {
protected:
    // A member, so the folder is deleted with the fixture, after TearDown has lifted the override
    // that points to it.
    QTemporaryDir folder;
    void SetUp() override
    {
        // The override has to come first, since the next call saves a schema and must not write it
        // into the real documents folder.
        QHCollectionPath::setOverrideDocumentsDirectory(folder.path());
        schema({});
    }
    void TearDown() override
    {
        // The cache is dropped after the override is lifted; the other way round, a read in
        // between could fill it from the temporary folder again.
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
        QHPropertySchemaStore::shared().invalidateCache();
    }
    // Replaces the whole schema rather than adding to it, then drops the cache so that the next
    // read sees the new definitions. Tests that need properties call it before they build their
    // editor.
    static void schema(const QList<QHPropertyDefinition> &definitions)
    {
        QHPropertySchemaStore::shared().saveAll(definitions);
        QHPropertySchemaStore::shared().invalidateCache();
    }
    // Reads the items in order, section headings such as "— Properties —" included, so comparisons
    // also cover where the headings stand.
    static QStringList titles(const QComboBox *popup)
    {
        QStringList result;
        for (int i = 0; i < popup->count(); ++i)
            result.append(popup->itemText(i));
        return result;
    }
};

// ---- Computed column builder

TEST_F(DatabaseEditors, ABuilderForANewColumnMakesDaysUntilDueUnderANewId)
{
    std::optional<QHComputedColumn> saved;
    // Passing nullopt asks for a new column. The callback fills saved only when a save goes
    // through, so an empty saved means that the builder refused.
    Builder builder(std::nullopt, [&](const QHComputedColumn &c) { saved = c; });
    EXPECT_EQ(builder.titleLabel()->text(), "New Computed Column");
    EXPECT_EQ(builder.saveButton()->text(), "Create");
    EXPECT_EQ(titles(builder.typePopup()), QStringList({ "Preset", "Compare", "Math", "Aggregate", "Task List", "Date" }));
    EXPECT_EQ(builder.typePopup()->currentText(), "Preset");
    EXPECT_EQ(builder.presetPopup()->currentText(), "Days Until Due");

    // Only spaces: no column, the focus in the label field.
    builder.typePopup()->setFocus();
    builder.labelField()->setText("   ");
    builder.saveTapped();
    EXPECT_FALSE(saved);
    // The builder is never shown, so hasFocus() would be false throughout; focusWidget() still
    // names the child that last asked for the focus. Focus was put on the type pop-up beforehand
    // so that this proves a move.
    EXPECT_EQ(builder.focusWidget(), builder.labelField());

    // The label is trimmed at its ends only; the space inside "Due in" stays.
    builder.labelField()->setText("  Due in  ");
    builder.saveTapped();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->label, "Due in");
    EXPECT_FALSE(saved->id.isNull());
    EXPECT_EQ(saved->expression, Expr(Expr::DaysUntilDue {}));
}

TEST_F(DatabaseEditors, EditingAPropertyMathColumnOpensItAsPresetAndKeepsItsId)
{
    const QHComputedColumn existing { QUuid::createUuid(), "Score x2", Expr::PropertyMath { "Score", Expr::MathOp::multiply, 2 } };
    std::optional<QHComputedColumn> saved;
    Builder builder(existing, [&](const QHComputedColumn &c) { saved = c; });
    EXPECT_EQ(builder.titleLabel()->text(), "Edit Computed Column");
    EXPECT_EQ(builder.saveButton()->text(), "Update");
    EXPECT_EQ(builder.labelField()->text(), "Score x2");
    EXPECT_EQ(builder.typePopup()->currentText(), "Preset");
    EXPECT_EQ(builder.presetPopup()->currentIndex(), 0);
    // Nothing was touched before saving. The id is taken from the column passed in, but the
    // expression is built anew from the pop-ups, which here means the first preset.
    builder.saveTapped();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id, existing.id);
    EXPECT_EQ(saved->expression, Expr(Expr::DaysUntilDue {}));
}

TEST_F(DatabaseEditors, CompareWithAConstantShowsItAsNumberTextAndRefusesNonFiniteText)
{
    // Start is a date and must not turn up among the operands below, where only number properties
    // are offered.
    schema({ qhTestProperty("Score", QHPropertyType::number), qhTestProperty("Start", QHPropertyType::date) });
    std::optional<QHComputedColumn> saved;
    Builder builder(std::nullopt, [&](const QHComputedColumn &c) { saved = c; });
    builder.labelField()->setText("High");
    ASSERT_TRUE(qhChoose(builder.typePopup(), "Compare"));
    EXPECT_EQ(titles(builder.lhsPopup()),
        QStringList({ "— Built-in —", "Words", "Active Tasks", "Done Tasks", "Overdue Tasks", "Total Tasks",
            "Days Since Modified", "Days Until Due", "Task Completion %", "— Properties —", "Score" }));
    EXPECT_EQ(titles(builder.opPopup()), QStringList({ "=", "≠", ">", "<", "≥", "≤" }));
    // The constant field belongs to the "Constant…" choice on the right-hand side. As the window
    // is never shown, isVisibleTo is asked instead of isVisible, which would be false for all its
    // children.
    EXPECT_TRUE(builder.constantField()->isHidden() || !builder.constantField()->isVisibleTo(&builder));
    ASSERT_TRUE(qhChoose(builder.lhsPopup(), "Score"));
    ASSERT_TRUE(qhChoose(builder.opPopup(), ">"));
    ASSERT_TRUE(qhChoose(builder.rhsPopup(), "Constant…"));
    EXPECT_TRUE(builder.constantField()->isVisibleTo(&builder));

    struct Case {
        QString typed;
        double constant;
    };
    // The C locale over the whole text; anything else, infinities included, is 0.
    for (const Case &c : { Case { "2.5", 2.5 }, Case { "7", 7 }, Case { "inf", 0 }, Case { "-inf", 0 },
             Case { "nan", 0 }, Case { "1e999", 0 }, Case { " 3", 0 }, Case { "2,5", 0 }, Case { "", 0 } }) {
        // Unlike the amount of a date offset, a constant that can't be read does not stop the
        // save; it becomes 0. "1e999" is too large for a double, and "2,5" fails because the C
        // locale takes only a point.
        builder.constantField()->setText(c.typed);
        // Emptied on each pass, so that the assertion proves a new save and not the one left from
        // the previous case.
        saved.reset();
        builder.saveTapped();
        ASSERT_TRUE(saved) << c.typed.toStdString();
        EXPECT_EQ(saved->expression,
            Expr(Expr::Comparison { Expr::Operand::property("Score"), Expr::ComparisonOp::greaterThan,
                Expr::Operand::constant(c.constant) }))
            << c.typed.toStdString();
        // Whatever was typed, the column can be written into a view file.
        EXPECT_NO_THROW(saved->toJson()) << c.typed.toStdString();
    }

    // Now the way back, from a stored expression to the controls. The constant passes through
    // number formatting, so 2.5 returns as "2.50".
    const QHComputedColumn stored { QUuid::createUuid(), "High",
        Expr::Comparison { Expr::Operand::property("Score"), Expr::ComparisonOp::greaterThan, Expr::Operand::constant(2.5) } };
    Builder reopened(stored, {});
    EXPECT_EQ(reopened.typePopup()->currentText(), "Compare");
    EXPECT_EQ(reopened.lhsPopup()->currentText(), "Score");
    EXPECT_EQ(reopened.opPopup()->currentText(), ">");
    EXPECT_EQ(reopened.rhsPopup()->currentText(), "Constant…");
    EXPECT_EQ(reopened.constantField()->text(), "2.50");
    EXPECT_TRUE(reopened.constantField()->isVisibleTo(&reopened));
    // The Math rows are filled from a comparison alike.
    ASSERT_TRUE(qhChoose(reopened.typePopup(), "Math"));
    // The operator is carried over by index: ">" is at index 2 of the comparison list, and index 2
    // of the Math list is "×".
    EXPECT_EQ(reopened.opPopup()->currentText(), "×") << "the operator at the comparison's position";
    EXPECT_EQ(Builder::numberText(7), "7");
    EXPECT_EQ(Builder::numberText(-3), "-3");
    EXPECT_EQ(Builder::numberText(2.5), "2.50");
    // 1e19 is above the largest signed 64-bit integer, about 9.22e18, so it must not be printed by
    // way of such an integer and takes the two-decimal form.
    EXPECT_EQ(Builder::numberText(1e19), "10000000000000000000.00") << "whole, but past 64 bits";
}

TEST_F(DatabaseEditors, AHeaderItemGivesNoOperandAndSavingBeeps)
{
    std::optional<QHComputedColumn> saved;
    Builder builder(std::nullopt, [&](const QHComputedColumn &c) { saved = c; });
    builder.labelField()->setText("Sum");
    ASSERT_TRUE(qhChoose(builder.typePopup(), "Aggregate"));
    // Index 0 is a section heading. It can be made current from code but names no field, so
    // buildExpression returns nothing and the save stops there in spite of a valid label.
    builder.aggregateFieldPopup()->setCurrentIndex(0);
    EXPECT_FALSE(builder.buildExpression());
    builder.saveTapped();
    EXPECT_FALSE(saved);
    // No number property: no Properties header; no date property: none in the date pop-ups.
    EXPECT_EQ(builder.aggregateFieldPopup()->findText("— Properties —"), -1);
    ASSERT_TRUE(qhChoose(builder.typePopup(), "Date"));
    // Without date properties only the built-in dates remain, and the list then has no headings at
    // all.
    EXPECT_EQ(titles(builder.dateFromPopup()), QStringList({ "Date Modified", "Date Created", "Now" }));
}

TEST_F(DatabaseEditors, DateOffsetsTakeOnlyFiniteNumbersAndDifferencesComeBack)
{
    schema({ qhTestProperty("Start", QHPropertyType::date) });
    std::optional<QHComputedColumn> saved;
    Builder builder(std::nullopt, [&](const QHComputedColumn &c) { saved = c; });
    builder.labelField()->setText("Earlier");
    ASSERT_TRUE(qhChoose(builder.typePopup(), "Date"));
    EXPECT_EQ(builder.dateUnitPopup()->currentText(), "Days");
    EXPECT_EQ(titles(builder.dateBasePopup()), QStringList({ "Date Modified", "Date Created", "Now", "— Properties —", "Start" }));
    // The Date type opens with the from and to rows. Choosing Offset swaps them for the base, the
    // amount and the unit, and the checks below cover both directions.
    EXPECT_TRUE(builder.dateToRow()->isVisibleTo(&builder));
    EXPECT_FALSE(builder.dateAmountRow()->isVisibleTo(&builder));
    ASSERT_TRUE(qhChoose(builder.dateModePopup(), "Offset"));
    EXPECT_FALSE(builder.dateToRow()->isVisibleTo(&builder));
    EXPECT_TRUE(builder.dateAmountRow()->isVisibleTo(&builder));
    EXPECT_TRUE(builder.dateBasePopup()->isVisibleTo(&builder));
    EXPECT_FALSE(builder.dateFromPopup()->isVisibleTo(&builder));

    // The whole text has to be a finite number: "7 days" has trailing words and "1e400" overflows
    // a double. There is no fallback to 0 here, so saved has to stay empty through the entire loop
    // and needs no reset.
    for (const char *refused : { "7 days", "inf", "nan", "", "1e400" }) {
        builder.dateAmountField()->setText(refused);
        builder.saveTapped();
        EXPECT_FALSE(saved) << refused;
    }
    ASSERT_TRUE(qhChoose(builder.dateBasePopup(), "Start"));
    builder.dateAmountField()->setText("-3");
    ASSERT_TRUE(qhChoose(builder.dateUnitPopup(), "Hours"));
    builder.saveTapped();
    ASSERT_TRUE(saved);
    // The sign is kept, so -3 with hours means three hours before Start.
    const Expr offset = Expr::DateOffset { Expr::DateOperand::property("Start"), -3, Expr::DateUnit::hours };
    EXPECT_EQ(saved->expression, offset);

    // The builder gets the stored offset, and its mode, base, amount and unit must all be
    // recovered from the expression alone.
    Builder reopened(QHComputedColumn { saved->id, "Earlier", offset }, {});
    EXPECT_EQ(reopened.dateModePopup()->currentText(), "Offset");
    EXPECT_EQ(reopened.dateBasePopup()->currentText(), "Start");
    EXPECT_EQ(reopened.dateAmountField()->text(), "-3");
    EXPECT_EQ(reopened.dateUnitPopup()->currentText(), "Hours");
    // Switching away and back fills the rows from the column again.
    ASSERT_TRUE(qhChoose(reopened.typePopup(), "Task List"));
    ASSERT_TRUE(qhChoose(reopened.typePopup(), "Date"));
    EXPECT_EQ(reopened.dateAmountField()->text(), "-3");
}

// ---- Note column chooser

TEST_F(DatabaseEditors, ColumnsChooserKeepsTitleOnAndUntickingAComputedColumnRemovesIt)
{
    schema({ qhTestProperty("Status", QHPropertyType::singleSelect, { "open", "done" }) });
    QHDatabaseView view;
    view.id = QUuid::createUuid();
    view.columns = QHDatabaseView::defaultColumns();
    const QHComputedColumn computed { QUuid::createUuid(), "Due in", Expr::DaysUntilDue {} };
    view.columns.append({ QUuid::createUuid(), computed, 120.0 });
    QList<QHDatabaseView> changes;
    QHDatabaseColumnsViewController chooser(view, [&](const QHDatabaseView &v) { changes.append(v); });

    QCheckBox *title = chooser.builtInBoxes().first();
    EXPECT_EQ(title->text(), "Title");
    EXPECT_TRUE(title->isChecked());
    EXPECT_FALSE(title->isEnabled());
    // The box is disabled, so a user can't untick it; the test does so from code and calls the
    // handler itself. The handler must tick it again and report no change.
    title->setChecked(false);
    chooser.builtInToggled(title);
    EXPECT_TRUE(title->isChecked());
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(chooser.builtInBoxes().at(7)->text(), "Word Count");

    // The property section is collapsed, the computed one open because the view has one.
    ASSERT_TRUE(chooser.propertiesContent());
    // isHidden() tells whether the section itself was hidden, which works although the chooser has
    // not been shown.
    EXPECT_TRUE(chooser.propertiesContent()->isHidden());
    EXPECT_FALSE(chooser.computedContent()->isHidden());
    // The width is fixed, but the height is only checked against its limits of 200 and 500,
    // because an exact value would depend on font and style.
    const QSize size = chooser.preferredContentSize();
    EXPECT_EQ(size.width(), 280);
    EXPECT_GE(size.height(), 200);
    EXPECT_LE(size.height(), 500);

    // Ticking a property appends its column; the Status box is the manuscript role's neighbour.
    QCheckBox *status = nullptr;
    // Found by its label, since the list may hold boxes for properties other than the one defined
    // above.
    for (QCheckBox *box : chooser.propertyBoxes()) {
        if (box->text() == "Status")
            status = box;
    }
    ASSERT_TRUE(status);
    status->setChecked(true);
    chooser.propertyToggled(status);
    ASSERT_EQ(changes.size(), 1);
    // The new column goes to the very end, after the computed column that was already there.
    EXPECT_EQ(changes.last().columns.last().headerLabel(), "Status");

    auto *box = chooser.computedContent()->findChild<QCheckBox *>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Due in");
    // As before, the box is set from code and the handler called by hand. The count of changes
    // goes from 1 to 2, so each such pair reports exactly one change.
    box->setChecked(false);
    chooser.computedToggled(box);
    ASSERT_EQ(changes.size(), 2);
    // A computed column is defined inside the view's column itself, so unticking it removes its
    // expression too, whereas an unticked property is still defined in the schema.
    EXPECT_TRUE(std::ranges::none_of(changes.last().columns,
        [](const QHDatabaseColumn &c) { return std::holds_alternative<QHComputedColumn>(c.kind); }));
    // Looked up only after the toggle, because the placeholder appears once the last computed
    // column is gone.
    auto *none = chooser.computedContent()->findChild<QLabel *>();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), "No computed columns yet.");
}

TEST_F(DatabaseEditors, AComputedColumnEditedInTheChooserKeepsItsPlaceAndColumnId)
{
    QHDatabaseView view;
    view.columns = QHDatabaseView::defaultColumns();
    const QUuid columnID = QUuid::createUuid();
    const QHComputedColumn computed { QUuid::createUuid(), "Due in", Expr::DaysUntilDue {} };
    // Placed at index 1 and given a width, so that a column moved to the end or a width left over
    // after editing would be noticed.
    view.columns.insert(1, { columnID, computed, 90.0 });
    QList<QHDatabaseView> changes;
    QHDatabaseColumnsViewController chooser(view, [&](const QHDatabaseView &v) { changes.append(v); });
    chooser.show();
    QToolButton *gear = nullptr;
    // The section has more than one kind of tool button, and the accessible name tells them apart.
    for (QToolButton *button : chooser.computedContent()->findChildren<QToolButton *>()) {
        if (button->accessibleName() == "Edit")
            gear = button;
    }
    ASSERT_TRUE(gear);
    // The button is passed along to say which computed column to edit. The builder that opens is
    // then driven through openBuilder(), and its save comes back through the chooser as a changed
    // view.
    chooser.editComputedColumn(gear);
    ASSERT_TRUE(chooser.openBuilder());
    EXPECT_EQ(chooser.openBuilder()->titleLabel()->text(), "Edit Computed Column");
    chooser.openBuilder()->labelField()->setText("Words");
    qhChoose(chooser.openBuilder()->presetPopup(), "Total Task Count");
    chooser.openBuilder()->saveTapped();
    ASSERT_EQ(changes.size(), 1);
    const QHDatabaseColumn &edited = changes.last().columns.at(1);
    // Two ids are involved, that of the view column and that of the computed column in it, and an
    // edit keeps both. The stored width of 90 is cleared, so the column returns to its default
    // width.
    EXPECT_EQ(edited.id, columnID);
    EXPECT_FALSE(edited.width);
    EXPECT_EQ(std::get<QHComputedColumn>(edited.kind).id, computed.id);
    EXPECT_EQ(std::get<QHComputedColumn>(edited.kind).expression, Expr(Expr::TotalTaskCount {}));

    chooser.addComputedColumn();
    ASSERT_TRUE(chooser.openBuilder());
    chooser.openBuilder()->labelField()->setText("All tasks");
    qhChoose(chooser.openBuilder()->typePopup(), "Task List");
    chooser.openBuilder()->saveTapped();
    // This change contains the earlier edit as well, as the chooser goes on working with its own
    // updated view; the new column is appended at the end.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.last().columns.last().headerLabel(), "All tasks");
}

// ---- Item column chooser

QList<QHItemFieldGroup> offeredGroups(const QList<QHItemField> &dates = {})
{
    using B = QHItemField::BuiltIn;
    // The text field, labelled "Row", is the one the chooser pins to the top.
    QHItemFieldGroup row { "Row", { QHItemField(B::text), QHItemField(B::status), QHItemField(B::priority) } };
    QHItemFieldGroup more { "More", { QHItemField(B::context), QHItemField(B::source) } };
    // The date fields are left to the caller because a computed item column needs one: without
    // them the button for a new computed column is disabled.
    more.fields.append(dates);
    return { row, more };
}

// Adds "+" for a ticked entry and "-" for an unticked one, so that order and state are compared in
// one list.
QStringList labels(const QList<QHItemColumnsViewController::Entry> &entries)
{
    QStringList result;
    for (const auto &entry : entries)
        result.append(entry.field.headerLabel() + (entry.isOn ? "+" : "-"));
    return result;
}

TEST_F(DatabaseEditors, TheItemChooserPinsRowAndMovesOnlyTheOthers)
{
    using B = QHItemField::BuiltIn;
    QHDatabaseView view;
    view.source = QHItemSource::bikeRows;
    // The text column is deliberately second here, to show that the chooser brings it to the top
    // whatever the stored order. The widths serve to check what Apply carries over.
    view.columns = { { QUuid::createUuid(), QHItemField(B::status), 95.0 }, { QUuid::createUuid(), QHItemField(B::text), 300.0 },
        { QUuid::createUuid(), QHItemField(B::context), std::nullopt } };
    QList<QHDatabaseColumn> applied;
    QHItemColumnsViewController chooser(view, offeredGroups(), {}, [&](const QList<QHDatabaseColumn> &c) { applied = c; });
    // The pinned row comes first, then the other ticked columns in view order, then the unticked
    // fields in the order offered.
    EXPECT_EQ(labels(chooser.entries()), QStringList({ "Row+", "Status+", "Row Path+", "Priority-", "Outline-" }))
        << labels(chooser.entries()).join(",").toStdString();
    auto *pinnedBox = chooser.table()->cellWidget(0, 0)->findChild<QCheckBox *>();
    ASSERT_TRUE(pinnedBox);
    EXPECT_FALSE(pinnedBox->isEnabled());
    EXPECT_FALSE(chooser.newComputedButton()->isEnabled()) << "no date fields";

    chooser.table()->selectRow(1);
    chooser.moveColumnUp();
    EXPECT_EQ(chooser.entries().at(1).field, QHItemField(B::status)) << "Move Up under Row does nothing";
    // The last entry can't move further down, so the selection at index 4 stays where it is.
    chooser.table()->selectRow(4);
    chooser.moveColumnDown();
    EXPECT_EQ(chooser.entries().at(4).field, QHItemField(B::source));
    // Priority changes places with Row Path, which gives Row, Status, Priority, Row Path, Outline.
    // An unticked entry can be moved as well.
    chooser.table()->selectRow(3);
    chooser.moveColumnUp();
    EXPECT_EQ(chooser.entries().at(2).field, QHItemField(B::priority));
    chooser.table()->selectRow(0);
    chooser.moveColumnDown();
    EXPECT_EQ(chooser.entries().at(0).field, QHItemField(B::text));

    // After the move, index 3 is Row Path, so this unticks it. Index 99 is out of range and must
    // be ignored. Row and Status are left ticked.
    chooser.toggle(3, false);
    chooser.toggle(99, true);
    chooser.apply();
    ASSERT_EQ(applied.size(), 2);
    // Apply builds new columns from the ticked entries in list order. Widths are matched by field,
    // not by position: the text column was second in the view and still keeps its 300.
    EXPECT_EQ(applied.at(0).kind, QHDatabaseColumn::Kind(QHItemField(B::text)));
    EXPECT_EQ(applied.at(0).width, 300.0);
    EXPECT_EQ(applied.at(1).kind, QHDatabaseColumn::Kind(QHItemField(B::status)));
    EXPECT_EQ(applied.at(1).width, 95.0);
    EXPECT_NE(applied.at(1).id, view.columns.at(0).id) << "every Apply makes new ids";
}

TEST_F(DatabaseEditors, ANewComputedItemColumnLandsAfterTheLastTickedEntry)
{
    using B = QHItemField::BuiltIn;
    QHDatabaseView view;
    view.source = QHItemSource::bikeRows;
    view.columns = { { QUuid::createUuid(), QHItemField(B::text), std::nullopt }, { QUuid::createUuid(), QHItemField(B::status), std::nullopt } };
    QList<QHDatabaseColumn> applied;
    QHItemColumnsViewController chooser(
        view, offeredGroups({ QHItemField(B::due) }), {}, [&](const QList<QHDatabaseColumn> &c) { applied = c; });
    ASSERT_TRUE(chooser.newComputedButton()->isEnabled());
    QStringList from, to;
    // The presenter takes the place of running the dialog, which would wait for a user. It fills
    // in the fields and returns true for an accepted dialog.
    QHItemColumnsViewController::setComputedPresenter([&](QDialog &dialog) {
        auto *fromPopup = dialog.findChild<QComboBox *>("fromPopup");
        auto *toPopup = dialog.findChild<QComboBox *>("toPopup");
        from = titles(fromPopup);
        to = { toPopup->currentText() };
        // A blank name makes the chooser compose one from the two dates picked, here "Days Due →
        // Today".
        dialog.findChild<QLineEdit *>("nameField")->setText("   ");
        return true;
    });
    chooser.addComputed();
    // The presenter is static and its lambda refers to local variables of this test, so it has to
    // be removed before they go out of scope.
    QHItemColumnsViewController::setComputedPresenter({});
    EXPECT_EQ(from, QStringList({ "Due", "Today" }));
    EXPECT_EQ(to, QStringList({ "Today" }));
    // Six fields were offered, and the new one makes seven. Row and Status are ticked at indexes 0
    // and 1, so the computed entry lands at index 2, ahead of the unticked ones and ticked itself.
    ASSERT_EQ(chooser.entries().size(), 7);
    EXPECT_EQ(chooser.entries().at(2).field.headerLabel(), "Days Due → Today");
    EXPECT_TRUE(chooser.entries().at(2).isOn);
    chooser.apply();
    ASSERT_EQ(applied.size(), 3);
    EXPECT_FALSE(applied.at(2).width);
    EXPECT_TRUE(std::holds_alternative<QHItemField::Computed>(std::get<QHItemField>(applied.at(2).kind).value()));
}

// ---- Item filter editor

TEST_F(DatabaseEditors, TheItemFilterStartsWithOneBlankRowAndKeepsValuesAcrossOperators)
{
    using B = QHItemField::BuiltIn;
    // groups, rules and onApply are set from outside before loadView, which builds the rows from
    // them. With no rules it adds one blank row, so there is something to fill in.
    QHItemFilterViewController editor;
    editor.groups = offeredGroups({ QHItemField(B::due) });
    std::optional<std::pair<QList<QHItemRule>, QHSavedQuery::Combiner>> result;
    editor.onApply = [&](const QList<QHItemRule> &rules, QHSavedQuery::Combiner combiner) { result = std::pair(rules, combiner); };
    editor.loadView();
    ASSERT_EQ(editor.rows().size(), 1);
    QWidget *row = editor.rows().first();
    EXPECT_EQ(QHItemFilterViewController::fieldPopUp(row)->currentData().toString(), QHItemField(B::text).key());
    EXPECT_EQ(QHItemFilterViewController::operatorPopUp(row)->currentIndex(), 0);
    EXPECT_TRUE(QHItemFilterViewController::valueTextField(row)->text().isEmpty());
    // Index 0 is the heading of the first group in capitals, so the selected field has to be read
    // from the item data, not from the index.
    EXPECT_EQ(QHItemFilterViewController::fieldPopUp(row)->itemText(0), "ROW");

    // Only spaces: the row is dropped; spaces around text reach the rule.
    QHItemFilterViewController::valueTextField(row)->setText("  ");
    // Trimming only decides whether a row counts as blank; the value itself is passed on
    // untouched, as " milk " shows below. An empty rule list is still reported, which is how a
    // filter gets cleared.
    editor.apply();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->first.isEmpty());
    QHItemFilterViewController::valueTextField(row)->setText(" milk ");
    editor.apply();
    ASSERT_EQ(result->first.size(), 1);
    EXPECT_EQ(result->first.first().value, " milk ");
    // Rules get new ids on each Apply even when nothing has changed, so a rule can't be recognised
    // by its id between two calls.
    const QUuid firstID = result->first.first().id;
    editor.apply();
    EXPECT_NE(result->first.first().id, firstID);

    // The due date: an operator change keeps the typed value, a unary one hides both controls.
    QComboBox *field = QHItemFilterViewController::fieldPopUp(row);
    field->setCurrentIndex(field->findData(QHItemField(B::due).key()));
    // Changing the field empties the value, since " milk " was meant for the text field. Changing
    // the operator, further down, keeps what was typed.
    editor.fieldChanged(row);
    QLineEdit *text = QHItemFilterViewController::valueTextField(row);
    EXPECT_TRUE(text->text().isEmpty());
    text->setText("3");
    QComboBox *op = QHItemFilterViewController::operatorPopUp(row);
    // Operators are looked up by the raw value stored as item data, which doesn't depend on their
    // labels or order.
    op->setCurrentIndex(op->findData(QHItemRule::rawValue(QHItemRule::Operator::withinNextDays)));
    editor.operatorChanged(row);
    EXPECT_EQ(text->text(), "3");
    EXPECT_EQ(text->placeholderText(), "number of days");
    op->setCurrentIndex(op->findData(QHItemRule::rawValue(QHItemRule::Operator::isToday)));
    editor.operatorChanged(row);
    EXPECT_TRUE(text->isHidden());
    EXPECT_TRUE(QHItemFilterViewController::valueComboBox(row)->isHidden());
    editor.apply();
    ASSERT_EQ(result->first.size(), 1);
    // A unary operator needs no value, so this row is not dropped as blank, and the "3" still in
    // the hidden field must not reach the rule.
    EXPECT_EQ(result->first.first().op, QHItemRule::Operator::isToday);
    EXPECT_TRUE(result->first.first().value.isEmpty());

    // A field with choices shows the combo box of their labels.
    field->setCurrentIndex(field->findData(QHItemField(B::priority).key()));
    editor.fieldChanged(row);
    EXPECT_FALSE(QHItemFilterViewController::valueComboBox(row)->isHidden());
    EXPECT_TRUE(text->isHidden());
    EXPECT_GT(QHItemFilterViewController::valueComboBox(row)->count(), 0);

    // With the last row gone, Apply still calls back with an empty list.
    editor.removeRule(row);
    editor.apply();
    EXPECT_TRUE(result->first.isEmpty());
}

TEST_F(DatabaseEditors, AComputedColumnOfTheViewCanBeFilteredOn)
{
    using B = QHItemField::BuiltIn;
    // Counts the days from now to the due date; the due field is referred to by its key.
    const QHItemComputed computed { QUuid::createUuid(), "Days Until Due",
        QHItemComputedExpression::daysBetween(QHItemDateOperand::now(), QHItemDateOperand::field(QHItemField(B::due).key())) };
    const QHItemField field(QHItemField::Case { computed });
    QHItemFilterViewController editor;
    editor.groups = offeredGroups();
    // The rule holds only a field key, so the computed field must be among the groups before
    // loadView, or the row would have no entry to select for it.
    editor.groups.append({ "Computed", { field } });
    editor.rules = { { QUuid::createUuid(), field.key(), QHItemRule::Operator::lessThan, "3" } };
    std::optional<QList<QHItemRule>> result;
    editor.onApply = [&](const QList<QHItemRule> &rules, QHSavedQuery::Combiner) { result = rules; };
    editor.loadView();
    ASSERT_EQ(editor.rows().size(), 1);
    EXPECT_EQ(editor.selectedField(editor.rows().first()), field);
    editor.apply();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 1);
    // An untouched rule comes back with the same field key and value, so opening the editor and
    // applying at once doesn't alter what is filtered.
    EXPECT_EQ(result->first().fieldKey, field.key());
    EXPECT_EQ(result->first().value, "3");
}

} // namespace
